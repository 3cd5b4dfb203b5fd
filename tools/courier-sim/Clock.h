#pragma once

#include <chrono>
#include <string>

namespace sim {

using SystemTime = std::chrono::system_clock::time_point;

// Local wall-clock time without a zone, the way the courier writes its dates.
std::string formatDateTime(SystemTime time);
std::string formatDate(SystemTime time);

} // namespace sim
