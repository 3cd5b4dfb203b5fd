#include "RefreshSet.h"

#include "BarePg.h"
#include "SimControl.h"
#include "Timing.h"

namespace {

std::string arrayLiteral(const std::vector<std::string>& values)
{
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out + "}";
}

} // namespace

RefreshSet::RefreshSet(BarePg& pg, SimControl& sim)
    : m_pg(pg)
    , m_sim(sim)
{
    sim.reset();
    const std::string token = sim.login();
    const PgResultPtr set = pg.exec("select nr_awb from bench_refresh_set order by slot");
    const int shipments = PQntuples(set.get());
    std::vector<std::string> oldAwbs;
    for (int i = 0; i < shipments; ++i) {
        oldAwbs.push_back(PQgetvalue(set.get(), i, 0));
        m_awbs.push_back(sim.createAwb(token, i));
        m_orders.push_back(sim.createOrder(token, m_awbs.back(), i));
    }
    const std::vector<BarePg::Param> renumbering { textParam(arrayLiteral(oldAwbs)), textParam(arrayLiteral(m_awbs)),
                                                   textParam(arrayLiteral(m_orders)) };
    pg.exec("begin");
    pg.exec("update awb_terti_fan a set nr_awb = m.awb, id_order = m.ord "
            "from unnest($1::text[], $2::text[], $3::text[]) as m (old, awb, ord) where a.nr_awb = m.old",
            renumbering);
    pg.exec("update bench_refresh_set s set nr_awb = m.awb "
            "from unnest($1::text[], $2::text[], $3::text[]) as m (old, awb, ord) where s.nr_awb = m.old",
            renumbering);
    pg.exec("commit");
    report::progress("simulator knows " + std::to_string(shipments) + " AWBs and orders");
}

void RefreshSet::prepare()
{
    m_pg.exec("update awb_terti_fan a set data_awb = s.data_awb + (current_date - m.anchor), "
              "status_awb = s.status_awb, status_order = s.status_order, data_finalizare_awb = null, "
              "data_finalizare_order = null from bench_refresh_set s, bench_meta m where a.nr_awb = s.nr_awb");
    // Every pass rewrites a thousand rows: without a vacuum between passes the table drifts (the pages the passes
    // touched are no longer all-visible, the planner's statistics follow later), and after a dozen passes the
    // document list's plan reads the whole table, some hundred milliseconds more for the program and the limit alike.
    // Vacuumed, every pass finds the table as autovacuum keeps a live one.
    m_pg.exec("vacuum awb_terti_fan");
    for (std::size_t i = 0; i < m_awbs.size(); ++i) {
        m_sim.setAwbEvents(m_awbs[i], awbEvents);
        m_sim.setOrderEvents(m_orders[i], orderEvents);
    }
}
