/*
 * Checks every window of the program on a 1280x720 offscreen screen, which main sets up through a
 * platform configuration file. initTestCase resets and seeds the test database, adding a partner
 * with long address fields, then builds one application shared by both tests and loads the courier
 * configuration. everyWindowFitsTheScreen opens each window in a table through that window's own
 * opener, and the opener hands the live window to checkFits. checkFits records each misfit in
 * m_failures instead of stopping, so one run reports all of them at once. Modal windows are
 * reached by arming whenModal before the call that blocks on them.
 */
#include "PickupSeed.h"
#include "TestDb.h"
#include "TestServices.h"
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "documents/RefreshProgress.h"
#include "widgets/CourierWaitIndicator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Every window of the program on a 1280x720 laptop screen: opened inside the screen's available area, centred
// on it, with each visible button inside both the screen and the window.
class ScreenFitGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hiddenWindowsWaitForTheirFirstShow();
    void everyWindowFitsTheScreen();

private:
    using Check = std::function<void(QWidget*)>;
    // A named opener. The name prefixes every failure that checkFits records for this window.
    struct Window
    {
        const char* name;
        // Shows the window, calls `check` on it while it is up, and closes it again.
        std::function<void(const Check& check)> open;
    };
    // Runs `check` on the next modal window, then closes it.
    static void onNextModal(const Check& check);
    void checkFits(const char* name, QWidget* window);

    QTemporaryDir m_dir;
    TestDb m_db;
    RecordingMessages m_recorded;
    RecordingFileOpener m_opener;
    std::unique_ptr<ColvarinApplication> m_app;
    // Filled by checkFits and by the locality check of the second pickup-form row; it is read only
    // at the end of everyWindowFitsTheScreen.
    QStringList m_failures;
};

void ScreenFitGuiTest::initTestCase()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Confirms that main's offscreen configuration took effect, because every size in the checks
    // assumes this screen.
    QCOMPARE(screen->geometry().size(), QSize(1280, 720));

    m_db.resetAll();
    TestDb::World world;
    m_db.seedWorld(world);
    seedPickupPartners(m_db.business());
    addPickupDoc(m_db.business(), "RepServ", "R1", "ALFA SRL", "Depozit");
    // A partner with long county, locality and street names. The pickup document R2 below is made
    // for this partner.
    m_db.business().exec(QStringLiteral(
        "insert into partener(partener, da_nu_persoana_juridica, judet, localitate, strada, nr_strada, telefon, "
        "email_adr, cod_postal) values ('ZETA SRL', true, 'Botosani Nord', "
        "'Stefanesti Sat Nou Lunca Mare', 'Str. Lunga', '1', '0231000000', 'zeta@zeta.ro', "
        "'717385')"));
    addPickupDoc(m_db.business(), "RepServ", "R2", "ZETA SRL");

    // One application serves both tests. QTest runs private slots in declaration order, so
    // hiddenWindowsWaitForTheirFirstShow sees the windows before everyWindowFitsTheScreen has
    // shown any of them.
    m_app = std::make_unique<ColvarinApplication>(testServices(m_dir, m_recorded, m_opener));
    m_app->connections().glUser = QStringLiteral("ion");
    m_app->connections().glDataBase = QStringLiteral("korlin_test");
    m_app->courierConfiguration().loadConfiguration();
}

void ScreenFitGuiTest::cleanupTestCase()
{
    // Drops the application, and with it its windows, while the QApplication in main still exists.
    m_app.reset();
}

void ScreenFitGuiTest::onNextModal(const Check& check)
{
    // Closing the modal ends the exec that opened it, so the call that blocked on it returns to
    // the opener.
    whenModal([check](QWidget* modal) {
        check(modal);
        modal->close();
    });
}

void ScreenFitGuiTest::checkFits(const char* name, QWidget* window)
{
    // fail appends "name: what" and returns void, so `return fail(...)` both records the failure
    // and leaves.
    const auto fail = [&](const QString& what) {
        m_failures << QString::fromLatin1(name) + QStringLiteral(": ") + what;
    };
    // A window that is never exposed is reported once and not measured.
    if (!QTest::qWaitForWindowExposed(window))
        return fail(QStringLiteral("not shown"));

    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    if (!area.contains(frame))
        fail(QStringLiteral("window ") + text(frame) + QStringLiteral(" outside the screen ") + text(area));
    const QPoint offCentre = frame.center() - area.center();
    if (qAbs(offCentre.x()) > 20 || qAbs(offCentre.y()) > 20)
        fail(QStringLiteral("window ") + text(frame) + QStringLiteral(" not centred"));

    // Walks every button, nested ones included, and skips the hidden ones.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->inherits("QScrollBar"))
            continue;
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
        // A button must lie inside the screen's available area and also inside window->rect() once
        // mapped into the window, so a button cut off by the window's edge fails even when it is
        // on the screen.
        if (!area.contains(global) || !window->rect().contains(inWindow))
            fail(QStringLiteral("button \"%1\" (%2) at ").arg(button->text(), button->objectName()) + text(global)
                 + QStringLiteral(" is not fully on the screen"));
    }
    // Only scroll areas named ScrollPanouri are checked; a visible scroll bar on either axis means
    // the panels do not fit.
    for (QScrollArea* scroll : window->findChildren<QScrollArea*>(QStringLiteral("ScrollPanouri"))) {
        if (scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible())
            fail(QStringLiteral("the panels need scrolling"));
    }
}

// Only the main menu is made whole at start; the other windows exist, with their titles, and make their widgets
// when first shown.
void ScreenFitGuiTest::hiddenWindowsWaitForTheirFirstShow()
{
    ColvarinApplication& app = *m_app;
    QVERIFY(app.menu().findChild<QPushButton*>(QStringLiteral("ButtonLogin")));
    const std::pair<QWidget*, const char*> hidden[] = {
        { &app.loginDialog(), "frmLogin" },         { &app.pickupForm(), "fAwbFanCourierPreluareTerti" },
        { &app.documentWindow(), "fRepServCauta" }, { &app.localityPicker(), "fLocalitatiFanCourier" },
        { &app.jsonViewer(), "fJsonPretty" },       { &app.verificationWindow(), "fVerificareFan" },
        { &app.followUpWindow(), "fUrmarireFan" },  { app.journalWindow(), "fJurnalFan" },
        { &app.costWindow(), "fCostFan" },
    };
    for (const auto& [window, title] : hidden) {
        QVERIFY(!window->isVisible());
        QCOMPARE(window->windowTitle(), QLatin1String(title));
        // The title serves as the failure message. No direct child widgets means the window has
        // not built its contents yet.
        QVERIFY2(window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty(), title);
    }
}

void ScreenFitGuiTest::everyWindowFitsTheScreen()
{
    ColvarinApplication& app = *m_app;
    // Unlike the recorded messages, these are real message boxes, so the message rows below show
    // actual dialogs that can be measured.
    QtMessages messages(QStringLiteral("wcolvarin"));
    // Shows the window, checks it while it is up, then closes it.
    const auto shown = [](QWidget* window, const Check& check) {
        window->show();
        check(window);
        window->close();
    };
    // A window that is simply shown.
    const auto plain = [shown](QWidget* window) {
        return [shown, window](const Check& check) {
            shown(window, check);
        };
    };
    // A courier answer quoted in an error: long, and one line break after another.
    QString longAnswer = QStringLiteral("(Eroare status AWB) - Content = ");
    // Builds 120 lines of roughly 60 characters each, every one ending in a newline, which gives a
    // text that is both wide and tall.
    for (int i = 0; i < 120; ++i)
        longAnswer +=
            QStringLiteral("{\"id\":\"C%1\",\"name\":\"Expeditie in tranzit\",\"location\":\"Iasi\"}\n").arg(i);

    // Openers run in this order. The second pickup-form row changes eu_punct_lucru and sets it
    // back, so the rows after it see the value it restores.
    const std::vector<Window> windows = {
        { "fMenuColvarin", plain(&app.menu()) },
        { "frmLogin", plain(&app.loginDialog()) },
        { "fRepServCauta", plain(&app.documentWindow()) },
        { "fAwbFanCourierPreluareTerti",
          [&](const Check& check) {
              // Armed before execFor, because execFor blocks until the form closes.
              onNextModal(check);
              app.pickupForm().execFor({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R1") });
          } },
        { "fAwbFanCourierPreluareTerti, both localities not in the courier's list",
          [&](const Check& check) {
              // Names as long as their columns allow that the list does not hold, on both sides: the two lines under
              // the panels at their tallest.
              m_db.business().exec(QStringLiteral(
                  "insert into localit(localit, judet) values ('Sibu Vechi cartier Gara Nord', 'Sibiu')"));
              // Points every work point at the locality just inserted, so the sender side names
              // that place. R2's partner, inserted in initTestCase, gives the receiving side.
              m_db.business().exec(
                  QStringLiteral("update eu_punct_lucru set localit = 'Sibu Vechi cartier Gara Nord'"));
              onNextModal([&](QWidget* form) {
                  for (const char* name : { "verificareLocalitateExp", "verificareLocalitateDest" }) {
                      const auto* line = form->findChild<QWidget*>(QLatin1String(name));
                      // Each line must exist, be visible and be at least as tall as heightForWidth
                      // at its current width; a shorter line means its text is clipped.
                      if (!line || !line->isVisible())
                          m_failures << QStringLiteral("%1 is not shown").arg(QLatin1String(name));
                      else if (line->height() < line->heightForWidth(line->width()))
                          m_failures << QStringLiteral("%1 is cut").arg(QLatin1String(name));
                  }
                  check(form);
              });
              app.pickupForm().execFor({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R2") });
              // Runs after execFor returns and sets every work point to 'Bucuresti'.
              m_db.business().exec(QStringLiteral("update eu_punct_lucru set localit = 'Bucuresti'"));
          } },
        { "fLocalitatiFanCourier", plain(&app.localityPicker()) },
        { "fJsonPretty",
          [&](const Check& check) {
              onNextModal(check);
              app.jsonViewer().showJson(QStringLiteral("Json AWB trimis. AWB = 1"), longAnswer);
          } },
        { "fVerificareFan", plain(&app.verificationWindow()) },
        { "fUrmarireFan", plain(&app.followUpWindow()) },
        { "fJurnalFan", plain(app.journalWindow()) },
        { "fCostFan", plain(&app.costWindow()) },
        { "RefreshProgress",
          [&](const Check& check) {
              // Made under the document window and found there by its object name; it is destroyed
              // when this opener returns.
              RefreshProgress progress(&app.documentWindow());
              progress.update(0, 40);
              check(app.documentWindow().findChild<QWidget*>(QStringLiteral("RefreshProgress")));
          } },
        { "CourierWaitIndicator",
          [&](const Check& check) {
              QElapsedTimer elapsed;
              elapsed.start();
              // With no parent the indicator is a top-level window, so shown() can show it and
              // measure it like the others.
              CourierWaitIndicator indicator(courierOperation("GET", "/reports/orders/tracking"), elapsed, nullptr);
              shown(&indicator, check);
          } },
        { "error message",
          [&](const Check& check) {
              onNextModal(check);
              messages.error(&app.documentWindow(), longAnswer);
          } },
        { "information message",
          [&](const Check& check) {
              onNextModal(check);
              messages.information(&app.documentWindow(), QStringLiteral("Statusurile au fost preluate"));
          } },
    };
    // Each window's check is checkFits bound to that window's name.
    for (const Window& window : windows)
        window.open([&](QWidget* widget) { checkFits(window.name, widget); });
    // No message may have reached the recording service. last() only supplies the text shown on
    // failure.
    QVERIFY2(m_recorded.entries.empty(), qPrintable(m_recorded.last()));
    // All misfits are listed, one per line.
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1Char('\n'))));
}

// The offscreen platform stands in for a 1280x720 laptop screen.
int main(int argc, char* argv[])
{
    // The temporary folder lives until main returns, so the configuration file still exists while
    // the platform reads it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1280,"height":720,"logicalDpi":96,)"
                      R"("logicalBaseDpi":96,"dpr":1}]})")
            < 0)
        return 2;
    file.close();
    // Set before QApplication is built, because the platform plugin and its screens are chosen at
    // construction. A file that cannot be written makes main return 2 before any test runs.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    ScreenFitGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenFitGuiTest.moc"
