/*
 * Checks ResultTableModel, which shows a PgResult through column specs, and GridProxyModel, which
 * filters by text per column and can insert a header row above each group of one column's values.
 * The database is opened once, and init builds a fresh six-column model with a proxy on top before
 * each test. The tests run Qt's model tester through a series of changes, compare step-by-step
 * filtering with freshly built proxies, follow persistent indexes, and check group order and
 * counts. They also check the model's default display and what a 50000-row filter returns.
 */
#include "GridTestData.h"
#include "TestDb.h"
#include "widgets/GridProxyModel.h"
#include "widgets/ResultTableModel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QTest>

// The table model and the filtering/grouping model of the grid, checked by Qt's model tester while they change.
class GridModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void modelsPassTheTesterThroughResultsFiltersAndGrouping();
    void filterMatchesShownTextAnywhereWithoutCase_data();
    void filterMatchesShownTextAnywhereWithoutCase();
    void narrowingAndWideningGiveTheSameRowsAsAFreshFilter();
    void persistentIndexesFollowTheirRows();
    void groupsInValueOrderWithCountsAndDataRowNumbers();
    void columnsWithoutSpecAndMissingFields();
    void keystrokesFilterFiftyThousandRows();

private:
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ResultTableModel> m_model;
    std::unique_ptr<GridProxyModel> m_proxy;
};

namespace {

// Field, heading and display format. An empty heading makes group headers use the field name, as
// in "nume: …".
GridColumns sampleColumns()
{
    return { { QStringLiteral("id"), QStringLiteral("Nr"), {} },
             { QStringLiteral("nume"), {}, {} },
             { QStringLiteral("oras"), QStringLiteral("Oras"), {} },
             { QStringLiteral("data"), {}, {} },
             { QStringLiteral("moment"), {}, QStringLiteral("yyyy-mm-dd hh:nn:ss") },
             { QStringLiteral("suma"), {}, {} } };
}

// Group header rows are skipped. EditRole gives the raw id value, not its shown text.
QList<int> shownIds(const GridProxyModel& proxy)
{
    QList<int> ids;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        if (!proxy.isGroupRow(row))
            ids.append(proxy.index(row, 0).data(Qt::EditRole).toInt());
    }
    return ids;
}

} // namespace

void GridModelTest::initTestCase()
{
    m_db = std::make_unique<TestDb>();
}

void GridModelTest::init()
{
    m_model = std::make_unique<ResultTableModel>();
    m_model->setColumns(sampleColumns());
    m_proxy = std::make_unique<GridProxyModel>();
    m_proxy->setResultModel(m_model.get());
}

void GridModelTest::modelsPassTheTesterThroughResultsFiltersAndGrouping()
{
    // Both testers watch their model during every change below and fail the test on any broken
    // model rule.
    QAbstractItemModelTester sourceTester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxyTester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    m_model->setResult(gridSampleRows(m_db->business(), 40));
    QCOMPARE(m_proxy->rowCount(), 40);
    // Filters, grouping, new results and clearing are mixed, so the proxy has to handle each kind
    // of change while the others are active. Column 1 is nume, 2 is oras and 3 is data.
    m_proxy->setFilterText(2, QStringLiteral("IA"));
    m_proxy->setGroupColumn(2);
    m_proxy->setFilterText(1, QStringLiteral("1"));
    m_proxy->setGroupColumn(3);
    m_proxy->setFilterText(2, QString());
    m_model->setResult(gridSampleRows(m_db->business(), 7));
    m_proxy->setGroupColumn(-1);
    m_proxy->clearFilters();
    // An empty result leaves no rows, but the six columns from the specs stay.
    m_model->setResult(PgResult());
    QCOMPARE(m_proxy->rowCount(), 0);
    QCOMPARE(m_model->columnCount(), 6);
}

void GridModelTest::filterMatchesShownTextAnywhereWithoutCase_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("ids");

    // "ME 1" matches "Nume 1", "Nume 11" and "Nume 12". g=10 is NULL.
    QTest::newRow("inside the text, other case") << 1 << QStringLiteral("ME 1") << QList<int> { 1, 11, 12 };
    // Both spellings occur where g % 4 is 0 or 3, which is 3, 4, 7, 8, 11 and 12.
    QTest::newRow("both cases of a value") << 2 << QStringLiteral("IASI") << QList<int> { 3, 4, 7, 8, 11, 12 };
    // Dates and timestamps are matched as they are shown.
    QTest::newRow("date as shown") << 3 << QStringLiteral("2025-01-1") << QList<int> { 9, 10, 11, 12 };
    // The moment for g=4 is 05:06:07 plus 4 minutes, which is 05:10:07.
    QTest::newRow("timestamp as shown") << 4 << QStringLiteral("05:10:07") << QList<int> { 4 };
    // g * 1.5 ends in .5 only for odd g. Even g gives whole numbers such as 3.
    QTest::newRow("number text") << 5 << QStringLiteral(".5") << QList<int> { 1, 3, 5, 7, 9, 11 };
    // A NULL shows nothing, so it never matches a filter.
    QTest::newRow("no match") << 1 << QStringLiteral("nume 5") << QList<int> {};
}

void GridModelTest::filterMatchesShownTextAnywhereWithoutCase()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QList<int>, ids);
    m_model->setResult(gridSampleRows(m_db->business(), 12));
    m_proxy->setFilterText(column, text);
    QCOMPARE(shownIds(*m_proxy), ids);
    // dataRowCount counts only data rows, so it matches the ids even when group rows exist.
    QCOMPARE(m_proxy->dataRowCount(), ids.size());
}

void GridModelTest::narrowingAndWideningGiveTheSameRowsAsAFreshFilter()
{
    // The same rows feed both the model under test and freshModel, so any difference comes from
    // the step-by-step filtering alone.
    const PgResult rows = gridSampleRows(m_db->business(), 300);
    m_model->setResult(rows);
    ResultTableModel freshModel;
    freshModel.setColumns(sampleColumns());
    freshModel.setResult(rows);

    // Typed one key at a time, then erased, with a second column filtered in between.
    const QStringList steps { QStringLiteral("n"),       QStringLiteral("nu"),
                              QStringLiteral("nume 2"),  QStringLiteral("nume 2"),
                              QStringLiteral("nume 21"), QStringLiteral("nume 2"),
                              QStringLiteral("me 2"),    QString() };
    // At step 3 an oras filter is added, and "nume 2" is set again, so re-applying unchanged text
    // after another column's change must still give the right rows.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i == 3)
            m_proxy->setFilterText(2, QStringLiteral("ia"));
        m_proxy->setFilterText(1, steps[i]);
        // A new reference proxy per step filters from scratch with the same texts.
        GridProxyModel reference;
        reference.setResultModel(&freshModel);
        reference.setFilterText(2, i >= 3 ? QStringLiteral("ia") : QString());
        reference.setFilterText(1, steps[i]);
        QCOMPARE(shownIds(*m_proxy), shownIds(reference));
    }
}

void GridModelTest::persistentIndexesFollowTheirRows()
{
    m_model->setResult(gridSampleRows(m_db->business(), 20));
    // Proxy row 11 is g=12, whose oras is 'Iasi' because 12 % 4 is 0. Proxy row 12 is g=13.
    const QPersistentModelIndex row12 = m_proxy->index(11, 2);
    const QPersistentModelIndex row13 = m_proxy->index(12, 1);
    QCOMPARE(row12.data(Qt::EditRole).toString(), QStringLiteral("Iasi"));

    // Only g=12 remains, so row12 moves to row 0 and row13 is dropped.
    m_proxy->setFilterText(1, QStringLiteral("nume 12"));
    QVERIFY(row12.isValid());
    QCOMPARE(row12.row(), 0);
    QCOMPARE(row12.column(), 2);
    QVERIFY(!row13.isValid());

    m_proxy->setFilterText(1, QString());
    // With grouping on, proxy rows no longer equal source rows; sourceRow maps back to 11.
    m_proxy->setGroupColumn(2);
    QVERIFY(row12.isValid());
    QCOMPARE(m_proxy->sourceRow(row12.row()), 11);
    int groupRow = row12.row();
    // Walks upwards from the data row to the header of its group.
    while (!m_proxy->isGroupRow(groupRow))
        --groupRow;
    const QPersistentModelIndex group = m_proxy->index(groupRow, 0);
    // Among 20 rows, 'Iasi' is where g % 4 is 0: 4, 8, 12, 16 and 20, which makes 5 rows.
    QCOMPARE(group.data().toString(), QStringLiteral("Oras: Iasi (5)"));
    // Days 10 to 19 of the month are g=9..18, so g=12 stays.
    m_proxy->setFilterText(3, QStringLiteral("2025-01-1"));
    QVERIFY(row12.isValid());
    QCOMPARE(m_proxy->sourceRow(row12.row()), 11);
    // Without grouping, the header rows disappear and with them the persistent group index.
    m_proxy->setGroupColumn(-1);
    QVERIFY(!group.isValid());
}

void GridModelTest::groupsInValueOrderWithCountsAndDataRowNumbers()
{
    m_model->setResult(gridSampleRows(m_db->business(), 10));
    // For 10 rows: Arad is g=2, 6, 10; Cluj is 1, 5, 9; iasi is 3, 7; Iasi is 4, 8. 'iasi' comes
    // before 'Iasi' because it is met first, at g=3.
    m_proxy->setGroupColumn(2);

    // "iasi" and "Iasi" are different values; text groups sort without regard to case.
    QStringList headers;
    for (int row : m_proxy->groupRows())
        headers.append(m_proxy->index(row, 0).data().toString());
    QCOMPARE(headers,
             (QStringList { QStringLiteral("Oras: Arad (3)"), QStringLiteral("Oras: Cluj (3)"),
                            QStringLiteral("Oras: iasi (2)"), QStringLiteral("Oras: Iasi (2)") }));
    // 10 data rows plus 4 group headers.
    QCOMPARE(m_proxy->rowCount(), 14);
    QCOMPARE(m_proxy->dataRowCount(), 10);
    QVERIFY(m_proxy->isGroupRow(0));
    QCOMPARE(m_proxy->index(0, 0).data(GridProxyModel::kGroupRowRole).toBool(), true);
    QCOMPARE(m_proxy->index(1, 0).data(GridProxyModel::kGroupRowRole).toBool(), false);
    // Group headers cannot be selected.
    QVERIFY(!(m_proxy->flags(m_proxy->index(0, 0)) & Qt::ItemIsSelectable));
    // Rows of a group keep the result's order.
    QCOMPARE(shownIds(*m_proxy), (QList<int> { 2, 6, 10, 1, 5, 9, 3, 7, 4, 8 }));
    // rowOfDataOrdinal and dataOrdinal undo each other for every data row.
    for (int ordinal = 0; ordinal < m_proxy->dataRowCount(); ++ordinal)
        QCOMPARE(m_proxy->dataOrdinal(m_proxy->rowOfDataOrdinal(ordinal)), ordinal);
    // Proxy row 0 is a group header, so it has no data ordinal.
    QCOMPARE(m_proxy->dataOrdinal(0), -1);

    // Empty values group first; numbers in numeric order (15 after 9).
    m_proxy->setGroupColumn(1);
    // Names for g=5 and g=10 are NULL, and these two form the first, empty group.
    QVERIFY(m_proxy->index(0, 0).data().toString().startsWith(QStringLiteral("nume: (gol) (2)")));
    m_proxy->setGroupColumn(5);
    // suma runs from 1.5 to 15 in steps of 1.5. Numeric order puts 15 last; text order would put
    // it right after "1.5".
    QCOMPARE(m_proxy->index(0, 0).data().toString(), QStringLiteral("suma: 1.5 (1)"));
    QCOMPARE(m_proxy->index(m_proxy->groupRows().last(), 0).data().toString(), QStringLiteral("suma: 15 (1)"));
}

void GridModelTest::columnsWithoutSpecAndMissingFields()
{
    ResultTableModel model;
    // Without setColumns, the columns come from the result's fields and are headed by the field
    // names.
    model.setResult(gridSampleRows(m_db->business(), 2));
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("suma"));
    // Defaults: a date as yyyy-mm-dd, a timestamp with seconds, numbers right-aligned; nothing is editable.
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("2025-01-02"));
    QCOMPARE(model.index(0, 4).data().toString(), QStringLiteral("2025-03-04 05:07:07"));
    QCOMPARE(model.index(0, 4).data(Qt::EditRole).toDateTime(), QDateTime(QDate(2025, 3, 4), QTime(5, 7, 7)));
    QCOMPARE(model.index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    // A field missing from the result gives empty cells. Row 1 of "id" is g=2.
    model.setColumns({ { QStringLiteral("nu_exista"), QStringLiteral("X"), {} }, { QStringLiteral("id"), {}, {} } });
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QString());
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("2"));
}

void GridModelTest::keystrokesFilterFiftyThousandRows()
{
    // nume is NULL for every fifth row, so 40000 of the 50000 rows have a name.
    m_model->setResult(gridSampleRows(m_db->business(), 50000));
    // The first keystroke in a column prepares its text once.
    QElapsedTimer timer;
    timer.start();
    m_proxy->setFilterText(1, QStringLiteral("n"));
    const qint64 prepare = timer.elapsed();

    qint64 slowest = 0;
    const QString typed = QStringLiteral("ume 12");
    QString text = QStringLiteral("n");
    for (QChar c : typed) {
        text += c;
        timer.restart();
        m_proxy->setFilterText(1, text);
        slowest = std::max(slowest, timer.elapsed());
    }
    // Erasing 3 characters from "nume 12" leaves "nume", which matches all 40000 named rows.
    for (int erase = 0; erase < 3; ++erase) {
        text.chop(1);
        timer.restart();
        m_proxy->setFilterText(1, text);
        slowest = std::max(slowest, timer.elapsed());
    }
    // For comparison: Qt's own filtering proxy with a case-insensitive pattern over the same rows.
    QSortFilterProxyModel plain;
    // Qt's proxy is only timed and logged; nothing is asserted about it.
    plain.setSourceModel(m_model.get());
    plain.setFilterKeyColumn(1);
    plain.setFilterCaseSensitivity(Qt::CaseInsensitive);
    qint64 plainSlowest = 0;
    text = QStringLiteral("n");
    for (QChar c : typed) {
        text += c;
        timer.restart();
        plain.setFilterFixedString(text);
        plainSlowest = std::max(plainSlowest, timer.elapsed());
    }
    qInfo("50000 rows: first keystroke %lld ms, slowest later keystroke %lld ms (QSortFilterProxyModel: %lld ms)",
          prepare, slowest, plainSlowest);
    // Only the rows are checked here: a loaded machine says nothing about speed; bench/ holds the targets.
    QCOMPARE(m_proxy->dataRowCount(), 40000);
}

QTEST_GUILESS_MAIN(GridModelTest)
#include "GridModelTest.moc"
