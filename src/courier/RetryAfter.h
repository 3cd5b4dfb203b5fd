#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>

// How long to wait before asking again a courier that answered 408 or 429: its Retry-After, in seconds or as an
// HTTP date (counted from `now`), at most 30 s; 5 s when it sent none or one that cannot be read. Never negative.
std::chrono::seconds retryAfterWait(const QByteArray& headerValue, const QDateTime& now);

// A courier that asked to slow down is asked the same thing again at most this many times.
inline constexpr int kBusyRetries = 2;

// "1 secunda", "5 secunde", "20 de secunde".
QString secondsText(std::chrono::seconds seconds);
