#pragma once

#include "SimState.h"

#include <cstddef>
#include <istream>
#include <string>

namespace sim {

struct KnownCount
{
    std::size_t awbs = 0;
    std::size_t orders = 0;
    std::size_t unreadable = 0; // lines that are not a row with an AWB number
};

// Makes a fresh simulator know the shipments that a client has stored, so that they can still be tracked, printed
// and deleted after a restart. Input: one row of the client's table awb_terti_fan per line, as JSON
// (row_to_json). Each AWB and order is rebuilt from the JSON the client sent for it and carried on to the status
// the client last read, when that status is one of the simulator's events.
KnownCount learnShipments(SimState& state, std::istream& rows);

// The same from a file; throws std::runtime_error when it cannot be read.
KnownCount learnShipmentsFromFile(SimState& state, const std::string& path);

} // namespace sim
