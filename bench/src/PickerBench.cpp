#include "BarePg.h"
#include "BenchEnv.h"
#include "FilterKeystrokes.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Timing.h"

#include "db/TdmCon.h"
#include "pickup/TfLocalitatiFanCourier.h"
#include "widgets/DataGrid.h"

#include <memory>

int runPicker(const BenchEnv& env)
{
    // The program's reference connection prefers SSL; the limit connects the same way.
    BarePg pg(env.conninfo(env.referenceDb, "prefer"));
    ProgramWorld world(env);
    world.dmCon.conKorlinGen.connect();

    const std::string sql = TfLocalitatiFanCourier::dsLocalitateFanSql.toStdString();
    long long checksum = 0;
    auto limit = [&] {
        checksum += readEveryValue(pg.exec(sql).get());
    };

    // Each opening is the first of a new picker, as at the first use in a run; the connection is already open.
    // Opening one on a database without localities tells the window's own cost from the list's.
    DeploymentSettings emptySettings = benchSettings(env);
    emptySettings.referenceDatabase = QString::fromStdString(env.emptyReferenceDb);
    TdmCon emptyCon(emptySettings);
    emptyCon.conKorlinGen.connect();
    int rows = 0, emptyRows = 0;
    auto openOn = [&](TdmCon& dmCon, int& shown) {
        auto picker = std::make_unique<TfLocalitatiFanCourier>(dmCon, world.messages);
        const Sample sample = measure([&] {
            picker->show();
            settle();
        });
        shown = picker->grid()->visibleRowCount();
        picker->hide();
        return sample;
    };
    Series empty;
    auto open = [&] {
        empty.add(openOn(emptyCon, emptyRows));
        return openOn(world.dmCon, rows);
    };
    const Paired paired = alternate(2, rounds(25), open, [&] { return measure(limit); });
    if (rows != 13813 || emptyRows != 0)
        report::note("Picker: the lists showed " + std::to_string(rows) + " and " + std::to_string(emptyRows)
                     + " localities, not 13813 and 0.");
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    report::row("3a", "First opening of the locality picker (" + std::to_string(rows) + " localities), list shown",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.2x", ratio <= 1.2);
    report::cpu("3a", "First opening of the locality picker", paired);

    TfLocalitatiFanCourier picker(world.dmCon, world.messages);
    picker.show();
    settle();
    const QString word = QStringLiteral("sibiu");
    const FilterTiming timing = timeFilterKeystrokes(*picker.grid(), QStringLiteral("localitate"), word, 8);
    const double program = timing.paired.program.medianWall(), loop = timing.paired.limit.medianWall();
    report::row("3b", "One keystroke in the picker's \"localitate\" filter cell until the view is repainted",
                formatMs(program), formatMs(loop), formatRatio(program / loop), "<= 10 ms", program <= 10);
    report::cpu("3b", "Filter keystroke, locality picker", timing.paired);
    const double listPart = paired.program.medianWall() - empty.medianWall();
    report::note("Picker: each opening is the first show of a new picker on an open connection; the limit is libpq "
                 "running the same statement and reading every value. Opening a picker whose list is empty took "
                 + formatMs(empty.medianWall()) + " (CPU " + formatMs(empty.medianCpu())
                 + "): the window's own first layout and paint; the list's share of an opening is thus "
                 + formatMs(listPart) + ", " + formatRatio(listPart / paired.limit.medianWall())
                 + " of the limit. Filter keystrokes: \"" + word.toStdString() + "\" typed and erased eight times. "
                 + focusText(timing) + "; the first keystroke took " + formatMs(timing.first.wallMs)
                 + ", the slowest later one " + formatMs(timing.paired.program.maxWall()) + ".");
    report::progress("limit checksum " + std::to_string(checksum));
    return 0;
}
