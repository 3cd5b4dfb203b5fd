/*
 * Measures a search over the whole generated period against libpq, in time and in memory. runYears
 * first starts this executable twice, in the years-memory-limit and years-memory modes, and each
 * child prints its numbers on one line, so each peak comes from a fresh process. It then times
 * alternating program and libpq searches in its own process and reports a time row, a CPU row, a
 * memory row and a note. The period runs from the earliest document date to the anchor in
 * bench_meta.
 */
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Statements.h"
#include "Timing.h"

#include "documents/DocumentLists.h"
#include "widgets/DataGrid.h"

#include <QProcess>

namespace {

// The whole of the generated data: from its first document to the day it was generated for.
std::pair<QDate, QDate> wholePeriod(BarePg& pg)
{
    const QDate first =
        QDate::fromString(QString::fromStdString(pg.scalar("select min(data_doc) from doc")), Qt::ISODate);
    return { first, benchAnchor(pg) };
}

// Runs `mode` of this program in a process of its own and returns the numbers it printed.
QStringList runChild(const std::string& self, const char* mode)
{
    QProcess child;
    child.start(QString::fromStdString(self), { QLatin1String(mode) });
    // The child has 900000 ms, 15 minutes, to finish; a timeout or a non-zero exit throws with the
    // child's stderr.
    if (!child.waitForFinished(900000) || child.exitCode() != 0)
        throw std::runtime_error(std::string(mode) + " failed: " + child.readAllStandardError().toStdString());
    // Runs of whitespace collapse before the split, so "312.4 180.0 98000\n" becomes three fields.
    return QString::fromLatin1(child.readAllStandardOutput()).simplified().split(u' ');
}

} // namespace

int runYearsMemoryLimit(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const auto [start, end] = wholePeriod(pg);
    // Only the document statement runs here, not the positions and shipments, so the limit's peak
    // covers just the document list's result.
    const PgResultPtr docs = pg.exec(libpqText(DocumentLists::dsRepServSql),
                                     libpqParams(DocumentLists::dsRepServSql,
                                                 { { QStringLiteral("pTipDoc1"), textParam("RepServ") },
                                                   { QStringLiteral("pTipDoc2"), textParam("FactCI") },
                                                   { QStringLiteral("pDataIncep"), dateParam(start) },
                                                   { QStringLiteral("pDataSf"), dateParam(end) } }));
    const long long checksum = readEveryValue(docs.get());
    // Prints the peak resident MB, the row count and the checksum modulo 10; runYears reads only
    // the first field of this line.
    std::printf("%.1f %d %lld\n", peakRssMb(), PQntuples(docs.get()), checksum % 10);
    return 0;
}

int runYearsMemory(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const auto [start, end] = wholePeriod(pg);
    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    // The resident size once the window is shown but before the search, which the note reports as
    // the empty window's size.
    const double emptyMb = currentRssMb();
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, start, end);
    settle();
    // Prints the peak, the empty-window size and the grid's visible row count, which runYears
    // reads as fields 0, 1 and 2.
    std::printf("%.1f %.1f %d\n", peakRssMb(), emptyMb, window.documentGrid()->visibleRowCount());
    return 0;
}

int runYears(const BenchEnv& env, const std::string& self)
{
    // Both memory children finish before this process opens any connection or window.
    const QStringList limitMemory = runChild(self, "years-memory-limit");
    const QStringList programMemory = runChild(self, "years-memory");

    BarePg pg(env.conninfo(env.businessDb));
    const auto [start, end] = wholePeriod(pg);
    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    DocumentLists& lists = window.lists();
    auto search = [&] {
        lists.search(world.dmCon.glUser, world.dmCon.glUserRol, start, end);
        settle();
    };
    const Sample first = measure(search);
    const int documents = lists.dsRepServ().rowCount();
    report::progress("first search of three years: " + formatMs(first.wallMs) + ", " + std::to_string(documents)
                     + " documents");

    long long checksum = 0;
    auto limitSearch = [&] {
        checksum += readDocumentLists(pg, start, end);
    };
    // One warm-up pair and rounds(7) measured pairs, fewer than the one-month search uses.
    const Paired paired = alternate(
        1, rounds(7), [&] { return measure(search); }, [&] { return measure(limitSearch); });
    const double ratio = paired.program.medianWall() / paired.limit.medianWall();
    const std::string period =
        start.toString(Qt::ISODate).toStdString() + " to " + end.toString(Qt::ISODate).toStdString();
    report::row("7a",
                "Search of the whole three years, role \"AWB\" (" + std::to_string(documents)
                    + " documents): three statements, grids ready",
                formatMs(paired.program.medianWall()), formatMs(paired.limit.medianWall()), formatRatio(ratio),
                "<= 1.15x", ratio <= 1.15);
    report::cpu("7a", "Search of the whole three years", paired);

    // QStringList::value gives an empty string for a missing field, which reads as 0.
    const double programMb = programMemory.value(0).toDouble();
    const double limitMb = limitMemory.value(0).toDouble();
    // The target is the program's own peak of at most 250 MB; the ratio against the libpq process
    // is shown but does not decide the row.
    report::row(
        "7b",
        "Peak memory with the " + programMemory.value(2).toStdString() + "-row document list of three years shown",
        formatMb(programMb), formatMb(limitMb), formatRatio(programMb / limitMb), "<= 250 MB", programMb <= 250);
    report::note("Three years: the period " + period
                 + ", every document of the data of role \"AWB\". The first search "
                   "of a new window (it also opens the connection and sizes the columns) took "
                 + formatMs(first.wallMs)
                 + "; the table shows the median of 7 later searches, each against libpq running the same three "
                   "statements and reading every value. Memory: peak resident set (VmHWM) of a process that shows "
                   "the window, searches once and lets the grids paint; the window shown before the search took "
                 + formatMb(programMemory.value(1).toDouble())
                 + ". The limit column is a process that only runs the same document statement with libpq and "
                   "reads every value.");
    // The summed checksum of the limit runs is printed, so the values libpq read feed an output.
    report::progress("limit checksum " + std::to_string(checksum));
    return 0;
}
