/*
 * Checks the document window's room for its lists and the saving and restoring of window places in
 * ferestre.ini, inside each test's temporary folder. main sizes the offscreen screen from
 * WCOLVARIN_TEST_SCREEN, and initTestCase confirms that size, then seeds the database once with
 * the courier simulator's address. init gives every test a new folder, so the settings written by
 * one test do not reach the next. start builds a fresh application on that folder and quit ends
 * one through a real event loop, so a test can play two runs in a row. Tests write or break the
 * settings file by hand before start, to see what a run makes of it.
 */
#include "CourierSim.h"
#include "DocumentSeed.h"
#include "PickupSeed.h"
#include "TestDb.h"
#include "TestServices.h"
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"
#include "widgets/ScreenFit.h"

#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The screen this run stands in for, "1280x720" unless WCOLVARIN_TEST_SCREEN says another.
QSize testScreen()
{
    // A missing part becomes 0: "1920x1080" gives 1920x1080, while "1920" gives 1920x0.
    const QStringList parts = qEnvironmentVariable("WCOLVARIN_TEST_SCREEN", QStringLiteral("1280x720")).split(u'x');
    return QSize(parts.value(0).toInt(), parts.value(1).toInt());
}

// Whole rows that a grid has room for as it stands.
int rowRoom(DataGrid* grid)
{
    const GridTableView* view = grid->view();
    // Integer division, so only whole rows count: a 230-pixel viewport with 22-pixel rows gives
    // 10.
    return view->viewport()->height() / view->verticalHeader()->defaultSectionSize();
}

// Filled by recordWarnings while it is installed, and emptied in init.
QStringList warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Keeps only warnings that mention the settings file. All other messages are dropped and not
    // passed on to the previous handler.
    if (type == QtWarningMsg && message.contains(QLatin1String("ferestre.ini")))
        warnings << message;
}

} // namespace

// The document window's room for its lists on a laptop and on a larger screen, and every window coming back, in a
// new run, where the operator left it.
class WindowPlacementGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void documentListGetsTheRoom();
    void windowsAndSplitterComeBackInTheNextRun();
    void placeThatNoLongerFitsIsFitted();
    void pickupFormNeverComesBackSmallerThanItsFields();
    void unusableSettingsFileLeavesTheStartAsItWas_data();
    void unusableSettingsFileLeavesTheStartAsItWas();

private:
    // Where the program keeps its window places, inside this test's folder.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("ferestre.ini")); }
    // A new run of the program on the same files, logged in.
    ColvarinApplication& start();
    // The program ends: the menu is closed, and whatever else is still open stays so until the end.
    void quit();
    TfRepServCauta& searchedDocuments();
    void checkFitted(QWidget* window);

    std::unique_ptr<CourierSim> m_sim;
    std::unique_ptr<TestDb> m_db;
    // Replaced in init and dropped in cleanup, so each test has its own settings file.
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingMessages m_recorded;
    RecordingFileOpener m_opener;
    std::unique_ptr<ColvarinApplication> m_app;
};

void WindowPlacementGuiTest::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), testScreen());
    m_sim = std::make_unique<CourierSim>();
    m_db = std::make_unique<TestDb>();
    m_db->resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    // The courier address points at the simulator that lives for the whole test case.
    world.courierBaseUrl = m_sim->baseUrl();
    m_db->seedWorld(world);
    seed::march(m_db->business());
    seedPickupPartners(m_db->business());
    addPickupDoc(m_db->business(), "RepServ", "R1", "ALFA SRL", "Depozit");
}

void WindowPlacementGuiTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_recorded.clear();
    warnings.clear();
}

void WindowPlacementGuiTest::cleanup()
{
    // The application goes before its folder, since the program's files live there.
    m_app.reset();
    m_dir.reset();
}

ColvarinApplication& WindowPlacementGuiTest::start()
{
    // The previous run is destroyed before the next one is built, so two applications never use
    // the same files at once.
    m_app.reset();
    m_app = std::make_unique<ColvarinApplication>(testServices(*m_dir, m_recorded, m_opener));
    m_app->connections().glUser = QStringLiteral("ion");
    m_app->connections().glUserRol = QStringLiteral("AWB");
    m_app->connections().glDataBase = QStringLiteral("korlin_test");
    m_app->courierConfiguration().loadConfiguration();
    return *m_app;
}

void WindowPlacementGuiTest::quit()
{
    // Closes the menu, then queues quit and runs the event loop. Whatever the program does as it
    // ends therefore happens as in a real run, before the application is destroyed.
    m_app->menu().close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QApplication::exec();
    m_app.reset();
}

TfRepServCauta& WindowPlacementGuiTest::searchedDocuments()
{
    TfRepServCauta& window = m_app->documentWindow();
    window.showOrRaise();
    // qFatal, because a helper that returns a reference cannot use QVERIFY.
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the document window is not shown");
    // Searches 1 to 31 March 2025, then selects the first document found.
    child<QDateEdit>(&window, "cxDateEditIncep")->setDate(QDate(2025, 3, 1));
    child<QDateEdit>(&window, "cxDateEditSf")->setDate(QDate(2025, 3, 31));
    child<QPushButton>(&window, "ButtonCauta")->click();
    window.documentGrid()->setCurrentRow(0);
    QApplication::processEvents();
    return window;
}

void WindowPlacementGuiTest::checkFitted(QWidget* window)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    // The frame is reckoned from pos() and from the size grown by windowFrame's margins, not from
    // frameGeometry().
    const QRect frame(window->pos(), window->size().grownBy(windowFrame(window)));
    QVERIFY2(area.contains(frame), window->objectName().toLatin1());
    const QPoint offCentre = frame.center() - area.center();
    QVERIFY2(qAbs(offCentre.x()) <= 20 && qAbs(offCentre.y()) <= 20, window->objectName().toLatin1());
}

void WindowPlacementGuiTest::documentListGetsTheRoom()
{
    start();
    TfRepServCauta& window = searchedDocuments();
    QVERIFY(window.lists().dsRepServ().rowCount() > 0);
    // The width is 1180 on every screen size tested.
    QCOMPARE(window.width(), 1180);
    // On the larger screen the window takes the available height.
    const QRect area = window.screen()->availableGeometry();
    // The outer height, frame included, equals the screen's available height.
    QCOMPARE(window.size().grownBy(windowFrame(&window)).height(), area.height());

    const int documents = rowRoom(window.documentGrid());
    const int positions = rowRoom(window.positionGrid());
    const int shipments = rowRoom(window.shipmentGrid());
    qInfo("%dx%d: room for %d documents, %d positions, %d shipments", testScreen().width(), testScreen().height(),
          documents, positions, shipments);
    // The document grid must hold at least 25 rows on screens 1080 pixels high or more, and at
    // least 8 on smaller ones.
    QVERIFY2(documents >= (testScreen().height() >= 1080 ? 25 : 8), qPrintable(QString::number(documents)));
    // Positions and shipments get exactly two rows each, whatever the screen size.
    QCOMPARE(positions, 2);
    QCOMPARE(shipments, 2);

    // What the window gains or loses goes to the documents alone.
    const int documentHeight = window.documentGrid()->height();
    const int positionHeight = window.positionGrid()->height();
    const int shipmentHeight = window.shipmentGrid()->height();
    // Takes 100 pixels off the window. The whole loss must land on the document grid, while the
    // other two grids keep their heights.
    window.resize(window.width(), window.height() - 100);
    QApplication::processEvents();
    QCOMPARE(window.documentGrid()->height(), documentHeight - 100);
    QCOMPARE(window.positionGrid()->height(), positionHeight);
    QCOMPARE(window.shipmentGrid()->height(), shipmentHeight);
}

void WindowPlacementGuiTest::windowsAndSplitterComeBackInTheNextRun()
{
    ColvarinApplication& first = start();
    first.menu().show();
    QVERIFY(QTest::qWaitForWindowExposed(&first.menu()));
    // Moves the menu away from its default place, so that a restored place can be told apart from
    // a fresh one.
    first.menu().move(first.menu().pos() + QPoint(-40, 30));
    const QPoint menuPos = first.menu().pos();

    TfRepServCauta& documents = searchedDocuments();
    documents.resize(1000, 560);
    documents.move(20, 10);
    auto* splitter = child<QSplitter>(&documents, "Splitter1");
    QList<int> sizes = splitter->sizes();
    // The operator drags the border above the positions up by 60 pixels.
    sizes[0] -= 60;
    sizes[1] += 60;
    splitter->setSizes(sizes);
    QApplication::processEvents();
    // Read back after events are processed, since the splitter may adjust the sizes it was given;
    // these adjusted sizes are what must come back.
    const QList<int> left = splitter->sizes();
    const QRect documentsGeometry = documents.geometry();

    // Ending with the document window still open.
    quit();

    ColvarinApplication& second = start();
    second.menu().show();
    QVERIFY(QTest::qWaitForWindowExposed(&second.menu()));
    QCOMPARE(second.menu().pos(), menuPos);
    TfRepServCauta& again = searchedDocuments();
    QCOMPARE(again.geometry(), documentsGeometry);
    QCOMPARE(child<QSplitter>(&again, "Splitter1")->sizes(), left);

    // Closed and shown again in the same run: as left too.
    again.move(60, 40);
    again.close();
    again.showOrRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.pos(), QPoint(60, 40));
    QVERIFY2(m_recorded.entries.empty(), qPrintable(m_recorded.last()));
}

void WindowPlacementGuiTest::placeThatNoLongerFitsIsFitted()
{
    const QSize screen = testScreen();
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        // Left on a larger monitor, and on a second one to the right of this screen.
        settings.setValue(QStringLiteral("fRepServCauta/pos"), QPoint(0, 0));
        // The document window is 600x400 larger than the screen, and the JSON viewer starts 100
        // pixels past the screen's right edge.
        settings.setValue(QStringLiteral("fRepServCauta/size"), QSize(screen.width() + 600, screen.height() + 400));
        settings.setValue(QStringLiteral("fJsonPretty/pos"), QPoint(screen.width() + 100, 50));
        settings.setValue(QStringLiteral("fJsonPretty/size"), QSize(500, 400));
    }
    ColvarinApplication& app = start();
    app.documentWindow().showOrRaise();
    // Both windows must come back inside the available area and within 20 pixels of its centre,
    // with the document window still 1180 wide.
    checkFitted(&app.documentWindow());
    QCOMPARE(app.documentWindow().width(), 1180);
    app.jsonViewer().show();
    checkFitted(&app.jsonViewer());
    app.jsonViewer().close();
}

void WindowPlacementGuiTest::pickupFormNeverComesBackSmallerThanItsFields()
{
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("fAwbFanCourierPreluareTerti/pos"), QPoint(10, 10));
        // A size far below what the form's fields need.
        settings.setValue(QStringLiteral("fAwbFanCourierPreluareTerti/size"), QSize(200, 150));
    }
    ColvarinApplication& app = start();
    QSize shown, hint;
    whenModal([&](QWidget* form) {
        if (QTest::qWaitForWindowExposed(form))
            shown = form->size();
        // The size hint is capped at the available area less the frame, so on a small screen the
        // form has only to fill the screen.
        hint = form->sizeHint().boundedTo(form->screen()->availableGeometry().size().shrunkBy(windowFrame(form)));
        form->close();
    });
    // Blocks until the whenModal callback armed above closes the form.
    app.pickupForm().execFor({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R1") });
    QVERIFY2(shown.width() >= hint.width() && shown.height() >= hint.height(),
             qPrintable(QStringLiteral("%1x%2 < %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(hint.width())
                            .arg(hint.height())));
}

void WindowPlacementGuiTest::unusableSettingsFileLeavesTheStartAsItWas_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty: a folder stands where the file should be, so it can be neither read nor written.
    QTest::newRow("folder") << QByteArray();
    // A file of malformed values and bytes that are not valid text.
    QTest::newRow("garbage") << QByteArray("[fMenuColvarin]\npos=@Rect(x y)\nsize=zz\n\xff\xfe[[[\nmaximized=1\n");
}

void WindowPlacementGuiTest::unusableSettingsFileLeavesTheStartAsItWas()
{
    QFETCH(QByteArray, content);
    if (content.isEmpty()) {
        // mkpath makes a folder named ferestre.ini, so the file can be neither opened nor created.
        QVERIFY(QDir().mkpath(settingsPath()));
    } else {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // The handler is installed only around the run and restored before the checks below.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    ColvarinApplication& app = start();
    app.menu().show();
    checkFitted(&app.menu());
    // The menu must not come up maximized, even though the garbage row sets maximized=1.
    QVERIFY(!app.menu().isMaximized());
    app.documentWindow().showOrRaise();
    checkFitted(&app.documentWindow());
    app.documentWindow().close();
    app.menu().close();
    qInstallMessageHandler(previous);

    QVERIFY2(m_recorded.entries.empty(), qPrintable(m_recorded.last()));
    // The folder case must give exactly one warning about the file; the garbage case may give one
    // or none.
    if (content.isEmpty())
        QCOMPARE(warnings.size(), 1);
    else
        QVERIFY(warnings.size() <= 1);
}

// The offscreen platform stands in for a screen of the size WCOLVARIN_TEST_SCREEN gives.
int main(int argc, char* argv[])
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    const QSize screen = testScreen();
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2,)"
                                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                          .arg(screen.width())
                          .arg(screen.height())
                          .toLatin1())
            < 0)
        return 2;
    file.close();
    // The screen size from WCOLVARIN_TEST_SCREEN goes into the JSON configuration. It is set
    // before QApplication is built, since the offscreen plugin reads it at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    WindowPlacementGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPlacementGuiTest.moc"
