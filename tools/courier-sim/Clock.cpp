/*
 * Formats system-clock time points as local date and date-time strings through the C time
 * functions.
 */
#include "Clock.h"

#include <ctime>

namespace sim {

namespace {

std::tm localTime(SystemTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local {};
    localtime_r(&seconds, &local);
    return local;
}

} // namespace

std::string formatDateTime(SystemTime time)
{
    const std::tm local = localTime(time);
    char text[32];
    // strftime returns the number of characters it wrote, and that becomes the string's length;
    // the 19 characters fit easily in 32.
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

std::string formatDate(SystemTime time)
{
    const std::tm local = localTime(time);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &local));
}

} // namespace sim
