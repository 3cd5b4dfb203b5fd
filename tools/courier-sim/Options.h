#pragma once

#include "SimState.h"

#include <optional>
#include <string>

namespace sim {

struct Options
{
    std::string host = "127.0.0.1";
    int port = 0;
    std::string portFile;
    std::string certFile;
    std::string keyFile;
    std::string knownShipmentsFile;
    Account account;
    long long tokenLifetimeSec = 86400;
    int latencyMs = 0;
    int maxTrack = 0;
    // Each kept-alive client connection holds a worker between its requests.
    int threads = 32;
    bool help = false;

    // What a reset returns to.
    Knobs knobs() const;
};

// Throws std::invalid_argument with a one-line reason.
Options parseOptions(int argc, char** argv);

std::string usage();

} // namespace sim
