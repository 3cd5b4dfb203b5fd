/*
 * Finds a request header by name, ignoring ASCII case, and gives the first match's value or an
 * empty string.
 */
#include "Exchange.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::string Incoming::header(std::string_view name) const
{
    const auto sameName = [name](const auto& header) {
        // Both ranges are given, so names of different length never match.
        return std::equal(header.first.begin(), header.first.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    const auto it = std::find_if(headers.begin(), headers.end(), sameName);
    return it == headers.end() ? std::string() : it->second;
}

} // namespace sim
