/*
 * Drives the verification window through its buttons against a ShipmentWorld that is built once
 * per run and reset before each test, with every message and question the window raises caught by
 * RecordingMessages. Each test seeds documents and AWBs in the world or scripts the courier
 * simulator, clicks search, and then checks the grid rows, their states, the delete rules and the
 * cost label. The window is rebuilt in init after the world is reset and the messages are cleared,
 * so each test starts with an empty grid. cleanup destroys the window before the next reset.
 */
#include "ShipmentWorld.h"
#include "WidgetSteps.h"
#include "app/Messages.h"
#include "verification/TfVerificareFan.h"
#include "widgets/DataGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class VerificationGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchListsTheDayAndDeletesOnlyWhatNothingRecords();
    void failedSearchKeepsTheListAndSaysWhy();
    void dayCostUnderTheGrid();

private:
    // Finds the button by its object name under the window and sends it a left click, as the
    // operator would.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(m_window.get(), button), Qt::LeftButton); }
    // Returns the row in the grid's result, not in the filtered view, whose "numar" column equals
    // the given text, or -1 if there is none; the tests pass this value to setCurrentRow.
    int rowOf(const QString& numar) const;

    // Created in initTestCase and shared by all tests; init resets it, so the data of one test
    // never reaches the next.
    std::unique_ptr<ShipmentWorld> m_world;
    // Keeps the messages shown (entries) and the questions asked. Answers pushed into answers
    // before a click are what the next question receives; with none queued, a question is
    // declined.
    RecordingMessages m_messages;
    // Built in init from the world's connections, courier and m_messages, so it must be destroyed
    // before the world is.
    std::unique_ptr<TfVerificareFan> m_window;
};

void VerificationGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void VerificationGuiTest::cleanupTestCase()
{
    m_world.reset();
}

void VerificationGuiTest::init()
{
    // Resets the world before the window is built, so the window never sees rows left by an
    // earlier test.
    m_world->reset();
    m_messages.clear();
    m_window = std::make_unique<TfVerificareFan>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages);
    m_window->showOrRaise();
}

void VerificationGuiTest::cleanup()
{
    m_window.reset();
}

int VerificationGuiTest::rowOf(const QString& numar) const
{
    // Scans the rows linearly; the first match wins.
    const PgResult& result = m_window->grid()->result();
    for (int row = 0; row < result.rowCount(); ++row) {
        if (result.text(row, QStringLiteral("numar")) == numar)
            return row;
    }
    return -1;
}

void VerificationGuiTest::searchListsTheDayAndDeletesOnlyWhatNothingRecords()
{
    // One document with a shipment booked for it (recorded), and one AWB booked with no document
    // behind it (stray).
    m_world->addDoc(QStringLiteral("RepServ"), QStringLiteral("R1"), QDate::currentDate());
    const QString recorded =
        m_world->bookShipment({ QDate::currentDate(), QStringLiteral("RepServ"), QStringLiteral("R1") }, 0);
    const QString stray = m_world->bookAwb();

    click("ButtonCautaVerificare");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    DataGrid* grid = m_window->grid();
    // Three lines: the two AWBs plus one line that is not of type AWB, as dayCostUnderTheGrid
    // shows by its cost column.
    QCOMPARE(grid->result().rowCount(), 3);
    QCOMPARE(grid->result().text(0, QStringLiteral("numar")), stray);
    QCOMPARE(grid->result().text(0, QStringLiteral("stare")), QStringLiteral("doar la FanCourier"));
    // The shared grid's filter row.
    grid->setFilterText(QStringLiteral("stare"), QStringLiteral("inregistrat"));
    // Two rows match the filter text. clearFilters brings back all three before rows are picked by
    // their result index.
    QCOMPARE(grid->visibleRowCount(), 2);
    grid->clearFilters();

    grid->setCurrentRow(rowOf(recorded));
    click("ButtonStergeLaFan");
    // A recorded AWB is refused outright: no question is asked, only the message naming it.
    QVERIFY(m_messages.questions.empty());
    QVERIFY(m_messages.last().startsWith(QStringLiteral("AWB-ul %1 este inregistrat in program").arg(recorded)));

    // Booked a moment ago: a generation may still be about to record it.
    grid->setCurrentRow(rowOf(stray));
    click("ButtonStergeLaFan");
    QVERIFY(m_messages.questions.empty());
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("AWB-ul %1 a fost creat la FanCourier la ").arg(stray)),
             qPrintable(m_messages.last()));
    // Ages the simulator past the check's generation window, converted from ms to seconds, plus a
    // 60 s margin. For example, a 300000 ms window ages it 360 s. The new search then lists the
    // stray AWB as old enough to delete.
    m_world->sim.age(int(m_window->check().generationWindowMs() / 1000) + 60);
    click("ButtonCautaVerificare");
    grid->setCurrentRow(rowOf(stray));
    click("ButtonStergeLaFan");
    // Now the window asks before deleting. With no answer queued the question is declined, so the
    // AWB stays at the courier and in the grid.
    QCOMPARE(m_messages.questions,
             std::vector<QString> { QStringLiteral("Stergeti la FanCourier AWB-ul %1?").arg(stray) });
    QCOMPARE(m_world->sim.awbDeleted(stray), std::optional(false));
    QCOMPARE(grid->result().rowCount(), 3);

    m_messages.clear();
    m_messages.answers.push_back(true);
    click("ButtonStergeLaFan");
    // With a yes queued the delete runs with no message. The stray row leaves the grid, and the
    // recorded AWB keeps its nr_awb in the database.
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_world->sim.awbDeleted(stray), std::optional(true));
    QCOMPARE(grid->result().rowCount(), 2);
    QCOMPARE(rowOf(stray), -1);
    QCOMPARE(m_world->column(recorded, QStringLiteral("nr_awb")), recorded);
}

void VerificationGuiTest::failedSearchKeepsTheListAndSaysWhy()
{
    // A first search that succeeds, so there is a list for the failed one to keep.
    const QString awb = m_world->bookAwb();
    click("ButtonCautaVerificare");
    QCOMPARE(m_window->grid()->result().rowCount(), 1);

    ScriptedAnswer refused;
    refused.method = QStringLiteral("GET");
    refused.path = QStringLiteral("/reports/orders");
    refused.status = 422;
    refused.body = R"({"status":"fail","message":"The date does not match the format d-m-Y."})";
    // The simulator answers the next order-report request with 422. The message must quote the
    // page, the status and the body verbatim.
    m_world->sim.script(refused);
    child<QDateEdit>(m_window.get(), "cxDateVerificare")->setDate(QDate::currentDate().addDays(-1));
    click("ButtonCautaVerificare");
    QVERIFY(
        m_messages.last().startsWith(QStringLiteral("(Eroare lista comenzi pagina 1) - StatusCode = 422, content = ")
                                     + QString::fromUtf8(refused.body)));
    // The failed search leaves the earlier result in place rather than emptying the grid.
    QCOMPARE(m_window->grid()->result().rowCount(), 1);
    QCOMPARE(m_window->grid()->result().text(0, QStringLiteral("numar")), awb);
}

void VerificationGuiTest::dayCostUnderTheGrid()
{
    m_world->addDoc(QStringLiteral("RepServ"), QStringLiteral("R1"), QDate::currentDate());
    const QString recorded =
        m_world->bookShipment({ QDate::currentDate(), QStringLiteral("RepServ"), QStringLiteral("R1") }, 0);
    const QString stray = m_world->bookAwb();
    click("ButtonCautaVerificare");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    auto* label = child<QLabel>(m_window.get(), "LabelCostVerificare");
    // Below the grid; the simulator bills 16.85 lei for a small AWB.
    QVERIFY(label->geometry().top() >= m_window->grid()->geometry().bottom());
    // Two AWBs at 16.85 each give 33.70, written with a decimal comma in the label. The cost
    // column keeps a dot and stays empty on lines that are not AWBs.
    QCOMPARE(label->text(), QStringLiteral("Cost FanCourier: 33,70 lei pentru 2 AWB-uri"));
    const PgResult& lines = m_window->grid()->result();
    for (int row = 0; row < lines.rowCount(); ++row) {
        const bool awb = lines.text(row, QStringLiteral("tip")) == QStringLiteral("AWB");
        QCOMPARE(lines.text(row, QStringLiteral("cost")), awb ? QStringLiteral("16.85") : QString());
    }
    QVERIFY(rowOf(recorded) >= 0 && rowOf(stray) >= 0);

    // The currency as the courier writes it when it is not lei; a cost with a third decimal rounds.
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Yesterday's report with three AWBs. The LEI costs 14.4 + 2 sum to 16,40 lei, and EUR is kept
    // as a separate total, 5.005 rounded to 5,01.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb"), 200,
                        QStringLiteral(R"({"status":"success","total":3,"perPage":100,"currentPage":1,"data":[)"
                                       R"({"info":{"awbNumber":7000000001,"date":"%1 10:00:00","cost":14.4,)"
                                       R"("currency":"LEI"},"sender":{"name":"ALFA"}},)"
                                       R"({"info":{"awbNumber":7000000002,"date":"%1 11:00:00","cost":5.005,)"
                                       R"("currency":"EUR"},"sender":{"name":"ALFA"}},)"
                                       R"({"info":{"awbNumber":7000000003,"date":"%1 12:00:00","cost":2,)"
                                       R"("currency":"LEI"},"sender":{"name":"ALFA"}}]})")
                            .arg(day)
                            .toUtf8());
    child<QDateEdit>(m_window.get(), "cxDateVerificare")->setDate(QDate::currentDate().addDays(-1));
    click("ButtonCautaVerificare");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(label->text(), QStringLiteral("Cost FanCourier: 16,40 lei + 5,01 EUR pentru 3 AWB-uri"));
    // The row cost rounds the same way the label does: 5.005 is shown as 5.01.
    QCOMPARE(lines.text(rowOf(QStringLiteral("7000000002")), QStringLiteral("cost")), QStringLiteral("5.01"));
}

QTEST_MAIN(VerificationGuiTest)
#include "VerificationGuiTest.moc"
