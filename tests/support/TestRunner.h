#pragma once

#include <QtGlobal>

// scripts/test installs every tool and makes every certificate the tests use, so under it a missing one is a
// broken setup to report, never a reason to skip.
inline bool runByTestScript()
{
    return qEnvironmentVariableIsSet("WCOLVARIN_TEST_RUNNER");
}

// Skips the current GoogleTest test outside scripts/test, fails it under scripts/test.
#define WC_SKIP_UNLESS_REQUIRED(reason)                                                                                \
    do {                                                                                                               \
        if (runByTestScript())                                                                                         \
            FAIL() << (reason) << " (scripts/test provides it)";                                                       \
        GTEST_SKIP() << (reason);                                                                                      \
    } while (false)
