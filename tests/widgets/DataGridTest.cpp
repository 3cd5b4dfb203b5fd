/*
 * Exercises DataGrid offscreen as a shown window. Each test gets a fresh 700×400 grid with four
 * columns (id, nume, oras, and moment with a display format), built on one GridStyleSheet and
 * exposed before use. The single TestDb, made in initTestCase, feeds rows through gridSampleRows
 * or direct queries. Tests go through the public API and through child widgets found by object
 * name: filter cells, navigator buttons, the counter, and the grouping combo. The checks cover
 * filtering, navigation, current-row keeping, grouping spans, colours, column widths and a
 * 50000-row run.
 */
#include "widgets/DataGrid.h"
#include "GridTestData.h"
#include "TestDb.h"
#include "db/GridStyleSheet.h"
#include "widgets/GridHeaders.h"
#include "widgets/GridProxyModel.h"
#include "widgets/GridTableView.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// The grid as the operator uses it, offscreen: typing into filter cells, the navigator, Enter, grouping, re-reads.
class DataGridTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void controlsCarryTheirNames();
    void typingIntoAFilterCellShowsTheMatchingRows();
    void navigatorMovesAndCounts();
    void enterMovesToTheNextCellThenTheNextRow();
    void newResultKeepsTheCurrentRowByKey();
    void groupingShowsHeaderRowsThatMovingSkips();
    void rowsAndHeadersHaveTheStyleSheetColours();
    void columnsAreSizedToTheirWidestCell();
    void fiftyThousandRowsFilterAndGroup();

private:
    // Filter cells are named "filter_" plus the field. findChild returns nullptr when there is
    // none, which controlsCarryTheirNames checks.
    QLineEdit* filterCell(const QString& field) const
    {
        return m_grid->findChild<QLineEdit*>(QStringLiteral("filter_") + field);
    }
    QToolButton* nav(const char* name) const { return m_grid->findChild<QToolButton*>(QLatin1String(name)); }
    // The id of the current row as an int; gridSampleRows numbers ids from 1, so id = result row +
    // 1.
    int currentId() const { return m_grid->currentValue(QStringLiteral("id")).toInt(); }

    std::unique_ptr<TestDb> m_db;
    // One default style sheet, shared by every grid the tests build.
    GridStyleSheet m_style;
    std::unique_ptr<DataGrid> m_grid;
};

void DataGridTest::initTestCase()
{
    m_db = std::make_unique<TestDb>();
}

void DataGridTest::init()
{
    m_grid = std::make_unique<DataGrid>(m_style);
    // Each column is field, header text and display format. The moment format uses nn for minutes,
    // the notation DisplayFormatTest covers.
    m_grid->setColumns({ { QStringLiteral("id"), QStringLiteral("Nr"), {} },
                         { QStringLiteral("nume"), {}, {} },
                         { QStringLiteral("oras"), QStringLiteral("Oras"), {} },
                         { QStringLiteral("moment"), {}, QStringLiteral("yyyy-mm-dd hh:nn:ss") } });
    m_grid->resize(700, 400);
    m_grid->show();
    // Waiting for exposure makes isVisible checks and the viewport grabs in later tests
    // meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void DataGridTest::cleanup()
{
    m_grid.reset();
}

void DataGridTest::controlsCarryTheirNames()
{
    for (const char* field : { "id", "nume", "oras", "moment" })
        QVERIFY2(filterCell(QLatin1String(field)), field);
    for (const char* name : { "navFirst", "navPrev", "navNext", "navLast" })
        QVERIFY2(nav(name), name);
    auto* counter = m_grid->findChild<QLabel*>(QStringLiteral("navCounter"));
    QVERIFY(counter);
    // An empty grid counts "0 / 0".
    QCOMPARE(counter->text(), QStringLiteral("0 / 0"));
    auto* panel = m_grid->findChild<QFrame*>(QStringLiteral("groupPanel"));
    // The grouping panel exists from the start but stays hidden until asked for.
    QVERIFY(panel && !panel->isVisible());
    m_grid->setGroupingPanelVisible(true);
    QVERIFY(panel->isVisible());
    // Cells are never edited in place.
    QCOMPARE(m_grid->view()->editTriggers(), QAbstractItemView::NoEditTriggers);

    m_grid->setFilterRowVisible(false);
    // Hiding the filter row hides the cells; they are still found by name.
    QVERIFY(!filterCell(QStringLiteral("nume"))->isVisible());
}

void DataGridTest::typingIntoAFilterCellShowsTheMatchingRows()
{
    m_grid->setResult(gridSampleRows(m_db->business(), 30));
    m_grid->setCurrentRow(5);
    QSignalSpy moved(m_grid.get(), &DataGrid::currentRowChanged);

    // The match ignores case and may fall anywhere in the text: "ME 2" finds "Nume 2" and "Nume
    // 20" to "Nume 29", nine rows, since row 25's name is NULL.
    QTest::keyClicks(filterCell(QStringLiteral("nume")), QStringLiteral("ME 2"));
    // "Nume 2", "Nume 21" ... "Nume 29" except the NULL of 25.
    QCOMPARE(m_grid->visibleRowCount(), 9);
    QCOMPARE(m_grid->view()->model()->index(0, 1).data().toString(), QStringLiteral("Nume 2"));
    // The current row was filtered out: the first shown row takes its place.
    QCOMPARE(currentId(), 2);
    // The signal carries result row 1, the row of id 2, not the view row.
    QCOMPARE(moved.last().at(0).toInt(), 1);
    QCOMPARE(m_grid->counterText(), QStringLiteral("1 / 9"));

    QTest::keyClicks(filterCell(QStringLiteral("oras")), QStringLiteral("iasi"));
    // Filters on several columns combine: only rows matching both stay.
    QCOMPARE(m_grid->visibleRowCount(), 4); // 23, 24, 27, 28

    QTest::keyClick(filterCell(QStringLiteral("nume")), Qt::Key_Backspace);
    QTest::keyClick(filterCell(QStringLiteral("nume")), Qt::Key_Backspace);
    // Two backspaces leave "ME". That filter together with "iasi" shows 12 rows.
    QCOMPARE(m_grid->visibleRowCount(), 12);
    m_grid->clearFilters();
    QCOMPARE(m_grid->visibleRowCount(), 30);
    // clearFilters also empties the text of each cell.
    QCOMPARE(filterCell(QStringLiteral("oras"))->text(), QString());
}

void DataGridTest::navigatorMovesAndCounts()
{
    m_grid->setResult(gridSampleRows(m_db->business(), 20));
    QCOMPARE(m_grid->currentRow(), 0);
    QCOMPARE(m_grid->counterText(), QStringLiteral("1 / 20"));
    // Previous is disabled on the first row, and Next on the last.
    QVERIFY(!nav("navPrev")->isEnabled());

    QTest::mouseClick(nav("navNext"), Qt::LeftButton);
    QCOMPARE(currentId(), 2);
    QCOMPARE(m_grid->counterText(), QStringLiteral("2 / 20"));
    QTest::mouseClick(nav("navLast"), Qt::LeftButton);
    QCOMPARE(currentId(), 20);
    QCOMPARE(m_grid->counterText(), QStringLiteral("20 / 20"));
    QVERIFY(!nav("navNext")->isEnabled());
    QTest::mouseClick(nav("navPrev"), Qt::LeftButton);
    QCOMPARE(currentId(), 19);
    QTest::mouseClick(nav("navFirst"), Qt::LeftButton);
    QCOMPARE(currentId(), 1);

    // The counter numbers the rows that are shown.
    m_grid->setFilterText(QStringLiteral("oras"), QStringLiteral("cluj"));
    QTest::mouseClick(nav("navNext"), Qt::LeftButton);
    QCOMPARE(currentId(), 5);
    QCOMPARE(m_grid->counterText(), QStringLiteral("2 / 5"));
    // The row indicator marks the current row.
    QCOMPARE(m_grid->view()->indicatorHeader()->currentRow(), 1);
}

void DataGridTest::enterMovesToTheNextCellThenTheNextRow()
{
    m_grid->setResult(gridSampleRows(m_db->business(), 5));
    QTableView* view = m_grid->view();
    view->setFocus();
    // Return moves from column 2 to column 3. Keypad Enter on the last column wraps to column 0 of
    // the next row, and the grid's current row follows.
    view->setCurrentIndex(view->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), view->model()->index(0, 3));
    QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(view->currentIndex(), view->model()->index(1, 0));
    QCOMPARE(m_grid->currentRow(), 1);

    // The order on screen counts, not the order of the columns in the result.
    view->horizontalHeader()->moveSection(3, 0);
    view->setCurrentIndex(view->model()->index(1, 3));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), view->model()->index(1, 0));

    // With the option off, Return leaves the cell where it is.
    m_grid->setEnterMovesToNextCell(false);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(view->currentIndex(), view->model()->index(1, 0));
}

void DataGridTest::newResultKeepsTheCurrentRowByKey()
{
    m_grid->setKeyFields({ QStringLiteral("id") });
    m_grid->setResult(gridSampleRows(m_db->business(), 10));
    m_grid->setCurrentRow(6);
    QCOMPARE(currentId(), 7);
    QSignalSpy moved(m_grid.get(), &DataGrid::currentRowChanged);

    // Same rows in reverse: row 7 moved to position 3.
    const QString reversed = QStringLiteral("select * from (%1) t order by id desc");
    m_grid->setResult(m_db->business().exec(reversed.arg(
        QStringLiteral("select g as id, 'Nume ' || g as nume, 'x' as oras from generate_series(1, 10) g"))));
    QCOMPARE(currentId(), 7);
    QCOMPARE(m_grid->currentRow(), 3);
    QCOMPARE(moved.size(), 1);

    // The row is gone: the first row becomes current.
    m_grid->setResult(m_db->business().exec(QStringLiteral("select g as id from generate_series(1, 5) g")));
    QCOMPARE(currentId(), 1);

    // Without key fields the position stays.
    m_grid->setKeyFields({});
    m_grid->setCurrentRow(3);
    m_grid->setResult(gridSampleRows(m_db->business(), 8));
    QCOMPARE(m_grid->currentRow(), 3);
    // An empty result leaves no current row (-1) and the counter reads "0 / 0".
    m_grid->setResult(PgResult());
    QCOMPARE(m_grid->currentRow(), -1);
    QCOMPARE(m_grid->counterText(), QStringLiteral("0 / 0"));
}

void DataGridTest::groupingShowsHeaderRowsThatMovingSkips()
{
    m_grid->setGroupingPanelVisible(true);
    m_grid->setResult(gridSampleRows(m_db->business(), 8));
    auto* combo = m_grid->findChild<QComboBox*>(QStringLiteral("groupColumn"));
    QVERIFY(combo);
    combo->setCurrentIndex(combo->findText(QStringLiteral("Oras")));
    // setCurrentIndex alone does not emit activated, which fires only on user choice; the test
    // emits it as a click would.
    Q_EMIT combo->activated(combo->currentIndex());
    QCOMPARE(m_grid->groupField(), QStringLiteral("oras"));

    QTableView* view = m_grid->view();
    // Eight rows in four towns give 12 model rows. Group header rows span all 4 columns, data rows
    // span 1, and visibleRowCount counts only data rows.
    QCOMPARE(view->model()->rowCount(), 12);
    QCOMPARE(view->columnSpan(0, 0), 4);
    QCOMPARE(view->columnSpan(1, 0), 1);
    QCOMPARE(m_grid->visibleRowCount(), 8);

    // Arad: 2, 6 | Cluj: 1, 5 | iasi: 3, 7 | Iasi: 4, 8
    QTest::mouseClick(nav("navFirst"), Qt::LeftButton);
    QCOMPARE(currentId(), 2);
    QTest::mouseClick(nav("navNext"), Qt::LeftButton);
    QTest::mouseClick(nav("navNext"), Qt::LeftButton);
    QCOMPARE(currentId(), 1);
    QCOMPARE(m_grid->counterText(), QStringLiteral("3 / 8"));

    // A filter keeps the grouping; the spans follow the new group rows.
    m_grid->setFilterText(QStringLiteral("oras"), QStringLiteral("IASI"));
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(view->columnSpan(3, 0), 4);
    QCOMPARE(currentId(), 3);

    // Clearing the group field sets the combo back to its first entry and removes the spans. The
    // filter still holds, leaving 4 rows.
    m_grid->setGroupField(QString());
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(view->model()->rowCount(), 4);
    QCOMPARE(view->columnSpan(0, 0), 1);
}

void DataGridTest::rowsAndHeadersHaveTheStyleSheetColours()
{
    m_grid->setResult(gridSampleRows(m_db->business(), 5));
    m_grid->setCurrentRow(4);
    QTableView* view = m_grid->view();
    const QImage image = view->viewport()->grab().toImage();
    // Samples a cell's colour at mid height, a third of the width right of its centre.
    auto cellColor = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        return QColor(image.pixel(cell.center().x() + cell.width() / 3, cell.center().y()));
    };
    // Rows alternate between two colours starting with the first. Either of two colours is
    // accepted for the current row 4.
    QCOMPARE(cellColor(0), QColor(217, 234, 247));
    QCOMPARE(cellColor(1), QColor(234, 243, 251));
    QCOMPARE(cellColor(2), QColor(217, 234, 247));
    const QColor selected = cellColor(4);
    QVERIFY2(selected == QColor(49, 106, 197) || selected == QColor(164, 196, 235), qPrintable(selected.name()));
    // Below the last row: the grid's background.
    QCOMPARE(QColor(image.pixel(5, image.height() - 3)), QColor(255, 251, 240));

    const QImage header = view->horizontalHeader()->grab().toImage();
    // The header colour is read two pixels into column 1, near the top; the filter cells get their
    // own base colour.
    QCOMPARE(QColor(header.pixel(view->columnViewportPosition(1) + 2, 3)), QColor(49, 106, 197));
    QCOMPARE(filterCell(QStringLiteral("nume"))->palette().color(QPalette::Base), QColor(255, 255, 225));
}

// Sizing skips laying out cells that cannot be the widest; the widths must be those of laying out every cell.
void DataGridTest::columnsAreSizedToTheirWidestCell()
{
    // The names mix narrow and wide glyphs, trailing spaces, diacritics and Greek, so text length
    // does not predict width. The expected width is the widest cell hint, plus 1 when grid lines
    // are drawn.
    m_grid->setResult(m_db->business().exec(QStringLiteral(
        "select n as id, nume, oras, null::timestamp as moment from (values "
        "(1, 'Sat   ', 'Iasi'), (2, 'iiiiiiiiiiiiiiiiiiiiiiii', 'Cluj'), (3, 'WWWWWWWWWWWWW', 'Caras-Severin'), "
        "(4, 'Stefanesti-Bumbesti-Jiu', 'Ωμέγα Ελλάδα'), (5, 'Ştefăneşti ţară', 'Arad'), (6, 'AVAVAVAVAVAVAVA', "
        "'Mehedinti'), (7, 'x', 'Ilfov Ilfov Ilfov')) v(n, nume, oras) order by n")));
    GridTableView* view = m_grid->view();
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        int widest = 0;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            widest = std::max(widest, view->sizeHintForIndex(view->model()->index(row, column)).width());
        QCOMPARE(view->sizeHintForColumn(column), widest + (view->showGrid() ? 1 : 0));
    }
}

// Logs the time of each step and asserts only the row count. processEvents after each step brings
// the work it queued into the measured time.
void DataGridTest::fiftyThousandRowsFilterAndGroup()
{
    m_grid->setGroupingPanelVisible(true);
    QElapsedTimer timer;
    timer.start();
    const PgResult rows = gridSampleRows(m_db->business(), 50000);
    const qint64 fetch = timer.restart();
    m_grid->setResult(rows);
    QCoreApplication::processEvents();
    const qint64 show = timer.restart();

    QLineEdit* cell = filterCell(QStringLiteral("nume"));
    cell->setFocus();
    QCoreApplication::processEvents();
    const qint64 focus = timer.restart();
    QTest::keyClick(cell, Qt::Key_N);
    QCoreApplication::processEvents();
    const qint64 first = timer.restart();
    qint64 slowest = 0;
    // Types the rest of "Nume 4" one key at a time and keeps only the slowest keystroke.
    for (QChar c : QStringLiteral("ume 4")) {
        QTest::keyClicks(cell, QString(c));
        QCoreApplication::processEvents();
        slowest = std::max(slowest, timer.restart());
    }
    // The backspace leaves the filter at "Nume ". The 40000 rows checked at the end are the ones
    // matching that text, now grouped by oras.
    QTest::keyClick(cell, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    slowest = std::max(slowest, timer.restart());
    m_grid->setGroupField(QStringLiteral("oras"));
    QCoreApplication::processEvents();
    const qint64 group = timer.restart();
    qInfo("50000 rows: fetch %lld ms, show %lld ms, focus on a filter cell %lld ms, first keystroke %lld ms, "
          "slowest keystroke %lld ms, grouping %lld ms",
          fetch, show, focus, first, slowest, group);
    // Only the rows are checked here: a loaded machine says nothing about speed; bench/ holds the targets.
    QCOMPARE(m_grid->visibleRowCount(), 40000);
}

QTEST_MAIN(DataGridTest)
#include "DataGridTest.moc"
