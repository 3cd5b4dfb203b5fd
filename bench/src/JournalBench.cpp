#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "SimControl.h"
#include "Timing.h"

#include "documents/ShipmentActions.h"
#include "documents/StatusRefresh.h"
#include "journal/FanJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

std::string arrayLiteral(const std::vector<std::string>& values)
{
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + values[i];
    return out + "}";
}

} // namespace

// The bulk status refresh with the courier journal against the same pass without it, in the same run: the journal
// must cost the operator next to nothing. The shipments are those of the refresh measurement, renumbered to what
// the simulator holds.
int runJournal(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    SimControl sim(env);
    const QDate anchor = benchAnchor(pg);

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
            sim.setAwbEvents(awbs[i], 4);
            sim.setOrderEvents(orders[i], 2);
        }
    };

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, anchor, anchor);
    settle();

    QTemporaryDir folder;
    FanJournal journal(folder.filePath(QStringLiteral("jurnal")), &world.dmCon);
    auto pass = [&](bool journaled) {
        prepare();
        world.messages.clear();
        world.procAwbTerti.setJournal(journaled ? &journal : nullptr);
        // Wall time: the action as the operator waits for it. CPU time: the action and the journal's writing of
        // its lines, which the flush waits for.
        const double cpu = processCpuMs();
        const double wall = wallNowMs();
        window.ButtonPreluareStatusClick();
        settle();
        const double wallMs = wallNowMs() - wall;
        journal.flush();
        const Sample sample { wallMs, processCpuMs() - cpu };
        world.procAwbTerti.setJournal(nullptr);
        if (world.messages.last() != ShipmentActions::statusesRefreshedMessage)
            throw std::runtime_error("the refresh ended with: " + world.messages.last().toStdString());
        return sample;
    };

    const int requests = 2 * ((shipments + StatusRefresh::kBatchSize - 1) / StatusRefresh::kBatchSize);
    const Paired paired = alternate(
        1, rounds(9), [&] { return pass(true); }, [&] { return pass(false); });
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("4h",
                "Bulk status refresh of " + std::to_string(shipments)
                    + " open shipments with the courier journal, against the same pass without it (limit column), "
                      "courier 0 ms, PostgreSQL 0 ms",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.05x", ratio <= 1.05);
    report::cpu("4h", "Bulk status refresh with the journal, against the same pass without it", paired);

    QFile file(journal.filePath(QDate::currentDate()));
    const qint64 bytes = file.size();
    report::note("Journal: " + std::to_string(paired.program.size()) + " journaled passes and "
                 + std::to_string(paired.limit.size()) + " without, alternating, after one warm-up of each; each pass "
                 + std::to_string(requests) + " tracking requests, the file grew to " + formatMb(bytes / 1048576.0)
                 + " in all. Wall time is the button handler's; the CPU time also counts the journal's writing of "
                   "the pass's lines, waited for after it.");
    return 0;
}
