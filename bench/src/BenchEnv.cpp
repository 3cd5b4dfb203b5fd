/*
 * Builds the benchmark's connection settings from the environment variables that scripts/bench
 * exports, and turns them into libpq connection strings. Every variable is required: the first one
 * that is missing or empty stops construction with a std::runtime_error that names it.
 */
#include "BenchEnv.h"

#include <cstdlib>
#include <stdexcept>

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value counts as unset, so a variable exported with no value fails here rather than
    // later as a puzzling connection error.
    if (!value || !*value)
        throw std::runtime_error(std::string("environment variable ") + name + " is not set (run ./scripts/bench)");
    return value;
}

} // namespace

BenchEnv BenchEnv::fromEnvironment()
{
    BenchEnv env;
    env.pgHost = variable("WCOLVARIN_BENCH_PGHOST");
    // std::stoi throws std::invalid_argument or std::out_of_range for a port that is not a number,
    // before any connection is tried.
    env.pgPort = std::stoi(variable("WCOLVARIN_BENCH_PGPORT"));
    env.pgPassword = variable("WCOLVARIN_BENCH_PGPASSWORD");
    env.businessDb = variable("WCOLVARIN_BENCH_DB_BUSINESS");
    env.referenceDb = variable("WCOLVARIN_BENCH_DB_REFERENCE");
    env.emptyReferenceDb = variable("WCOLVARIN_BENCH_DB_REFERENCE_EMPTY");
    env.simUrl = variable("WCOLVARIN_BENCH_SIM_URL");
    env.simCa = variable("WCOLVARIN_BENCH_SIM_CA");
    return env;
}

std::string BenchEnv::conninfo(const std::string& database, const char* sslMode) const
{
    // client_encoding=UTF8 fixes the encoding of the text the server sends back, whatever the
    // database's own default is.
    return "host=" + pgHost + " port=" + std::to_string(pgPort) + " dbname=" + database
        + " user=korlin password=" + pgPassword + " sslmode=" + sslMode + " client_encoding=UTF8";
}
