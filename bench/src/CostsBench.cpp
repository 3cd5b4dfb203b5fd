/*
 * Measures the program's "Costuri FanCourier" search over a month of courier shipments against a
 * bare client that asks the courier simulator for the same day listings. seedMonth books AWBs in
 * the simulator, ages them across a past 31-day month and records two in three of them in
 * awb_terti_fan. runCosts then builds the program's data modules, its courier client and a new
 * cost window for each run, and alternates timed searches with LimitListing's direct paged HTTP
 * requests. A Cleanup object deletes the recorded rows whenever runCosts leaves, whether it
 * returns or throws.
 */
#include "BareHttp.h"
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "SimControl.h"
#include "Timing.h"

#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "costs/TfCostFan.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "widgets/DataGrid.h"

#include <QCoreApplication>
#include <QDateEdit>

#include <rapidjson/document.h>

#include <memory>
#include <stdexcept>

namespace {

// kAwbs is also the row count both sides must list, and it is checked after every run.
constexpr int kAwbs = 1500;
constexpr int kCourierMs = 50;

// The latest month of 31 days that is over.
QDate pastLongMonth()
{
    // Starts from the first of the previous month, so the current, unfinished month is never
    // chosen. In May it tries April, which has 30 days, and then March, which is taken.
    QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    while (month.daysInMonth() != 31)
        month = month.addMonths(-1);
    return month;
}

// The simulator books now; ageing what it holds by a day after each day's AWBs spreads them over the month, the
// 1st oldest. Two AWBs in three are recorded against documents of the data, as closed shipments that no other
// measurement counts; their numbers are returned to be removed afterwards.
std::vector<std::string> seedMonth(BarePg& pg, SimControl& sim, const QDate& month)
{
    // The reset clears what the simulator held, so the month contains only the AWBs booked below
    // and both listings can total exactly kAwbs.
    sim.reset();
    const std::string token = sim.login();
    // Takes up to 1000 of the newest documents, and the AWBs are spread over them by index.
    const PgResultPtr documents = pg.exec("select data_doc::text, tip_doc, nr_doc from doc order by data_doc desc, "
                                          "tip_doc, nr_doc limit 1000");
    const int documentCount = PQntuples(documents.get());
    std::vector<std::string> recorded;
    const int days = month.daysInMonth();
    int booked = 0;
    for (int day = 0; day < days; ++day) {
        // Spreads kAwbs over the month's days and puts the remainder on the first days: 1500 over
        // 31 days is 48 a day, and the first 1500 % 31 = 12 days get 49.
        const int count = kAwbs / days + (day < kAwbs % days ? 1 : 0);
        const QDate date = month.addDays(day);
        for (int i = 0; i < count; ++i, ++booked) {
            // booked counts across all days, so the one-in-three skip and the choice of document
            // run over the whole month, not over each day.
            const std::string nrAwb = sim.createAwb(token, booked);
            // Every third AWB (booked % 3 == 2) gets no awb_terti_fan row. If the query found no
            // documents, no AWB is recorded.
            if (booked % 3 == 2 || documentCount == 0)
                continue;
            const int doc = booked % documentCount;
            // data_awb is the day being seeded and the finish time is 18:00 that day. On a
            // conflict on nr_awb the existing row is kept and nothing is returned, so only rows
            // inserted here are deleted afterwards.
            const PgResultPtr inserted = pg.exec(
                "insert into awb_terti_fan (data_awb, nr_awb, data_doc, tip_doc, nr_doc, status_awb, "
                "data_finalizare_awb) values ($1::date, $2, $3::date, $4, $5, 'Livrat', $1::date + time '18:00') "
                "on conflict (nr_awb) do nothing returning nr_awb",
                { textParam(date.toString(Qt::ISODate).toStdString()), textParam(nrAwb),
                  textParam(PQgetvalue(documents.get(), doc, 0)), textParam(PQgetvalue(documents.get(), doc, 1)),
                  textParam(PQgetvalue(documents.get(), doc, 2)) });
            if (PQntuples(inserted.get()) == 1)
                recorded.push_back(nrAwb);
        }
        // Ageing after each day moves everything booked so far back by a day, so the first day's
        // AWBs end up the oldest.
        sim.age(86400);
    }
    // After the loop the 31st lies a day back; it moves on to its own date.
    sim.age(86400LL * (month.addDays(days - 1).daysTo(QDate::currentDate()) - 1));
    return recorded;
}

// The same listing requests on one libcurl handle: one login, then each day's pages.
class LimitListing
{
public:
    explicit LimitListing(const BenchEnv& env)
        : m_env(env)
        , m_http(env.simCa)
    { }

    // Lists every day of the month through /reports/awb, page by page, and returns the number of
    // rows read. The token is fetched on the first call and reused by every later call.
    int month(const QDate& first)
    {
        if (m_token.empty()) {
            // This temporary SimControl is used only to log in; the listing requests themselves go
            // through m_http.
            SimControl control(m_env);
            m_token = control.login();
        }
        const std::vector<std::string> auth { "Authorization: Bearer " + m_token };
        int rows = 0;
        for (int day = 0; day < first.daysInMonth(); ++day) {
            const std::string date = first.addDays(day).toString(Qt::ISODate).toStdString();
            // pages starts at 1, so the first page is always requested, and each reply's total
            // then sets how many pages the day has. A total of 149 gives (149 + 99) / 100 = 2
            // pages; a missing or non-integer total gives 0 and ends the day after the first page.
            for (int page = 1, pages = 1; page <= pages; ++page) {
                const BareHttp::Reply reply =
                    m_http.get(m_env.simUrl + "/reports/awb?clientId=" + SimControl::clientId + "&date=" + date
                                   + "&page=" + std::to_string(page) + "&perPage=100",
                               auth);
                rapidjson::Document document;
                document.Parse(reply.body.c_str(), reply.body.size());
                // A non-200 status, or a body without a data array, throws and ends the benchmark
                // instead of counting a short month.
                if (reply.status != 200 || !document.IsObject() || !document.HasMember("data")
                    || !document["data"].IsArray())
                    throw std::runtime_error("limit listing: HTTP " + std::to_string(reply.status));
                rows += int(document["data"].Size());
                const int total =
                    document.HasMember("total") && document["total"].IsInt() ? document["total"].GetInt() : 0;
                pages = (total + 99) / 100;
            }
        }
        return rows;
    }

private:
    // Held by reference, so the BenchEnv passed in must outlive the LimitListing.
    const BenchEnv& m_env;
    BareHttp m_http;
    std::string m_token;
};

// Points both the directory connection and the business connection at the benchmark's single
// server, with the reference and business databases taken from the environment.
DeploymentSettings settingsOf(const BenchEnv& env)
{
    DeploymentSettings settings;
    settings.directoryHost = QString::fromStdString(env.pgHost);
    settings.directoryPort = env.pgPort;
    settings.referenceDatabase = QString::fromStdString(env.referenceDb);
    settings.businessHost = QString::fromStdString(env.pgHost);
    settings.businessPort = env.pgPort;
    settings.businessDatabase = QString::fromStdString(env.businessDb);
    settings.databasePassword = QString::fromStdString(env.pgPassword);
    settings.courierCaBundle = QString::fromStdString(env.simCa);
    return settings;
}

} // namespace

// "Costuri FanCourier" on a month of 1,500 AWBs, the courier 50 ms away, against the same day listings asked bare.
int runCosts(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    SimControl sim(env);
    const QDate month = pastLongMonth();
    report::progress("costs: booking " + std::to_string(kAwbs) + " AWBs over "
                     + month.toString(QStringLiteral("yyyy-MM")).toStdString());
    const std::vector<std::string> recorded = seedMonth(pg, sim, month);
    // Declared after seedMonth so it can refer to the recorded list. Its destructor deletes those
    // rows on every exit from runCosts, including the throws from the checks below, and it runs
    // before pg is destroyed because pg was constructed earlier.
    struct Cleanup
    {
        BarePg& pg;
        const std::vector<std::string>& numbers;
        ~Cleanup()
        {
            for (const std::string& nrAwb : numbers)
                pg.exec("delete from awb_terti_fan where nr_awb = $1", { textParam(nrAwb) });
        }
    } cleanup { pg, recorded };

    RecordingMessages messages;
    TdmCon dmCon(settingsOf(env));
    dmCon.glUser = QStringLiteral("ana.pop");
    dmCon.glDataBase = dmCon.conKorlin.database();
    dmCon.glUserRol = QStringLiteral("AWB");
    TdmColvarin dmColvarin(dmCon.conKorlin);
    dmColvarin.glBaseUrl = QString::fromStdString(env.simUrl);
    dmColvarin.glUserFan = QString::fromLatin1(SimControl::user);
    dmColvarin.glPassFan = QString::fromLatin1(SimControl::pass);
    dmColvarin.glClientIdOcazional = QString::fromLatin1(SimControl::clientId);
    CourierOptions options;
    options.http.caBundle = QString::fromStdString(env.simCa);
    TfProcAwbTerti courier(options);

    // The simulator's delay is in force only for the timed runs and the repeat search, and it is
    // set back to 0 afterwards.
    sim.setLatency(kCourierMs);
    // A window per search: each starts without the days an earlier one kept. Made and shown before the clock starts.
    std::unique_ptr<TfCostFan> window;
    auto program = [&] {
        // Assigning to window destroys the previous run's window. The last one stays alive for the
        // summary and the repeat search after the loop.
        window = std::make_unique<TfCostFan>(dmCon, dmColvarin, courier, messages);
        window->show();
        window->findChild<QDateEdit*>(QStringLiteral("cxDateLunaCost"))->setDate(month);
        QCoreApplication::processEvents();
        // Messages left over from building and showing the window are dropped, so any message
        // present after the search counts as a failure.
        messages.clear();
        const Sample sample = measure([&] {
            window->ButtonCautaCostClick();
            QCoreApplication::processEvents();
        });
        if (!messages.entries.empty())
            throw std::runtime_error("the program's search ended with: " + messages.last().toStdString());
        // Both the grid's row count and the completeness of the costs are checked, so a search
        // that listed every AWB but left its costs unfinished still fails.
        if (window->grid()->result().rowCount() != kAwbs || !window->costs().complete())
            throw std::runtime_error("the program listed " + std::to_string(window->grid()->result().rowCount())
                                     + " AWBs");
        return sample;
    };
    LimitListing limit(env);
    auto bare = [&] {
        int rows = 0;
        // rows is set inside the timed lambda and checked outside it, so the check is not part of
        // the measured time.
        const Sample sample = measure([&] { rows = limit.month(month); });
        if (rows != kAwbs)
            throw std::runtime_error("the limit listed " + std::to_string(rows) + " AWBs");
        return sample;
    };
    report::progress("costs: a month at " + std::to_string(kCourierMs) + " ms");
    const Paired paired = alternate(1, rounds(5), program, bare);
    // With every insert succeeding, two in three of 1500 AWBs are recorded, which is 1000, and 500
    // are left without a document.
    const int withoutDocument = kAwbs - int(recorded.size());
    // Read from the window of the last timed run.
    const std::string summary = window->costs().summary().toStdString();

    // Seen again, the month asks nothing: its days are past.
    const Sample again = measure([&] {
        window->ButtonCautaCostClick();
        QCoreApplication::processEvents();
    });
    sim.setLatency(0);

    // The ratio of median wall times; the row passes when the program takes at most 1.1 times as
    // long as the bare listing.
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("10",
                "\"Costuri FanCourier\": a month of " + std::to_string(kAwbs) + " AWBs in 31 days, courier "
                    + std::to_string(kCourierMs) + " ms (31 day listings; " + std::to_string(withoutDocument)
                    + " without a document), grids, chart and total shown",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.1x", ratio <= 1.1);
    report::cpu("10", "\"Costuri FanCourier\", a month of " + std::to_string(kAwbs) + " AWBs", paired);
    report::note("Costs: the program's side is the search button's handler on a new window each run (progress "
                 "window, 31 day listings through the program's courier client, the two statements matching the "
                 "AWBs with awb_terti_fan and doc, grids, chart and total) and the events that paint it; the "
                 "limit asks the same 31 listings on one libcurl handle and reads their rows with RapidJSON. "
                 + std::to_string(paired.program.size())
                 + " runs each. The same month searched again in the same "
                   "window (its past days kept): "
                 + formatMs(again.wallMs) + ". " + summary);
    return 0;
}
