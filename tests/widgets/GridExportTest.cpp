/*
 * Checks that GridExport::exportGrid writes what a DataGrid shows to an .xlsx workbook, by
 * exporting into a temporary folder and reading the file back with readXlsx. The database
 * connection is opened once for the run. init builds a fresh window, grid and folder before each
 * test, and cleanup destroys them afterwards, so each test starts with an empty folder. The tests
 * cover column order and hidden columns, header styling, filtered and grouped rows, typed cells
 * and their number formats, the translation of date formats, failed and cancelled exports that
 * must leave no files behind, and the proposed file name.
 */
#include "widgets/GridExport.h"
#include "ErrorOf.h"
#include "GridTestData.h"
#include "TestDb.h"
#include "XlsxReader.h"
#include "core/AppError.h"
#include "db/GridStyleSheet.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/XlsxExport.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A grid written to a workbook as the operator sees it, read back from the file.
class GridExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void columnsInTheirOrderUnderABoldFrozenFilteredHeader();
    void filteredRowsInTheGridsOrder();
    void groupedRowsGroupByGroupWithoutHeaderRows();
    void cellsAreTyped();
    void dateFormatsInSpreadsheetNotation_data();
    void dateFormatsInSpreadsheetNotation();
    void aFailureLeavesNothingBehind_data();
    void aFailureLeavesNothingBehind();
    void aStoppedExportLeavesNothingBehind();
    void theProposedNameIsTheHeadingAndTheDay();

private:
    // Rows of every kind a grid shows: id int, nume text (NULL every fifth), oras with repeats, awb a number-like
    // text, data date, moment timestamp, suma float, valoare numeric, mare bigint.
    PgResult rows(int count) const
    {
        // The server builds the rows so the grid receives real column types. oras takes array
        // element 1 + g % 4: g=1 gives 'Cluj', g=2 'Arad', g=3 'iasi' and g=4 'Iasi'. awb for g=1
        // is '00' || 7000001, which is "007000001".
        return m_db->business().exec(
            QStringLiteral("select g as id, case when g % 5 = 0 then null else 'Nume ' || g end as nume, "
                           "(array['Iasi', 'Cluj', 'Arad', 'iasi'])[1 + g % 4] as oras, "
                           "'00' || (7000000 + g) as awb, date '2025-01-01' + g as data, "
                           "timestamp '2025-03-04 05:06:07' + g * interval '1 minute' as moment, "
                           "(g * 1.5)::float8 as suma, (g * 100.25)::numeric(12, 2) as valoare, "
                           "(9000000000 + g)::bigint as mare "
                           "from generate_series(1, :rows) g order by g"),
            { { QStringLiteral("rows"), count } });
    }
    // Every target lies inside the per-test temporary folder, so leftInFolder sees everything an
    // export leaves behind.
    QString target(const char* name = "lista.xlsx") const { return m_dir->filePath(QLatin1String(name)); }
    XlsxSheet exported()
    {
        const QString path = target();
        // QVERIFY returns from the function it sits in, and exported must return a value, so the
        // check runs in a void lambda. If it fails, the test is marked failed and the file is
        // still read, which gives opened false when there is no file.
        [&] {
            QVERIFY(GridExport::exportGrid(m_grid, path));
        }();
        return readXlsx(path);
    }
    // A missing cell reads as an empty string, so asking for one column more than was written
    // checks that the extra column is blank.
    QStringList row(const XlsxSheet& sheet, int r, int columns) const
    {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << sheet.text(r, c);
        return texts;
    }
    QStringList leftInFolder() const
    {
        // Hidden is included so that partial or temporary files whose names start with a dot are
        // counted too.
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Created once in initTestCase and shared by every test.
    std::unique_ptr<TestDb> m_db;
    GridStyleSheet m_style;
    // Recreated in init, so each test exports into its own empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The grid is the window's Qt child, so resetting this pointer also deletes m_grid.
    std::unique_ptr<QWidget> m_window;
    DataGrid* m_grid = nullptr;
};

void GridExportTest::initTestCase()
{
    m_db = std::make_unique<TestDb>();
}

void GridExportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("fLista"));
    // The grid is parented to the window so it dies with it, and so findChild and proposedFileName
    // can reach the widgets under the window.
    m_grid = new DataGrid(m_style, m_window.get());
    // Each spec gives the result field, the heading and a display format. Only "moment" has a
    // format, written in the grid's notation, where nn means minutes.
    m_grid->setColumns({ { QStringLiteral("id"), QStringLiteral("Nr"), {} },
                         { QStringLiteral("nume"), QStringLiteral("Nume partener"), {} },
                         { QStringLiteral("oras"), QStringLiteral("Oras"), {} },
                         { QStringLiteral("awb"), QStringLiteral("AWB"), {} },
                         { QStringLiteral("data"), QStringLiteral("Data"), {} },
                         { QStringLiteral("moment"), QStringLiteral("Moment"), QStringLiteral("dd.mm.yyyy hh:nn") },
                         { QStringLiteral("suma"), QStringLiteral("Suma"), {} },
                         { QStringLiteral("valoare"), QStringLiteral("Valoare"), {} },
                         { QStringLiteral("mare"), QStringLiteral("Mare"), {} } });
    m_window->resize(900, 400);
    m_window->show();
    // Waiting for the window to be exposed makes the view and its header laid out before any test
    // moves sections or exports.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void GridExportTest::cleanup()
{
    // Deleting the window deletes the grid with it. Resetting the folder afterwards removes
    // whatever an export wrote into it.
    m_window.reset();
    m_dir.reset();
}

void GridExportTest::columnsInTheirOrderUnderABoldFrozenFilteredHeader()
{
    m_grid->setResult(rows(12));
    // The operator dragged "Oras" to the front; "Nume partener" is hidden.
    QHeaderView* header = m_grid->view()->horizontalHeader();
    // visualIndex(2) is the current screen position of logical column 2 ("Oras"); moving that
    // section to position 0 puts Oras first.
    header->moveSection(header->visualIndex(2), 0);
    // Hiding works on the logical index, so this hides "Nume partener" wherever it now sits.
    header->setSectionHidden(1, true);

    const XlsxSheet sheet = exported();
    QVERIFY(sheet.opened);
    // The ninth cell is blank, so the hidden column is dropped and only 8 columns are written.
    QCOMPARE(row(sheet, 0, 9), latin1List({ "Oras", "Nr", "AWB", "Data", "Moment", "Suma", "Valoare", "Mare", "" }));
    // Row 1 is g=1: oras is 'Cluj', and the awb text keeps its leading zeros.
    QCOMPARE(row(sheet, 1, 3), latin1List({ "Cluj", "1", "007000001" }));
    // One header row plus 12 data rows.
    QCOMPARE(sheet.rows.size(), 13);
    for (int c = 0; c < 8; ++c)
        QVERIFY2(sheet.styleBold.value(sheet.cell(0, c)->style), qPrintable(sheet.text(0, c)));
    QVERIFY(!sheet.styleBold.value(sheet.cell(1, 0)->style));
    QCOMPARE(sheet.frozenTopLeft, QStringLiteral("A2"));
    // A1:H13 spans the 8 written columns and all 13 rows.
    QCOMPARE(sheet.autoFilter, QStringLiteral("A1:H13"));
    // Wide enough for the header and for the longest value, never for a whole page.
    QCOMPARE(sheet.columnWidths.size(), 8);
    // Width index 1 is the "Nr" column, whose longest texts ("Nr", "12") are 2 characters long.
    QVERIFY(sheet.columnWidths[1] >= 2 && sheet.columnWidths[1] < 8); // "Nr", "12"
    QVERIFY(sheet.columnWidths[4] >= 16); // "04.03.2025 05:07"
    QVERIFY(sheet.columnWidths[4] <= 22);
}

void GridExportTest::filteredRowsInTheGridsOrder()
{
    m_grid->setResult(rows(30));
    // Filters ignore case, so "iasi" lets both 'Iasi' and 'iasi' through.
    m_grid->setFilterText(QStringLiteral("oras"), QStringLiteral("iasi"));
    m_grid->setFilterText(QStringLiteral("nume"), QStringLiteral("2"));
    // The current row and the selection do not narrow it: every row the filters let through goes.
    m_grid->setCurrentRow(11);
    const XlsxSheet sheet = exported();
    QStringList ids;
    for (int r = 1; r < sheet.rows.size(); ++r)
        ids << sheet.text(r, 0);
    // Iasi and iasi (g % 4 is 0 or 3) with a "2" in the name; the NULL name of 20 does not hold one.
    QCOMPARE(ids, latin1List({ "12", "23", "24", "27", "28" }));
    // The exported data rows match the grid's own count of visible rows.
    QCOMPARE(ids.size(), m_grid->visibleRowCount());
}

void GridExportTest::groupedRowsGroupByGroupWithoutHeaderRows()
{
    m_grid->setResult(rows(8));
    // Grouping puts header rows in the grid, but the sheet expects only the 8 data rows.
    m_grid->setGroupField(QStringLiteral("oras"));
    const XlsxSheet sheet = exported();
    QStringList written;
    for (int r = 1; r < sheet.rows.size(); ++r)
        written << sheet.text(r, 2) + QLatin1Char(' ') + sheet.text(r, 0);
    // Groups in the grid's order (by name without regard to case, then as first met), each keeping its rows' order
    // and its column.
    QCOMPARE(written, latin1List({ "Arad 2", "Arad 6", "Cluj 1", "Cluj 5", "iasi 3", "iasi 7", "Iasi 4", "Iasi 8" }));
}

void GridExportTest::cellsAreTyped()
{
    m_grid->setResult(rows(5));
    const XlsxSheet sheet = exported();
    struct Case
    {
        int row;
        int column;
        const char* type;
        double number; // numbers only
        const char* text; // text only
        const char* format;
    };
    // Row r of the sheet holds g=r. suma for g=2 is 2 * 1.5 = 3, valoare for g=3 is 300.75, and
    // mare for g=4 is 9000000004. The moment format "dd.mm.yyyy hh:nn" is expected back with mm
    // for minutes.
    const Case cases[] = {
        { 1, 0, "n", 1, nullptr, "General" },
        { 1, 1, "inlineStr", 0, "Nume 1", "General" },
        // A number-like text keeps its leading zeros.
        { 1, 3, "inlineStr", 0, "007000001", "General" },
        // 2025-01-02 is day 45659 of the spreadsheet's calendar.
        { 1, 4, "n", 45659, nullptr, "yyyy-mm-dd" },
        // 2025-03-04 05:07:07
        { 1, 5, "n", 45720 + (5 * 3600 + 7 * 60 + 7) / 86400.0, nullptr, "dd.mm.yyyy hh:mm" },
        { 2, 6, "n", 3.0, nullptr, "General" },
        { 3, 7, "n", 300.75, nullptr, "General" },
        { 4, 8, "n", 9000000004.0, nullptr, "General" },
    };
    for (const Case& c : cases) {
        const QString where = QStringLiteral("row %1 column %2").arg(c.row).arg(c.column);
        const XlsxCell* cell = sheet.cell(c.row, c.column);
        QVERIFY2(cell, qPrintable(where));
        QCOMPARE(cell->type, QLatin1String(c.type));
        // Text cells must match exactly. Numbers are compared within 1e-6, because the decimal
        // text in the file may carry other digits.
        if (c.text)
            QCOMPARE(cell->value, QLatin1String(c.text));
        else
            QVERIFY2(qAbs(cell->value.toDouble() - c.number) < 1e-6,
                     qPrintable(where + QStringLiteral(": ") + cell->value));
        // formatOf resolves the cell's style index to the format code read from styles.xml.
        QCOMPARE(sheet.formatOf(c.row, c.column), QLatin1String(c.format));
    }
    // NULL is a blank cell.
    QVERIFY(!sheet.cell(5, 1));
}

void GridExportTest::dateFormatsInSpreadsheetNotation_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("spreadsheet");
    // The rows expect the following: nn becomes mm, upper case becomes lower case, mm after an
    // hour stays minutes, "/" becomes "-", zzz becomes 000, and a quoted word becomes a
    // double-quoted string that takes its surrounding spaces inside the quotes.
    QTest::newRow("date") << "yyyy-mm-dd"
                          << "yyyy-mm-dd";
    QTest::newRow("timestamp") << "yyyy-mm-dd hh:nn:ss"
                               << "yyyy-mm-dd hh:mm:ss";
    QTest::newRow("upper case") << "DD.MM.YYYY HH:NN"
                                << "dd.mm.yyyy hh:mm";
    QTest::newRow("minutes as mm after the hour") << "hh:mm"
                                                  << "hh:mm";
    QTest::newRow("month after the time") << "hh:nn dd/mm/yy"
                                          << "hh:mm dd-mm-yy";
    QTest::newRow("milliseconds") << "hh:nn:ss.zzz"
                                  << "hh:mm:ss.000";
    QTest::newRow("month names") << "d mmmm yyyy"
                                 << "d mmmm yyyy";
    QTest::newRow("quoted words") << "dd.mm.yyyy 'ora' hh:nn"
                                  << "dd.mm.yyyy\" ora \"hh:mm";
}

void GridExportTest::dateFormatsInSpreadsheetNotation()
{
    QFETCH(QString, grid);
    QFETCH(QString, spreadsheet);
    QCOMPARE(xlsxDateFormat(grid), spreadsheet);
}

void GridExportTest::aFailureLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // A folder below a plain file can be made by nobody, root included.
    QTest::newRow("unwritable folder") << "fisier/lista.xlsx"
                                       << "Not a directory";
    // The workbook is whole when it turns out it cannot take the target's place.
    QTest::newRow("a folder in the way") << "dosar"
                                         << "Is a directory";
}

void GridExportTest::aFailureLeavesNothingBehind()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // The blocker file and the "dosar" folder are made for both rows, so the expected folder
    // listing is the same in each case.
    QFile blocker(m_dir->filePath(QStringLiteral("fisier")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dosar")));
    m_grid->setResult(rows(20));
    const QString full = m_dir->filePath(path);
    // The message names the full target in native separators and ends with the system's reason for
    // the failure.
    QCOMPARE(errorOf([&] { GridExport::exportGrid(m_grid, full); }),
             QStringLiteral("Fisierul %1 nu a putut fi scris: %2").arg(QDir::toNativeSeparators(full), reason));
    // Only the two prepared entries remain, so the failed export left no temporary or partial
    // file.
    QCOMPARE(leftInFolder(), latin1List({ "dosar", "fisier" }));
    // Nothing was written into the folder that stood in the target's place.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("dosar"))).isEmpty());
}

void GridExportTest::aStoppedExportLeavesNothingBehind()
{
    // The row count is well above kProgressAbove, so the export shows its progress window.
    m_grid->setResult(rows(GridExport::kProgressAbove + 1500));
    // The operator presses "Opreste" once the progress window is up.
    QProgressDialog* seen = nullptr;
    QTimer stopper;
    // The timer can fire during exportGrid only if the export lets the event loop run while its
    // window is up. It cancels once, the first time it finds the window visible.
    connect(&stopper, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("ExportProgress"));
        if (progress && progress->isVisible()) {
            seen = progress;
            QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
            QVERIFY(progress->labelText().startsWith(QStringLiteral("Randul ")));
            progress->cancel();
            stopper.stop();
        }
    });
    stopper.start(1);
    // Counts this process's open descriptors through /proc/self/fd, which exists only on Linux.
    const auto openFiles = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    const qsizetype filesBefore = openFiles();
    // A cancelled export returns false.
    QVERIFY(!GridExport::exportGrid(m_grid, target()));
    QVERIFY(seen);
    // Nothing at all is left in the folder, not even a partial workbook.
    QCOMPARE(leftInFolder(), QStringList());
    // Nor anything open: the library's file of rows went with the workbook.
    QCOMPARE(openFiles(), filesBefore);

    // A short list goes without the window, and over an older file of the same name.
    QFile older(target());
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("older");
    older.close();
    // Exactly kProgressAbove rows are not above the limit. The timer runs again, and the export
    // would fail if the window did appear and was cancelled, so this checks that no window is
    // shown.
    m_grid->setResult(rows(GridExport::kProgressAbove));
    stopper.start(1);
    QVERIFY(GridExport::exportGrid(m_grid, target()));
    stopper.stop();
    // The written sheet has kProgressAbove data rows plus the header row.
    QCOMPARE(readXlsx(target()).rows.size(), GridExport::kProgressAbove + 1);
    // The new workbook replaced the older file, and no other file remains.
    QCOMPARE(leftInFolder(), latin1List({ "lista.xlsx" }));
}

void GridExportTest::theProposedNameIsTheHeadingAndTheDay()
{
    const QDate day(2025, 9, 1);
    // With no heading widget, the name is built from the window title and the day.
    QCOMPARE(GridExport::proposedFileName(m_window.get(), day), QStringLiteral("fLista-2025-09-01.xlsx"));
    // A label named Label1 provides the heading instead. ':' and '/' in it become '_' in the file
    // name.
    auto* heading = new QLabel(QStringLiteral("Expeditii: de urmarit / azi"), m_window.get());
    heading->setObjectName(QStringLiteral("Label1"));
    QCOMPARE(GridExport::proposedFileName(m_window.get(), day),
             QStringLiteral("Expeditii_ de urmarit _ azi-2025-09-01.xlsx"));
}

QTEST_MAIN(GridExportTest)

#include "GridExportTest.moc"
