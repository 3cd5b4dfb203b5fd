/*
 * Runs the whole application once, through its composition root, over a reset and seeded database
 * and a courier simulator, with HOME pointed into a temporary folder. For each window, the first
 * test opens it, finds a grid by name, and checks the export action's text, shortcut context and
 * context menu. It then presses Ctrl+E via exportWithKeys, which answers the modal save dialog,
 * and reads the written xlsx back. The proposed file is heading-date.xlsx, placed first in the
 * documents folder and afterwards in the folder of the previous export. The second test points the
 * save at a path under a regular file and expects an error message.
 */
#include "CourierSim.h"
#include "DocumentSeed.h"
#include "PickupSeed.h"
#include "TestDb.h"
#include "TestServices.h"
#include "WidgetSteps.h"
#include "XlsxReader.h"
#include "app/ColvarinApplication.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/GridTableView.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Ctrl+E on one grid of each of the program's windows, through the composition root: the save dialog's proposal,
// the folder of the last export, and the file that comes out.
class GridExportGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ctrlEExportsTheGridWithTheFocus();
    void aFolderThatCannotBeWrittenIsShownAsAnError();

private:
    // Presses Ctrl+E in `grid` and answers the save dialog with `path`; returns the file the dialog proposed.
    QString exportWithKeys(DataGrid* grid, const QString& path);

    // Holds the home folder, the exports and the blocking file of the second test. QTemporaryDir
    // removes it when the test object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<CourierSim> m_sim;
    std::unique_ptr<TestDb> m_db;
    RecordingMessages m_recorded;
    RecordingFileOpener m_opener;
    std::unique_ptr<ColvarinApplication> m_app;
};

void GridExportGuiTest::initTestCase()
{
    // A home of its own, with its documents folder: where the first export is proposed.
    qputenv("HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    m_sim = std::make_unique<CourierSim>();
    m_db = std::make_unique<TestDb>();
    m_db->resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    world.courierBaseUrl = m_sim->baseUrl();
    // The world carries the simulator's URL, so the courier calls of the application go to the
    // simulator.
    m_db->seedWorld(world);
    seed::march(m_db->business());
    seedPickupPartners(m_db->business());

    m_app = std::make_unique<ColvarinApplication>(testServices(m_dir, m_recorded, m_opener));
    // User, role and database are set before loadConfiguration reads the courier configuration.
    m_app->connections().glUser = QStringLiteral("ion");
    m_app->connections().glUserRol = QStringLiteral("AWB");
    m_app->connections().glDataBase = QStringLiteral("korlin_test");
    m_app->courierConfiguration().loadConfiguration();
}

void GridExportGuiTest::cleanupTestCase()
{
    m_app.reset();
}

QString GridExportGuiTest::exportWithKeys(DataGrid* grid, const QString& path)
{
    QString proposed;
    // Registered before the key press because the modal dialog runs while keyClick is still in
    // progress. The handler records the file the dialog first proposes, selects the target path
    // and accepts. Any other modal stops the run.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            qFatal("not the save dialog: %s", qPrintable(modal->objectName()));
        proposed = dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QWidget* window = grid->window();
    // The shortcut is WidgetWithChildrenShortcut, so the window must be active and the focus
    // inside the grid's view.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qFatal("%s is not active", qPrintable(window->objectName()));
    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_E, Qt::ControlModifier);
    // Already filled here: the dialog ran and closed inside keyClick.
    return proposed;
}

void GridExportGuiTest::ctrlEExportsTheGridWithTheFocus()
{
    ColvarinApplication& app = *m_app;
    TfRepServCauta& documents = app.documentWindow();
    // Searches March 2025 in the document window; shared by both of that window's grids.
    const auto searched = [&] {
        documents.showOrRaise();
        child<QDateEdit>(&documents, "cxDateEditIncep")->setDate(QDate(2025, 3, 1));
        child<QDateEdit>(&documents, "cxDateEditSf")->setDate(QDate(2025, 3, 31));
        child<QPushButton>(&documents, "ButtonCauta")->click();
    };
    struct Target
    {
        const char* name;
        std::function<void()> open;
        QWidget* window;
        const char* grid;
        const char* heading;
    };
    const Target targets[] = {
        { "documents", searched, &documents, "cxGrid1", "Documente - AWB aducere de la terti" },
        // The same window: the grid with the focus is the one written.
        { "shipments", searched, &documents, "cxGrid3", "Documente - AWB aducere de la terti" },
        { "localities", [&] { app.localityPicker().show(); }, &app.localityPicker(), "cxGrid1",
          "Localitati FanCourier" },
        { "verification", [&] { app.verificationWindow().showOrRaise(); }, &app.verificationWindow(),
          "cxGridVerificare", "Verificare FanCourier" },
        { "follow-up", [&] { app.followUpWindow().showOrRaise(); }, &app.followUpWindow(), "cxGridUrmarire",
          "Expeditii de urmarit" },
        { "journal", [&] { app.journalWindow()->showOrRaise(); }, app.journalWindow(), "cxGridJurnal",
          "Jurnal FanCourier" },
    };
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString exports = m_dir.filePath(QStringLiteral("exporturi"));
    QVERIFY(QDir().mkpath(exports));
    // Only the first export is proposed in the documents folder; each later one is proposed in
    // exports.
    QString expectedFolder = documentsFolder;
    int exported = 0;
    for (const Target& target : targets) {
        target.open();
        QVERIFY2(QTest::qWaitForWindowExposed(target.window), target.name);
        auto* grid = target.window->findChild<DataGrid*>(QLatin1String(target.grid));
        QVERIFY2(grid, target.grid);
        auto* action = grid->findChild<QAction*>(QStringLiteral("actExportExcel"), Qt::FindDirectChildrenOnly);
        QVERIFY2(action, target.name);
        QCOMPARE(action->text(), QStringLiteral("Export Excel..."));
        QCOMPARE(action->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QVERIFY(grid->view()->actions().contains(action));
        QCOMPARE(grid->view()->contextMenuPolicy(), Qt::ActionsContextMenu);

        // Files are numbered 1.xlsx to 6.xlsx in target order.
        const QString path = QDir(exports).filePath(QStringLiteral("%1.xlsx").arg(++exported));
        const QString proposed = exportWithKeys(grid, path);
        QCOMPARE(proposed,
                 QDir(expectedFolder)
                     .filePath(QLatin1String(target.heading) + QLatin1Char('-') + today + QStringLiteral(".xlsx")));
        // The next export proposes the folder of this one.
        expectedFolder = exports;

        const XlsxSheet sheet = readXlsx(path);
        QVERIFY2(sheet.opened, target.name);
        QStringList headers;
        QStringList written;
        // The sheet's first row must list the headers of the visible columns only, in column
        // order. The sheet has one row per shown grid row plus that header row.
        for (int c = 0; c < grid->columns().size(); ++c) {
            if (!grid->view()->isColumnHidden(c))
                headers << grid->columns()[c].headerText();
        }
        for (int c = 0; c < headers.size(); ++c)
            written << sheet.text(0, c);
        QCOMPARE(written, headers);
        QCOMPARE(sheet.rows.size(), grid->visibleRowCount() + 1);
        // Closing lets the next target's window become active; the document window is opened again
        // by searched.
        target.window->close();
    }
    // The document search found the month's documents.
    QVERIFY(readXlsx(QDir(exports).filePath(QStringLiteral("1.xlsx"))).rows.size() > 1);
    // No message was raised by any of the six exports.
    QVERIFY2(m_recorded.entries.empty(), qPrintable(m_recorded.last()));
}

void GridExportGuiTest::aFolderThatCannotBeWrittenIsShownAsAnError()
{
    // A regular file named fisier makes fisier/lista.xlsx unwritable. The error names the path in
    // native separators and gives the reason "Not a directory".
    QFile blocker(m_dir.filePath(QStringLiteral("fisier")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = m_dir.filePath(QStringLiteral("fisier/lista.xlsx"));
    TfVerificareFan& window = m_app->verificationWindow();
    window.showOrRaise();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    m_recorded.clear();
    exportWithKeys(window.findChild<DataGrid*>(QStringLiteral("cxGridVerificare")), path);
    QCOMPARE(m_recorded.last(),
             QStringLiteral("Fisierul %1 nu a putut fi scris: Not a directory.").arg(QDir::toNativeSeparators(path)));
    // The message is recorded as an error, not as plain information.
    QVERIFY(m_recorded.entries.back().isError);
    window.close();
}

QTEST_MAIN(GridExportGuiTest)

#include "GridExportGuiTest.moc"
