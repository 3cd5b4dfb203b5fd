// wcolvarin-bench MEASUREMENT: one of the measurements that scripts/bench runs, each in its own process.

#include "BenchEnv.h"
#include "Measurements.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

namespace {

// Prints the accepted command lines to stderr. It returns 2 for any malformed or unknown command
// line, which keeps that case apart from the 1 returned when a measurement throws.
int usage()
{
    std::fprintf(stderr,
                 "usage: wcolvarin-bench search|find|filter|picker|refresh|journal|labels|costs|memory|years|export\n"
                 "       wcolvarin-bench startup --program PATH --minimal PATH --minimal-libs PATH --probe PATH\n"
                 "                               [--libraries N --minimal-libraries N]\n"
                 "The database and simulator settings come from the environment that scripts/bench sets.\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    try {
        if (mode == "startup") {
            StartupPaths paths;
            // Options are read in pairs, and an unknown option is skipped together with its value.
            // An option with no value after it is dropped: for "startup --program a --probe", the
            // loop reads --program and then stops, because i + 1 equals argc.
            for (int i = 2; i + 1 < argc; i += 2) {
                const std::string option = argv[i];
                if (option == "--program")
                    paths.program = argv[i + 1];
                else if (option == "--minimal")
                    paths.minimal = argv[i + 1];
                else if (option == "--minimal-libs")
                    paths.minimalLibraries = argv[i + 1];
                else if (option == "--probe")
                    paths.probe = argv[i + 1];
                else if (option == "--libraries")
                    paths.libraryCount = std::atoi(argv[i + 1]);
                else if (option == "--minimal-libraries")
                    paths.minimalLibraryCount = std::atoi(argv[i + 1]);
            }
            // The four paths are required; either count keeps whatever StartupPaths starts with
            // when it is not given.
            if (paths.program.empty() || paths.minimal.empty() || paths.minimalLibraries.empty() || paths.probe.empty())
                return usage();
            return runStartup(paths);
        }
        // Only the startup measurement goes without the environment. Every other mode reads it
        // first, even an unknown mode, which only then reaches usage.
        const BenchEnv env = BenchEnv::fromEnvironment();
        // Both memory-limit modes return before a QApplication exists.
        if (mode == "memory-limit")
            return runMemoryLimit(env);
        if (mode == "years-memory-limit")
            return runYearsMemoryLimit(env);
        // Every mode below runs with a QApplication built from the full argv.
        QApplication app(argc, argv);
        if (mode == "search")
            return runSearch(env);
        if (mode == "filter")
            return runFilter(env);
        if (mode == "find")
            return runFind(env);
        if (mode == "picker")
            return runPicker(env);
        if (mode == "refresh")
            return runRefresh(env);
        if (mode == "journal")
            return runJournal(env);
        if (mode == "labels")
            return runLabels(env);
        if (mode == "costs")
            return runCosts(env);
        // The path of the running executable is read from the Linux /proc/self/exe link. If that
        // read fails, read_symlink throws a filesystem_error, which the catch below reports.
        if (mode == "memory")
            return runMemory(env, std::filesystem::read_symlink("/proc/self/exe").string());
        if (mode == "years")
            return runYears(env, std::filesystem::read_symlink("/proc/self/exe").string());
        if (mode == "export")
            return runExport(env);
        if (mode == "years-memory")
            return runYearsMemory(env);
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wcolvarin-bench %s: %s\n", mode.c_str(), error.what());
        return 1;
    }
}
