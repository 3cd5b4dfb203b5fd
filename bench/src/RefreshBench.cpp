#include "BareHttp.h"
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "SimControl.h"
#include "Statements.h"
#include "Timing.h"

#include "documents/ShipmentActions.h"
#include "documents/StatusRefresh.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// What the simulator is told to show before every pass, and what the rows must hold after it.
constexpr int kAwbEvents = 4;
constexpr int kOrderEvents = 2;
const std::string kAwbStatusAfter = "Expeditie descarcata in depozitulul de destinatie";
const std::string kOrderStatusAfter = "Comanda confirmata";

std::string arrayLiteral(const std::vector<std::string>& values)
{
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out + "}";
}

// The courier's completion moment as the column stores it: "yyyy-mm-dd hh:nn:ss".
BarePg::Param timestampParam(const std::string& courierDate)
{
    return { kTimestampOid, courierDate, false };
}

bool isOneOf(const std::string& id, std::initializer_list<const char*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const char* candidate) { return id == candidate; });
}

// The bare-library pass: the same statement, the same 2,000 requests on one libcurl handle, the same updates and
// the same re-read of the document window's lists.
class LimitRefresh
{
public:
    LimitRefresh(const BenchEnv& env, const QDate& listed)
        : m_env(env)
        , m_listed(listed)
        , m_pg(env.conninfo(env.businessDb))
        , m_http(env.simCa)
    { }

    int pass()
    {
        if (m_token.empty()) {
            const BareHttp::Reply reply = m_http.post(
                m_env.simUrl + "/login", std::string("username=") + SimControl::user + "&password=" + SimControl::pass,
                { "Content-Type: application/x-www-form-urlencoded" });
            const std::string marker = "\"token\":\"";
            const std::size_t at = reply.body.find(marker);
            if (reply.status != 200 || at == std::string::npos)
                throw std::runtime_error("limit login failed: " + reply.body);
            const std::size_t start = at + marker.size();
            m_token = reply.body.substr(start, reply.body.find('"', start) - start);
        }
        const std::vector<std::string> auth { "Authorization: Bearer " + m_token };
        const PgResultPtr open = m_pg.exec(StatusRefresh::dsAwbTertiFanToateSql.toStdString());
        const PGresult* rows = open.get();
        const int nrAwb = PQfnumber(rows, "nr_awb"), idOrder = PQfnumber(rows, "id_order"),
                  orderDone = PQfnumber(rows, "data_finalizare_order");
        const std::string base = m_env.simUrl + "/reports/";
        for (int row = 0; row < PQntuples(rows); ++row) {
            const std::string awb = PQgetvalue(rows, row, nrAwb);
            const BareHttp::Reply awbReply = m_http.get(
                base + "awb/tracking?clientId=" + SimControl::clientId + "&awb%5B%5D=" + awb + "&language=ro", auth);
            if (awbReply.status != 200)
                throw std::runtime_error("limit AWB tracking: HTTP " + std::to_string(awbReply.status));
            const TrackedEvent awbEvent = lastTrackingEvent(awbReply.body);
            std::string sql = "update awb_terti_fan set status_awb = $1";
            std::vector<BarePg::Param> params { textParam(awbEvent.name) };
            if (isOneOf(awbEvent.id, { "S2", "S43" })) {
                params.push_back(timestampParam(awbEvent.date));
                sql += ", data_finalizare_awb = $" + std::to_string(params.size());
            }
            if (PQgetisnull(rows, row, orderDone) && !PQgetisnull(rows, row, idOrder)) {
                const BareHttp::Reply orderReply =
                    m_http.get(base + "orders/tracking?clientId=" + SimControl::clientId
                                   + "&orderId%5B%5D=" + PQgetvalue(rows, row, idOrder) + "&language=ro",
                               auth);
                if (orderReply.status != 200)
                    throw std::runtime_error("limit order tracking: HTTP " + std::to_string(orderReply.status));
                const TrackedEvent orderEvent = lastTrackingEvent(orderReply.body);
                params.push_back(textParam(orderEvent.name));
                sql += ", status_order = $" + std::to_string(params.size());
                if (isOneOf(orderEvent.id, { "2", "4", "12" })) {
                    params.push_back(timestampParam(orderEvent.date));
                    sql += ", data_finalizare_order = $" + std::to_string(params.size());
                }
            }
            params.push_back(textParam(awb));
            sql += " where nr_awb = $" + std::to_string(params.size()) + " ;";
            m_pg.exec(sql, params);
        }
        // The program re-reads the document window's lists at the end; so does the limit.
        readDocumentLists(m_pg, m_listed, m_listed);
        return PQntuples(rows);
    }

private:
    const BenchEnv& m_env;
    const QDate m_listed;
    BarePg m_pg;
    BareHttp m_http;
    std::string m_token;
};

} // namespace

int runRefresh(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    SimControl sim(env);
    const QDate anchor = benchAnchor(pg);

    // The simulator learns 1,000 AWBs with their pickup orders; the open rows take over their numbers.
    sim.reset();
    const std::string token = sim.login();
    const PgResultPtr set = pg.exec("select nr_awb from bench_refresh_set order by slot");
    const int shipments = PQntuples(set.get());
    std::vector<std::string> oldAwbs, awbs, orders;
    for (int i = 0; i < shipments; ++i) {
        oldAwbs.push_back(PQgetvalue(set.get(), i, 0));
        awbs.push_back(sim.createAwb(token, i));
        orders.push_back(sim.createOrder(token, awbs.back(), i));
    }
    const std::vector<BarePg::Param> renumbering { textParam(arrayLiteral(oldAwbs)), textParam(arrayLiteral(awbs)),
                                                   textParam(arrayLiteral(orders)) };
    pg.exec("begin");
    pg.exec("update awb_terti_fan a set nr_awb = m.awb, id_order = m.ord "
            "from unnest($1::text[], $2::text[], $3::text[]) as m (old, awb, ord) where a.nr_awb = m.old",
            renumbering);
    pg.exec("update bench_refresh_set s set nr_awb = m.awb "
            "from unnest($1::text[], $2::text[], $3::text[]) as m (old, awb, ord) where s.nr_awb = m.old",
            renumbering);
    pg.exec("commit");
    report::progress("simulator knows " + std::to_string(shipments) + " AWBs and orders");

    auto prepare = [&] {
        pg.exec("update awb_terti_fan a set data_awb = s.data_awb + (current_date - m.anchor), "
                "status_awb = s.status_awb, status_order = s.status_order, data_finalizare_awb = null, "
                "data_finalizare_order = null from bench_refresh_set s, bench_meta m where a.nr_awb = s.nr_awb");
        for (int i = 0; i < shipments; ++i) {
            sim.setAwbEvents(awbs[i], kAwbEvents);
            sim.setOrderEvents(orders[i], kOrderEvents);
        }
    };
    auto refreshed = [&] {
        return std::stoi(pg.scalar("select count(*) from awb_terti_fan a join bench_refresh_set s using (nr_awb) "
                                   "where a.status_awb = $1 and a.status_order = $2",
                                   { textParam(kAwbStatusAfter), textParam(kOrderStatusAfter) }));
    };
    prepare();
    const int open = std::stoi(pg.scalar(
        "select count(*) from awb_terti_fan where data_awb >= current_date - 100 and data_finalizare_awb is null"));
    if (open != shipments)
        throw std::runtime_error(std::to_string(open) + " open shipments in the window, expected "
                                 + std::to_string(shipments));

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    // The refresh needs a listed document; one day keeps the final re-read of the lists small.
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, anchor, anchor);
    settle();

    int programConnections = 0, limitConnections = 0;
    auto programPass = [&] {
        prepare();
        world.messages.clear();
        const int before = sim.connections();
        const Sample sample = measure([&] {
            window.ButtonPreluareStatusClick();
            settle();
        });
        programConnections = std::max(programConnections, sim.connections() - before);
        if (world.messages.last() != ShipmentActions::statusesRefreshedMessage)
            throw std::runtime_error("the program's refresh ended with: " + world.messages.last().toStdString());
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the program refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    LimitRefresh limit(env, anchor);
    auto limitPass = [&] {
        prepare();
        const int before = sim.connections();
        const Sample sample = measure([&] { limit.pass(); });
        limitConnections = std::max(limitConnections, sim.connections() - before);
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the limit refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    // The refresh alone (StatusRefresh, as the handler calls it, without its progress window and the lists'
    // re-read): where the handler's time goes.
    StatusRefresh statusRefresh(world.dmCon.conKorlin, world.dmColvarin, world.procAwbTerti);
    Series core;
    auto corePass = [&] {
        prepare();
        const Sample sample = measure([&] { statusRefresh.refreshOpenShipments(); });
        if (const int done = refreshed(); done != shipments)
            throw std::runtime_error("the refresh alone refreshed " + std::to_string(done) + " shipments");
        return sample;
    };
    programPass();
    limitPass();
    Paired paired;
    const std::function<void()> passes[] = { [&] { paired.limit.add(limitPass()); },
                                             [&] { paired.program.add(programPass()); },
                                             [&] {
                                                 core.add(corePass());
                                             } };
    for (int round = 0; round < rounds(11); ++round) {
        for (int i = 0; i < 3; ++i)
            passes[(round + i) % 3]();
    }
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("4a",
                "Bulk status refresh of " + std::to_string(shipments) + " open shipments ("
                    + std::to_string(2 * shipments) + " tracking requests, " + std::to_string(shipments) + " updates)",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.2x", ratio <= 1.2);
    report::cpu("4a", "Bulk status refresh", paired);
    report::row("4b", "Connections to the simulator opened by one refresh pass (most in any pass)",
                std::to_string(programConnections), std::to_string(limitConnections),
                formatRatio(double(programConnections) / std::max(1, limitConnections)), "<= 2",
                programConnections <= 2);
    report::note("Refresh: the program's pass is the button handler (progress window, the pass, the lists re-read, "
                 "the final message); the limit's pass does the same requests and statements, the lists' re-read "
                 "(one day listed) included. Before every pass the rows and the simulator's tracking are put back, so "
                 "both sides see the same answers (AWB: "
                 + std::to_string(kAwbEvents) + " events, order: " + std::to_string(kOrderEvents)
                 + " events). HTTPS to the simulator on loopback; the connection counts are the simulator's "
                   "(GET /__control/connections before and after each pass). Of the program's pass, the refresh alone "
                   "(StatusRefresh "
                   "without the progress window and the lists' re-read) took "
                 + formatMs(core.medianWall()) + " (CPU " + formatMs(core.medianCpu()) + ").");
    return 0;
}
