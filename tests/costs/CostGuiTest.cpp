/*
 * Drives the monthly courier-cost window against a simulated courier and a test database. book()
 * creates AWBs at the simulator and ages them onto chosen days of a month. It can also record an
 * AWB against a document, so that the window can match courier listings to documents. Each test
 * gets a freshly reset world and a new window from init(). It then searches a month through the
 * widgets and reads back the grids, the summary label, the per-day chart and the days the courier
 * was asked about.
 */
#include "ShipmentWorld.h"
#include "TestServices.h"
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "app/Messages.h"
#include "costs/TfCostFan.h"
#include "courier/FanTypes.h"
#include "documents/FileOpener.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// An AWB billed by the simulator's tariff: 14.50 lei, 2.35 a started kilogram.
struct Booking
{
    // Counted from 1, so day 3 becomes first.addDays(2). Bookings passed to book() must be in
    // nondecreasing order of this field.
    int day; // of the month searched
    int kilograms;
    QString sender;
    QString document; // empty: nothing records it
};

} // namespace

class CostGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void documentWindowOpensTheOneCostWindow();
    void monthSetsTheCourierBesideTheDocuments();
    void stoppedMonthShowsTheDaysReadAndFailuresKeepTheList();
    void pastDaysAreAskedOnce();
    void recordedRowLandsOnItsDocument();

private:
    // Looks the button up by object name on every call, so it always acts on the current m_window.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(m_window.get(), button), Qt::LeftButton); }
    // Books `bookings` (in order of their days) at the simulator on those days of `month`, the recorded ones in
    // awb_terti_fan for their document; the AWB numbers in the same order.
    QStringList book(const QDate& month, const std::vector<Booking>& bookings);
    QString bookAwb(int kilograms, const QString& sender);
    void searchMonth(const QDate& month);
    // The summary text uses a comma as the decimal separator, for example 116,75.
    QString summary() { return child<QLabel>(m_window.get(), "LabelTotalCost")->text(); }
    QList<qreal> chartValues();
    std::vector<QString> listedDays();

    // The first day of last month, always a month that has fully begun; the tests search it so
    // that every day of it lies in the past.
    static QDate previousMonth()
    {
        return QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    }
    // What the previous month holds in the tests below: a partner with more AWBs than another billed less.
    static std::vector<Booking> monthOfFour()
    {
        // At the tariff above, 1 kg costs 16.85, 3 kg costs 21.55 and 20 kg costs 14.50 + 47.00 =
        // 61.50. GAMMA therefore sends two AWBs for 38.40 and BETA sends one for 61.50. Only the
        // R1 and R2 bookings get a document.
        return { { 3, 1, QStringLiteral("ALFA EXPEDITOR"), QStringLiteral("R1") },
                 { 3, 3, QStringLiteral("GAMMA SRL"), QString() },
                 { 10, 20, QStringLiteral("BETA EXPEDITOR"), QStringLiteral("R2") },
                 { 20, 1, QStringLiteral("GAMMA SRL"), QString() } };
    }

    // Shared by the whole test case; created once in initTestCase and reset before each test.
    std::unique_ptr<ShipmentWorld> m_world;
    // Lives as long as the test object and is cleared before each test, so every entries.empty()
    // check covers only the current test.
    RecordingMessages m_messages;
    std::unique_ptr<TfCostFan> m_window;
};

void CostGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void CostGuiTest::cleanupTestCase()
{
    m_world.reset();
}

void CostGuiTest::init()
{
    // Resets the world before building the window, so each test starts with an empty simulator,
    // request log and database state.
    m_world->reset();
    m_messages.clear();
    m_window = std::make_unique<TfCostFan>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages);
    m_window->showOrRaise();
}

void CostGuiTest::cleanup()
{
    m_window.reset();
}

// Books a single-parcel Standard AWB for the occasional client at the simulator. It returns the
// AWB number the courier call gives back, and the booking carries the simulator's current time.
QString CostGuiTest::bookAwb(int kilograms, const QString& sender)
{
    TFanAwb awb;
    awb.clientId = m_world->dmColvarin.glClientIdOcazional;
    // Fills only the first shipment slot of the AWB; the sender name is what the cost window later
    // shows as partner for AWBs without a document.
    TFanShipments& shipment = awb.shipments[0];
    shipment.info.service = QStringLiteral("Standard");
    shipment.info.packages.parcel = 1;
    shipment.info.weight = kilograms;
    shipment.sender.name = sender;
    shipment.recipient.name = QStringLiteral("Service Colvarin");
    shipment.recipient.phone = QStringLiteral("0744000222");
    shipment.recipient.address.county = QStringLiteral("Bucuresti");
    shipment.recipient.address.locality = QStringLiteral("Bucuresti");
    return m_world->courier.procAwbFanCourierInternAWB(m_world->dmColvarin.glBaseUrl, m_world->dmColvarin.glUserFan,
                                                       m_world->dmColvarin.glPassFan, serializeFanAwb(awb));
}

// After each booking, every AWB booked so far is aged by the gap to the next booking's day. After
// the last one, they are aged by the days from its day to today. For days 3, 3, 10, 20 the steps
// are 0, 7, 10 and D, where D runs from day 20 to today. The day-3 AWBs age 17 + D and land on day
// 3; the day-10 AWB ages 10 + D.
QStringList CostGuiTest::book(const QDate& month, const std::vector<Booking>& bookings)
{
    // The simulator books now; ageing everything booked so far by whole days moves each group to its day.
    const QDate today = QDate::currentDate();
    const QDate first(month.year(), month.month(), 1);
    const auto age = [this](qint64 days) {
        // A zero gap, as between two bookings on the same day, ages nothing.
        if (days > 0)
            m_world->sim.age(int(days * 86400));
    };
    QStringList numbers;
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        const Booking& b = bookings[i];
        const QString nrAwb = bookAwb(b.kilograms, b.sender);
        numbers << nrAwb;
        if (!b.document.isEmpty()) {
            const QDate day = first.addDays(b.day - 1);
            // The conflict clause lets the same document be inserted again in later tests without
            // an error. R1 gets the partner ALFA SRL and every other document gets BETA SRL; these
            // are the names the grid shows in place of the sender.
            m_world->exec(
                QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener) values (:d, 'RepServ', "
                               ":n, :p) on conflict do nothing"),
                { { QStringLiteral("d"), day },
                  { QStringLiteral("n"), b.document },
                  { QStringLiteral("p"),
                    b.document == QStringLiteral("R1") ? QStringLiteral("ALFA SRL") : QStringLiteral("BETA SRL") } });
            m_world->addShipment(nrAwb, QVariant(), { day, QStringLiteral("RepServ"), b.document },
                                 int(day.daysTo(today)));
        }
        // -1 marks the last booking, whose ageing is measured up to today instead of to a next
        // day.
        const int next = i + 1 < bookings.size() ? bookings[i + 1].day : -1;
        if (next >= 0)
            age(next - b.day);
        else
            age(first.addDays(b.day - 1).daysTo(today));
    }
    return numbers;
}

void CostGuiTest::searchMonth(const QDate& month)
{
    // The callers read the results right after this returns, so the search runs to completion
    // within the click.
    child<QDateEdit>(m_window.get(), "cxDateLunaCost")->setDate(month);
    click("ButtonCautaCost");
}

QList<qreal> CostGuiTest::chartValues()
{
    auto* view = child<QChartView>(m_window.get(), "chartCostZile");
    // value(0) yields null when the chart has no series, so an unsearched chart returns an empty
    // list rather than crashing. The first bar set holds one value per day of the month.
    const auto* series = qobject_cast<QBarSeries*>(view->chart()->series().value(0));
    if (!series || series->barSets().isEmpty())
        return {};
    QList<qreal> values;
    const QBarSet* set = series->barSets().at(0);
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

// The days the courier was asked for, in order.
std::vector<QString> CostGuiTest::listedDays()
{
    std::vector<QString> days;
    for (const ReceivedRequest& request : m_world->requests(QStringLiteral("/reports/awb"))) {
        // Splits the raw query on '&' and strips the five characters of "date=". Every
        // /reports/awb request logged since the world was last reset is counted, including failed
        // ones.
        for (const QString& field : request.query.split(u'&')) {
            if (field.startsWith(QStringLiteral("date=")))
                days.push_back(field.mid(5));
        }
    }
    return days;
}

void CostGuiTest::documentWindowOpensTheOneCostWindow()
{
    // Drops the fixture's own cost window, so that the single TfCostFan counted at the end can
    // only be the application's.
    m_window.reset();
    QTemporaryDir dir;
    RecordingFileOpener opener;
    ColvarinApplication app(testServices(dir, m_messages, opener));
    TfRepServCauta& documents = app.documentWindow();
    documents.showOrRaise();

    auto* open = child<QPushButton>(&documents, "ButtonCostFan");
    QCOMPARE(open->text(), QStringLiteral("Costuri FanCourier"));
    // Right after "Jurnal FanCourier", on its row.
    const QRect journal = child<QPushButton>(&documents, "ButtonJurnalFan")->geometry();
    // The new button must start at or after the right edge of the journal button and overlap it
    // vertically, which places it on the same row.
    QVERIFY(open->geometry().left() >= journal.right());
    QVERIFY(open->geometry().top() < journal.bottom() && open->geometry().bottom() > journal.top());

    TfCostFan& window = app.costWindow();
    QVERIFY(!window.isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY(window.isVisible());
    QVERIFY(!window.isModal());
    QCOMPARE(window.windowTitle(), QStringLiteral("fCostFan"));
    QCOMPARE(child<QLabel>(&window, "Label1")->text(), QStringLiteral("Costuri FanCourier"));
    auto* month = child<QDateEdit>(&window, "cxDateLunaCost");
    QCOMPARE(month->displayFormat(), QStringLiteral("yyyy-MM"));
    QCOMPARE(month->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
    QCOMPARE(child<QPushButton>(&window, "ButtonCautaCost")->text(), QStringLiteral("Cauta"));
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("LabelTotalCost")));
    QVERIFY(window.findChild<QChartView*>(QStringLiteral("chartCostZile")));
    const auto fields = [&](const char* grid) {
        QStringList names;
        for (const GridColumn& column : child<DataGrid>(&window, grid)->columns())
            names << column.field;
        return names.join(u' ');
    };
    QCOMPARE(fields("cxGridCost"), QStringLiteral("data_fan nr_awb tip_doc nr_doc partener cost stare"));
    QCOMPARE(fields("cxGridCostParteneri"), QStringLiteral("partener awb_uri cost"));
    // The window must fit entirely on the available screen area.
    QVERIFY(window.screen()->availableGeometry().contains(window.geometry()));

    // A second click must raise the existing window, not create another; every top-level TfCostFan
    // is counted to prove it.
    QTest::mouseClick(open, Qt::LeftButton);
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        windows += qobject_cast<TfCostFan*>(top) != nullptr ? 1 : 0;
    QCOMPARE(windows, 1);
    QVERIFY(m_messages.entries.empty());
}

void CostGuiTest::monthSetsTheCourierBesideTheDocuments()
{
    const QDate month = previousMonth();
    const QStringList awbs = book(month, monthOfFour());
    searchMonth(month);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));

    const PgResult& lines = m_window->grid()->result();
    // One row per AWB, ordered by courier date and then in booking order within a day. Each cost
    // is the tariff for its weight, and a row without a document has an empty type and number.
    QCOMPARE(lines.rowCount(), 4);
    const struct
    {
        int day;
        QString nrAwb, tipDoc, nrDoc, partener, cost, stare;
    } expected[] = {
        { 3, awbs[0], QStringLiteral("RepServ"), QStringLiteral("R1"), QStringLiteral("ALFA SRL"),
          QStringLiteral("16.85"), QStringLiteral("inregistrat") },
        // Without a document, the sender the courier lists stands for the partner.
        { 3, awbs[1], QString(), QString(), QStringLiteral("GAMMA SRL"), QStringLiteral("21.55"),
          QStringLiteral("doar la FanCourier") },
        { 10, awbs[2], QStringLiteral("RepServ"), QStringLiteral("R2"), QStringLiteral("BETA SRL"),
          QStringLiteral("61.50"), QStringLiteral("inregistrat") },
        { 20, awbs[3], QString(), QString(), QStringLiteral("GAMMA SRL"), QStringLiteral("16.85"),
          QStringLiteral("doar la FanCourier") },
    };
    for (int row = 0; row < 4; ++row) {
        const auto& e = expected[row];
        const auto text = [&](const char* field) {
            return lines.text(row, QLatin1String(field));
        };
        QCOMPARE(lines.value(row, QStringLiteral("data_fan")).toDate(), month.addDays(e.day - 1));
        QCOMPARE(text("nr_awb"), e.nrAwb);
        QCOMPARE(text("tip_doc"), e.tipDoc);
        QCOMPARE(text("nr_doc"), e.nrDoc);
        QCOMPARE(text("partener"), e.partener);
        QCOMPARE(text("cost"), e.cost);
        QCOMPARE(text("stare"), e.stare);
    }

    // Ordered by what they cost, not by how many AWBs they sent.
    const PgResult& partners = m_window->partnerGrid()->result();
    QCOMPARE(partners.rowCount(), 3);
    // GAMMA has two AWBs but only 38.40, so it sorts below BETA's single 61.50. ALFA comes last
    // with 16.85.
    const QStringList expectedPartners { QStringLiteral("BETA SRL 1 61.50"), QStringLiteral("GAMMA SRL 2 38.40"),
                                         QStringLiteral("ALFA SRL 1 16.85") };
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(QStringLiteral("%1 %2 %3")
                     .arg(partners.text(row, QStringLiteral("partener")), partners.text(row, QStringLiteral("awb_uri")),
                          partners.text(row, QStringLiteral("cost"))),
                 expectedPartners[row]);
    }

    // 16.85 + 21.55 + 61.50 + 16.85 = 116.75 in total; the two AWBs without a document add up to
    // 21.55 + 16.85 = 38.40.
    QCOMPARE(summary(),
             QStringLiteral("Total luna: 116,75 lei pentru 4 AWB-uri, din care 2 fara document in program "
                            "(38,40 lei)."));

    // One bar per day, indexed by day - 1. Day 3 sums both of its AWBs, 16.85 + 21.55 = 38.40, and
    // days without AWBs stay at 0.
    QList<qreal> days(month.daysInMonth(), 0.0);
    days[2] = 38.40;
    days[9] = 61.50;
    days[19] = 16.85;
    const QList<qreal> values = chartValues();
    QCOMPARE(values.size(), days.size());
    for (int day = 0; day < days.size(); ++day)
        QVERIFY2(qAbs(values[day] - days[day]) < 0.001,
                 qPrintable(QStringLiteral("ziua %1: %2").arg(day + 1).arg(values[day])));

    // A month not begun changes nothing.
    const QDate future = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(1);
    searchMonth(future);
    QCOMPARE(m_messages.last(),
             QStringLiteral("Luna %1 nu a inceput inca.").arg(future.toString(QStringLiteral("yyyy-MM"))));
    QCOMPARE(m_window->grid()->result().rowCount(), 4);
    QVERIFY(summary().startsWith(QStringLiteral("Total luna: 116,75 lei")));
}

void CostGuiTest::stoppedMonthShowsTheDaysReadAndFailuresKeepTheList()
{
    const QDate month = previousMonth();
    const QStringList awbs = book(month, monthOfFour());

    // The operator stops the search once the dialog shows the fourth day or a later one; a day takes the courier
    // 60 ms and the dialog is redrawn every 100 ms, so that is before the tenth.
    m_world->sim.config({ { QStringLiteral("latencyMs"), 60 } });
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Each tick scans every top-level widget for the progress dialog named MonthProgress.
            // Its only button is clicked once, as soon as three or more days are done.
            for (auto* progress : top->findChildren<QProgressDialog*>(QStringLiteral("MonthProgress"))) {
                if (progress->isVisible() && !progress->wasCanceled() && progress->value() >= 3)
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        }
    });
    stopper.start();
    searchMonth(month);
    stopper.stop();
    m_world->sim.config({ { QStringLiteral("latencyMs"), 0 } });
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    const int read = m_window->costs().daysRead();
    // A stop after day 3 and before day 10 leaves only the two day-3 AWBs. That is 2 rows costing
    // 38.40, one of them (21.55) without a document, and a chart value of 0 on day 10.
    QVERIFY2(read >= 3 && read < 10, qPrintable(QString::number(read)));
    QCOMPARE(m_window->grid()->result().rowCount(), 2);
    QCOMPARE(m_window->grid()->result().text(0, QStringLiteral("nr_awb")), awbs[0]);
    const QString stopped =
        QStringLiteral("Total luna: 38,40 lei pentru 2 AWB-uri, din care 1 fara document in program "
                       "(21,55 lei). Luna este incompleta: cautarea a fost oprita dupa %1 din %2 "
                       "zile.")
            .arg(read)
            .arg(month.daysInMonth());
    QCOMPARE(summary(), stopped);
    QCOMPARE(chartValues().value(2), 38.40);
    QCOMPARE(chartValues().value(9), 0.0);
    // One listing request per day read, so the request log confirms how far the search got.
    QCOMPARE(listedDays().size(), std::size_t(read));

    // The courier failing on a later day: the reason, and the list as it was.
    ScriptedAnswer failing;
    failing.method = QStringLiteral("GET");
    failing.path = QStringLiteral("/reports/awb");
    failing.status = 422;
    failing.body = R"({"status":"fail","message":"The date does not match the format Y-m-d."})";
    m_world->sim.script(failing);
    searchMonth(month);
    // The failure message carries the status and the raw content; the grid and the incomplete
    // summary stay as they were before.
    QVERIFY2(m_messages.last().startsWith(QStringLiteral("(Eroare lista AWB pagina 1) - StatusCode = 422, content = ")),
             qPrintable(m_messages.last()));
    QCOMPARE(m_window->grid()->result().rowCount(), 2);
    QCOMPARE(summary(), stopped);

    // Searched again, the month is whole; the days read before are not asked for again.
    m_messages.clear();
    searchMonth(month);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_window->grid()->result().rowCount(), 4);
    QVERIFY2(!summary().contains(QStringLiteral("incompleta")), qPrintable(summary()));
    const std::vector<QString> days = listedDays();
    // The days read, the one that failed, then that one to the last.
    QCOMPARE(days.size(), std::size_t(read + 1 + month.daysInMonth() - read));
    // month.addDays(read) is the first day not read, asked once when it failed and again now.
    QCOMPARE(days[read], month.addDays(read).toString(Qt::ISODate));
    QCOMPARE(days[read + 1], month.addDays(read).toString(Qt::ISODate));
}

void CostGuiTest::pastDaysAreAskedOnce()
{
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    bookAwb(1, QStringLiteral("GAMMA SRL"));

    searchMonth(thisMonth);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    // Every day from the first of the month through today is asked once, so the count equals
    // today's day of the month.
    QCOMPARE(listedDays().size(), std::size_t(today.day()));
    QCOMPARE(m_window->grid()->result().rowCount(), 1);
    QCOMPARE(summary(),
             QStringLiteral("Total luna: 16,85 lei pentru 1 AWB-uri, din care 1 fara document in program "
                            "(16,85 lei)."));

    // Today's listing grows: it is read again, and only it.
    bookAwb(3, QStringLiteral("GAMMA SRL"));
    searchMonth(thisMonth);
    const std::vector<QString> days = listedDays();
    // Only today is asked again, so exactly one date is added and it is the last one. Today's bar
    // now holds 16.85 + 21.55 = 38.40.
    QCOMPARE(days.size(), std::size_t(today.day() + 1));
    QCOMPARE(days.back(), today.toString(Qt::ISODate));
    QCOMPARE(m_window->grid()->result().rowCount(), 2);
    QCOMPARE(chartValues().value(today.day() - 1), 38.40);

    // A past month read once is not asked for again, also after the window was closed.
    searchMonth(previousMonth());
    const std::size_t afterPrevious = listedDays().size();
    // The whole previous month is asked once, one request per day.
    QCOMPARE(afterPrevious, days.size() + previousMonth().daysInMonth());
    m_window->close();
    m_window->showOrRaise();
    searchMonth(previousMonth());
    // Closing and reopening the window keeps what was read, so the second search of the previous
    // month adds no requests.
    QCOMPARE(listedDays().size(), afterPrevious);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
}

void CostGuiTest::recordedRowLandsOnItsDocument()
{
    // Drops the fixture window so that the double-click is handled by the application's own cost
    // window, which can open its document window.
    m_window.reset();
    const QDate month = previousMonth();
    const QStringList awbs = book(month, monthOfFour());
    QTemporaryDir dir;
    RecordingFileOpener opener;
    ColvarinApplication app(testServices(dir, m_messages, opener));
    // Points the application at the test database and user, then loads the courier configuration
    // before the cost window is searched.
    const TestDb::World world;
    app.connections().glUser = world.user;
    app.connections().glUserRol = world.role;
    app.connections().glDataBase = TestCluster::get().dbBusiness;
    app.courierConfiguration().loadConfiguration();

    TfCostFan& window = app.costWindow();
    window.showOrRaise();
    child<QDateEdit>(&window, "cxDateLunaCost")->setDate(month);
    QTest::mouseClick(child<QPushButton>(&window, "ButtonCautaCost"), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));

    DataGrid* grid = window.grid();
    GridTableView* view = grid->view();
    // A single click first makes the row current at its cell center, then the double-click lands
    // on that same cell.
    const auto doubleClick = [&](int row) {
        grid->setCurrentRow(row);
        const QPoint at = view->visualRect(view->currentIndex()).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    // Row 2 is the 20 kg AWB recorded on document R2. Opening it must show the document window
    // with R2 loaded, R2 current in the document grid and that AWB current in the shipment grid.
    doubleClick(2);
    TfRepServCauta& documents = app.documentWindow();
    QTRY_VERIFY(documents.isVisible());
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(documents.lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("R2"));
    QCOMPARE(documents.documentGrid()->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("R2"));
    QCOMPARE(documents.shipmentGrid()->currentValue(QStringLiteral("nr_awb")).toString(), awbs[2]);

    // Row 1 has no document, so only a message naming its AWB appears, and the document window
    // stays on R2.
    doubleClick(1);
    QCOMPARE(m_messages.last(), QStringLiteral("AWB-ul %1 nu are document in program.").arg(awbs[1]));
    QCOMPARE(documents.lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("R2"));
}

QTEST_MAIN(CostGuiTest)
#include "CostGuiTest.moc"
