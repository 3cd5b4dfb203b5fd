// N operator clients at once, each with its own sessions and the program's own core classes, in a loop for a fixed
// time: login, a month's search, a bulk refresh, one generation and its deletion, with a random pause of 2 to 5 s
// between actions. Meanwhile the server's sessions are counted; at the end the rows are checked against the
// courier simulator. Run by scripts/bench-load, which starts PostgreSQL, PgBouncer and the simulator.
// With --chaos the same clients run while faults are injected (ChaosRun.cpp, scripts/bench-chaos).
#include "BareHttp.h"
#include "ChaosRun.h"
#include "LoadWorld.h"
#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "core/UserAction.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/DocumentLists.h"
#include "documents/DocumentSearch.h"
#include "documents/ShipmentActions.h"
#include "login/LoginProcess.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>

namespace {

// The index into this array is a client's step, so the order is the order of each cycle: login,
// search, refresh, generate, delete. It is also the column order of the table.
const char* const kOperations[] = { "login", "search", "refresh", "generate", "delete" };

// Shared by every client thread: the maps are changed only under the mutex, while finished is
// atomic so that the main loop can read it without the lock.
struct Stats
{
    std::mutex mutex;
    std::map<QString, std::vector<double>> timesMs;
    std::map<QString, int> errors;
    std::map<QString, int> errorMessages;
    std::atomic<int> finished = 0;

    // Only successful operations record a duration, so the percentiles describe successes alone.
    void record(const QString& operation, double ms)
    {
        const std::lock_guard lock(mutex);
        timesMs[operation].push_back(ms);
    }
    void fail(const QString& operation, const QString& message)
    {
        const std::lock_guard lock(mutex);
        ++errors[operation];
        // Messages are cut to 160 characters and keyed together with the operation, so the same
        // failure repeated adds to one count.
        ++errorMessages[operation + QStringLiteral(": ") + message.left(160)];
    }
};

// One operator: its own connection module, courier client and lists, driven from its own thread's event loop.
class Client : public QObject
{
public:
    // Built on the main thread, but none of the program's objects exist until start() runs on the
    // client's own thread.
    Client(int number, const Config& config, Stats& stats, qint64 deadlineMs)
        : m_number(number)
        , m_config(config)
        , m_stats(stats)
        , m_deadlineMs(deadlineMs)
    { }

    // Called from the thread's started signal, so the connection module, courier client and lists
    // are created and used on this client's thread. The first step waits a random time below
    // pauseMaxMs.
    void start()
    {
        m_settings = programSettings(m_config);
        m_dmCon = std::make_unique<TdmCon>(m_settings);
        m_dmColvarin = std::make_unique<TdmColvarin>(m_dmCon->conKorlin);
        CourierOptions options;
        options.http.caBundle = m_config.simCa;
        m_courier = std::make_unique<TfProcAwbTerti>(options);
        m_lists = std::make_unique<DocumentLists>(m_dmCon->conKorlin);
        m_actions = std::make_unique<ShipmentActions>(*m_lists, m_dmCon->conKorlin, *m_dmColvarin, *m_courier);
        // The clients start spread over one pause, as operators do not all press at once.
        QTimer::singleShot(QRandomGenerator::global()->bounded(m_config.pauseMaxMs), this, [this] { step(); });
    }

private:
    // The deadline ends a client only at step 0, so a cycle that has begun runs through its delete
    // even after the deadline.
    void step()
    {
        if (s_clock.elapsed() >= m_deadlineMs && m_next == 0) {
            finish();
            return;
        }
        const QString operation = QString::fromLatin1(kOperations[m_next]);
        QElapsedTimer timer;
        timer.start();
        bool ok = true;
        {
            // The UserAction lives exactly as long as the operation, also when the operation
            // throws.
            const UserAction action;
            try {
                run(m_next);
            } catch (const std::exception& e) {
                ok = false;
                m_stats.fail(operation, QString::fromUtf8(e.what()).simplified());
            }
        }
        // Failures are counted by fail() instead of recording a time. A failed login is retried, a
        // failed generation goes back to login and skips the delete, and any other failure moves
        // on; a failed refresh at step 2 goes to step 3.
        if (ok)
            m_stats.record(operation, timer.nsecsElapsed() / 1e6);
        // A failed login starts over; a failed generation has nothing to delete.
        if (!ok && m_next == 0)
            m_next = 0;
        else if (!ok && m_next == 3)
            m_next = 0;
        else
            m_next = (m_next + 1) % 5;
        // Checked again after advancing, so a finished cycle ends without one more pause.
        if (s_clock.elapsed() >= m_deadlineMs && m_next == 0) {
            finish();
            return;
        }
        // The pause falls in [pauseMinMs, pauseMaxMs). max(1, …) keeps the bound positive when the
        // two are equal, which gives exactly pauseMinMs.
        const int pause = m_config.pauseMinMs
            + QRandomGenerator::global()->bounded(std::max(1, m_config.pauseMaxMs - m_config.pauseMinMs));
        QTimer::singleShot(pause, this, [this] { step(); });
    }

    void run(int operation)
    {
        switch (operation) {
        case 0:
            // Each client logs in as its own operator with the password "load", then loads the
            // configuration.
            LoginProcess(*m_dmCon, m_settings, kTitle).login(kCompany, operatorName(m_number), QStringLiteral("load"));
            m_dmColvarin->loadConfiguration();
            break;
        case 1: {
            const QDate today = QDate::currentDate();
            // Searches from searchPeriodStart(today) to today.
            searchDocuments(*m_lists, *m_dmCon, *m_dmColvarin, *m_courier, searchPeriodStart(today), today);
            break;
        }
        case 2:
            m_actions->refreshAllStatuses();
            break;
        case 3: {
            // The client generates for its own document only. An empty sender e-mail is filled in
            // before generating.
            selectMyDocument();
            const DocumentKey key = m_actions->prepareGeneration();
            PickupFormData data;
            PickupPreparation(*m_dmCon, *m_dmColvarin).prepare(key, data);
            if (data.dsMemAwbTerti && data.dsMemAwbTerti->emailExp.isEmpty())
                data.dsMemAwbTerti->emailExp = QStringLiteral("expeditor@client.ro");
            PickupGeneration(*m_dmCon, *m_dmColvarin, *m_courier).generate(key, data);
            m_actions->generationDone();
            break;
        }
        case 4:
            // The document is looked up again, since its row in the list may have moved since the
            // generation.
            selectMyDocument();
            m_actions->deleteShipment();
            break;
        }
    }

    void selectMyDocument()
    {
        // Finds this client's document by nr_doc in the current list. When it is absent, the
        // AppError counts as a failure of the operation that called it.
        const PgResult& documents = m_lists->dsRepServ();
        const int column = documents.columnIndex(QStringLiteral("nr_doc"));
        for (int row = 0; row < documents.rowCount(); ++row) {
            if (documents.text(row, column) == documentOf(m_number)) {
                m_lists->setCurrentDocument(row);
                return;
            }
        }
        throw AppError(QStringLiteral("documentul %1 nu este in lista").arg(documentOf(m_number)));
    }

    void finish()
    {
        // Released in the reverse order of creation, because each later object was built from
        // references to earlier ones.
        m_actions.reset();
        m_lists.reset();
        m_courier.reset();
        m_dmColvarin.reset();
        m_dmCon.reset();
        ++m_stats.finished;
        // Quitting the thread emits finished, which deletes this object through deleteLater.
        thread()->quit();
    }

public:
    // Shared by all clients and started by main before any thread.
    static QElapsedTimer s_clock;

private:
    int m_number;
    const Config& m_config;
    Stats& m_stats;
    qint64 m_deadlineMs;
    // Index into kOperations of the next operation.
    int m_next = 0;
    DeploymentSettings m_settings;
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TdmColvarin> m_dmColvarin;
    std::unique_ptr<TfProcAwbTerti> m_courier;
    std::unique_ptr<DocumentLists> m_lists;
    std::unique_ptr<ShipmentActions> m_actions;
};

QElapsedTimer Client::s_clock;

// Rows and courier records that disagree: a row twice for a document, an AWB alive at the courier without its row,
// a row whose AWB the courier deleted.
QJsonObject consistency(const Config& c)
{
    PgConnection business(QStringLiteral("check"));
    adminConnection(business, c, c.dbBusiness);
    const int rows = business.exec(QStringLiteral("select count(*) from awb_terti_fan")).text(0, 0).toInt();
    // Counts groups of rows with the same date, type and number of document, not the extra rows.
    const int doubled = business
                            .exec(QStringLiteral("select count(*) from (select 1 from awb_terti_fan group by data_doc, "
                                                 "tip_doc, nr_doc having count(*) > 1) x"))
                            .text(0, 0)
                            .toInt();
    QStringList rowAwbs, rowOrders;
    const PgResult awbRows = business.exec(QStringLiteral("select nr_awb, id_order from awb_terti_fan"));
    for (int i = 0; i < awbRows.rowCount(); ++i) {
        rowAwbs << awbRows.text(i, 0);
        rowOrders << awbRows.text(i, 1);
    }

    QJsonObject out;
    out[QStringLiteral("rows_left")] = rows;
    out[QStringLiteral("doubled_rows")] = doubled;
    // The simulator's records, through its control route.
    BareHttp::Reply reply;
    // A request that throws is ignored here, and the status check below decides whether any
    // courier counts are reported.
    try {
        reply = BareHttp(c.simCa.toStdString()).get((c.simUrl + QStringLiteral("/__control/state")).toStdString());
    } catch (const std::exception&) { }
    if (reply.status != 200) {
        out[QStringLiteral("courier_state")] = QStringLiteral("unreadable");
        return out;
    }
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    int created = 0, aliveWithoutRow = 0, rowWithoutAwb = 0, ordersAlive = 0;
    QStringList alive;
    // created counts every AWB, deleted ones included; only live ones are compared with the rows.
    for (const QJsonValue& awb : state.value(QStringLiteral("awbs")).toArray()) {
        ++created;
        // Taken through QVariant so that a number sent as JSON number or as string compares as the
        // same text.
        const QString number = awb[QStringLiteral("awbNumber")].toVariant().toString();
        if (!awb[QStringLiteral("deleted")].toBool()) {
            alive << number;
            if (!rowAwbs.contains(number))
                ++aliveWithoutRow;
        }
    }
    // A row counts here when its AWB is not live at the courier, either because it was deleted or
    // because the courier never had it.
    for (const QString& number : rowAwbs) {
        if (!alive.contains(number))
            ++rowWithoutAwb;
    }
    int ordersAliveWithoutRow = 0;
    // Deleted orders are skipped, and a live order counts as missing when no row has its id.
    for (const QJsonValue& order : state.value(QStringLiteral("orders")).toArray()) {
        if (order[QStringLiteral("deleted")].toBool())
            continue;
        ++ordersAlive;
        if (!rowOrders.contains(order[QStringLiteral("id")].toVariant().toString()))
            ++ordersAliveWithoutRow;
    }
    out[QStringLiteral("awbs_created")] = created;
    out[QStringLiteral("awbs_alive_without_row")] = aliveWithoutRow;
    out[QStringLiteral("rows_without_live_awb")] = rowWithoutAwb;
    out[QStringLiteral("orders_alive")] = ordersAlive;
    out[QStringLiteral("orders_alive_without_row")] = ordersAliveWithoutRow;
    return out;
}

// The Markdown table of bench/RESULTS.md from the results of several runs.
int printTable(const QStringList& files)
{
    // Prints the header: fixed columns first, then one column per operation.
    std::printf("| Run | Clients | Idle release | Server sessions peak (mean) | Errors | Lost or doubled rows, AWBs or "
                "orders without row | Rows left |");
    for (const char* op : kOperations)
        std::printf(" %s done, p50 / p95 ms |", op);
    std::printf("\n|---|---|---|---|---|---|---|");
    for (size_t i = 0; i < std::size(kOperations); ++i)
        std::printf("---|");
    std::printf("\n");
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QJsonObject r = QJsonDocument::fromJson(file.readAll()).object();
        // Doubled rows and mismatches in either direction are added into one count.
        const QJsonObject check = r[QStringLiteral("consistency")].toObject();
        // A row left by a deletion that failed, with its live AWB, is in step; a lost or doubled row is not.
        const int outOfStep = check[QStringLiteral("doubled_rows")].toInt()
            + check[QStringLiteral("awbs_alive_without_row")].toInt()
            + check[QStringLiteral("rows_without_live_awb")].toInt()
            + check[QStringLiteral("orders_alive_without_row")].toInt();
        // An idle release of 0 is printed as "off", and any other value in seconds.
        const qint64 idle = r[QStringLiteral("idle_release_ms")].toInteger();
        // The run's name is the file name without its extension.
        std::printf("| %s | %d | %s | %d (%.1f) | %d | %d | %d |", qPrintable(QFileInfo(path).completeBaseName()),
                    r[QStringLiteral("clients")].toInt(),
                    idle == 0 ? "off" : qPrintable(QStringLiteral("%1 s").arg(idle / 1000.0)),
                    r[QStringLiteral("server_sessions_peak")].toInt(),
                    r[QStringLiteral("server_sessions_mean")].toDouble(), r[QStringLiteral("errors")].toInt(),
                    outOfStep, check[QStringLiteral("rows_left")].toInt());
        const QJsonObject operations = r[QStringLiteral("operations")].toObject();
        for (const char* op : kOperations) {
            const QJsonObject o = operations[QString::fromLatin1(op)].toObject();
            // For each operation: the number done, then p50 and p95 rounded to whole milliseconds.
            std::printf(" %d, %.0f / %.0f |", o[QStringLiteral("done")].toInt(), o[QStringLiteral("p50_ms")].toDouble(),
                        o[QStringLiteral("p95_ms")].toDouble());
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --table must be the first argument; the rest are result files. It needs neither curl nor a
    // database.
    if (app.arguments().value(1) == QLatin1String("--table"))
        return printTable(app.arguments().mid(2));
    // Initialized once before any thread uses curl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Config c;
    // Connection details and the simulator's address come only from the environment.
    c.host = env("WCOLVARIN_LOAD_PGHOST");
    c.serverPort = env("WCOLVARIN_LOAD_PGPORT").toInt();
    c.programPort = env("WCOLVARIN_LOAD_PROGRAM_PORT").toInt();
    c.password = env("WCOLVARIN_LOAD_PGPASSWORD");
    c.dbMob = env("WCOLVARIN_LOAD_DB_MOB");
    c.dbGen = env("WCOLVARIN_LOAD_DB_GEN");
    c.dbBusiness = env("WCOLVARIN_LOAD_DB_BUSINESS");
    c.simUrl = env("WCOLVARIN_LOAD_SIM_URL");
    c.simCa = env("WCOLVARIN_LOAD_SIM_CA");
    const QStringList args = app.arguments();
    // --chaos must be the first argument, and everything after it goes to runChaos.
    if (args.value(1) == QLatin1String("--chaos")) {
        const int status = runChaos(c, args.mid(2));
        curl_global_cleanup();
        return status;
    }
    // Every option value is read as a number.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const int value = args[i + 1].toInt();
        if (name == QLatin1String("--clients"))
            c.clients = value;
        else if (name == QLatin1String("--seconds"))
            c.seconds = value;
        else if (name == QLatin1String("--idle-release-ms"))
            c.idleReleaseMs = value;
        else if (name == QLatin1String("--pause-min-ms"))
            c.pauseMinMs = value;
        else if (name == QLatin1String("--pause-max-ms"))
            c.pauseMaxMs = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(name));
            return 2;
        }
    }
    try {
        seed(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "seeding failed: %s\n", e.what());
        return 1;
    }

    Stats stats;
    PgConnection monitor(QStringLiteral("monitor"));
    // The monitor counts client backends on the server other than its own session.
    adminConnection(monitor, c, QStringLiteral("postgres"));
    const QString countSessions = QStringLiteral(
        "select count(*) from pg_stat_activity where backend_type = 'client backend' and pid <> pg_backend_pid()");
    // The count before any client starts, reported so the peak can be compared with it.
    const int before = monitor.exec(countSessions).text(0, 0).toInt();
    int peak = 0;
    long long samples = 0, sum = 0;

    Client::s_clock.start();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 1; i <= c.clients; ++i) {
        auto thread = std::make_unique<QThread>();
        // The client has no parent and is deleted on its own thread once that thread finishes.
        auto* client = new Client(i, c, stats, qint64(c.seconds) * 1000);
        client->moveToThread(thread.get());
        // With client as context the lambda runs on the client's thread, so start() builds
        // everything there.
        QObject::connect(thread.get(), &QThread::started, client, [client] { client->start(); });
        QObject::connect(thread.get(), &QThread::finished, client, &QObject::deleteLater);
        thread->start();
        threads.push_back(std::move(thread));
    }
    // Samples every 100 ms until every client has finished. A failed sample is logged and left out
    // of the peak and the mean.
    while (stats.finished < c.clients) {
        try {
            const int now = monitor.exec(countSessions).text(0, 0).toInt();
            peak = std::max(peak, now);
            sum += now;
            ++samples;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "monitor: %s\n", e.what());
        }
        QThread::msleep(100);
    }
    for (auto& thread : threads)
        thread->wait();
    const double wallSeconds = Client::s_clock.elapsed() / 1000.0;

    QJsonObject result;
    result[QStringLiteral("clients")] = c.clients;
    result[QStringLiteral("seconds")] = c.seconds;
    result[QStringLiteral("wall_seconds")] = wallSeconds;
    result[QStringLiteral("idle_release_ms")] = c.idleReleaseMs;
    // True when the program's port differs from the server's, which means it goes through the
    // pooler.
    result[QStringLiteral("through_pooler")] = c.programPort != c.serverPort;
    result[QStringLiteral("server_sessions_before")] = before;
    result[QStringLiteral("server_sessions_peak")] = peak;
    // The mean is 0 when no sample succeeded.
    result[QStringLiteral("server_sessions_mean")] = samples ? double(sum) / samples : 0.0;
    QJsonObject operations;
    int totalErrors = 0;
    for (const char* name : kOperations) {
        const QString op = QString::fromLatin1(name);
        // Indexing inserts an empty list for an operation that never succeeded, so it still
        // appears with 0 done.
        const std::vector<double>& times = stats.timesMs[op];
        QJsonObject o;
        o[QStringLiteral("done")] = int(times.size());
        o[QStringLiteral("errors")] = stats.errors[op];
        o[QStringLiteral("p50_ms")] = percentile(times, 0.50);
        o[QStringLiteral("p95_ms")] = percentile(times, 0.95);
        operations[op] = o;
        totalErrors += stats.errors[op];
    }
    result[QStringLiteral("operations")] = operations;
    result[QStringLiteral("errors")] = totalErrors;
    QJsonArray messages;
    for (const auto& [message, count] : stats.errorMessages)
        messages.append(QStringLiteral("%1 x %2").arg(count).arg(message));
    result[QStringLiteral("error_messages")] = messages;
    // The consistency check runs only after every client has finished.
    result[QStringLiteral("consistency")] = consistency(c);
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Indented).constData());
    curl_global_cleanup();
    return 0;
}
