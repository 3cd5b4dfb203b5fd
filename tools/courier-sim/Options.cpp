/*
 * Turns the command line into Options and holds the usage text. parseOptions walks argv once; a
 * flag either stands alone (help) or must be one of the valued options and takes the next argument
 * as its value. Numeric values go through numberArgument, which throws std::invalid_argument on
 * bad or out-of-range text. Options::knobs gives the starting values of the settings that a reset
 * returns to.
 */
#include "Options.h"

#include <charconv>
#include <set>
#include <stdexcept>

namespace sim {

namespace {

long long numberArgument(const std::string& option, const std::string& text, long long low, long long high)
{
    long long value = 0;
    // The whole text must parse, with no sign or whitespace, and low and high are both allowed:
    // "--port 65535" passes, "--port 65536" and "--port 80x" throw.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument(option + " needs a number from " + std::to_string(low) + " to "
                                    + std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

} // namespace

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            // Help does not stop parsing, so "--help --bogus" still throws for the unknown option.
            options.help = true;
            continue;
        }
        static const std::set<std::string> kValued {
            "--host",      "--port",           "--port-file",       "--cert",       "--key",       "--user",   "--pass",
            "--client-id", "--token-lifetime", "--known-shipments", "--latency-ms", "--max-track", "--threads"
        };
        if (!kValued.contains(option))
            throw std::invalid_argument("unknown option \"" + option + "\"");
        if (i + 1 >= argc)
            throw std::invalid_argument("missing value after " + option);
        // The next argument is taken as the value even when it starts with "--", so "--user
        // --pass" sets the user name to "--pass". When an option is repeated, the last one wins.
        const std::string value = argv[++i];
        if (option == "--host")
            options.host = value;
        else if (option == "--port")
            options.port = static_cast<int>(numberArgument(option, value, 0, 65535));
        else if (option == "--port-file")
            options.portFile = value;
        else if (option == "--cert")
            options.certFile = value;
        else if (option == "--key")
            options.keyFile = value;
        else if (option == "--user")
            options.account.user = value;
        else if (option == "--pass")
            options.account.pass = value;
        else if (option == "--client-id")
            options.account.clientId = value;
        else if (option == "--known-shipments")
            options.knownShipmentsFile = value;
        else if (option == "--latency-ms")
            options.latencyMs = static_cast<int>(numberArgument(option, value, 0, 60000));
        else if (option == "--max-track")
            options.maxTrack = static_cast<int>(numberArgument(option, value, 0, 100000));
        else if (option == "--threads")
            options.threads = static_cast<int>(numberArgument(option, value, 1, 4096));
        else
            options.tokenLifetimeSec = numberArgument(option, value, 0, 10LL * 365 * 86400);
    }
    // A certificate without a key, or a key without a certificate, is refused; with neither, the
    // server is started without HTTPS.
    if (options.certFile.empty() != options.keyFile.empty())
        throw std::invalid_argument("--cert and --key go together");
    return options;
}

// Only the token lifetime, latency and max-track settings come from the command line; every other
// Knobs member keeps the default from its own initialiser.
Knobs Options::knobs() const
{
    Knobs knobs;
    knobs.tokenLifetimeSec = tokenLifetimeSec;
    knobs.latencyMs = latencyMs;
    knobs.maxTrack = maxTrack;
    return knobs;
}

std::string usage()
{
    // The defaults stated here for host, port, token lifetime, latency, max-track and threads
    // repeat the initialisers in Options, so change them together.
    return R"(Usage: courier-sim [options]

Answers on loopback like the courier's HTTP JSON API, for tests and demonstrations.

Options:
  --host ADDRESS          address to listen on (default 127.0.0.1)
  --port N                port to listen on; 0 picks a free one (default 0)
  --port-file PATH        once listening, write the port number to PATH
  --cert FILE --key FILE  serve HTTPS with this PEM certificate and private key
  --user NAME             account user name (default clienttest)
  --pass PASSWORD         account password (default testing)
  --client-id ID          account client id (default 7032158)
  --token-lifetime SEC    lifetime of issued tokens in seconds (default 86400)
  --known-shipments FILE  start out knowing the AWBs and orders that a client stored: one row of its table
                          awb_terti_fan per line, as JSON (psql -Atc 'select row_to_json(a) from awb_terti_fan a')
  --latency-ms N          wait N ms before every courier answer (default 0)
  --max-track N           answer only the first N AWBs or orders of a tracking request (default 0: all)
  --threads N             workers; each kept-alive client connection holds one (default 32)
  --help                  show this text

Courier routes: POST /login, POST /intern-awb, DELETE /awb, GET /awb/label, POST /order,
DELETE /order, GET /reports/awb/tracking, GET /reports/orders/tracking,
GET /reports/awb and GET /reports/orders (a day's AWBs and orders, 100 a page at most).

Control routes (no token, never logged):
  POST /__control/reset          forget AWBs, orders, tokens, scripts, log and settings
  GET  /__control/log            every courier request received, oldest first, with its time_ms;
                                 ?changes=1: only those that may change something (not GET, not /login)
  POST /__control/script         answer the next matching request(s) as told, e.g.
       {"method":"POST","path":"/intern-awb","status":503,"body":"...","contentType":"application/json",
        "delayMs":0,"byteDelayMs":0,"drop":false,"chunked":false,"times":1}
       or {"method":"POST","path":"/intern-awb","loseAnswer":true}: carry the request out, then close the
       connection without answering; with "carryOut":true, carry it out, then answer with the scripted status
       and body; with "carryOut":true,"keepAnswer":true,"delayMs":9000, carry it out and answer for real, late
  GET  /__control/script         {"pending":N}: scripted answers not used up yet
  DELETE /__control/script       drop every scripted answer not used up yet
  POST /__control/config         {"tokenLifetimeSec":N,"orderIdsAsStrings":bool,"awbNumberAsString":bool,
                                  "trackingPath":"delivery|return|notShipped|deliveryProblem|stuck|auto","labelErrorStatus":N,
                                  "latencyMs":N,"maxTrack":N,"trackRowOrder":"asked|reversed|shuffled"}
  GET  /__control/state          AWBs and orders with their deleted flags
  GET  /__control/connections    {"connections":N}, client connections seen since the last reset
  POST /__control/expire-tokens  make every token issued so far invalid
  POST /__control/tracking       {"awbNumber":"...","events":N[,"path":"return"]} or {"orderId":"...","events":N}:
                                 the next tracking query shows exactly N events
  POST /__control/age            {"seconds":N}: every AWB and order held was created N seconds earlier

Example:
  courier-sim --port 8099
  curl -X POST 'http://127.0.0.1:8099/login' -d username=clienttest -d password=testing
)";
}

} // namespace sim
