/*
 * Runs one chaos session from start to finish. It reads the options, seeds kDocumentsPerClient
 * times as many operators and documents as clients, puts a CommitFaultProxy in front of the
 * business database and adds a deferred trigger that stalls some commits. The operator threads, a
 * RowWatch sampler and the FaultDriver then share one clock (chaosClock) and one Journal. The
 * driver blocks the calling thread until the run's time is up, after which every client thread is
 * joined and the watch and the faults are stopped. Only then is the journal summarized, the
 * per-operator records written, the invariants checked and one indented JSON object printed to
 * stdout.
 */
#include "ChaosRun.h"

#include "ChaosClient.h"
#include "ChaosInvariants.h"
#include "ChaosRecords.h"
#include "CommitFaultProxy.h"
#include "FaultDriver.h"
#include "RowWatch.h"
#include "courier/CourierWait.h"
#include "db/PgConnection.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// The run: the operators (ChaosClient), the faults (FaultDriver) and the row watch (RowWatch) at once, then the
// checks (ChaosInvariants) and one JSON result.

namespace {

// Writes one text file per operator, named by operatorName, holding that operator's journal
// messages in journal order. Each line is the time of day, the action, the action id, the kind and
// the text, with newlines folded to " / " so one message stays on one line. The journal mutex is
// held for the whole write. Existing files are truncated, and a file that cannot be opened is
// skipped without a message. The whole journal is scanned once per client.
void writeRecords(const ChaosOptions& options, Journal& journal, int clients)
{
    const std::lock_guard lock(journal.mutex);
    // If the directory cannot be made, the failure shows only as files that cannot be opened,
    // which are then skipped.
    QDir().mkpath(options.recordDir);
    for (int client = 1; client <= clients; ++client) {
        QFile file(QDir(options.recordDir).filePath(operatorName(client) + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            continue;
        QTextStream out(&file);
        for (const Said& said : journal.said) {
            if (said.client != client)
                continue;
            out << QDateTime::fromMSecsSinceEpoch(said.timeMs).toString(QStringLiteral("HH:mm:ss.zzz")) << ' '
                << said.action << " #" << said.actionId << ' ' << said.kind << ": "
                << QString(said.text).replace(QLatin1Char('\n'), QLatin1String(" / ")) << '\n';
        }
    }
}

// A share of the generations' commits waits 0 to 3 s in a deferred trigger, as behind a synchronous standby or a busy
// ERP trigger; the table counts the commits that waited. The operators' business sessions go through `proxyPort`.
void slowDownCommits(const Config& c, int proxyPort)
{
    // Two admin connections: the directory database, whose company row says where the business
    // database is, and the business database that gets the trigger.
    PgConnection mob(QStringLiteral("chaos-mob")), business(QStringLiteral("chaos-slow"));
    adminConnection(mob, c, c.dbMob);
    adminConnection(business, c, c.dbBusiness);
    // Repoints the company's stored port at the proxy, so business sessions that the program opens
    // from this row pass through CommitFaultProxy.
    mob.exec(QStringLiteral("update m_firma set port = :port where nume_firma = :n"),
             { { QStringLiteral("port"), proxyPort }, { QStringLiteral("n"), kCompany } });
    business.exec(QStringLiteral("create table if not exists chaos_slow_commit (nr_awb text, ms int)"));
    // Emptied on every run, so the count read by slowCommits covers this run only.
    business.exec(QStringLiteral("truncate chaos_slow_commit"));
    // About 30 % of inserted rows sleep for 0 to 3000 ms and leave one row each. The returned null
    // is ignored for an AFTER row trigger.
    business.exec(
        QStringLiteral("create or replace function chaos_slow_commit() returns trigger language plpgsql as $$\n"
                       "declare ms int;\n"
                       "begin\n"
                       "  if random() < 0.3 then\n"
                       "    ms := (random() * 3000)::int;\n"
                       "    perform pg_sleep(ms / 1000.0);\n"
                       "    insert into chaos_slow_commit values (new.nr_awb, ms);\n"
                       "  end if;\n"
                       "  return null;\n"
                       "end $$"));
    // Dropping first lets a rerun create the trigger again without failing on the existing one.
    business.exec(QStringLiteral("drop trigger if exists chaos_slow_commit on awb_terti_fan"));
    // Deferred to commit time, so the sleep happens inside the transaction's COMMIT, the same
    // statement whose answer the proxy may cut.
    business.exec(QStringLiteral("create constraint trigger chaos_slow_commit after insert on awb_terti_fan "
                                 "deferrable initially deferred for each row execute function chaos_slow_commit()"));
}

// Number of commits the trigger delayed, or -1 when the table cannot be read or the connection
// fails. It is reported as the "slow-commit" fault count.
int slowCommits(const Config& c)
{
    try {
        PgConnection business(QStringLiteral("chaos-slow"));
        adminConnection(business, c, c.dbBusiness);
        return business.exec(QStringLiteral("select count(*) from chaos_slow_commit")).text(0, 0).toInt();
    } catch (const std::exception&) {
        return -1;
    }
}

} // namespace

// The seed defaults to the current time in milliseconds, so runs differ unless --seed repeats one.
// The restart commands come from the environment, and an empty one turns that restart off in
// FaultDriver.
int runChaos(Config c, const QStringList& args)
{
    ChaosOptions options;
    options.seed = QDateTime::currentMSecsSinceEpoch();
    options.recordDir = QDir::temp().filePath(QStringLiteral("wcolvarin-chaos"));
    options.restartPg = qEnvironmentVariable("WCOLVARIN_CHAOS_RESTART_PG");
    options.restartBouncer = qEnvironmentVariable("WCOLVARIN_CHAOS_RESTART_BOUNCER");
    c.clients = 20;
    c.seconds = 600;
    c.idleReleaseMs = 300000;
    // Options come in name-value pairs. A trailing name without a value is ignored, and a value
    // that does not parse as a number becomes 0. An unknown name ends the run with status 2 before
    // anything is seeded.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QLatin1String("--clients"))
            c.clients = value.toInt();
        else if (name == QLatin1String("--seconds"))
            c.seconds = value.toInt();
        else if (name == QLatin1String("--seed"))
            options.seed = value.toULongLong();
        else if (name == QLatin1String("--request-limit-ms"))
            options.requestLimitMs = value.toInt();
        else if (name == QLatin1String("--record-dir"))
            options.recordDir = value;
        else if (name == QLatin1String("--postgres-restarts"))
            options.pgRestarts = value.toInt();
        else if (name == QLatin1String("--pgbouncer-restarts"))
            options.bouncerRestarts = value.toInt();
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(name));
            return 2;
        }
    }
    // The seed is printed first so that a failing run can be repeated with --seed.
    std::fprintf(stderr, "chaos: seed %llu, %d clients, %d s, request limit %d ms\n",
                 static_cast<unsigned long long>(options.seed), c.clients, c.seconds, options.requestLimitMs);
    try {
        // Operators and documents for kDocumentsPerClient times the clients; the extra operators stay unused.
        Config seeded = c;
        // Only the copy is widened; c.clients keeps the number of operator threads that are
        // started.
        seeded.clients = c.clients * kDocumentsPerClient;
        seed(seeded);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seeding failed: %s\n", e.what());
        return 1;
    }

    // The operators reach their business database through the proxy that can cut a COMMIT's answer; the directory
    // keeps its own way, which requires TLS.
    std::unique_ptr<CommitFaultProxy> commits;
    try {
        // The proxy forwards to the program's port, which may be the pooler's, and listens on a
        // port of its own that slowDownCommits stores.
        commits = std::make_unique<CommitFaultProxy>(c.programPort);
        slowDownCommits(c, commits->port());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setting up the database faults failed: %s\n", e.what());
        return 1;
    }

    // Installed before any client thread starts and removed only after the result is printed, so
    // every courier wait in the run goes through the chaos version.
    CourierWait::install(&chaosCourierWait());
    Journal journal;
    // Captured before the clients start, so the checks know the day on which the run began.
    const QDate firstDay = QDate::currentDate();
    const qint64 runMs = qint64(c.seconds) * 1000;
    // Started before the threads so that the clients' runMs deadline and the driver's loop measure
    // the same time.
    chaosClock().start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 1; i <= c.clients; ++i)
        threads.push_back(startChaosClient(i, c, options, journal, runMs));
    RowWatch watch(c);
    watch.start();
    // Runs on this thread and returns only once runMs has elapsed on chaosClock; the clients work
    // meanwhile.
    FaultDriver faults(c, options, runMs, *commits);
    faults.run(chaosClock());
    // Clients may finish their last action after runMs, so joining them can take longer than the
    // run itself.
    for (auto& thread : threads)
        thread->wait();
    // Called again after the clients are done; run() already stopped the faults once, and this
    // clears whatever was scripted later.
    faults.stop();
    watch.stop();
    // Includes the time spent waiting for the clients' last actions, so it can exceed c.seconds.
    const double wallSeconds = chaosClock().elapsed() / 1000.0;

    QJsonObject result;
    result[QStringLiteral("row_samples")] = watch.samples;
    result[QStringLiteral("seed")] = QString::number(options.seed);
    result[QStringLiteral("clients")] = c.clients;
    result[QStringLiteral("seconds")] = c.seconds;
    result[QStringLiteral("wall_seconds")] = wallSeconds;
    result[QStringLiteral("request_limit_ms")] = options.requestLimitMs;
    // Two seconds over the request limit; for example, a limit of 8000 ms gives 10000 ms.
    result[QStringLiteral("freeze_limit_ms")] = options.requestLimitMs + 2000;
    {
        const std::lock_guard lock(journal.mutex);
        // Durations are grouped by action kind, with failed actions included. failed[kind] below
        // inserts 0 for a kind that never failed.
        std::map<QString, std::vector<double>> times;
        std::map<QString, int> failed;
        for (const ActionDone& action : journal.actions) {
            times[action.kind].push_back(double(action.endMs - action.startMs));
            if (!action.ok)
                ++failed[action.kind];
        }
        QJsonObject actions;
        for (auto& [kind, values] : times) {
            actions[kind] = QJsonObject { { QStringLiteral("count"), int(values.size()) },
                                          { QStringLiteral("failed"), failed[kind] },
                                          { QStringLiteral("p50_ms"), percentile(values, 0.50) },
                                          { QStringLiteral("p95_ms"), percentile(values, 0.95) },
                                          { QStringLiteral("max_ms"), percentile(values, 1.0) } };
        }
        result[QStringLiteral("actions")] = actions;
        result[QStringLiteral("messages")] = int(journal.said.size());
    }
    QJsonObject faultCounts, faultRoutes;
    for (const auto& [kind, count] : faults.fired)
        faultCounts[QString::fromStdString(kind)] = count;
    // The proxy counts the answers it cut, and the table counts the commits the trigger delayed;
    // the latter is -1 when the table could not be read.
    faultCounts[QStringLiteral("commit-answer-cut")] = commits->fired();
    faultCounts[QStringLiteral("slow-commit")] = slowCommits(c);
    for (const auto& [kind, count] : faults.firedByRoute)
        faultRoutes[QString::fromStdString(kind)] = count;
    result[QStringLiteral("faults")] = faultCounts;
    result[QStringLiteral("faults_by_route")] = faultRoutes;
    // Written before the checks, so the records exist even when the checks throw.
    writeRecords(options, journal, c.clients);
    result[QStringLiteral("record_dir")] = options.recordDir;

    int violations = 0;
    try {
        QJsonObject coverage;
        // checkInvariants also fills coverage. Its top-level keys are merged into the result and
        // replace any key of the same name set above.
        const QJsonObject checked = checkInvariants(c, options, journal, firstDay, watch, coverage);
        for (auto it = checked.begin(); it != checked.end(); ++it)
            result[it.key()] = it.value();
        result[QStringLiteral("alive_at_courier")] = coverage;
        const QJsonObject invariants = checked.value(QStringLiteral("invariants")).toObject();
        // The violations of all invariants are summed, and each invariant is listed on stderr with
        // its examples.
        for (auto it = invariants.begin(); it != invariants.end(); ++it) {
            const int count = it.value().toObject().value(QStringLiteral("violations")).toInt();
            violations += count;
            std::fprintf(stderr, "chaos: %-40s %d violation(s)\n", qPrintable(it.key()), count);
            for (const QJsonValue& example : it.value().toObject().value(QStringLiteral("examples")).toArray())
                std::fprintf(stderr, "chaos:     %s\n", qPrintable(example.toString()));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos: the checks failed: %s\n", e.what());
        result[QStringLiteral("check_error")] = QString::fromUtf8(e.what());
        // -1 marks checks that did not finish and leads to exit status 3, the same as a broken
        // invariant.
        violations = -1;
    }
    // The JSON alone goes to stdout, while progress and check details go to stderr, so stdout can
    // be saved as the run's result file.
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Indented).constData());
    std::fflush(stdout);
    CourierWait::install(nullptr);
    return violations == 0 ? 0 : 3;
}
