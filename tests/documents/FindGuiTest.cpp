/*
 * Each test starts from reset databases and a reset courier simulator. It seeds March 2025 and one
 * October 2024 RepServ document, whose shipment has a thirteen-digit AWB and order 7777, then
 * opens the document window as user ion with role AWB. Tests type into EditGaseste and press
 * ButtonGaseste or Return. They then read the current document, shipment and period from the
 * window's grids and date edits, the recorded messages, and the number of tracking requests the
 * simulator logged. Another role is tried by logging in again, which rebuilds the connection,
 * configuration, courier client and windows.
 */
#include "CourierSim.h"
#include "DocumentSeed.h"
#include "ProgramWindows.h"
#include "TestDb.h"
#include "WidgetSteps.h"
#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfGasesteFan.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Returns false for every pickup form without showing a window, so no modal dialog can block a
// test.
class NoPickupForm : public PickupFormLauncher
{
public:
    bool execFor(const DocumentKey&) override { return false; }
};

} // namespace

// "Gaseste" in the real document window, over the test databases and the courier simulator: March 2025's documents,
// and one of last year with a shipment under a courier's number.
class FindGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fieldFollowsTheSearchAndEnterFinds();
    void eachKindOfMatchLandsOnItsDocument_data();
    void eachKindOfMatchLandsOnItsDocument();
    void periodHoldingTheDocumentStays();
    void filterIsClearedOnlyWhenItHidesTheDocument();
    void severalDocumentsAreOfferedAndTheChosenOneLandedOn();
    void roleKeepsOtherDocumentsOut();
    void unrecordedAwbIsAskedOfTheCourier();

private:
    void logInAs(const QString& role);
    void find(const QString& text);
    QString currentDocument() const;
    QString currentShipment() const;
    QString period() const;
    int trackingRequests() const;

    // Created once for the whole run in initTestCase and reset before every test.
    std::unique_ptr<CourierSim> m_sim;
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TdmColvarin> m_dmColvarin;
    std::unique_ptr<TfProcAwbTerti> m_courier;
    RecordingMessages m_messages;
    NoPickupForm m_pickupForm;
    RecordingFileOpener m_fileOpener;
    // Holds references to m_dmCon, m_dmColvarin, m_courier, m_messages, m_pickupForm and
    // m_fileOpener, so it must be destroyed before any of them is replaced.
    std::unique_ptr<DeskWindows> m_windows;
    // Points into m_windows and owns nothing. It is cleared before m_windows is reset so it never
    // dangles.
    TfRepServCauta* m_window = nullptr;
};

void FindGuiTest::initTestCase()
{
    m_sim = std::make_unique<CourierSim>();
    m_db = std::make_unique<TestDb>();
}

void FindGuiTest::init()
{
    // Both are reset before seeding, so each test sees only the world, the March documents and the
    // one document from last year.
    m_sim->reset();
    m_db->resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    // The seeded world carries the simulator's address, so tracking requests from the program
    // reach the simulator's log.
    world.courierBaseUrl = m_sim->baseUrl();
    m_db->seedWorld(world);
    PgConnection& business = m_db->business();
    seed::march(business);
    // Its month, 2024-10-01 to 2024-10-31, is the period the data rows expect when a search lands
    // on RS9.
    const QDate lastYear(2024, 10, 15);
    // The partner name has diacritics. The "tesaturi" row finds it without them and in lower case.
    seed::document(business, lastYear, QStringLiteral("RepServ"), QStringLiteral("RS9"),
                   QStringLiteral("Ştefănescu Ţesături SRL"));
    seed::Shipment shipment;
    shipment.nrAwb = QStringLiteral("2150000000555");
    shipment.inserted = seed::at("2024-10-16 09:00:00");
    shipment.idOrder = QStringLiteral("7777");
    seed::shipment(business, lastYear, QStringLiteral("RepServ"), QStringLiteral("RS9"), shipment);
    logInAs(QStringLiteral("AWB"));
}

void FindGuiTest::logInAs(const QString& role)
{
    // The old windows go first because they hold references to the connection, configuration and
    // courier client that the next lines replace.
    m_window = nullptr;
    m_windows.reset();
    m_dmCon = std::make_unique<TdmCon>(TestCluster::get().settings());
    m_dmCon->glUser = QStringLiteral("ion");
    m_dmCon->glUserRol = role;
    // The configuration is built over the connection's conKorlin and loaded before the windows
    // read it.
    m_dmColvarin = std::make_unique<TdmColvarin>(m_dmCon->conKorlin);
    m_dmColvarin->loadConfiguration();
    m_courier = std::make_unique<TfProcAwbTerti>();
    m_messages.clear();
    m_windows =
        std::make_unique<DeskWindows>(*m_dmCon, *m_dmColvarin, *m_courier, m_messages, m_pickupForm, m_fileOpener);
    m_window = &m_windows->fRepServCauta;
    m_window->showOrRaise();
    // Waits until the window is mapped so clicks and key presses reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void FindGuiTest::cleanup()
{
    m_window = nullptr;
    m_windows.reset();
}

void FindGuiTest::find(const QString& text)
{
    auto* edit = child<QLineEdit>(m_window, "EditGaseste");
    edit->setText(text);
    QTest::mouseClick(child<QPushButton>(m_window, "ButtonGaseste"), Qt::LeftButton);
}

QString FindGuiTest::currentDocument() const
{
    // An invalid value means there is no current row, which gives an empty string. Tests compare
    // that empty string as "no document".
    const QVariant number = m_window->documentGrid()->currentValue(QStringLiteral("nr_doc"));
    return number.isValid() ? number.toString() : QString();
}

QString FindGuiTest::currentShipment() const
{
    const QVariant number = m_window->shipmentGrid()->currentValue(QStringLiteral("nr_awb"));
    return number.isValid() ? number.toString() : QString();
}

QString FindGuiTest::period() const
{
    // Start and end dates joined as "start/end", for example "2025-03-01/2025-03-31".
    return child<QDateEdit>(m_window, "cxDateEditIncep")->date().toString(Qt::ISODate) + QLatin1Char('/')
        + child<QDateEdit>(m_window, "cxDateEditSf")->date().toString(Qt::ISODate);
}

int FindGuiTest::trackingRequests() const
{
    int count = 0;
    // Counts every logged request whose path contains "tracking" since the simulator was last
    // reset.
    for (const ReceivedRequest& request : m_sim->log())
        count += request.path.contains(QStringLiteral("tracking")) ? 1 : 0;
    return count;
}

void FindGuiTest::fieldFollowsTheSearchAndEnterFinds()
{
    auto* edit = child<QLineEdit>(m_window, "EditGaseste");
    QCOMPARE(edit->placeholderText(), QStringLiteral("AWB, comanda, document sau partener"));
    QCOMPARE(child<QPushButton>(m_window, "ButtonGaseste")->text(), QStringLiteral("Gaseste"));
    const auto nextTabStop = [](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        // Follows the focus chain, skipping widgets without tab focus or not visible in the
        // window. It returns the start widget if it comes back round.
        while (next != from && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(from->window())))
            next = next->nextInFocusChain();
        return next;
    };
    // The tab order runs ButtonCauta, then the find field, then ButtonGaseste.
    QCOMPARE(nextTabStop(child<QPushButton>(m_window, "ButtonCauta")), edit);
    QCOMPARE(nextTabStop(edit), child<QPushButton>(m_window, "ButtonGaseste"));

    edit->setFocus();
    // Spaces around the text and lower case still land on FC2, so the text is trimmed and compared
    // without regard to case.
    edit->setText(QStringLiteral("  fc2 "));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(currentDocument(), QStringLiteral("FC2"));
    // A successful find records no message.
    QVERIFY(m_messages.entries.empty());
    // Nothing typed: a message, and the lists stay.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_messages.last(),
             QStringLiteral("Scrieti un AWB, o comanda, un numar de document sau o parte din numele partenerului."));
    QCOMPARE(currentDocument(), QStringLiteral("FC2"));
}

void FindGuiTest::eachKindOfMatchLandsOnItsDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("shipment");
    QTest::addColumn<QString>("expectedPeriod");
    // The period a search sets when the matching document is from March 2025.
    const QString march = QStringLiteral("2025-03-01/2025-03-31");
    QTest::newRow("AWB") << "A100"
                         << "RS1"
                         << "A100" << march;
    // A document from last year moves the period to the whole of its own month.
    QTest::newRow("courier's AWB of last year") << "2150000000555"
                                                << "RS9"
                                                << "2150000000555"
                                                << "2024-10-01/2024-10-31";
    // The data expect order 6001 to land on document FC1 and on its shipment B200.
    QTest::newRow("pickup order") << "6001"
                                  << "FC1"
                                  << "B200" << march;
    QTest::newRow("document number, any case") << "rs2"
                                               << "RS2"
                                               << "" << march;
    QTest::newRow("partner, without its letters") << "tesaturi"
                                                  << "RS9"
                                                  << "2150000000555"
                                                  << "2024-10-01/2024-10-31";
    QTest::newRow("partner, in capitals") << "GAMA ELECTRO"
                                          << "RS2"
                                          << "" << march;
}

void FindGuiTest::eachKindOfMatchLandsOnItsDocument()
{
    QFETCH(QString, text);
    QFETCH(QString, document);
    QFETCH(QString, shipment);
    QFETCH(QString, expectedPeriod);
    find(text);
    // Any message fails the row, and the message is shown.
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(currentDocument(), document);
    // An AWB or an order names its shipment; otherwise the document's own current one stays.
    if (text == QLatin1String("A100") || text == QLatin1String("6001") || text.startsWith(QLatin1String("215")))
        QCOMPARE(currentShipment(), shipment);
    QCOMPARE(period(), expectedPeriod);
    // The window's own lists agree with the grid about the current document.
    QCOMPARE(m_window->lists().currentDocumentKey()->nrDoc, document);
    // Every one of these matches is recorded in the database, so the courier is never asked.
    QCOMPARE(trackingRequests(), 0);
}

void FindGuiTest::periodHoldingTheDocumentStays()
{
    // February to April already holds the March document, so the period is expected to stay as
    // set.
    child<QDateEdit>(m_window, "cxDateEditIncep")->setDate(QDate(2025, 2, 1));
    child<QDateEdit>(m_window, "cxDateEditSf")->setDate(QDate(2025, 4, 30));
    find(QStringLiteral("B200"));
    QCOMPARE(period(), QStringLiteral("2025-02-01/2025-04-30"));
    QCOMPARE(currentDocument(), QStringLiteral("FC1"));
    QCOMPARE(currentShipment(), QStringLiteral("B200"));
    // The whole range was searched, as "Cauta" searches it.
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 6);
}

void FindGuiTest::filterIsClearedOnlyWhenItHidesTheDocument()
{
    child<QDateEdit>(m_window, "cxDateEditIncep")->setDate(QDate(2025, 3, 1));
    child<QDateEdit>(m_window, "cxDateEditSf")->setDate(QDate(2025, 3, 31));
    // The March search shows four documents, and the partner filter below leaves one of them.
    QTest::mouseClick(child<QPushButton>(m_window, "ButtonCauta"), Qt::LeftButton);
    DataGrid* documents = m_window->documentGrid();
    documents->setFilterText(QStringLiteral("partener"), QStringLiteral("service"));
    QCOMPARE(documents->visibleRowCount(), 1);

    // The filter lets the document through: it stays.
    find(QStringLiteral("A101"));
    QCOMPARE(currentDocument(), QStringLiteral("RS1"));
    QCOMPARE(documents->visibleRowCount(), 1);
    // A shipment filter that hides the AWB goes; the document's one stays.
    m_window->shipmentGrid()->setFilterText(QStringLiteral("nr_awb"), QStringLiteral("A101"));
    find(QStringLiteral("A099"));
    QCOMPARE(currentShipment(), QStringLiteral("A099"));
    // With the shipment filter gone, RS1's three shipments, A099, A100 and A101, show again.
    QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), 3);
    QCOMPARE(documents->visibleRowCount(), 1);
    // It hides the document: it goes.
    find(QStringLiteral("FC1"));
    QCOMPARE(currentDocument(), QStringLiteral("FC1"));
    // With the document filter cleared, all four March documents show.
    QCOMPARE(documents->visibleRowCount(), 4);
}

void FindGuiTest::severalDocumentsAreOfferedAndTheChosenOneLandedOn()
{
    // "service" matches several documents, so a chooser window of type TfGasesteFan opens as a
    // child of the document window.
    find(QStringLiteral("service"));
    auto* found = m_window->findChild<TfGasesteFan*>();
    QVERIFY(found);
    QVERIFY(QTest::qWaitForWindowExposed(found));
    QCOMPARE(found->windowTitle(), QStringLiteral("fGasesteFan"));
    QCOMPARE(child<QLabel>(found, "Label1")->text(), QStringLiteral("Gaseste"));
    DataGrid* grid = child<DataGrid>(found, "cxGridGaseste");
    QStringList headers;
    for (int c = 0; c < grid->view()->model()->columnCount(); ++c)
        headers << grid->view()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers.join(QLatin1Char(',')),
             QStringLiteral("data_doc,tip_doc,nr_doc,partener,nr_awb,id_order,status_awb"));
    // A line per shipment, a document without one once, newest first.
    const PgResult& rows = grid->result();
    QStringList lines;
    for (int row = 0; row < rows.rowCount(); ++row)
        lines << rows.text(row, QStringLiteral("nr_doc")) + QLatin1Char('/') + rows.text(row, QStringLiteral("nr_awb"));
    // RS0 is a February document and comes last.
    QCOMPARE(lines.join(QLatin1Char(' ')), QStringLiteral("RS1/A101 RS1/A100 RS1/A099 RS0/"));
    QVERIFY(!child<QLabel>(found, "LabelMaiMulte")->isVisible());

    // Row 1 is RS1/A100, and Return on the grid takes it.
    grid->setCurrentRow(1);
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Return);
    QVERIFY(!found->isVisible());
    QCOMPARE(currentDocument(), QStringLiteral("RS1"));
    QCOMPARE(currentShipment(), QStringLiteral("A100"));

    // A double-click lands as well; a document of February takes February.
    find(QStringLiteral("service"));
    // The same chooser object is shown again, so the pointer found above is still valid.
    QVERIFY(QTest::qWaitForWindowExposed(found));
    // Emitting rowActivated stands in for the double-click. Row 3 is RS0, which has no shipment.
    Q_EMIT grid->rowActivated(3);
    QVERIFY(!found->isVisible());
    QCOMPARE(currentDocument(), QStringLiteral("RS0"));
    // The period moves to RS0's month, February.
    QCOMPARE(period(), QStringLiteral("2025-02-01/2025-02-28"));
    QVERIFY(m_messages.entries.empty());
}

void FindGuiTest::roleKeepsOtherDocumentsOut()
{
    // Logging in again rebuilds everything under the role "AWB FactCI". Under that role the
    // matches found with role AWB above are not found.
    logInAs(QStringLiteral("AWB FactCI"));
    for (const char* text : { "A100", "2150000000555", "rs2", "service" }) {
        m_messages.clear();
        find(QString::fromLatin1(text));
        // The not-found message quotes the text exactly as it was typed.
        QCOMPARE(m_messages.last(),
                 QStringLiteral("Nu am gasit \"%1\" in documente sau AWB-uri.").arg(QLatin1String(text)));
    }
    // The courier is not asked about a shipment the program records, whoever may see it.
    QCOMPARE(trackingRequests(), 0);
    m_messages.clear();
    find(QStringLiteral("service"));
    // Nothing matches, so no chooser opens: the windows were rebuilt by the new login, so no
    // chooser is left over.
    QVERIFY(!m_window->findChild<TfGasesteFan*>());
    find(QStringLiteral("beta"));
    // A document this role may see is still found.
    QCOMPARE(currentDocument(), QStringLiteral("FC1"));
}

void FindGuiTest::unrecordedAwbIsAskedOfTheCourier()
{
    // A thirteen-digit number that is not recorded is looked up with the courier once. The reply
    // is added after the local "not recorded" part of the message.
    find(QStringLiteral("2150000000999"));
    QCOMPARE(
        m_messages.last(),
        QStringLiteral("AWB 2150000000999 nu este inregistrat in program. La FanCourier: AWB-ul nu a fost gasit."));
    // The courier not knowing the AWB is reported as information, not as an error.
    QCOMPARE(m_messages.entries.back().isError, false);
    QCOMPARE(trackingRequests(), 1);

    // The courier's failure is what the courier said.
    m_messages.clear();
    // From here the simulator answers tracking requests with status 500 and an error body.
    m_sim->answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 500,
                  QByteArrayLiteral("{\"status\":\"error\",\"message\":\"Eroare interna\"}"));
    find(QStringLiteral("2150000000998"));
    QVERIFY2(m_messages.last().startsWith(
                 QStringLiteral("AWB 2150000000998 nu este inregistrat in program. La FanCourier: ")),
             qPrintable(m_messages.last()));
    // The message carries the HTTP status 500.
    QVERIFY2(m_messages.last().contains(QStringLiteral("500")), qPrintable(m_messages.last()));
    // Not 13 digits: nobody is asked.
    m_messages.clear();
    find(QStringLiteral("215000000099"));
    QCOMPARE(m_messages.last(), QStringLiteral("Nu am gasit \"215000000099\" in documente sau AWB-uri."));
    // The twelve-digit text raised no request, so the count is still 2.
    QCOMPARE(trackingRequests(), 2);
}

QTEST_MAIN(FindGuiTest)
#include "FindGuiTest.moc"
