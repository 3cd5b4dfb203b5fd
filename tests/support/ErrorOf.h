#pragma once

#include "core/AppError.h"

#include <QString>

#include <functional>

// The message of the AppError that `action` raises; empty when it raises none.
inline QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}
