#pragma once

#include <QString>

// The test cluster's server, stopped and started with pg_ctl as scripts/test describes it (WCOLVARIN_TEST_PGCTL,
// WCOLVARIN_TEST_PGDATA, WCOLVARIN_TEST_PGPORT). Failures throw std::runtime_error with pg_ctl's output.
namespace PgServer {

// Whether scripts/test told where the server is.
bool controllable();
void stop();
void start();
void restart();
// Starts it again if a test left it stopped.
void ensureRunning();

} // namespace PgServer
