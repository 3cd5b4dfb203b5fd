/*
 * Starts the courier simulator: parses the options, prints the usage when asked for it or when the
 * options are bad, binds the server, records the bound port in a file when one is given, announces
 * the address and runs the server. It exits with 2 for bad options, 1 for any exception while
 * starting or running, and 0 otherwise.
 */
#include "Options.h"
#include "SimServer.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

// Written under a temporary name and renamed, so a reader never sees a half-written number.
void writePortFile(const std::string& path, int port)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << port << '\n';
        if (!file.flush())
            throw std::runtime_error("cannot write " + temporary);
    }
    // A failed rename throws filesystem_error, which main reports with exit code 1.
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv)
{
    sim::Options options;
    try {
        options = sim::parseOptions(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "courier-sim: " << error.what() << "\n\n" << sim::usage();
        return 2;
    }
    if (options.help) {
        std::cout << sim::usage();
        return 0;
    }
    // A client that hangs up mid-answer must not kill the simulator.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        sim::SimServer server(options);
        // The port file is written only after bind, so it holds the port bind reports.
        const int port = server.bind();
        if (!options.portFile.empty())
            writePortFile(options.portFile, port);
        std::cout << "courier-sim listening on " << (server.https() ? "https" : "http") << "://" << options.host << ":"
                  << port << std::endl;
        server.run();
    } catch (const std::exception& error) {
        std::cerr << "courier-sim: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
