/*
 * Qt Test GUI suite that drives the document search window and the follow-up window built by
 * DeskWindows over one ShipmentWorld, which holds the database and the courier simulator. Each
 * test seeds documents and shipments, scripts the simulator's answers for the AWB and order
 * tracking requests, and presses buttons. It then checks the follow-up grid's categories, the
 * summary label, the "De urmarit" caption on the document window, the recorded messages, the
 * columns written to awb_terti_fan and the requests the simulator received. The world is built
 * once per run. Before each test, init resets it and rebuilds the windows, and cleanup destroys
 * them again. The anonymous helpers compose the JSON bodies that the simulator returns.
 */
#include "ProgramWindows.h"
#include "ShipmentWorld.h"
#include "SmallBookings.h"
#include "WidgetSteps.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/ShipmentActions.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "followup/TfUrmarireFan.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QApplication>
#include <QDateEdit>
#include <QJsonObject>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// Pickup form launcher whose execFor returns false for every key, so the windows never block on a
// pickup dialog during a test.
class NoPickupForm : public PickupFormLauncher
{
public:
    bool execFor(const DocumentKey&) override { return false; }
};

// Returns the current time minus `days` in the "yyyy-MM-dd HH:mm:ss" form used for event dates in
// the scripted answers. daysAgo(0) is now, and daysAgo(12) is the moment that the grid later shows
// as 12 in "zile" for 9301.
QString daysAgo(int days)
{
    return QDateTime::currentDateTime().addDays(-days).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds one AWB entry with two events: a fixed "C0" pickup event, then the given event, which
// comes last. Both events carry the same `date`, because %4 appears twice in the template.
QString awbRow(const QString& nrAwb, const QString& id, const QString& name, const QString& date)
{
    return QStringLiteral(R"({"awbNumber":"%1","events":[{"id":"C0","name":"Expeditie ridicata","date":"%4"},)"
                          R"({"id":"%2","name":"%3","location":"Iasi","date":"%4"}]})")
        .arg(nrAwb, id, name, date);
}

// Builds an AWB entry that carries only the registration message and no "events" list. The seeded
// shipments 9101 to 9103 use it, and they end up in the pickup categories rather than under an AWB
// event.
QString awbRegistered(const QString& nrAwb)
{
    return QStringLiteral(R"({"awbNumber":"%1","message":"AWB-ul a fost inregistrat de catre clientul expeditor"})")
        .arg(nrAwb);
}

// `id` as it goes into the JSON: 3 (a number) or "3" (a string).
QString orderRow(const QString& idOrder, const QString& id, const QString& name, const QString& date)
{
    // `idOrder` goes in unquoted, so it is a JSON number, and `id` is pasted raw, so the caller
    // chooses its JSON type. "orderNumber" is always "SI1" and "message" is always empty.
    return QStringLiteral(R"({"orderId":%1,"orderNumber":"SI1","message":"","events":[{"id":%2,"name":"%3",)"
                          R"("date":"%4"}]})")
        .arg(idOrder, id, name, date);
}

// The summary's "Statusuri preluate la dd.MM.yyyy HH:mm" names a moment of the last two minutes.
bool passTimeIsNow(const QString& summary)
{
    // The timestamp must follow three spaces and be followed by three spaces or the end of the
    // text, so a match inside another part of the summary does not count.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("   Statusuri preluate la (\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d)(   |$)"))
            .match(summary);
    if (!match.hasMatch())
        return false;
    // The text has only minute precision, so the parsed time can already be up to 59 seconds
    // behind the moment it was written.
    const QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("dd.MM.yyyy HH:mm"));
    // qAbs accepts a difference in either direction, and 120 seconds leaves room for the truncated
    // seconds plus the time the test itself takes.
    return at.isValid() && qAbs(at.secsTo(QDateTime::currentDateTime())) < 120;
}

QByteArray answerOf(const QStringList& rows)
{
    // Wraps the rows in the success envelope the tracking endpoints return. An empty list gives
    // "data":[], which the tests use for a batch that lists nothing.
    return (QStringLiteral(R"({"status":"success","data":[)") + rows.join(u',') + QStringLiteral("]}")).toUtf8();
}

} // namespace

// QTest runs the private slots in declaration order and calls init and cleanup around each test
// slot, so every test starts with a freshly reset world and new windows.
class FollowUpGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchListsEachCategoryOfTheRole();
    void lineLandsOnItsDocumentAndShipment();
    void failedSearchKeepsTheList();
    void stoppedPassesKeepTheListAndTheCaption();
    void bulkRefreshCountsWithoutAskingAgain();
    void windowShowsTheListOfTheLastPass();
    void unreadShipmentsAreCountedApart();
    void simulatorCoursesAcrossTwoPasses();
    void returnNamesWithoutTheCourierList();

private:
    // The desk and its windows anew, as the application makes them; the follow-up window shown.
    void makeWindows();
    // Uses QPushButton::click directly on the document window, unlike click(), which sends a mouse
    // click to a button of the follow-up window.
    void bulkRefresh() { child<QPushButton>(m_documents, "ButtonPreluareStatus")->click(); }
    // The caption carries the count of the last pass, for example "De urmarit (8, 1 necitite)" for
    // eight listed lines and one unread shipment.
    QString caption() { return child<QPushButton>(m_documents, "ButtonDeUrmarit")->text(); }
    QString summary() { return child<QLabel>(m_window, "LabelSumarUrmarire")->text(); }
    // Categories and AWB numbers of the window's lines, in order.
    QString listed();
    // The documents and shipments of one of each category, and the courier's answers for one pass.
    void seedAndScript();
    void scriptPass();
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(m_window, button), Qt::LeftButton); }
    // Returns the first row whose `field` text equals `value`, or -1 when no row matches.
    int rowOf(DataGrid* grid, const QString& field, const QString& value) const;
    void addDoc(const QString& tip, const QString& nr, const QDate& date);

    // Created in initTestCase and released in cleanupTestCase, so one world serves every test and
    // only its contents are reset between tests.
    std::unique_ptr<ShipmentWorld> m_world;
    // The messages recorder, the pickup form and the opener are passed to DeskWindows by
    // reference. They are declared before m_windows, so they are destroyed after it.
    RecordingMessages m_messages;
    NoPickupForm m_pickupForm;
    RecordingFileOpener m_opener;
    std::unique_ptr<DeskWindows> m_windows;
    // Both pointers point into m_windows, so they are cleared before m_windows is reset and never
    // outlive it.
    TfRepServCauta* m_documents = nullptr;
    TfUrmarireFan* m_window = nullptr;
    // Both days are fixed when the test object is built. Forty days back puts R3 outside the
    // period that the document search offers by default.
    const QDate m_today = QDate::currentDate();
    const QDate m_oldDay = QDate::currentDate().addDays(-40);
};

void FollowUpGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void FollowUpGuiTest::cleanupTestCase()
{
    // Drops the world at the end of the run, after the last cleanup has already destroyed the
    // windows that use it.
    m_world.reset();
}

void FollowUpGuiTest::init()
{
    // The role lists only service sheets: a customer invoice's shipment stays off the list.
    m_world->reset(QStringLiteral("AWB RepServ"));
    // Messages from the previous test are cleared, so the counts of entries in each test start at
    // zero.
    m_messages.clear();
    makeWindows();
}

void FollowUpGuiTest::makeWindows()
{
    // The pointers are nulled and the old windows destroyed before the new set is built, so two
    // sets never exist at once. returnNamesWithoutTheCourierList relies on this to get windows
    // that hold no state from earlier passes.
    m_window = nullptr;
    m_documents = nullptr;
    m_windows.reset();
    m_windows = std::make_unique<DeskWindows>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages,
                                              m_pickupForm, m_opener);
    m_documents = &m_windows->fRepServCauta;
    m_window = &m_windows->fUrmarireFan;
    // The follow-up window is shown, which is why several tests hide it first and then check how
    // it opens.
    m_window->showOrRaise();
}

void FollowUpGuiTest::cleanup()
{
    m_window = nullptr;
    m_documents = nullptr;
    m_windows.reset();
}

int FollowUpGuiTest::rowOf(DataGrid* grid, const QString& field, const QString& value) const
{
    // Reads the grid's result set, not the view, so rows hidden by a filter are still found.
    const PgResult& result = grid->result();
    for (int row = 0; row < result.rowCount(); ++row) {
        if (result.text(row, field) == value)
            return row;
    }
    return -1;
}

// Each line becomes "categorie nr_awb", joined by '|'. An empty grid gives an empty string, which
// the tests compare with QString().
QString FollowUpGuiTest::listed()
{
    const PgResult& lines = m_window->grid()->result();
    QStringList texts;
    for (int row = 0; row < lines.rowCount(); ++row)
        texts << lines.text(row, QStringLiteral("categorie")) + QLatin1Char(' ')
                + lines.text(row, QStringLiteral("nr_awb"));
    return texts.join(u'|');
}

void FollowUpGuiTest::addDoc(const QString& tip, const QString& nr, const QDate& date)
{
    m_world->addDoc(tip, nr, date);
}

// Seeds twelve shipments: four on R1, four on R2, three on R3 and one on F1. Nine and 9302 belong
// to the role and can be listed, while 9303 is a return too old to list. The ten without a final
// date are asked for in each pass, which is the "din 10 AWB-uri" of the failure messages.
void FollowUpGuiTest::seedAndScript()
{
    const DocumentKey r1 { m_today, QStringLiteral("RepServ"), QStringLiteral("R1") };
    const DocumentKey r2 { m_today, QStringLiteral("RepServ"), QStringLiteral("R2") };
    const DocumentKey r3 { m_oldDay, QStringLiteral("RepServ"), QStringLiteral("R3") };
    const DocumentKey f1 { m_today, QStringLiteral("FactCI"), QStringLiteral("F1") };
    // F1 is a customer invoice type, which the role set in init does not list.
    for (const DocumentKey& key : { r1, r2, r3, f1 })
        addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    // R1: the pickup went wrong twice, was late once, and one parcel came back.
    m_world->addShipment(QStringLiteral("9101"), QStringLiteral("801"), r1);
    m_world->addShipment(QStringLiteral("9102"), QStringLiteral("802"), r1);
    m_world->addShipment(QStringLiteral("9103"), QStringLiteral("803"), r1);
    // Gives 9103's order a pickup date of yesterday. With the order still waiting ("In
    // asteptare"), the expected list shows 9103 as a late pickup, while 9101 and 9102 are missed
    // pickups.
    m_world->exec(QStringLiteral("update awb_terti_fan set json_order = :j where nr_awb = '9103'"),
                  { { QStringLiteral("j"),
                      QStringLiteral(R"({"info":{"pickupDate":"%1"}})")
                          .arg(m_today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))) } });
    m_world->addShipment(QStringLiteral("9104"), QStringLiteral("804"), r1);
    // R2: one not shipped, one with a delivery problem, one on its way, one that an answer could not tell.
    m_world->addShipment(QStringLiteral("9201"), QStringLiteral("811"), r2);
    m_world->addShipment(QStringLiteral("9202"), QStringLiteral("812"), r2);
    m_world->addShipment(QStringLiteral("9203"), QStringLiteral("813"), r2);
    m_world->addShipment(QStringLiteral("9204"), QStringLiteral("814"), r2);
    // R3, forty days back: standing still; and a return finished two days ago, another ten days ago.
    m_world->addShipment(QStringLiteral("9301"), QStringLiteral("821"), r3, 30);
    // 9302 and 9303 get no order id, so only their AWB side matters.
    m_world->addShipment(QStringLiteral("9302"), QVariant(), r3, 30);
    m_world->addShipment(QStringLiteral("9303"), QVariant(), r3, 30);
    // Both returns get a final date, so no pass asks about them again. The expected list holds
    // 9302, finished two days ago, but not 9303, finished ten days ago.
    m_world->exec(QStringLiteral("update awb_terti_fan set status_awb = 'Retur', data_finalizare_awb = "
                                 "now() - interval '2 days' where nr_awb = '9302'"));
    m_world->exec(QStringLiteral("update awb_terti_fan set status_awb = 'Retur', data_finalizare_awb = "
                                 "now() - interval '10 days' where nr_awb = '9303'"));
    // F1: refused, but not a type of the role.
    m_world->addShipment(QStringLiteral("9401"), QStringLiteral("831"), f1);
    scriptPass();
}

void FollowUpGuiTest::scriptPass()
{
    const QString recent = daysAgo(0);
    // One batch answer for all ten open AWBs. 9204's empty "events" list makes it the one
    // unreadable shipment. 9301's last event twelve days old makes it "Fara miscare" with 12 days,
    // and 9104's refusal a day old makes it a return with 1 day.
    m_world->sim.answer(
        QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
        answerOf({ awbRegistered(QStringLiteral("9101")), awbRegistered(QStringLiteral("9102")),
                   awbRegistered(QStringLiteral("9103")),
                   awbRow(QStringLiteral("9104"), QStringLiteral("S6"), QStringLiteral("Refuz primire"), daysAgo(1)),
                   awbRow(QStringLiteral("9201"), QStringLiteral("S38"), QStringLiteral("AWB neexpediat"), recent),
                   awbRow(QStringLiteral("9202"), QStringLiteral("S4"), QStringLiteral("Adresa incompleta"), recent),
                   awbRow(QStringLiteral("9203"), QStringLiteral("S1"), QStringLiteral("Expeditie in livrare"), recent),
                   QStringLiteral(R"({"awbNumber":"9204","events":[]})"),
                   awbRow(QStringLiteral("9301"), QStringLiteral("H4"), QStringLiteral("Expeditie sortata pe banda"),
                          daysAgo(12)),
                   awbRow(QStringLiteral("9401"), QStringLiteral("S6"), QStringLiteral("Refuz primire"), recent) }));
    const QString picked = QStringLiteral("Ridicata");
    // The order ids are given once as numbers (3 and 2) and once as quoted strings ("8" and "0"),
    // so both JSON forms of the id are exercised. 804's pickup is three days old, and the others
    // are picked up now.
    m_world->sim.answer(
        QStringLiteral("GET"), QStringLiteral("/reports/orders/tracking"), 200,
        answerOf(
            { orderRow(QStringLiteral("801"), QStringLiteral("3"), QStringLiteral("Neridicata"), recent),
              orderRow(QStringLiteral("802"), QStringLiteral("\"8\""), QStringLiteral("Expeditor negasit"), recent),
              orderRow(QStringLiteral("803"), QStringLiteral("\"0\""), QStringLiteral("In asteptare"), recent),
              orderRow(QStringLiteral("804"), QStringLiteral("2"), picked, daysAgo(3)),
              orderRow(QStringLiteral("811"), QStringLiteral("2"), picked, recent),
              orderRow(QStringLiteral("812"), QStringLiteral("2"), picked, recent),
              orderRow(QStringLiteral("813"), QStringLiteral("2"), picked, recent),
              orderRow(QStringLiteral("814"), QStringLiteral("2"), picked, recent),
              orderRow(QStringLiteral("821"), QStringLiteral("2"), picked, daysAgo(13)),
              orderRow(QStringLiteral("831"), QStringLiteral("2"), picked, recent) }));
}

void FollowUpGuiTest::searchListsEachCategoryOfTheRole()
{
    // The follow-up button is pressed without a prior document search, so the pass must load the
    // shipment lists itself.
    seedAndScript();
    // Usable without a document search first.
    click("ButtonCautaUrmarire");

    // The shipment whose answer could not be read is in the error box, as the bulk refresh lists it.
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:\n"
                                                         "AWB 9204: ")),
             qPrintable(m_messages.last()));

    // Same formatting as listed(), written out here against the grid's result.
    const PgResult& lines = m_window->grid()->result();
    QStringList listed;
    for (int row = 0; row < lines.rowCount(); ++row)
        listed << lines.text(row, QStringLiteral("categorie")) + QLatin1Char(' ')
                + lines.text(row, QStringLiteral("nr_awb"));
    // The expected order groups the lines by category: missed pickup, late pickup, return, not
    // shipped, delivery problem, standing still. Return 9302 comes from the database and 9104 from
    // its refusal event.
    QCOMPARE(listed.join(u'|'),
             QStringLiteral("Ridicare ratata 9101|Ridicare ratata 9102|Ridicare intarziata 9103|"
                            "Retur 9302|Retur 9104|AWB neexpediat 9201|"
                            "Problema la livrare 9202|Fara miscare 9301"));
    // The counts, the pass's time, and the shipment that could not be read, with why.
    const QString summary = child<QLabel>(m_window, "LabelSumarUrmarire")->text();
    QVERIFY2(
        summary.startsWith(QStringLiteral("Ridicare ratata: 2   Ridicare intarziata: 1   Retur: 2   AWB neexpediat: "
                                          "1   Problema la livrare: 1   Fara miscare: 1   Statusuri preluate la ")),
        qPrintable(summary));
    // The unread part names the AWB and the reason and repeats the answer's content, so the
    // operator can see why it could not be read.
    QVERIFY2(summary.contains(QStringLiteral("   Necitite: 1 (AWB 9204: (Eroare status AWB) - Lista \"events\" este "
                                             "goala. Content = {\"awbNumber\":\"9204\",\"events\":[]})")),
             qPrintable(summary));
    QVERIFY(summary.endsWith(u')'));
    QVERIFY(passTimeIsNow(summary));

    // 9104's line shows its last event with the code in parentheses. Its days come from the
    // daysAgo(1) event date, and its partner and order id come from the seeded rows.
    const int refused = rowOf(m_window->grid(), QStringLiteral("nr_awb"), QStringLiteral("9104"));
    QCOMPARE(lines.text(refused, QStringLiteral("ultimul_eveniment")), QStringLiteral("Refuz primire (S6)"));
    QCOMPARE(lines.text(refused, QStringLiteral("zile")), QStringLiteral("1"));
    QCOMPARE(lines.text(refused, QStringLiteral("partener")), QStringLiteral("ALFA SRL"));
    QCOMPARE(lines.text(refused, QStringLiteral("id_order")), QStringLiteral("804"));
    const int still = rowOf(m_window->grid(), QStringLiteral("nr_awb"), QStringLiteral("9301"));
    QCOMPARE(lines.text(still, QStringLiteral("zile")), QStringLiteral("12"));
    QCOMPARE(lines.text(still, QStringLiteral("nr_doc")), QStringLiteral("R3"));
    // The reason for 802 comes from the order event, with its string id shown as (8).
    const int missed = rowOf(m_window->grid(), QStringLiteral("nr_awb"), QStringLiteral("9102"));
    QCOMPARE(lines.text(missed, QStringLiteral("ultimul_eveniment")), QStringLiteral("Expeditor negasit (8)"));

    // The pass wrote what the bulk refresh writes: two requests in all, the statuses and the final dates.
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb/tracking")).size(), std::size_t(1));
    QCOMPARE(m_world->requests(QStringLiteral("/reports/orders/tracking")).size(), std::size_t(1));
    QCOMPARE(m_world->column(QStringLiteral("9201"), QStringLiteral("status_awb")), QStringLiteral("AWB neexpediat"));
    QCOMPARE(m_world->column(QStringLiteral("9101"), QStringLiteral("status_order")), QStringLiteral("Neridicata"));
    // 9104's order was answered as picked up, so it received a final date.
    QVERIFY(m_world->column(QStringLiteral("9104"), QStringLiteral("data_finalizare_order"))
            != QStringLiteral("<null>"));
    // 9204 could not be read, so no status was written for it.
    QCOMPARE(m_world->column(QStringLiteral("9204"), QStringLiteral("status_awb")), QStringLiteral("<null>"));
    // The document window's button tells the same count, and that one shipment is unknown.
    QCOMPARE(child<QPushButton>(m_documents, "ButtonDeUrmarit")->text(), QStringLiteral("De urmarit (8, 1 necitite)"));
}

void FollowUpGuiTest::lineLandsOnItsDocumentAndShipment()
{
    seedAndScript();
    click("ButtonCautaUrmarire");
    // The document search runs after the follow-up pass, so activating a line must find its
    // document among lists that are already loaded.
    m_documents->showOrRaise();
    child<QPushButton>(m_documents, "ButtonCauta")->click();
    DataGrid* documentGrid = m_documents->documentGrid();
    DataGrid* shipmentGrid = m_documents->shipmentGrid();
    QCOMPARE(documentGrid->result().rowCount(), 2); // R1 and R2; R3 lies before the month offered
    // Filters that hide the shipment's document and the shipment itself.
    documentGrid->setFilterText(QStringLiteral("nr_doc"), QStringLiteral("R1"));
    shipmentGrid->setFilterText(QStringLiteral("nr_awb"), QStringLiteral("9101"));

    DataGrid* grid = m_window->grid();
    QSignalSpy activated(grid, &DataGrid::rowActivated);
    const int notShipped = rowOf(grid, QStringLiteral("nr_awb"), QStringLiteral("9202"));
    // setCurrentRow makes the view's current index point at 9202's cell, whose rectangle gives the
    // click position.
    grid->setCurrentRow(notShipped);
    GridTableView* view = grid->view();
    const QModelIndex cell = view->currentIndex();
    QVERIFY(cell.isValid());
    // A double-click as the system delivers it: a click, then the second press as a double-click.
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(m_documents->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("R2"));
    QCOMPARE(documentGrid->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("R2"));
    QCOMPARE(m_documents->lists().shipment(QStringLiteral("nr_awb")).toString(), QStringLiteral("9202"));
    QCOMPARE(shipmentGrid->currentValue(QStringLiteral("nr_awb")).toString(), QStringLiteral("9202"));
    // Both documents are visible again, so the "R1" filter that would hide R2 no longer applies.
    QCOMPARE(documentGrid->visibleRowCount(), 2);

    // Enter on a document outside the period: the period widens to its date and the search finds it.
    grid->setCurrentRow(rowOf(grid, QStringLiteral("nr_awb"), QStringLiteral("9301")));
    QTest::keyClick(view, Qt::Key_Return);
    // Only the start date moves back, to R3's day, and the end stays today, so the search now
    // returns all three documents.
    QCOMPARE(child<QDateEdit>(m_documents, "cxDateEditIncep")->date(), m_oldDay);
    QCOMPARE(child<QDateEdit>(m_documents, "cxDateEditSf")->date(), m_today);
    QCOMPARE(documentGrid->result().rowCount(), 3);
    QCOMPARE(documentGrid->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("R3"));
    QCOMPARE(shipmentGrid->currentValue(QStringLiteral("nr_awb")).toString(), QStringLiteral("9301"));
    // The only entry is 9204's error from the pass at the start of the test. Neither activation
    // added a message.
    QVERIFY2(m_messages.entries.size() == 1, qPrintable(m_messages.last())); // the search's error box only
}

void FollowUpGuiTest::failedSearchKeepsTheList()
{
    seedAndScript();
    click("ButtonCautaUrmarire");
    const QString summary = child<QLabel>(m_window, "LabelSumarUrmarire")->text();
    // Eight lines, as in searchListsEachCategoryOfTheRole, are the baseline that the failed steps
    // must keep.
    QCOMPARE(m_window->grid()->result().rowCount(), 8);

    // The database gone for the list's round trip: the list stays.
    m_messages.clear();
    // Answers are scripted again before the pass, as before every pass in these tests.
    scriptPass();
    // Renaming doc makes the list's query fail after the courier round trip. It is renamed back at
    // once, so the following steps and tests find the table.
    m_world->exec(QStringLiteral("alter table doc rename to doc_ascuns"));
    click("ButtonCautaUrmarire");
    m_world->exec(QStringLiteral("alter table doc_ascuns rename to doc"));
    QVERIFY(!m_messages.entries.empty());
    QVERIFY(m_messages.entries.front().isError);
    // The failed query leaves the previous pass's lines and summary in place rather than emptying
    // the window.
    QCOMPARE(m_window->grid()->result().rowCount(), 8);
    QCOMPARE(child<QLabel>(m_window, "LabelSumarUrmarire")->text(), summary);

    // A pass the courier stops lists what it read (here only the return finished earlier) and counts the rest as
    // unread, the first of them named, before its message.
    m_messages.clear();
    // Only the AWB batch fails, so the pass stops before it reads anything. It reports 0 of 10
    // read and 10 unread.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 500,
                        R"({"status":"error","message":"Eroare interna"})");
    click("ButtonCautaUrmarire");
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries.front().isError);
    QVERIFY2(m_messages.last().startsWith(
                 QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = 500. Au fost "
                                "preluate statusurile pentru 0 din 10 AWB-uri; 10 nu au fost citite.")),
             qPrintable(m_messages.last()));
    // The only line left is 9302, whose return was already finished in the database and needs no
    // answer.
    QCOMPARE(listed(), QStringLiteral("Retur 9302"));
    // The first unread shipment is named with the courier's status code instead of a per-shipment
    // reason.
    QVERIFY2(this->summary().endsWith(
                 QStringLiteral("   Necitite: 10 (AWB 9301: nu a fost citit, FanCourier a raspuns StatusCode = 500)")),
             qPrintable(this->summary()));
    // One listed line and ten unread shipments.
    QCOMPARE(caption(), QStringLiteral("De urmarit (1, 10 necitite)"));
}

void FollowUpGuiTest::stoppedPassesKeepTheListAndTheCaption()
{
    seedAndScript();
    click("ButtonCautaUrmarire");
    QCOMPARE(m_window->grid()->result().rowCount(), 8);
    auto* caption = child<QPushButton>(m_documents, "ButtonDeUrmarit");
    QCOMPARE(caption->text(), QStringLiteral("De urmarit (8, 1 necitite)"));
    // Clears the order statuses and final dates written by the first pass, so the stopped passes
    // start from orders with nothing recorded.
    m_world->exec(QStringLiteral("update awb_terti_fan set status_order = null, data_finalizare_order = null"));

    // The operator stops each pass at its first shipment: the progress window of whichever window runs it.
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* progress : top->findChildren<QProgressDialog*>(QStringLiteral("RefreshProgress"))) {
                if (progress->isVisible() && !progress->wasCanceled())
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        }
    });
    m_messages.clear();
    scriptPass();
    // The timer runs only around the click, so it cannot cancel a later pass.
    stopper.start();
    click("ButtonCautaUrmarire");
    stopper.stop();
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    // Stopping by the operator is reported as information, not as an error.
    QVERIFY(!m_messages.entries[0].isError);
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Cautarea a fost oprita.")), qPrintable(m_messages.last()));
    // The stopped pass keeps the earlier eight lines.
    QCOMPARE(m_window->grid()->result().rowCount(), 8);

    m_documents->showOrRaise();
    // The bulk refresh acts on the searched documents, so the search comes first.
    child<QPushButton>(m_documents, "ButtonCauta")->click();
    m_messages.clear();
    stopper.start();
    child<QPushButton>(m_documents, "ButtonPreluareStatus")->click();
    stopper.stop();
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Preluarea statusurilor a fost oprita.")),
             qPrintable(m_messages.last()));
    // A refresh stopped by the operator leaves both the caption and the window's list as the last
    // full pass left them.
    QCOMPARE(caption->text(), QStringLiteral("De urmarit (8, 1 necitite)"));
    QCOMPARE(m_window->grid()->result().rowCount(), 8);
}

void FollowUpGuiTest::bulkRefreshCountsWithoutAskingAgain()
{
    seedAndScript();
    m_documents->showOrRaise();
    child<QPushButton>(m_documents, "ButtonCauta")->click();
    auto* button = child<QPushButton>(m_documents, "ButtonDeUrmarit");
    // Before any pass the caption shows no count at all.
    QCOMPARE(button->text(), QStringLiteral("De urmarit"));
    m_messages.clear();
    child<QPushButton>(m_documents, "ButtonPreluareStatus")->click();
    // The bulk refresh's own message, the failed shipment listed, and no request more than its own.
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.last().startsWith(QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:")));
    QCOMPARE(button->text(), QStringLiteral("De urmarit (8, 1 necitite)"));
    // One request per endpoint: the caption's count comes from the refresh's own results, not from
    // a second follow-up pass.
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb/tracking")).size(), std::size_t(1));
    QCOMPARE(m_world->requests(QStringLiteral("/reports/orders/tracking")).size(), std::size_t(1));

    // A pass the courier stops is counted as far as it got, its unasked shipments as unread.
    m_messages.clear();
    // A failing AWB batch with an empty body. The refresh reports how far it got and counts the
    // ten unasked AWBs as unread.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 500, "{}");
    bulkRefresh();
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns "
                                                         "StatusCode = 500.")),
             qPrintable(m_messages.last()));
    // One line, the finished return 9302, plus ten unread shipments.
    QCOMPARE(button->text(), QStringLiteral("De urmarit (1, 10 necitite)"));
    // A count that cannot be made leaves the caption as it was.
    m_messages.clear();
    // Reopening the orders and re-scripting the answers lets this refresh succeed apart from 9204.
    m_world->exec(QStringLiteral("update awb_terti_fan set data_finalizare_order = null"));
    scriptPass();
    // The follow-up list's statement fails: the documents' table goes once the pass has re-read the lists.
    bool broken = false;
    const QMetaObject::Connection breaker =
        connect(&m_windows->desk.lists(), &DocumentLists::documentsChanged, this, [this, &broken] {
            if (!std::exchange(broken, true))
                m_world->exec(QStringLiteral("alter table doc rename to doc_lipsa"));
        });
    child<QPushButton>(m_documents, "ButtonPreluareStatus")->click();
    // The handler is disconnected before the table is restored, so a later documentsChanged cannot
    // rename it again.
    disconnect(breaker);
    QVERIFY(broken);
    m_world->exec(QStringLiteral("alter table doc_lipsa rename to doc"));
    QVERIFY(m_messages.last().startsWith(QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:")));
    // The refresh message still arrives, but the failed count keeps the caption from the stopped
    // refresh: (1, 10 necitite).
    QCOMPARE(button->text(), QStringLiteral("De urmarit (1, 10 necitite)"));
}

void FollowUpGuiTest::windowShowsTheListOfTheLastPass()
{
    // The window is hidden before any pass, so this test checks what opening it shows.
    m_window->hide();
    seedAndScript();
    m_documents->showOrRaise();
    child<QPushButton>(m_documents, "ButtonCauta")->click();
    bulkRefresh();
    QCOMPARE(caption(), QStringLiteral("De urmarit (8, 1 necitite)"));
    // The AWB request count after the refresh, kept to show that opening the window asks for
    // nothing more.
    const std::size_t asked = m_world->requests(QStringLiteral("/reports/awb/tracking")).size();

    // Opening the window shows that pass's lines at once, with its time; nothing is asked again.
    QSignalSpy opened(m_documents, &TfRepServCauta::followUpRequested);
    child<QPushButton>(m_documents, "ButtonDeUrmarit")->click();
    QCOMPARE(opened.count(), 1);
    // QTRY_VERIFY polls, because the window may be shown only after the signal has been handled
    // through the event loop.
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(listed(),
             QStringLiteral("Ridicare ratata 9101|Ridicare ratata 9102|Ridicare intarziata 9103|"
                            "Retur 9302|Retur 9104|AWB neexpediat 9201|"
                            "Problema la livrare 9202|Fara miscare 9301"));
    QVERIFY2(summary().startsWith(QStringLiteral("Ridicare ratata: 2   Ridicare intarziata: 1   Retur: 2")),
             qPrintable(summary()));
    QVERIFY(passTimeIsNow(summary()));
    QVERIFY(summary().contains(QStringLiteral("   Necitite: 1 (AWB 9204: ")));
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb/tracking")).size(), asked);

    // The next bulk refresh replaces the list of the open window, with the caption; "Cauta" runs a pass of its own.
    m_world->exec(QStringLiteral("update awb_terti_fan set data_finalizare_order = null"));
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                        answerOf({ awbRow(QStringLiteral("9101"), QStringLiteral("C0"),
                                          QStringLiteral("Expeditie ridicata"), daysAgo(0)) }));
    m_world->sim.answer(
        QStringLiteral("GET"), QStringLiteral("/reports/orders/tracking"), 200,
        answerOf({ orderRow(QStringLiteral("801"), QStringLiteral("3"), QStringLiteral("Neridicata"), daysAgo(0)) }));
    // Only 9101 is left. Its AWB now shows the "C0" pickup event while its order still says
    // "Neridicata", so it is no missed pickup and the list empties.
    m_world->exec(QStringLiteral("delete from awb_terti_fan where nr_awb <> '9101'"));
    m_messages.clear();
    bulkRefresh();
    // With nothing unreadable, the refresh shows the plain success message.
    QCOMPARE(m_messages.last(), ShipmentActions::statusesRefreshedMessage);
    // The open window's list and the caption both follow this refresh, and a count with nothing
    // unread shows only "(0)".
    QCOMPARE(caption(), QStringLiteral("De urmarit (0)"));
    QCOMPARE(listed(), QString());
    QVERIFY2(summary().startsWith(QStringLiteral("Ridicare ratata: 0   Ridicare intarziata: 0   Retur: 0")),
             qPrintable(summary()));
    // The unread part is left out when no shipment is unread.
    QVERIFY(!summary().contains(QStringLiteral("Necitite")));

    // With only the registration message, the same "Neridicata" order makes 9101 a missed pickup
    // again.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                        answerOf({ awbRegistered(QStringLiteral("9101")) }));
    m_world->sim.answer(
        QStringLiteral("GET"), QStringLiteral("/reports/orders/tracking"), 200,
        answerOf({ orderRow(QStringLiteral("801"), QStringLiteral("3"), QStringLiteral("Neridicata"), daysAgo(0)) }));
    // The window's own pass updates the caption as well, to "(1)".
    click("ButtonCautaUrmarire");
    QCOMPARE(listed(), QStringLiteral("Ridicare ratata 9101"));
    QCOMPARE(caption(), QStringLiteral("De urmarit (1)"));
}

void FollowUpGuiTest::unreadShipmentsAreCountedApart()
{
    const DocumentKey r1 { m_today, QStringLiteral("RepServ"), QStringLiteral("R1") };
    addDoc(r1.tipDoc, r1.nrDoc, r1.dataDoc);
    for (const char* nrAwb : { "9501", "9502", "9503" })
        m_world->addShipment(QLatin1String(nrAwb), QVariant(), r1);
    m_documents->showOrRaise();
    child<QPushButton>(m_documents, "ButtonCauta")->click();

    // The batch's answer leaves out 9502 and 9503; asked alone, the courier refuses 9502 and loses 9503's row.
    const QString recent = daysAgo(0);
    // The three answers are scripted in the order the refresh asks: the batch, then 9502 alone,
    // then 9503 alone.
    auto scriptFaults = [&] {
        m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                            answerOf({ awbRow(QStringLiteral("9501"), QStringLiteral("H4"),
                                              QStringLiteral("Expeditie sortata pe banda"), recent) }));
        m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 422,
                            R"({"status":"fail","message":"The given data was invalid."})");
        m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                            R"({"status":"success","data":[]})");
    };
    scriptFaults();
    bulkRefresh();
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("Statusurile au fost preluate, cu erori la 2 AWB-uri:")),
             qPrintable(m_messages.last()));
    // Nothing to follow among what was read, but two shipments are unknown: not a "(0)".
    QCOMPARE(caption(), QStringLiteral("De urmarit (0, 2 necitite)"));
    // Opening the window after the refresh shows that refresh's pass, with the 422 answer given as
    // 9502's reason.
    m_window->showOrRaise();
    QCOMPARE(listed(), QString());
    QVERIFY2(summary().endsWith(QStringLiteral("   Necitite: 2 (AWB 9502: (Eroare status AWB) - StatusCode = 422, "
                                               "content = {\"status\":\"fail\",\"message\":\"The given data was "
                                               "invalid.\"})")),
             qPrintable(summary()));

    // The window's own pass says the same; the first unread one is named.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                        answerOf({ awbRow(QStringLiteral("9501"), QStringLiteral("H4"),
                                          QStringLiteral("Expeditie sortata pe banda"), recent),
                                   awbRow(QStringLiteral("9502"), QStringLiteral("S4"),
                                          QStringLiteral("Adresa incompleta"), recent) }));
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                        R"({"status":"success","data":[]})");
    m_messages.clear();
    click("ButtonCautaUrmarire");
    QCOMPARE(listed(), QStringLiteral("Problema la livrare 9502"));
    QCOMPARE(caption(), QStringLiteral("De urmarit (1, 1 necitite)"));
    QVERIFY2(summary().contains(QStringLiteral("   Necitite: 1 (AWB 9503: (Eroare status AWB) - In Content nu se "
                                               "gaseste \"events\" sau \"message\".")),
             qPrintable(summary()));

    // A busy courier, still busy after the batch was asked again twice, stops the pass: every shipment it did not
    // read counts.
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = QStringLiteral("/reports/awb/tracking");
    busy.status = 429;
    busy.body = R"({"message":"Too Many Attempts."})";
    busy.headers = { { QStringLiteral("Retry-After"), QStringLiteral("0") } };
    busy.times = 3;
    m_world->sim.script(busy);
    m_messages.clear();
    bulkRefresh();
    // Exact text: the stopped refresh read 0 of 3 and names the status code once.
    QVERIFY2(m_messages.last()
                 == QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = "
                                   "429. Au fost preluate statusurile pentru 0 din 3 AWB-uri; 3 nu au "
                                   "fost citite."),
             qPrintable(m_messages.last()));
    QCOMPARE(caption(), QStringLiteral("De urmarit (0, 3 necitite)"));
    // The first unread shipment, 9501, is named with the code instead of a per-shipment reason.
    QVERIFY2(summary().endsWith(
                 QStringLiteral("   Necitite: 3 (AWB 9501: nu a fost citit, FanCourier a raspuns StatusCode = 429)")),
             qPrintable(summary()));

    // A pass that the operator stops leaves the caption and the list as they were.
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (auto* progress : top->findChildren<QProgressDialog*>(QStringLiteral("RefreshProgress"))) {
                if (progress->isVisible() && !progress->wasCanceled())
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        }
    });
    const QString before = summary();
    stopper.start();
    bulkRefresh();
    stopper.stop();
    // The canceled refresh keeps the previous caption and summary unchanged.
    QCOMPARE(caption(), QStringLiteral("De urmarit (0, 3 necitite)"));
    QCOMPARE(summary(), before);

    // Every open shipment read: the unread count goes.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                        answerOf({ awbRow(QStringLiteral("9501"), QStringLiteral("H4"),
                                          QStringLiteral("Expeditie sortata pe banda"), recent),
                                   awbRow(QStringLiteral("9502"), QStringLiteral("H4"),
                                          QStringLiteral("Expeditie sortata pe banda"), recent),
                                   awbRow(QStringLiteral("9503"), QStringLiteral("H4"),
                                          QStringLiteral("Expeditie sortata pe banda"), recent) }));
    m_messages.clear();
    bulkRefresh();
    QCOMPARE(m_messages.last(), ShipmentActions::statusesRefreshedMessage);
    QCOMPARE(caption(), QStringLiteral("De urmarit (0)"));
    QVERIFY2(!summary().contains(QStringLiteral("Necitite")), qPrintable(summary()));
}

namespace {

// An AWB booked at the simulator for `recipient`, whose name sets its course, and its pickup order for
// `pickupDate`; returns the AWB number and the order id.
std::pair<QString, QString> bookCourse(ShipmentWorld& world, const QString& recipient, const QDate& pickupDate)
{
    // The AWB and its order are booked for the occasional client id and the world's courier
    // account.
    const QString clientId = world.dmColvarin.glClientIdOcazional;
    const CourierAccount account = world.dmColvarin.courierAccount();
    const QString nrAwb = world.courier.procAwbFanCourierInternAWB(account, smallAwbJson(clientId, recipient));
    // The order is booked for the AWB number just returned, so the pair returned is linked at the
    // simulator.
    return { nrAwb, world.courier.procAwbFanCourierOrder(account, smallOrderJson(clientId, pickupDate, nrAwb)) };
}

} // namespace

void FollowUpGuiTest::simulatorCoursesAcrossTwoPasses()
{
    // The window starts hidden and is shown only after the bulk refresh.
    m_window->hide();
    const DocumentKey r1 { m_today, QStringLiteral("RepServ"), QStringLiteral("R1") };
    addDoc(r1.tipDoc, r1.nrDoc, r1.dataDoc);
    const QDate yesterday = m_today.addDays(-1);
    // This courier names the end of a return otherwise than the program does.
    m_world->sim.config({ { QStringLiteral("awbEventNames"),
                            QJsonObject { { QStringLiteral("S43"), QStringLiteral("Returnat la expeditor") } } } });
    const auto movedOn = bookCourse(*m_world, QStringLiteral("SERVICE NERIDICAT DAR EXPEDIAT"), yesterday);
    const auto missed = bookCourse(*m_world, QStringLiteral("SERVICE NERIDICAT"), m_today);
    const auto waiting = bookCourse(*m_world, QStringLiteral("SERVICE COMANDA IN ASTEPTARE"), yesterday);
    const auto returned = bookCourse(*m_world, QStringLiteral("SERVICE RETUR"), m_today);
    const auto delivered = bookCourse(*m_world, QStringLiteral("SERVICE NERIDICAT DAR EXPEDIAT 2"), m_today);
    // Each booked pair is inserted into awb_terti_fan under R1. The pickup date in json_order is
    // yesterday for the waiting and moved-on courses and today for the others.
    for (const auto& [nrAwb, idOrder] : { movedOn, missed, waiting, returned, delivered }) {
        const QString booked = nrAwb;
        m_world->exec(QStringLiteral("insert into awb_terti_fan(data_awb, nr_awb, json_awb, data_ins_awb, emitent_awb, "
                                     "id_order, json_order, data_ins_order, emitent_order, json_api_version, "
                                     "data_doc, tip_doc, nr_doc) values (current_date, :a, '{}', now(), 'ion', :o, "
                                     ":j, now(), 'ion', 'v 2.0', :d, :t, :n)"),
                      { { QStringLiteral("a"), booked },
                        { QStringLiteral("o"), idOrder },
                        { QStringLiteral("j"),
                          QStringLiteral(R"({"info":{"pickupDate":"%1"}})")
                              .arg((booked == waiting.first || booked == movedOn.first ? yesterday : m_today)
                                       .toString(QStringLiteral("yyyy-MM-dd"))) },
                        { QStringLiteral("d"), r1.dataDoc },
                        { QStringLiteral("t"), r1.tipDoc },
                        { QStringLiteral("n"), r1.nrDoc } });
    }
    // The first pass finds: the order not picked up (3) while its AWB was picked up (C0); the order missed with the
    // parcel still at the sender; the order accepted and left waiting past its day; the return at its end (S43);
    // a parcel delivered (S2) whose order says not picked up.
    m_world->sim.setAwbEvents(movedOn.first, 1);
    m_world->sim.setOrderEvents(movedOn.second, 2);
    m_world->sim.setOrderEvents(missed.second, 2);
    m_world->sim.setOrderEvents(waiting.second, 2);
    m_world->sim.setAwbEvents(returned.first, 8);
    m_world->sim.setOrderEvents(returned.second, 3);
    m_world->sim.setAwbEvents(delivered.first, 7);
    m_world->sim.setOrderEvents(delivered.second, 2);

    m_documents->showOrRaise();
    child<QPushButton>(m_documents, "ButtonCauta")->click();
    m_messages.clear();
    bulkRefresh();
    // The first refresh reads every shipment, so the plain success message is shown.
    QCOMPARE(m_messages.last(), ShipmentActions::statusesRefreshedMessage);
    // The moved-on shipment's order still says not picked up while its AWB shows the pickup, and
    // it is not among the expected lines.
    QCOMPARE(m_world->column(movedOn.first, QStringLiteral("status_order")), QStringLiteral("Neridicata"));
    QCOMPARE(m_world->column(movedOn.first, QStringLiteral("status_awb")), QStringLiteral("Expeditie ridicata"));
    // The return's S43 event is stored under the courier's name and gets a final date.
    QCOMPARE(m_world->column(returned.first, QStringLiteral("status_awb")), QStringLiteral("Returnat la expeditor"));
    QVERIFY(m_world->column(returned.first, QStringLiteral("data_finalizare_awb")) != QStringLiteral("<null>"));
    // Three lines: the missed, the waiting and the returned shipment. The moved-on and the
    // delivered ones are absent.
    QCOMPARE(caption(), QStringLiteral("De urmarit (3)"));
    const QString expected = QStringLiteral("Ridicare ratata %1|Ridicare intarziata %2|Retur %3")
                                 .arg(missed.first, waiting.first, returned.first);
    m_window->showOrRaise();
    QCOMPARE(listed(), expected);

    // The second pass: the moved-on parcel goes further, the finished return is found by its name in the courier's
    // list of events, read once for the day.
    m_messages.clear();
    // The second pass runs from the window and must raise no message at all.
    click("ButtonCautaUrmarire");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_world->column(movedOn.first, QStringLiteral("status_awb")),
             QStringLiteral("Expeditie sortata pe banda"));
    // The lines stay the same. The finished return is still listed, because its stored name is
    // matched against the courier's event names.
    QCOMPARE(listed(), expected);
    QCOMPARE(caption(), QStringLiteral("De urmarit (3)"));
    const PgResult& lines = m_window->grid()->result();
    QCOMPARE(lines.text(rowOf(m_window->grid(), QStringLiteral("nr_awb"), returned.first),
                        QStringLiteral("ultimul_eveniment")),
             QStringLiteral("Returnat la expeditor"));
    // Across both passes the courier's event list was asked for once, in Romanian and with the
    // bearer token of the world's courier.
    const std::vector<ReceivedRequest> eventLists = m_world->requests(QStringLiteral("/reports/awb-events"));
    QCOMPARE(eventLists.size(), std::size_t(1));
    QVERIFY(eventLists.front().query.contains(QStringLiteral("language=ro")));
    QCOMPARE(eventLists.front().header(QStringLiteral("authorization")),
             QStringLiteral("Bearer ") + m_world->courier.vTokenFanCourier);
}

void FollowUpGuiTest::returnNamesWithoutTheCourierList()
{
    const DocumentKey r1 { m_today, QStringLiteral("RepServ"), QStringLiteral("R1") };
    addDoc(r1.tipDoc, r1.nrDoc, r1.dataDoc);
    // Returns finished two days ago under the program's name and under another courier name; a delivery.
    const struct
    {
        const char* nrAwb;
        const char* status;
    } finished[] = { { "9601", "Retur" }, { "9602", "Returnat la expeditor" }, { "9603", "Livrat" } };
    for (const auto& f : finished) {
        m_world->addShipment(QLatin1String(f.nrAwb), QVariant(), r1);
        m_world->exec(
            QStringLiteral("update awb_terti_fan set status_awb = :s, data_finalizare_awb = now() - "
                           "interval '2 days' where nr_awb = :a"),
            { { QStringLiteral("s"), QLatin1String(f.status) }, { QStringLiteral("a"), QLatin1String(f.nrAwb) } });
    }

    // The courier's list cannot be read: the program's own names serve, and no error stops the list.
    m_world->sim.answer(QStringLiteral("GET"), QStringLiteral("/reports/awb-events"), 500,
                        R"({"status":"error","message":"Eroare interna"})");
    click("ButtonCautaUrmarire");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(listed(), QStringLiteral("Retur 9601"));

    // The next need asks again; the courier's name finds the other return, and the program's own stays.
    m_world->sim.config({ { QStringLiteral("awbEventNames"),
                            QJsonObject { { QStringLiteral("S43"), QStringLiteral("Returnat la expeditor") } } } });
    click("ButtonCautaUrmarire");
    QCOMPARE(listed(), QStringLiteral("Retur 9601|Retur 9602"));
    // A name the courier now gives an event that is no return is no longer taken for one.
    m_world->sim.config({ { QStringLiteral("awbEventNames"),
                            QJsonObject { { QStringLiteral("S43"), QStringLiteral("Returnat la expeditor") },
                                          { QStringLiteral("H2"), QStringLiteral("Retur") } } } });
    // New windows hold no event list from the earlier passes, so the pass asks for it again.
    makeWindows();
    click("ButtonCautaUrmarire");
    QCOMPARE(listed(), QStringLiteral("Retur 9602"));
    // Three requests in all: the failed one, the retry after the failure and the one from the new
    // windows.
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb-events")).size(), std::size_t(3));
}

// QTEST_MAIN creates the application and runs every private slot of FollowUpGuiTest.
QTEST_MAIN(FollowUpGuiTest)
#include "FollowUpGuiTest.moc"
