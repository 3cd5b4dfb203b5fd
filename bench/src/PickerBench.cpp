#include "BarePg.h"
#include "BenchEnv.h"
#include "FilterKeystrokes.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Timing.h"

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
    int rows = 0;
    auto open = [&] {
        auto picker = std::make_unique<TfLocalitatiFanCourier>(world.dmCon, world.messages);
        const Sample sample = measure([&] {
            picker->show();
            settle();
        });
        rows = picker->grid()->visibleRowCount();
        picker->hide();
        return sample;
    };
    const Paired paired = alternate(2, 25, open, [&] { return measure(limit); });
    if (rows != 13813)
        report::note("Picker: the list showed " + std::to_string(rows) + " localities, not 13813.");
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
    report::note("Picker: each opening is the first show of a new picker on an open connection; the limit is libpq "
                 "running the same statement and reading every value. Filter keystrokes: \""
                 + word.toStdString() + "\" typed and erased eight times; the first keystroke took "
                 + formatMs(timing.first.wallMs) + ", the slowest later one "
                 + formatMs(timing.paired.program.maxWall()) + ".");
    report::progress("limit checksum " + std::to_string(checksum));
    return 0;
}
