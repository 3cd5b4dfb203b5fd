/*
 * Times the program's bulk status refresh against a limit built on bare libpq and libcurl, at two
 * simulated distances, and reports medians and ratios. runRefresh renumbers the shipment set into
 * the simulator and checks the count of open rows. It then sends every measured PostgreSQL
 * connection through a DelayProxy and builds a ProgramWorld on that proxy. Before each timed pass,
 * RefreshSet::prepare restores the rows and the simulator's tracking; after it, the refreshed
 * count must equal the set size. LimitRefresh repeats the program's requests and statements,
 * writing the batch-update JSON and the follow-up-lines JSON itself, with the parsing helpers
 * above it.
 */
#include "BareHttp.h"
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "RefreshSet.h"
#include "SimControl.h"
#include "Statements.h"
#include "Timing.h"

#include "DelayProxy.h"
#include "db/PgConnection.h"
#include "documents/DocumentLists.h"
#include "documents/ShipmentActions.h"
#include "documents/StatusRefresh.h"
#include "followup/FollowUpCategory.h"
#include "followup/FollowUpSearch.h"
#include "followup/ReturnNames.h"

#include <QTimeZone>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

// What the rows must hold after a pass.
const std::string kAwbStatusAfter = "Expeditie descarcata in depozitulul de destinatie";
// refreshed() in runRefresh counts set rows that hold both status strings; a pass fails unless
// that count equals the number of shipments.
const std::string kOrderStatusAfter = "Comanda confirmata";

// Compares id with each literal in turn; an empty list gives false. The pass uses it for the
// courier ids after which it writes a completion date.
bool isOneOf(const std::string& id, std::initializer_list<const char*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const char* candidate) { return id == candidate; });
}

// The courier's completion moment as the batch statement reads it.
std::string isoTimestamp(std::string courierDate)
{
    // Only a space at index 10, between date and time, is replaced, so "yyyy-mm-dd hh:mm:ss"
    // becomes "yyyy-mm-ddThh:mm:ss". Shorter text, or text that already has the T, is returned
    // unchanged.
    if (courierDate.size() > 10 && courierDate[10] == ' ')
        courierDate[10] = 'T';
    return courierDate;
}

// PostgreSQL's type OID for int4; the follow-up statement's integer parameters are sent as text
// tagged with it.
constexpr Oid kInt4Oid = 23;

// "yyyy-mm-dd hh:mm:ss" (a "T" or fractions allowed, as the server writes timestamps) read digit by digit.
std::optional<QDateTime> courierMoment(const char* text)
{
    // v holds year, month, day, hour, minute and second in that order; widths gives how many
    // digits each part reads.
    int v[6] = {};
    const int widths[6] = { 4, 2, 2, 2, 2, 2 };
    const char* at = text;
    for (int part = 0; part < 6; ++part) {
        // Each part after the year skips exactly one character of any kind ('-', ' ', 'T' or ':').
        // Anything after the seconds, such as fractions or a zone, is never read.
        if (part > 0) {
            // This stops the skip from stepping past the terminator. A terminator inside a digit
            // run is caught by the digit test, because '\0' is below '0'.
            if (*at == '\0')
                return std::nullopt;
            ++at;
        }
        for (int i = 0; i < widths[part]; ++i, ++at) {
            if (*at < '0' || *at > '9')
                return std::nullopt;
            v[part] = v[part] * 10 + (*at - '0');
        }
    }
    // The digits are read as UTC. A month of 13 or an hour of 25 makes the date or time invalid,
    // and so the QDateTime is invalid and the result is nullopt.
    const QDateTime moment(QDate(v[0], v[1], v[2]), QTime(v[3], v[4], v[5]), QTimeZone::utc());
    return moment.isValid() ? std::optional<QDateTime>(moment) : std::nullopt;
}

// info.pickupDate of a stored pickup order, read with rapidjson.
QDate pickupDateIn(const char* jsonOrder)
{
    // Returns a null QDate on a parse error, a missing or non-object "info", or a "pickupDate"
    // that is not a 10-character string.
    rapidjson::Document document;
    document.Parse(jsonOrder);
    if (document.HasParseError() || !document.IsObject())
        return QDate();
    const auto info = document.FindMember("info");
    if (info == document.MemberEnd() || !info->value.IsObject())
        return QDate();
    const auto date = info->value.FindMember("pickupDate");
    if (date == info->value.MemberEnd() || !date->value.IsString() || date->value.GetStringLength() != 10)
        return QDate();
    const char* text = date->value.GetString();
    int v[3] = {};
    // Digits sit at offsets 0 to 3, 5 to 6 and 8 to 9; the separators at offsets 4 and 7 are not
    // checked.
    const int starts[3] = { 0, 5, 8 }, widths[3] = { 4, 2, 2 };
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + widths[part]; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return QDate();
            v[part] = v[part] * 10 + (text[i] - '0');
        }
    }
    // An out-of-range month or day makes this an invalid QDate.
    return QDate(v[0], v[1], v[2]);
}

// A null QVariant from documentTypesForRole becomes an SQL NULL of type text, not an empty string.
BarePg::Param typeParam(const QVariant& type)
{
    return type.isNull() ? nullParam(kTextOid) : textParam(type.toString().toStdString());
}

// An empty courier id means there is no event. A present event can still carry a nullopt moment
// when its date does not parse.
std::optional<FollowUpEvent> eventOf(const TrackedEvent& tracked)
{
    if (tracked.id.empty())
        return std::nullopt;
    return FollowUpEvent { QString::fromStdString(tracked.id), QString::fromStdString(tracked.name),
                           courierMoment(tracked.date.c_str()) };
}

// The bare-library pass: the same statement, the same batched requests on one libcurl handle, the same one
// statement per batch, the follow-up list of the pass (the courier's event list read once, the same categories,
// the same one statement) and the same re-read of the document window's lists.
class LimitRefresh
{
public:
    // Both statements are converted with libpqText once, here and in m_followUp's initializer, not
    // on every pass.
    LimitRefresh(const BenchEnv& env, const QDate& listed)
        : m_env(env)
        , m_listed(listed)
        , m_pg(env.conninfo(env.businessDb))
        , m_http(env.simCa)
        , m_update(libpqText(StatusRefresh::batchUpdateSql))
    { }

    // Returns the number of open rows, not the follow-up count, which followUpLines() gives.
    int pass()
    {
        // Logs in only on the first pass and keeps the token for every later pass; the return
        // names at 242 are likewise read only once.
        if (m_token.empty()) {
            const BareHttp::Reply reply = m_http.post(
                m_env.simUrl + "/login", std::string("username=") + SimControl::user + "&password=" + SimControl::pass,
                { "Content-Type: application/x-www-form-urlencoded" });
            const std::string marker = "\"token\":\"";
            const std::size_t at = reply.body.find(marker);
            if (reply.status != 200 || at == std::string::npos)
                throw std::runtime_error("limit login failed: " + reply.body);
            // The token runs from just after the marker to the next quote, so a body such as
            // {"token":"abc"} yields abc.
            const std::size_t start = at + marker.size();
            m_token = reply.body.substr(start, reply.body.find('"', start) - start);
        }
        const std::vector<std::string> auth { "Authorization: Bearer " + m_token };
        if (m_returnNames.isEmpty())
            m_returnNames = readReturnNames(auth);
        const PgResultPtr open = m_pg.exec(StatusRefresh::dsAwbTertiFanToateSql.toStdString());
        const PGresult* rows = open.get();
        const int nrAwb = PQfnumber(rows, "nr_awb"), idOrder = PQfnumber(rows, "id_order"),
                  orderDone = PQfnumber(rows, "data_finalizare_order"), statusOrder = PQfnumber(rows, "status_order"),
                  jsonOrder = PQfnumber(rows, "json_order"), dataInsAwb = PQfnumber(rows, "data_ins_awb");
        // Read once, so every line is classified against the same day that is passed to the
        // statement as pAzi.
        const QDate today = QDate::currentDate();
        // Collects the follow-up lines of every batch; the array stays open until 324, after the
        // batch loop.
        rapidjson::StringBuffer lines;
        rapidjson::Writer<rapidjson::StringBuffer> linesWriter(lines);
        linesWriter.StartArray();
        const std::string base = m_env.simUrl + "/reports/";
        const int total = PQntuples(rows);
        // Rows are taken in slices of kBatchSize, and std::min clamps the last slice. With a batch
        // size of 100, 1000 rows give ten slices and ten update statements.
        for (int first = 0; first < total; first += StatusRefresh::kBatchSize) {
            const int end = std::min(total, first + StatusRefresh::kBatchSize);
            std::string awbQuery, orderQuery;
            for (int row = first; row < end; ++row) {
                // Each row adds a repeated awb[] query parameter ("[]" is percent-encoded).
                awbQuery += std::string("&awb%5B%5D=") + PQgetvalue(rows, row, nrAwb);
                // An order is asked for only when it has an id and no stored completion. The same
                // test is repeated at 301 to decide order_read.
                if (PQgetisnull(rows, row, orderDone) && !PQgetisnull(rows, row, idOrder))
                    orderQuery += std::string("&orderId%5B%5D=") + PQgetvalue(rows, row, idOrder);
            }
            const BareHttp::Reply awbReply =
                m_http.get(base + "awb/tracking?clientId=" + SimControl::clientId + awbQuery + "&language=ro", auth);
            if (awbReply.status != 200)
                throw std::runtime_error("limit AWB tracking: HTTP " + std::to_string(awbReply.status));
            // Keyed by AWB number. The at() at 281 throws std::out_of_range, ending the pass, if
            // the courier's reply leaves out a requested AWB.
            const std::map<std::string, TrackedEvent> awbs = trackedRows(awbReply.body, "awbNumber");
            std::map<std::string, TrackedEvent> orders;
            // No order request is sent when no row in the batch needs one; orders then stays empty
            // and is never looked up.
            if (!orderQuery.empty()) {
                const BareHttp::Reply orderReply = m_http.get(
                    base + "orders/tracking?clientId=" + SimControl::clientId + orderQuery + "&language=ro", auth);
                if (orderReply.status != 200)
                    throw std::runtime_error("limit order tracking: HTTP " + std::to_string(orderReply.status));
                orders = trackedRows(orderReply.body, "orderId");
            }

            rapidjson::StringBuffer json;
            rapidjson::Writer<rapidjson::StringBuffer> w(json);
            w.StartArray();
            for (int row = first; row < end; ++row) {
                const TrackedEvent& awb = awbs.at(PQgetvalue(rows, row, nrAwb));
                FollowUpFacts facts;
                facts.awb = eventOf(awb);
                facts.awbFinished = isOneOf(awb.id, { "S2", "S43" });

                // A data_ins_awb that does not parse becomes a default, invalid QDateTime.
                facts.dataInsAwb = courierMoment(PQgetvalue(rows, row, dataInsAwb)).value_or(QDateTime());
                // An order already completed keeps its stored status and moment with no id. The
                // courier's event replaces this at 306 only on the asked path, and the two cases
                // exclude each other.
                if (!PQgetisnull(rows, row, orderDone))
                    facts.order = FollowUpEvent { QString(), QString::fromUtf8(PQgetvalue(rows, row, statusOrder)),
                                                  courierMoment(PQgetvalue(rows, row, orderDone)) };
                w.StartObject();
                w.Key("nr_awb");
                w.String(PQgetvalue(rows, row, nrAwb));
                w.Key("awb_read");
                w.Bool(true);
                w.Key("status_awb");
                w.String(awb.name.c_str());
                // data_finalizare_awb is written only for these ids; for the others the key is
                // left out of the row's JSON.
                if (isOneOf(awb.id, { "S2", "S43" })) {
                    w.Key("data_finalizare_awb");
                    w.String(isoTimestamp(awb.date).c_str());
                }
                const bool orderAsked = PQgetisnull(rows, row, orderDone) && !PQgetisnull(rows, row, idOrder);
                w.Key("order_read");
                w.Bool(orderAsked);
                if (orderAsked) {
                    const TrackedEvent& order = orders.at(PQgetvalue(rows, row, idOrder));
                    facts.order = eventOf(order);
                    w.Key("status_order");
                    w.String(order.name.c_str());
                    if (isOneOf(order.id, { "2", "4", "12" })) {
                        w.Key("data_finalizare_order");
                        w.String(isoTimestamp(order.date).c_str());
                    }
                }
                w.EndObject();
                // The stored order's JSON is parsed only when classification needs the pickup
                // date.
                if (followUpNeedsPickupDate(facts))
                    facts.pickupDate = pickupDateIn(PQgetvalue(rows, row, jsonOrder));
                // Rows that classifyFollowUp gives no line for are skipped inside writeLine.
                writeLine(linesWriter, PQgetvalue(rows, row, nrAwb), classifyFollowUp(facts, today));
            }
            w.EndArray();
            // One update per batch, with the whole batch's JSON array as a single text parameter.
            m_pg.exec(m_update, { textParam(json.GetString()) });
        }
        // The program re-reads the document window's lists, then makes the follow-up list; so does the limit.
        readDocumentLists(m_pg, m_listed, m_listed);
        linesWriter.EndArray();
        // The role string matches the glUserRol that ProgramWorld sets, so both sides filter on
        // the same document types.
        const DocumentLists::DocumentTypes types = DocumentLists::documentTypesForRole(QStringLiteral("AWB"));
        // The named parameters are bound through libpqParams against the same statement text the
        // program runs. The return category is sent both as its enum number and as its name.
        const PgResultPtr listed = m_pg.exec(
            m_followUp,
            libpqParams(
                FollowUpSearch::dsUrmarireSql,
                { { QStringLiteral("pLinii"), textParam(lines.GetString()) },
                  { QStringLiteral("pAzi"), dateParam(today) },
                  { QStringLiteral("pZileRetur"), { kInt4Oid, std::to_string(FollowUpSearch::kReturnDays), false } },
                  { QStringLiteral("pStatusuriRetur"), textParam(m_returnNames.toStdString()) },
                  { QStringLiteral("pOrdineRetur"), { kInt4Oid, std::to_string(int(FollowUpCategory::Retur)), false } },
                  { QStringLiteral("pCategorieRetur"),
                    textParam(followUpCategoryName(FollowUpCategory::Retur).toStdString()) },
                  { QStringLiteral("pTipDoc1"), typeParam(types.pTipDoc1) },
                  { QStringLiteral("pTipDoc2"), typeParam(types.pTipDoc2) } }));
        // Kept so runRefresh can compare it with the row count of the program's follow-up window.
        m_followUpLines = PQntuples(listed.get());
        return total;
    }

    int followUpLines() const { return m_followUpLines; }

private:
    // The names of the return events as a JSON array, from the courier's event list.
    QString readReturnNames(const std::vector<std::string>& auth)
    {
        // A bad status, a non-object body or a missing or non-array "data" throws. That ends the
        // pass before any database work.
        const BareHttp::Reply reply = m_http.get(m_env.simUrl + "/reports/awb-events?language=ro", auth);
        rapidjson::Document document;
        document.Parse(reply.body.c_str(), reply.body.size());
        if (reply.status != 200 || !document.IsObject() || !document.HasMember("data") || !document["data"].IsArray())
            throw std::runtime_error("limit event list: HTTP " + std::to_string(reply.status));
        // Sorted by id. emplace keeps the first name when an id repeats.
        std::map<QString, QString> list;
        for (const rapidjson::Value& row : document["data"].GetArray())
            list.emplace(QString::fromUtf8(row["id"].GetString()), QString::fromUtf8(row["name"].GetString()));
        QStringList quoted;
        for (const QString& name : ReturnNames::namesFrom(list))
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        // Gives a JSON array of quoted names, for example ["x","y"], passed as pStatusuriRetur.
        return QLatin1Char('[') + quoted.join(u',') + QLatin1Char(']');
    }

    // ordine is the category's enum number, data_eveniment uses the same T form as isoTimestamp,
    // and zile is written only when set.
    static void writeLine(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* nrAwb,
                          const std::optional<FollowUpLine>& line)
    {
        if (!line)
            return;
        w.StartObject();
        w.Key("nr_awb");
        w.String(nrAwb);
        w.Key("ordine");
        w.Int(int(line->category));
        w.Key("categorie");
        w.String(followUpCategoryName(line->category).toStdString().c_str());
        w.Key("ultimul_eveniment");
        w.String(line->ultimulEveniment.toStdString().c_str());
        if (line->dataEveniment) {
            w.Key("data_eveniment");
            w.String(line->dataEveniment->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString().c_str());
        }
        if (line->zile) {
            w.Key("zile");
            w.Int(*line->zile);
        }
        w.EndObject();
    }

    // A reference: the BenchEnv must outlive this object. In runRefresh, distant is declared
    // before limit.
    const BenchEnv& m_env;
    const QDate m_listed;
    BarePg m_pg;
    BareHttp m_http;
    const std::string m_update;
    const std::string m_followUp = libpqText(FollowUpSearch::dsUrmarireSql);
    std::string m_token;
    QString m_returnNames;
    int m_followUpLines = 0;
};

// The pass as it was before batching: per shipment, one AWB request, one order request and one update, with the
// program's own courier client and connection (the current-status view's single-shipment path).
int oneByOnePass(StatusRefresh& statusRefresh, PgConnection& conKorlin)
{
    // Runs the same open-rows statement, then calls refreshShipment once per row, each with its
    // own requests and update.
    const PgResult open = conKorlin.exec(StatusRefresh::dsAwbTertiFanToateSql);
    const int nrAwb = open.requireColumn(QStringLiteral("nr_awb"));
    const int idOrder = open.requireColumn(QStringLiteral("id_order"));
    for (int row = 0; row < open.rowCount(); ++row)
        statusRefresh.refreshShipment(open.text(row, nrAwb), open.value(row, idOrder));
    return open.rowCount();
}

} // namespace

// Returns 0; every failed check throws instead.
int runRefresh(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    SimControl sim(env);
    const QDate anchor = benchAnchor(pg);

    // The simulator learns 1,000 AWBs with their pickup orders; the open rows take over their numbers.
    RefreshSet set(pg, sim);
    // Every check below compares against this count.
    const int shipments = set.size();
    auto refreshed = [&] {
        return std::stoi(pg.scalar("select count(*) from awb_terti_fan a join bench_refresh_set s using (nr_awb) "
                                   "where a.status_awb = $1 and a.status_order = $2",
                                   { textParam(kAwbStatusAfter), textParam(kOrderStatusAfter) }));
    };
    set.prepare();
    // Open rows in the 100-day window must be exactly the prepared set, so that no other row
    // enters the timed passes.
    const int open = std::stoi(pg.scalar(
        "select count(*) from awb_terti_fan where data_awb >= current_date - 100 and data_finalizare_awb is null"));
    if (open != shipments)
        throw std::runtime_error(std::to_string(open) + " open shipments in the window, expected "
                                 + std::to_string(shipments));

    // Every connection of the measured passes reaches PostgreSQL through a proxy that can hold data back, as a VPN
    // would; the preparation above and between passes goes straight to the server.
    DelayProxy proxy(env.pgHost == "localhost" ? "127.0.0.1" : env.pgHost, env.pgPort);
    // A copy that differs only in host and port, so the world and the limit go through the proxy
    // while pg above stays direct.
    BenchEnv distant = env;
    distant.pgHost = "127.0.0.1";
    distant.pgPort = proxy.port();

    ProgramWorld world(distant);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    // The refresh needs a listed document; one day keeps the final re-read of the lists small.
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, anchor, anchor);
    settle();

    // Each counter keeps the largest number of new simulator connections seen in any single pass.
    int programConnections = 0, limitConnections = 0;
    auto programPass = [&] {
        set.prepare();
        // Cleared first, so a message left from an earlier pass cannot satisfy the check at 459.
        world.messages.clear();
        const int before = sim.connections();
        const Sample sample = measure([&] {
            window.ButtonPreluareStatusClick();
            settle();
        });
        programConnections = std::max(programConnections, sim.connections() - before);
        // The handler must end with the statuses-refreshed message; any other last message is
        // reported as the failure.
        if (world.messages.last() != ShipmentActions::statusesRefreshedMessage)
            throw std::runtime_error("the program's refresh ended with: " + world.messages.last().toStdString());
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the program refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    LimitRefresh limit(distant, anchor);
    auto limitPass = [&] {
        set.prepare();
        const int before = sim.connections();
        const Sample sample = measure([&] { limit.pass(); });
        limitConnections = std::max(limitConnections, sim.connections() - before);
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the limit refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    // The refresh alone (StatusRefresh, as the handler calls it, without its progress window and the lists'
    // re-read), and the one-by-one pass it replaced, on the same connection and courier client.
    StatusRefresh statusRefresh(world.dmCon.conKorlin, world.dmColvarin, world.procAwbTerti);
    auto corePass = [&] {
        set.prepare();
        const Sample sample = measure([&] { statusRefresh.refreshOpenShipments(); });
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the refresh alone refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    // "De urmarit": the same pass, then the one statement that lists the shipments to follow up.
    FollowUpSearch followUpSearch(world.dmCon, world.dmColvarin, world.procAwbTerti);
    int followUpLines = 0;
    auto followUpPass = [&] {
        set.prepare();
        const Sample sample = measure([&] { followUpSearch.search(QDate::currentDate()); });
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the follow-up search refreshed " + std::to_string(done) + " shipments");
        // Overwritten after each pass, so the note at 577 reports the count from the last
        // follow-up search.
        followUpLines = followUpSearch.dsUrmarire().rowCount();
        return sample;
    };
    auto oneByOne = [&] {
        set.prepare();
        const Sample sample = measure([&] { oneByOnePass(statusRefresh, world.dmCon.conKorlin); });
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the one-by-one pass refreshed " + std::to_string(done) + " shipments");
        return sample;
    };

    struct Distance
    {
        int courierMs;
        int databaseMs; // each way
        int rounds;
        int oneByOneRounds;
    };
    // At loopback a pass takes a few hundred milliseconds, short enough for the shared machine's noise to move a
    // median of a few runs by a tenth: many runs there. At 50 ms the passes are long and steady, and the one-by-one
    // pass alone takes about two minutes.
    const Distance distances[] = { { 0, 0, rounds(25), rounds(3) }, { 50, 5, rounds(3), 1 } };
    for (const Distance& d : distances) {
        sim.setLatency(d.courierMs);
        proxy.setDelayMs(d.databaseMs);
        const std::string where = "courier " + std::to_string(d.courierMs) + " ms, PostgreSQL "
            + std::to_string(d.databaseMs) + " ms each way";
        report::progress("refresh at " + where);
        // Untimed warm-up passes whose samples are thrown away; they still update the connection
        // maxima.
        programPass();
        limitPass();
        Paired paired;
        Series core, before, followUp;
        // Round r starts at index r % 4: round 0 runs limit, program, core, follow-up, and round 1
        // runs program, core, follow-up, limit. Over every four rounds each kind runs once in each
        // position.
        const std::function<void()> passes[] = { [&] { paired.limit.add(limitPass()); },
                                                 [&] { paired.program.add(programPass()); },
                                                 [&] { core.add(corePass()); },
                                                 [&] {
                                                     followUp.add(followUpPass());
                                                 } };
        for (int round = 0; round < d.rounds; ++round) {
            for (int i = 0; i < 4; ++i)
                passes[(round + i) % 4]();
        }
        // The one-by-one passes run after the rotation, separately.
        for (int round = 0; round < d.oneByOneRounds; ++round)
            before.add(oneByOne());

        // The caption's count is the limit's list.
        const int programLines = world.fUrmarireFan.search().dsUrmarire().rowCount();
        if (programLines != limit.followUpLines())
            throw std::runtime_error("the program's follow-up count is " + std::to_string(programLines)
                                     + ", the limit's " + std::to_string(limit.followUpLines()));
        const bool near = d.courierMs == 0;
        // Above 1 means the handler's median is slower than the limit's.
        const double ratio = paired.program.medianWall() / paired.limit.medianWall();
        const std::string id = near ? "4a" : "4d";
        report::row(id,
                    "Bulk status refresh of " + std::to_string(shipments) + " open shipments with the follow-up count, "
                        + where + " ("
                        + std::to_string(2 * ((shipments + StatusRefresh::kBatchSize - 1) / StatusRefresh::kBatchSize))
                        + " tracking requests, "
                        + std::to_string((shipments + StatusRefresh::kBatchSize - 1) / StatusRefresh::kBatchSize)
                        + " batch updates, one list statement)",
                    formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                    near ? "<= 1.15x" : "<= 4 s and <= 1.2x",
                    ratio <= (near ? 1.15 : 1.2) && (near || paired.program.medianWall() <= 4000));
        report::cpu(id, "Bulk status refresh, " + where, paired);
        if (near) {
            report::row("4b", "Connections to the simulator opened by one refresh pass (most in any pass)",
                        std::to_string(programConnections), std::to_string(limitConnections),
                        formatRatio(double(programConnections) / std::max(1, limitConnections)), "<= 2",
                        programConnections <= 2);
        }
        // A value below 1 means the batched refresh beat the one-by-one pass. The far check needs
        // it strictly below 1, the near check allows 1.0.
        const double gain = core.medianWall() / before.medianWall();
        report::row(near ? "4c" : "4e",
                    "The refresh alone, batched, against the one-by-one pass it replaced (limit column; "
                        + std::to_string(2 * shipments) + " requests, " + std::to_string(shipments) + " updates), "
                        + where,
                    formatMs(core.medianWall()), formatMs(before.medianWall()), formatRatio(gain),
                    near ? "<= 1.0x" : "(the gain)", near ? gain <= 1.0 : gain < 1.0);
        // At loopback this row is informational and always passes; at 50 ms the search may take at
        // most 1.1 times the refresh alone.
        const double followUpRatio = followUp.medianWall() / core.medianWall();
        report::row(near ? "4f" : "4g",
                    "\"De urmarit\": the search (the pass and its one list statement) against the refresh alone "
                    "(limit column), "
                        + std::to_string(shipments) + " open shipments, " + where,
                    formatMs(followUp.medianWall()), formatMs(core.medianWall()), formatRatio(followUpRatio),
                    near ? "(information)" : "<= 1.1x", near || followUpRatio <= 1.1);
        report::note("\"De urmarit\" at " + where + ": " + std::to_string(followUp.size()) + " searches (CPU "
                     + formatMs(followUp.medianCpu()) + "), " + std::to_string(followUpLines)
                     + " lines listed; the refresh alone " + std::to_string(core.size()) + " runs.");
        report::note("Refresh at " + where + ": handler " + std::to_string(paired.program.size()) + " runs, limit "
                     + std::to_string(paired.limit.size()) + ", refresh alone " + std::to_string(core.size()) + " (CPU "
                     + formatMs(core.medianCpu()) + "), one-by-one pass " + std::to_string(before.size()) + " (CPU "
                     + formatMs(before.medianCpu()) + ").");
    }
    // Puts the simulator's latency back to zero after the last distance.
    sim.setLatency(0);
    report::note(
        "Refresh: the program's pass is the button handler as the application wires it (progress window, "
        "the pass, the lists re-read, the follow-up list of the pass kept for its window and counted for the "
        "caption, the final message); the limit does the same batched requests (up to "
        + std::to_string(StatusRefresh::kBatchSize)
        + " AWBs or orders each) on one libcurl handle, the same one statement per batch through libpq, "
          "the lists' re-read (one day listed) and the follow-up list (the same categories, the same one "
          "statement; the courier's event list read once, as the program reads it once a day). The one-by-one "
          "pass is the single-shipment path of the "
          "program (one AWB request, one order request, one update per shipment), as the bulk refresh was "
          "before batching. Before every pass the rows and the simulator's tracking are put back and the table "
          "vacuumed, so every side sees the same answers and the same table (AWB: "
        + std::to_string(RefreshSet::awbEvents) + " events, order: " + std::to_string(RefreshSet::orderEvents)
        + " events). HTTPS to the simulator on loopback, its latency (--latency-ms) waited before every "
          "answer; PostgreSQL through a TCP proxy in the benchmark that holds every piece of data for the "
          "given time in each direction, for the program and the limit alike. The connection counts are "
          "the simulator's (GET /__control/connections before and after each pass).");
    return 0;
}
