/*
 * Reads the process's memory figures from /proc/self/status and measures the peak memory of the
 * program's document list against a libpq-only process. runMemory starts this same executable with
 * "memory-limit" so that runMemoryLimit gets a process of its own, since the peak is a high-water
 * mark for the whole process. It reads the limit's peak from the first field of that process's
 * output. It then shows the program's window, searches the period of about 50,000 AWB documents,
 * types one filter keystroke and judges the peak against a fixed 200 MB.
 */
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "ProgramWorld.h"
#include "Statements.h"
#include "Timing.h"

#include "documents/DocumentLists.h"
#include "widgets/DataGrid.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <fstream>

namespace {

// Returns the named field in MB, or 0 when no line carries it; the kernel gives kB, so "VmHWM:
// 204800 kB" yields 200.0, stod stopping at " kB".
double statusFieldMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        // A starts-with test; the colon in the prefix keeps a field from matching a longer name
        // that begins the same.
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    }
    return 0;
}

} // namespace

double peakRssMb()
{
    return statusFieldMb("VmHWM");
}

double currentRssMb()
{
    return statusFieldMb("VmRSS");
}

int runMemoryLimit(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const QDate anchor = benchAnchor(pg);
    const QDate start = fiftyThousandStart(pg, anchor);
    const PgResultPtr docs = pg.exec(
        libpqText(DocumentLists::dsRepServSql),
        libpqParams(
            DocumentLists::dsRepServSql,
            { { QStringLiteral("pTipDoc1"), textParam("RepServ") },
              { QStringLiteral("pTipDoc2"), textParam("FactCI") },
              { QStringLiteral("pDataIncep"), { kDateOid, start.toString(Qt::ISODate).toStdString(), false } },
              { QStringLiteral("pDataSf"), { kDateOid, anchor.toString(Qt::ISODate).toStdString(), false } } }));
    const long long checksum = readEveryValue(docs.get());
    // Peak first, since runMemory takes only the first space-separated field; the row count and
    // checksum digit show the statement really ran.
    std::printf("%.1f %d %lld\n", peakRssMb(), PQntuples(docs.get()), checksum % 10);
    return 0;
}

int runMemory(const BenchEnv& env, const std::string& self)
{
    QProcess limitProcess;
    limitProcess.start(QString::fromStdString(self), { QStringLiteral("memory-limit") });
    // Waits up to five minutes; a timeout or a non-zero exit throws with the child's error output.
    if (!limitProcess.waitForFinished(300000) || limitProcess.exitCode() != 0)
        throw std::runtime_error("memory-limit failed: " + limitProcess.readAllStandardError().toStdString());
    const double limitMb = QString::fromLatin1(limitProcess.readAllStandardOutput()).split(u' ').value(0).toDouble();

    BarePg pg(env.conninfo(env.businessDb));
    const QDate anchor = benchAnchor(pg);
    const QDate start = fiftyThousandStart(pg, anchor);

    ProgramWorld world(env);
    TfRepServCauta& window = world.fRepServCauta;
    window.show();
    settle();
    // The current, not the peak, figure: the window's baseline before any rows are loaded.
    const double emptyMb = currentRssMb();
    window.lists().search(world.dmCon.glUser, world.dmCon.glUserRol, start, anchor);
    settle();
    const double loadedMb = peakRssMb();
    DataGrid& grid = *window.documentGrid();
    const int rows = grid.visibleRowCount();
    QLineEdit* cell = grid.findChild<QLineEdit*>(QStringLiteral("filter_partener"));
    QTest::keyClick(cell, 'a');
    settle();
    const double filteredMb = peakRssMb();

    // The ratio is reported only; the pass is the absolute 200 MB bound.
    const double ratio = filteredMb / limitMb;
    report::row("6",
                "Peak memory with the " + std::to_string(rows)
                    + "-row document list loaded and shown, one filter keystroke",
                formatMb(filteredMb), formatMb(limitMb), formatRatio(ratio), "<= 200 MB", filteredMb <= 200);
    report::note("Memory: peak resident set (VmHWM). The window shown before the search: " + formatMb(emptyMb)
                 + "; after the search: " + formatMb(loadedMb)
                 + "; after one keystroke in the partner filter: " + formatMb(filteredMb)
                 + ". The limit column is a process that only runs the same document "
                   "statement with libpq and reads every value.");
    return 0;
}
