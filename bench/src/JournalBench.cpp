#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "RefreshSet.h"
#include "SimControl.h"
#include "Timing.h"

#include "documents/ShipmentActions.h"
#include "documents/StatusRefresh.h"
#include "journal/FanJournal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

// The bulk status refresh with the courier journal against the same pass without it, in the same run: the journal
// must cost the operator next to nothing. The shipments are those of the refresh measurement, renumbered to what
// the simulator holds.
int runJournal(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    SimControl sim(env);
    const QDate anchor = benchAnchor(pg);

    RefreshSet set(pg, sim);
    const int shipments = set.size();

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, anchor, anchor);
    settle();

    QTemporaryDir folder;
    FanJournal journal(folder.filePath(QStringLiteral("jurnal")), &world.dmCon);
    auto pass = [&](bool journaled) {
        set.prepare();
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
