/*
 * Drives the faults from a generator seeded with the run's seed. Restarts of PostgreSQL and
 * PgBouncer are drawn up front, at times between 15 % and 85 % of the run, and are run as shell
 * commands. The other faults are drawn one at a time by weight and are either scripted at the
 * simulator's control route, armed on the CommitFaultProxy, or switched on in the simulator's
 * config. run() polls every 100 ms: a restart that is due goes first, and a fault that is waiting
 * is checked until a request has taken it. Only then is the gap to the next fault drawn. fired and
 * firedByRoute count what was taken, and stop() deletes leftover scripts and turns the date-only
 * listings off.
 */
#include "FaultDriver.h"

#include "CommitFaultProxy.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <tuple>

// Every random draw in the driver comes from m_random, which is seeded with the run's seed.
FaultDriver::FaultDriver(const Config& config, const ChaosOptions& options, qint64 runMs, CommitFaultProxy& commits)
    : m_config(config)
    , m_options(options)
    , m_runMs(runMs)
    , m_commits(commits)
    , m_random(options.seed)
    , m_http(config.simCa.toStdString())
{ }

void FaultDriver::run(const QElapsedTimer& clock)
{
    std::vector<std::pair<qint64, std::string>> restarts;
    std::uniform_real_distribution<double> within(0.15, 0.85);
    // A negative option means one restart per 150 s, but at least one; a 600 s run gets four.
    // Restarts happen only when the matching command is set.
    const int pgRestarts = m_options.pgRestarts >= 0 ? m_options.pgRestarts : std::max(1, int(m_runMs / 150000));
    if (!m_options.restartPg.isEmpty())
        for (int i = 0; i < pgRestarts; ++i)
            restarts.emplace_back(qint64(within(m_random) * m_runMs), "postgres-restart");
    if (!m_options.restartBouncer.isEmpty())
        for (int i = 0; i < m_options.bouncerRestarts; ++i)
            restarts.emplace_back(qint64(within(m_random) * m_runMs), "pgbouncer-restart");
    // Sorted by time, so the loop only has to look at the front entry.
    std::sort(restarts.begin(), restarts.end());

    std::string pendingKind, pendingRoute;
    qint64 nextFaultAt = gap();
    while (clock.elapsed() < m_runMs) {
        // A restart that is due takes precedence over faults. std::system blocks the loop, and
        // continue skips the sleep so that a second restart due at once runs next. A restart
        // counts only when its command exits with status 0.
        if (!restarts.empty() && clock.elapsed() >= restarts.front().first) {
            const std::string kind = restarts.front().second;
            restarts.erase(restarts.begin());
            const QString& command = kind == "postgres-restart" ? m_options.restartPg : m_options.restartBouncer;
            std::fprintf(stderr, "chaos: %s at %.1f s\n", kind.c_str(), clock.elapsed() / 1000.0);
            if (std::system(command.toLocal8Bit().constData()) == 0)
                ++fired[kind];
            else
                std::fprintf(stderr, "chaos: %s failed\n", kind.c_str());
            continue;
        }
        // Only one fault is outstanding at a time. The next gap is measured from the moment the
        // fault was taken, not from the moment it was scripted.
        if (!pendingKind.empty()) {
            if (pending(pendingKind) == 0) {
                ++fired[pendingKind];
                ++firedByRoute[pendingKind + " " + pendingRoute];
                pendingKind.clear();
                nextFaultAt = clock.elapsed() + gap();
            }
        } else if (clock.elapsed() >= nextFaultAt) {
            // When inject fails it returns empty strings, so pendingKind stays empty. Because
            // nextFaultAt has already passed, a new draw follows after the next 100 ms sleep.
            std::tie(pendingKind, pendingRoute) = inject();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A fault taken during the last poll interval still counts; one that is still waiting does
    // not.
    if (!pendingKind.empty() && pending(pendingKind) == 0) {
        ++fired[pendingKind];
        ++firedByRoute[pendingKind + " " + pendingRoute];
    }
    stop();
}

void FaultDriver::stop()
{
    try {
        // One DELETE on the control route clears all scripts. A failure is only logged, so stop()
        // never throws.
        curlDelete((m_config.simUrl + QStringLiteral("/__control/script")).toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos: cannot clear the faults: %s\n", e.what());
    }
    setListingWithoutTime(false);
}

qint64 FaultDriver::gap()
{
    // Uniform between the two limits, both included.
    return std::uniform_int_distribution<int>(m_options.faultGapMinMs, m_options.faultGapMaxMs)(m_random);
}

int FaultDriver::pending(const std::string& kind)
{
    // Outstanding arms at the proxy, which may include arms left over from earlier draws.
    if (kind == "lost-commit-while-committing")
        return m_commits.armed();
    if (kind == "listing-without-time") {
        // Pending until its random end time, after which switching the listings back counts as
        // taken. If switching back fails, the fault stays pending and is tried again at the next
        // poll.
        if (std::chrono::steady_clock::now() < m_dayOnlyUntil)
            return 1;
        return setListingWithoutTime(false) ? 0 : 1;
    }
    try {
        // A missing or unparsable "pending" field gives 1, and so does an exception, so a fault is
        // never counted while the simulator cannot be read.
        const BareHttp::Reply reply = m_http.get((m_config.simUrl + QStringLiteral("/__control/script")).toStdString());
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body))
            .object()
            .value(QStringLiteral("pending"))
            .toInt(1);
    } catch (const std::exception&) {
        return 1;
    }
}

std::pair<std::string, std::string> FaultDriver::inject()
{
    static const std::vector<std::string> changing { "POST /intern-awb", "POST /order", "DELETE /awb",
                                                     "DELETE /order" };
    static const std::vector<std::string> reading {
        "GET /reports/awb/tracking", "GET /reports/orders/tracking", "GET /awb/label",
        "GET /reports/awb",          "GET /reports/orders",          "POST /login"
    };
    // any holds every changing and reading route and is rebuilt on each call.
    std::vector<std::string> any = changing;
    any.insert(any.end(), reading.begin(), reading.end());
    static const std::vector<std::pair<std::string, int>> kinds {
        { "lost-answer", 25 },          { "gateway-error-after-acting", 20 },
        { "late-answer", 15 },          { "connection-reset", 20 },
        { "deletion-refused", 20 },     { "busy-429-burst", 15 },
        { "held-generation", 15 },      { "lost-commit-while-committing", 10 },
        { "listing-without-time", 10 },
    };
    // The weights add up to 150, and the draw falls in 0..149. For example, a draw of 30 passes
    // lost-answer (30 ≥ 25, leaving 5), and 5 < 20 picks gateway-error-after-acting.
    int total = 0;
    for (const auto& kind : kinds)
        total += kind.second;
    int draw = std::uniform_int_distribution<int>(0, total - 1)(m_random);
    std::string kind;
    for (const auto& [name, weight] : kinds) {
        if (draw < weight) {
            kind = name;
            break;
        }
        draw -= weight;
    }
    QJsonObject script;
    std::string route;
    int copies = 1;
    // No script is needed: the proxy cuts the next qualifying COMMIT.
    if (kind == "lost-commit-while-committing") {
        m_commits.arm();
        return { kind, "COMMIT" };
    }
    if (kind == "listing-without-time") {
        // For a while the day's listings carry dates alone, while generations and verifications go on.
        if (!setListingWithoutTime(true))
            return {};
        m_dayOnlyUntil = std::chrono::steady_clock::now()
            + std::chrono::milliseconds(std::uniform_int_distribution<int>(10000, 20000)(m_random));
        return { kind, "GET /reports/awb, GET /reports/orders" };
    }
    if (kind == "busy-429-burst") {
        // A courier that asks to slow down answers a few requests in a row so, with a wait that the program
        // must honour before it asks again.
        static const std::vector<std::string> busy { "GET /reports/awb/tracking", "GET /reports/orders/tracking",
                                                     "DELETE /awb", "DELETE /order" };
        route = pick(busy);
        // Two or three copies of the same script are posted, and each one answers one request of
        // the route.
        copies = std::uniform_int_distribution<int>(2, 3)(m_random);
        script[QStringLiteral("status")] = 429;
        script[QStringLiteral("headers")] = QJsonObject { { QStringLiteral("Retry-After"), QStringLiteral("1") } };
        script[QStringLiteral("body")] =
            QJsonObject { { QStringLiteral("status"), QStringLiteral("fail") },
                          { QStringLiteral("message"), QStringLiteral("Too Many Requests") } };
    } else if (kind == "held-generation") {
        // The AWB exists at the courier for a few seconds before its number reaches the program: an operator's
        // "Sterge la FanCourier" in that time must leave it alone.
        route = "POST /intern-awb";
        script[QStringLiteral("carryOut")] = true;
        script[QStringLiteral("keepAnswer")] = true;
        // The hold runs from 2000 ms up to the request limit less 2000, but the upper end is never
        // below 2500. A limit of 8000 gives 2000..6000, and a limit of 3000 gives 2000..2500.
        script[QStringLiteral("delayMs")] =
            std::uniform_int_distribution<int>(2000, std::max(2500, m_options.requestLimitMs - 2000))(m_random);
    } else if (kind == "lost-answer") {
        route = pick(changing);
        script[QStringLiteral("loseAnswer")] = true;
    } else if (kind == "gateway-error-after-acting") {
        route = pick(changing);
        static const std::vector<int> statuses { 502, 503, 504 };
        const int status = pick(statuses);
        script[QStringLiteral("carryOut")] = true;
        script[QStringLiteral("status")] = status;
        script[QStringLiteral("contentType")] = QStringLiteral("text/html");
        script[QStringLiteral("body")] = QStringLiteral("<html><body><h1>%1 Gateway</h1></body></html>").arg(status);
    } else if (kind == "late-answer") {
        route = pick(any);
        script[QStringLiteral("carryOut")] = true;
        script[QStringLiteral("keepAnswer")] = true;
        // The answer comes 1.5 s after the request limit, after the simulator has acted.
        script[QStringLiteral("delayMs")] = m_options.requestLimitMs + 1500;
    } else if (kind == "connection-reset") {
        route = pick(any);
        script[QStringLiteral("drop")] = true;
    } else {
        // The remaining kind, deletion-refused, gets a 422 answer with a failure message.
        static const std::vector<std::string> deletions { "DELETE /awb", "DELETE /order" };
        route = pick(deletions);
        script[QStringLiteral("status")] = 422;
        script[QStringLiteral("body")] =
            QJsonObject { { QStringLiteral("status"), QStringLiteral("fail") },
                          { QStringLiteral("message"), QStringLiteral("The shipment cannot be deleted now.") } };
    }
    // A route is "METHOD /path", split at its first space.
    const size_t blank = route.find(' ');
    script[QStringLiteral("method")] = QString::fromStdString(route.substr(0, blank));
    script[QStringLiteral("path")] = QString::fromStdString(route.substr(blank + 1));
    try {
        for (int i = 0; i < copies; ++i) {
            // If a later copy fails, the call still returns empty, while the copies already posted
            // stay at the simulator until a request takes them or stop() deletes them.
            m_http.post((m_config.simUrl + QStringLiteral("/__control/script")).toStdString(),
                        QJsonDocument(script).toJson(QJsonDocument::Compact).toStdString(),
                        { "Content-Type: application/json" });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos: cannot script %s: %s\n", kind.c_str(), e.what());
        return {};
    }
    return { kind, route };
}

// Returns true as soon as one post succeeds, and false after the second failure.
bool FaultDriver::setListingWithoutTime(bool on)
{
    // Twice: the connection kept from the last control request may have been closed by the simulator meanwhile.
    for (int attempt = 1;; ++attempt) {
        try {
            m_http.post((m_config.simUrl + QStringLiteral("/__control/config")).toStdString(),
                        on ? R"({"listingWithoutTime":true})" : R"({"listingWithoutTime":false})",
                        { "Content-Type: application/json" });
            return true;
        } catch (const std::exception& e) {
            if (attempt == 2) {
                std::fprintf(stderr, "chaos: cannot set the listings' dates: %s\n", e.what());
                return false;
            }
        }
    }
}

void FaultDriver::curlDelete(const std::string& url)
{
    // BareHttp has no DELETE; the control route takes one without a body.
    const std::string command =
        "curl -fsS -o /dev/null --cacert '" + m_config.simCa.toStdString() + "' -X DELETE '" + url + "'";
    // A non-zero exit status throws, which stop() catches and logs.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("curl failed");
}
