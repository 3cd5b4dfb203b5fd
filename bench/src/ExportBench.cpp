/*
 * Times the program's Excel export of the document grid against libxlsxwriter writing the same
 * result directly, and measures how much memory the export takes above the grid's own. runExport
 * runs the document list statement twice: one result goes to a DataGrid in a shown window and the
 * other is kept for bareWorkbook. It then performs one untimed export to read memory and file
 * size, and afterwards alternates timed exports of both sides into a temporary directory.
 */
#include "BarePg.h"
#include "BenchEnv.h"
#include "Measurements.h"
#include "Statements.h"
#include "Timing.h"

#include "db/GridStyleSheet.h"
#include "db/PgResult.h"
#include "documents/DocumentLists.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Built-in PostgreSQL type OIDs, matched against PQftype to decide how each cell is written.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kNumericOid = 1700;

void settleEvents()
{
    // Three passes of the event loop, so that events posted while earlier ones were handled are
    // processed too before anything is read or measured.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The peak resident set starts again from the current one (Linux's clear_refs); false where that is not possible.
bool resetPeak()
{
    // Writing 5 to clear_refs resets the kernel's peak resident set to the current size. Where the
    // file cannot be opened or written, the stream fails and the function returns false.
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// libxlsxwriter alone writing the same cells: one header row, then every value typed by its column as the export
// types it (numbers, dates and timestamps in a date format, the rest text), in constant-memory mode.
void bareWorkbook(const PGresult* result, const std::string& path)
{
    lxw_workbook_options options {};
    // Constant-memory mode flushes each row once a later row is started, so rows must be written
    // in ascending order, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Lista");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* timestamp = workbook_add_format(workbook);
    format_set_num_format(timestamp, "yyyy-mm-dd hh:mm:ss");
    const int columns = PQnfields(result);
    const int rows = PQntuples(result);
    // Row 0 holds the column names in bold, and data rows start at row 1.
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), PQfname(result, c), bold);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // A NULL leaves its cell empty.
            if (PQgetisnull(result, r, c))
                continue;
            const char* value = PQgetvalue(result, r, c);
            const lxw_row_t row = lxw_row_t(r + 1);
            switch (PQftype(result, c)) {
            case kInt2Oid:
            case kInt4Oid:
            case kInt8Oid:
            case kFloat4Oid:
            case kFloat8Oid:
            case kNumericOid:
                // strtod parses the decimal text that libpq returns; numeric values beyond double
                // precision are rounded.
                worksheet_write_number(sheet, row, lxw_col_t(c), std::strtod(value, nullptr), nullptr);
                break;
            case kDateOid:
            case kTimestampOid: {
                lxw_datetime moment {};
                // Reads PostgreSQL's ISO text form. A date value has no time part, so sscanf stops
                // after the day and hour, minute and second keep their zero initialisation.
                std::sscanf(value, "%d-%d-%d %d:%d:%lf", &moment.year, &moment.month, &moment.day, &moment.hour,
                            &moment.min, &moment.sec);
                worksheet_write_datetime(sheet, row, lxw_col_t(c), &moment,
                                         PQftype(result, c) == kDateOid ? date : timestamp);
                break;
            }
            case kBoolOid:
                // libpq's text form of a boolean is t or f.
                worksheet_write_string(sheet, row, lxw_col_t(c), value[0] == 't' ? "True" : "False", nullptr);
                break;
            default:
                // Every other type, text included, is written as its text.
                worksheet_write_string(sheet, row, lxw_col_t(c), value, nullptr);
            }
        }
    }
    // The .xlsx file is assembled when the workbook is closed, so write errors show up here.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter could not write " + path);
}

} // namespace

int runExport(const BenchEnv& env)
{
    BarePg pg(env.conninfo(env.businessDb));
    const QDate anchor = benchAnchor(pg);
    const QDate start = fiftyThousandStart(pg, anchor);
    const QString sql = DocumentLists::dsRepServSql;
    // Runs the document list's statement through libpq with its four named parameters, with the
    // period ending at anchor; this result feeds bareWorkbook.
    PgResultPtr documents = pg.exec(libpqText(sql),
                                    libpqParams(sql,
                                                { { QStringLiteral("pTipDoc1"), textParam("RepServ") },
                                                  { QStringLiteral("pTipDoc2"), textParam("FactCI") },
                                                  { QStringLiteral("pDataIncep"), dateParam(start) },
                                                  { QStringLiteral("pDataSf"), dateParam(anchor) } }));
    const PGresult* bare = documents.get();
    // The grid keeps its own copy of the result, as the document window's grid does.
    PgResultPtr gridCopy = pg.exec(libpqText(sql),
                                   libpqParams(sql,
                                               { { QStringLiteral("pTipDoc1"), textParam("RepServ") },
                                                 { QStringLiteral("pTipDoc2"), textParam("FactCI") },
                                                 { QStringLiteral("pDataIncep"), dateParam(start) },
                                                 { QStringLiteral("pDataSf"), dateParam(anchor) } }));

    GridStyleSheet style;
    QWidget window;
    window.setObjectName(QStringLiteral("fRepServCauta"));
    window.setWindowTitle(QStringLiteral("fRepServCauta"));
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new DataGrid(style, &window);
    layout->addWidget(grid);
    window.resize(1200, 650);
    window.show();
    // release gives gridCopy's result up to PgResult, so it is not freed when gridCopy goes out of
    // scope.
    grid->setResult(PgResult(gridCopy.release()));
    settleEvents();
    // Read after the events have settled, so the counts match the grid as shown.
    const int rows = grid->visibleRowCount();
    const int columns = int(grid->columns().size());
    report::progress(std::to_string(rows) + " documents in the grid, " + std::to_string(columns) + " columns");

    // The temporary directory and both files in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString programPath = dir.filePath(QStringLiteral("grid.xlsx"));
    const std::string barePath = QFile::encodeName(dir.filePath(QStringLiteral("bare.xlsx"))).toStdString();

    // Memory first, before any workbook was written in this process.
    const double gridMb = currentRssMb();
    // The peak is reset after the current size is read, so the peak read after the export is the
    // highest point the export reached.
    const bool peakReset = resetPeak();
    if (!GridExport::exportGrid(grid, programPath))
        throw std::runtime_error("the export stopped");
    const double exportPeakMb = peakRssMb();
    // The export's own share: for example, 180 MB with the list shown and a peak of 210 MB give 30
    // MB.
    const double exportMb = exportPeakMb - gridMb;
    const qint64 fileBytes = QFileInfo(programPath).size();

    const Paired paired = alternate(
        1, rounds(7),
        [&] {
            // Each run first removes the previous run's file, so both sides always write a new
            // file.
            QFile::remove(programPath);
            return measure([&] {
                if (!GridExport::exportGrid(grid, programPath))
                    throw std::runtime_error("the export stopped");
            });
        },
        [&] {
            std::remove(barePath.c_str());
            return measure([&] { bareWorkbook(bare, barePath); });
        });
    const double program = paired.program.medianWall(), limit = paired.limit.medianWall();
    // The ratio of median wall times; the row passes at 1.2 or less.
    const double ratio = program / limit;
    report::row("8a",
                "Export of the document grid (" + std::to_string(rows) + " documents, " + std::to_string(columns)
                    + " columns) to an Excel file, against libxlsxwriter writing the same cells",
                formatMs(program), formatMs(limit), formatRatio(ratio), "<= 1.2x", ratio <= 1.2);
    // This row passes only when the peak could be reset and the export stayed within 50 MB. The
    // ratio column shows what share of that budget was used.
    report::row("8b", "Peak memory of that export above the grid's own (" + formatMb(gridMb) + " with the list shown)",
                formatMb(exportMb), "50 MB", formatRatio(exportMb / 50), "<= 50 MB", peakReset && exportMb <= 50);
    report::cpu("8a", "Export of the document grid to an Excel file", paired);
    report::note("Export: " + std::to_string(paired.program.size())
                 + " runs of each side, alternating; the program "
                   "writes what the grid shows (its columns, the rows through its filters, typed cells, the widths of "
                   "the columns, a frozen header row with an autofilter) to a name beside the target and renames it, "
                   "with the progress window up; the limit is libxlsxwriter in constant-memory mode writing the header "
                   "and every value of the same result, typed the same way. The file is "
                 + std::to_string(fileBytes / 1024) + " KiB. Memory: the resident set with the list shown was "
                 + formatMb(gridMb) + ", the peak during the first export " + formatMb(exportPeakMb)
                 + (peakReset ? "" : " (the peak could not be reset: the figure includes the grid's loading)") + ".");
    return 0;
}
