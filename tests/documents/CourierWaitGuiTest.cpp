/*
 * Drives the document window's courier actions through the threaded wait, against a simulator
 * scripted to answer late, and checks what the operator would see and what ends up stored. Each
 * test first books a shipment with bookShipment and scripts a delayed answer. It then calls run,
 * which clicks a button while a 50 ms timer polls for the modal wait indicator. The timer counts
 * window paints through eventFilter, invokes the test's callback once and accepts the JSON viewer
 * when it shows. initTestCase installs m_wait for the whole run, and init rebuilds the windows for
 * every test.
 */
#include "FakePickupForm.h"
#include "ProgramWindows.h"
#include "ShipmentWorld.h"
#include "app/AppTitle.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "widgets/CourierWaitIndicator.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// What the operator would have seen while one action ran: the wait indicator, the paints of the document window
// during the wait, and the JSON viewer at the end.
struct Observed
{
    bool indicatorShown = false;
    QString indicatorText;
    bool offeredCancel = false;
    // Counted only from the first tick that sees the indicator until a tick finds it gone or the
    // click returns.
    int paintsDuringWait = 0;
    bool viewerOpened = false;
    QString viewerText;
};

// The document window's courier actions with the threaded wait installed, as in the program, against a
// simulator that is slow to answer.
class CourierWaitGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void slowTrackingKeepsTheWindowPaintingAndEndsAsAFastOne();
    void abandonedTrackingWritesNothing();
    void stateChangingRequestCannotBeAbandoned();
    void secondRequestDuringAWaitIsRefused();

private:
    // Clicks `button` and watches until its handler returns. `duringWait` runs once on the indicator.
    Observed run(const char* button, const std::function<void(CourierWaitIndicator*)>& duringWait = {});
    // Scripts the tracking GET to report the shipment as Livrat after delayMs.
    void slowTracking(const QString& nrAwb, int delayMs);
    // A document with a shipment booked at the simulator, listed in the window; its AWB number.
    QString bookShipment();
    // Counts the document window's paint events while m_counting is set; returning false lets
    // every paint still reach the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<ShipmentWorld> m_world;
    ThreadedCourierWait m_wait;
    RecordingMessages m_messages;
    RecordingFileOpener m_opener;
    FakePickupForm m_form;
    // Built from m_form, which is declared above it and so is already constructed.
    ModalPickupForm<FakePickupForm> m_launcher { m_form };
    TfJsonPretty* m_json = nullptr;
    std::unique_ptr<DeskWindows> m_windows;
    TfRepServCauta* m_window = nullptr;
    // Shared between the timer lambda in run and eventFilter.
    bool m_counting = false;
    int m_paints = 0;
};

void CourierWaitGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
    // Installed before any window exists, so every courier call made by the windows goes through
    // the threaded wait.
    CourierWait::install(&m_wait);
}

void CourierWaitGuiTest::cleanupTestCase()
{
    // Clears the global hook before m_wait is destroyed along with the test object.
    CourierWait::install(nullptr);
    m_world.reset();
}

void CourierWaitGuiTest::init()
{
    m_world->reset();
    m_messages.clear();
    m_windows = std::make_unique<DeskWindows>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages,
                                              m_launcher, m_opener);
    m_window = &m_windows->fRepServCauta;
    m_json = &m_windows->fJsonPretty;
    // The filter is attached before showing, but nothing is counted until an indicator is seen.
    m_window->installEventFilter(this);
    m_window->show();
    // Waits until the window can actually receive paint events; otherwise a zero paint count would
    // prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void CourierWaitGuiTest::cleanup()
{
    // Dropped first because it points into m_windows.
    m_window = nullptr;
    m_windows.reset();
}

bool CourierWaitGuiTest::eventFilter(QObject* watched, QEvent* event)
{
    if (m_counting && watched == m_window && event->type() == QEvent::Paint)
        ++m_paints;
    return false;
}

Observed CourierWaitGuiTest::run(const char* button, const std::function<void(CourierWaitIndicator*)>& duringWait)
{
    Observed seen;
    // click() blocks until the handler returns, so this timer can only tick inside the event loops
    // that the handler runs: the modal indicator's and the viewer's.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        // Something on the screen changes while the courier is awaited: the window must be able to redraw.
        m_window->update();
        auto* indicator = qobject_cast<CourierWaitIndicator*>(QApplication::activeModalWidget());
        // Only the first sighting records the indicator, restarts the count from zero and runs
        // duringWait, so a callback that clicks or closes runs exactly once.
        if (indicator && !seen.indicatorShown) {
            seen.indicatorShown = true;
            seen.indicatorText = indicator->findChild<QLabel*>(QStringLiteral("LabelAsteptare"))->text();
            seen.offeredCancel = indicator->findChild<QPushButton*>(QStringLiteral("ButtonRenunta")) != nullptr;
            m_paints = 0;
            m_counting = true;
            if (duringWait)
                duringWait(indicator);
        } else if (!indicator) {
            // The indicator has gone: the count is frozen at its value when the wait ended.
            if (m_counting)
                seen.paintsDuringWait = m_paints;
            m_counting = false;
        }
        if (m_json->isVisible()) {
            seen.viewerOpened = true;
            seen.viewerText = m_json->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
            // Accepting ends the viewer's modal loop; without it the click would never return.
            m_json->accept();
        }
    });
    watch.start();
    m_messages.clear();
    m_window->findChild<QPushButton*>(QLatin1String(button))->click();
    // The indicator may still have been up at the last tick, so the count is also taken here.
    if (m_counting)
        seen.paintsDuringWait = m_paints;
    m_counting = false;
    return seen;
}

QString CourierWaitGuiTest::bookShipment()
{
    // Dated today, with type RepServ and number S1, the document the ButtonCauta search then
    // lists.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), QStringLiteral("S1") };
    m_world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    const QString nrAwb = m_world->bookShipment(key);
    m_window->findChild<QPushButton*>(QStringLiteral("ButtonCauta"))->click();
    return nrAwb;
}

void CourierWaitGuiTest::slowTracking(const QString& nrAwb, int delayMs)
{
    ScriptedAnswer answer;
    answer.method = QStringLiteral("GET");
    answer.path = QStringLiteral("/reports/awb/tracking");
    answer.body =
        awbTrackingAnswer(nrAwb, QStringLiteral("S2"), QStringLiteral("Livrat"), QStringLiteral("2025-09-02 14:30:00"));
    answer.delayMs = delayMs;
    m_world->sim.script(answer);
}

void CourierWaitGuiTest::slowTrackingKeepsTheWindowPaintingAndEndsAsAFastOne()
{
    const QString nrAwb = bookShipment();

    struct Outcome
    {
        Observed seen;
        QString status;
        QString completed;
        std::vector<RecordingMessages::Entry> messages;
    };
    const auto track = [&](int delayMs) {
        slowTracking(nrAwb, delayMs);
        // Both runs start from the same blank columns, so their results can be compared value for
        // value.
        m_world->exec(QStringLiteral("update awb_terti_fan set status_awb = null, data_finalizare_awb = null"));
        Outcome outcome;
        outcome.seen = run("ButtonVizualizeazaStatusAWB");
        outcome.status = m_world->column(nrAwb, QStringLiteral("status_awb"));
        outcome.completed = m_world->column(nrAwb, QStringLiteral("data_finalizare_awb"));
        outcome.messages = m_messages.entries;
        return outcome;
    };
    // The 0 ms run is the reference: the slow run must store the same status and date, show the
    // same viewer text and report the same number of messages.
    const Outcome fast = track(0);
    const Outcome slow = track(1500);

    QVERIFY(!fast.seen.indicatorShown);
    QVERIFY(slow.seen.indicatorShown);
    QCOMPARE(slow.seen.indicatorText, QStringLiteral("Se asteapta raspunsul FanCourier: status AWB"));
    QVERIFY(slow.seen.offeredCancel);
    QVERIFY2(slow.seen.paintsDuringWait > 0, "the document window was not repainted while the courier answered");

    QCOMPARE(slow.status, QStringLiteral("Livrat"));
    QCOMPARE(slow.status, fast.status);
    QCOMPARE(slow.completed, fast.completed);
    QVERIFY(slow.seen.viewerOpened);
    QCOMPARE(slow.seen.viewerText, fast.seen.viewerText);
    QCOMPARE(slow.messages.size(), fast.messages.size());
    QVERIFY(slow.messages.empty());
}

void CourierWaitGuiTest::abandonedTrackingWritesNothing()
{
    const QString nrAwb = bookShipment();
    // A marker status, so any write by the abandoned request would show.
    m_world->exec(QStringLiteral("update awb_terti_fan set status_awb = 'Ridicat'"));
    // 5000 ms is long enough that the cancel click certainly comes before the answer.
    slowTracking(nrAwb, 5000);

    const Observed seen = run("ButtonVizualizeazaStatusAWB", [](CourierWaitIndicator* indicator) {
        QTest::mouseClick(indicator->findChild<QPushButton*>(QStringLiteral("ButtonRenunta")), Qt::LeftButton);
    });
    QVERIFY(seen.indicatorShown);
    QVERIFY(!seen.viewerOpened);
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("Ridicat"));
    // The completion date stays unset, since the tracking answer was never applied.
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("data_finalizare_awb")), QStringLiteral("<null>"));
    // The abandonment is reported as exactly one error, whose text is built from the same
    // operation.
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(),
             errorDisplayText(RequestAbandoned(courierOperation("GET", "/reports/awb/tracking")).message()));
}

void CourierWaitGuiTest::stateChangingRequestCannotBeAbandoned()
{
    const QString nrAwb = bookShipment();
    ScriptedAnswer answer;
    answer.method = QStringLiteral("DELETE");
    answer.path = QStringLiteral("/order");
    answer.body = R"({"status":"success","message":"ok"})";
    // 1200 ms keeps the indicator up long enough for the callback's Escape and close attempts.
    answer.delayMs = 1200;
    m_world->sim.script(answer);

    bool stillUp = false;
    // BitBtn1 starts the order deletion, as the indicator text checked below confirms.
    const Observed seen = run("BitBtn1", [&](CourierWaitIndicator* indicator) {
        // Neither Escape nor closing the window gives up a request that changes something at the courier.
        QTest::keyClick(indicator, Qt::Key_Escape);
        indicator->close();
        // Visibility is read after both attempts, so it reflects whether either one got through.
        stillUp = indicator->isVisible();
    });
    QVERIFY(seen.indicatorShown);
    QCOMPARE(seen.indicatorText, QStringLiteral("Se asteapta raspunsul FanCourier: stergere comanda"));
    QVERIFY(!seen.offeredCancel);
    QVERIFY(stillUp);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    // The row is gone, so the deletion finished after the ignored cancel attempts.
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
}

void CourierWaitGuiTest::secondRequestDuringAWaitIsRefused()
{
    const QString nrAwb = bookShipment();
    slowTracking(nrAwb, 1200);

    QString refusal;
    const Observed seen = run("ButtonVizualizeazaStatusAWB", [&](CourierWaitIndicator*) {
        try {
            // A second courier call made from inside the first wait, which is expected to throw
            // AppError at once.
            m_world->courier.procAwbFanCourierAWBPdf(m_world->dmColvarin.glBaseUrl, m_world->dmColvarin.glUserFan,
                                                     m_world->dmColvarin.glPassFan,
                                                     m_world->dmColvarin.glClientIdOcazional, nrAwb);
        } catch (const AppError& e) {
            refusal = e.message();
        }
    });
    QVERIFY(refusal.startsWith(QStringLiteral("Se asteapta deja raspunsul FanCourier")));
    // The first request went on undisturbed.
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QVERIFY(seen.viewerOpened);
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("Livrat"));
    // The refused label request never reached the simulator.
    QVERIFY(m_world->requests(QStringLiteral("/awb/label")).empty());
}

QTEST_MAIN(CourierWaitGuiTest)
#include "CourierWaitGuiTest.moc"
