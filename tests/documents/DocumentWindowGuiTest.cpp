/*
 * Drives the document window TfRepServCauta and the JSON viewer TfJsonPretty through real widget
 * events. The simulator and TestDb are made once per run. init resets both, seeds the world and
 * March, and logs in user "ion" with role "AWB". It then loads the TdmColvarin configuration and
 * builds DeskWindows with a recording message sink, a pickup form that never opens and a recording
 * file opener, before showing the window and waiting until it is exposed. cleanup destroys
 * DeskWindows, which owns the window, after clearing the pointer into it.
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
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The search does not open the pickup form.
class NoPickupForm : public PickupFormLauncher
{
public:
    // Returns false without showing anything.
    bool execFor(const DocumentKey&) override { return false; }
};

} // namespace

// The document window and the JSON viewer driven offscreen, over the real database and the courier simulator.
class DocumentWindowGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, so the simulator and TestDb are shared by all the test slots.
    void initTestCase();
    void init();
    void cleanup();
    void controlsHaveTheirNamesAndCaptions();
    void gridsHaveTheirColumns();
    void showSetsThePeriodAndClosingOnlyHides();
    void searchFillsTheGridsAndDetailsFollowTheSelection();
    void emptyRoleShowsTheMessageAndKeepsTheGrids();
    void typingIntoTheDocumentFilterShowsTheMatchingRows();
    void typingIntoThePositionAndShipmentFiltersShowsTheMatchingRows();
    void reReadKeepsTheSelectedDocument();
    void jsonViewerShowsTheTextLaidOutAndForgetsItOnClose();

private:
    void searchMarch();
    QStringList shown(DataGrid* grid, const char* field) const;
    void clickRow(DataGrid* grid, int row);

    std::unique_ptr<CourierSim> m_sim;
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TdmColvarin> m_dmColvarin;
    std::unique_ptr<TfProcAwbTerti> m_courier;
    RecordingMessages m_messages;
    NoPickupForm m_pickupForm;
    RecordingFileOpener m_fileOpener;
    std::unique_ptr<DeskWindows> m_windows;
    // Points at the fRepServCauta member of m_windows. It is valid only between init and cleanup.
    TfRepServCauta* m_window = nullptr;
    QDate m_shownOn; // the day read just before the window's first show
};

void DocumentWindowGuiTest::initTestCase()
{
    m_sim = std::make_unique<CourierSim>();
    m_db = std::make_unique<TestDb>();
}

void DocumentWindowGuiTest::init()
{
    m_sim->reset();
    m_db->resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    world.courierBaseUrl = m_sim->baseUrl();
    m_db->seedWorld(world);
    seed::march(m_db->business());
    m_dmCon = std::make_unique<TdmCon>(TestCluster::get().settings());
    m_dmCon->glUser = QStringLiteral("ion");
    m_dmCon->glUserRol = QStringLiteral("AWB");
    m_dmColvarin = std::make_unique<TdmColvarin>(m_dmCon->conKorlin);
    m_dmColvarin->loadConfiguration();
    m_courier = std::make_unique<TfProcAwbTerti>();
    m_messages.clear();
    m_windows =
        std::make_unique<DeskWindows>(*m_dmCon, *m_dmColvarin, *m_courier, m_messages, m_pickupForm, m_fileOpener);
    m_window = &m_windows->fRepServCauta;
    // Read before showOrRaise, so the check can accept the date the show itself read, whether it
    // is the same day or the next.
    m_shownOn = QDate::currentDate();
    m_window->showOrRaise();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void DocumentWindowGuiTest::cleanup()
{
    m_window = nullptr;
    m_windows.reset();
}

void DocumentWindowGuiTest::searchMarch()
{
    // Sets the period on the window's own editors and clicks Cauta, so the search runs exactly as
    // an operator would start it.
    child<QDateEdit>(m_window, "cxDateEditIncep")->setDate(QDate(2025, 3, 1));
    child<QDateEdit>(m_window, "cxDateEditSf")->setDate(QDate(2025, 3, 31));
    QTest::mouseClick(child<QPushButton>(m_window, "ButtonCauta"), Qt::LeftButton);
}

// Finds the column by field name in the grid's column list. It then reads the rows of the view's
// model, which are the rows left visible after filtering.
QStringList DocumentWindowGuiTest::shown(DataGrid* grid, const char* field) const
{
    const QAbstractItemModel* model = grid->view()->model();
    qsizetype column = 0;
    while (column < grid->columns().size() && grid->columns()[column].field != QLatin1String(field))
        ++column;
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, int(column)).data().toString());
    return values;
}

void DocumentWindowGuiTest::clickRow(DataGrid* grid, int row)
{
    QTableView* view = grid->view();
    // Clicks the centre of the row's column-1 cell inside the viewport, where the view takes mouse
    // input.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Checks the object names, captions and look that the window's code and the other tests rely on.
// The status button's long caption must make that button taller than Cauta.
void DocumentWindowGuiTest::controlsHaveTheirNamesAndCaptions()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("fRepServCauta"));
    QCOMPARE(child<QLabel>(m_window, "Label1")->text(), QStringLiteral("Documente - AWB aducere de la terti"));
    QCOMPARE(child<QLabel>(m_window, "Label1")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(child<QLabel>(m_window, "Label1")->font().bold());
    QCOMPARE(child<QGroupBox>(m_window, "GroupBox1")->title(), QStringLiteral("Perioada"));
    for (const char* inGroup : { "cxDateEditIncep", "cxDateEditSf", "ButtonCauta" })
        QVERIFY2(child<QGroupBox>(m_window, "GroupBox1")->findChild<QWidget*>(QLatin1String(inGroup)), inGroup);
    QCOMPARE(child<QLabel>(m_window, "Label2")->text(), QStringLiteral("AWB aducere"));
    QVERIFY(child<QLabel>(m_window, "Label2")->font().bold());

    const std::pair<const char*, const char*> buttons[] = {
        { "ButtonCauta", "Cauta" },
        { "ButtonPreluareStatus", "Preluari statusuri AWB si comenzi ridicare la toate documentele" },
        { "ButtonGenAwbRidicare", "Generare AWB si comanda ridicare" },
        { "ButtonPrintPdfAwb", "Print PDF AWB" },
        { "ButtonVizualizeazaStatusAWB", "Vizualizare status AWB curent" },
        { "ButtonVeziJsonAwb", "Vezi Json AWB" },
        { "ButtonVeziJsonCmd", "Vezi Json comanda" },
        { "BitBtn1", "Sterge AWB si comanda ridicare" }
    };
    for (const auto& [name, caption] : buttons) {
        auto* button = child<QPushButton>(m_window, name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), QString::fromUtf8(caption));
    }
    QCOMPARE(child<QPushButton>(m_window, "BitBtn1")->palette().color(QPalette::ButtonText), QColor(Qt::red));
    QVERIFY(child<QPushButton>(m_window, "BitBtn1")->font().bold());
    // The long caption wraps instead of widening the row.
    QVERIFY(child<QPushButton>(m_window, "ButtonPreluareStatus")->height()
            > child<QPushButton>(m_window, "ButtonCauta")->height());

    for (const char* grid : { "cxGrid1", "cxGrid2", "cxGrid3" })
        QVERIFY2(child<DataGrid>(m_window, grid), grid);
    // Only the document grid shows its group panel.
    QVERIFY(child<DataGrid>(m_window, "cxGrid1")->findChild<QWidget*>(QStringLiteral("groupPanel"))->isVisible());
    QVERIFY(!child<DataGrid>(m_window, "cxGrid2")->findChild<QWidget*>(QStringLiteral("groupPanel"))->isVisible());
    // Each grid has its filter row.
    for (const auto& [grid, cell] : { std::pair { "cxGrid1", "filter_partener" },
                                      { "cxGrid2", "filter_articol" },
                                      { "cxGrid3", "filter_nr_awb" } })
        QVERIFY2(child<DataGrid>(m_window, grid)->findChild<QLineEdit*>(QLatin1String(cell))->isVisible(), cell);
}

void DocumentWindowGuiTest::gridsHaveTheirColumns()
{
    auto headers = [](DataGrid* grid) {
        QStringList texts;
        const QAbstractItemModel* model = grid->view()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            texts.append(model->headerData(c, Qt::Horizontal).toString());
        return texts.join(QLatin1Char(','));
    };
    // Headers are compared in order and joined with commas. For the courier columns and several
    // position columns, the headers differ from the SQL field names.
    QCOMPARE(headers(m_window->documentGrid()),
             QStringLiteral("data_doc,tip_doc,nr_doc,nrAWB,statusAWB,dataFinalizareAwb,nrCmdRidicare,statusCmdRidicare,"
                            "dataFinalizareOrder,partener,partener_punct_lucru,data_anulare,emitent,transport_nr,"
                            "data_livrare,magSursa,magDest"));
    QCOMPARE(headers(m_window->positionGrid()),
             QStringLiteral("scv,articol,cant,um,simptom,data_achizitie,nr_achizitie,awb_trimitere,stare,detaliu_text,"
                            "depanator,detaliu_articol"));
    QCOMPARE(headers(m_window->shipmentGrid()),
             QStringLiteral("dataAWB,nrAWB,nrCmdRidicare,dataOraIns,emitentAWB,statusAWB,dataFinalizareAwb,"
                            "statusCmdRidicare,dataFinalizareOrder"));
}

// The end date is today and the start is one month back. Closing only hides the window: the
// QPointer still holds it. A second show resets the period but keeps the four documents and RS1's
// three shipments. showOrRaise on a window already visible leaves the dates as the operator set
// them.
void DocumentWindowGuiTest::showSetsThePeriodAndClosingOnlyHides()
{
    // The show read the day at most one step after m_shownOn (a run across midnight).
    QDate today = child<QDateEdit>(m_window, "cxDateEditSf")->date();
    QVERIFY(today == m_shownOn || today == m_shownOn.addDays(1));
    QCOMPARE(child<QDateEdit>(m_window, "cxDateEditIncep")->date(), today.addMonths(-1));

    searchMarch();
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 4);
    QPointer<TfRepServCauta> window = m_window;
    QVERIFY(m_window->close());
    QVERIFY(window);
    QVERIFY(!m_window->isVisible());

    // Shown again: the period starts over, the lists stay.
    const QDate beforeSecondShow = QDate::currentDate();
    m_window->showOrRaise();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    today = child<QDateEdit>(m_window, "cxDateEditSf")->date();
    QVERIFY(today == beforeSecondShow || today == beforeSecondShow.addDays(1));
    QCOMPARE(child<QDateEdit>(m_window, "cxDateEditIncep")->date(), today.addMonths(-1));
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 4);
    QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), 3);

    // "Documente" on a window already shown changes nothing in it.
    child<QDateEdit>(m_window, "cxDateEditSf")->setDate(QDate(2025, 3, 31));
    m_window->showOrRaise();
    QCOMPARE(child<QDateEdit>(m_window, "cxDateEditSf")->date(), QDate(2025, 3, 31));
}

// The search fills all three grids, shows no message and sends exactly one request to the
// simulator, the token login. Row 0, RS1, is current, so the counter reads "1 / 4". Clicking row 2
// and pressing Up move the current document, and the position and shipment grids follow each time.
void DocumentWindowGuiTest::searchFillsTheGridsAndDetailsFollowTheSelection()
{
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 0);
    searchMarch();
    QVERIFY(m_messages.entries.empty());
    DataGrid* documents = m_window->documentGrid();
    QCOMPARE(
        shown(documents, "nr_doc"),
        (QStringList { QStringLiteral("RS1"), QStringLiteral("FC1"), QStringLiteral("RS2"), QStringLiteral("FC2") }));
    // The grid shows timestamps as "yyyy-MM-dd hh:mm:ss".
    QCOMPARE(shown(documents, "data_finalizare_awb").first(), QStringLiteral("2025-03-04 16:20:05"));
    QCOMPARE(shown(documents, "nr_awb_terti_fan").first(), QStringLiteral("A101"));
    QCOMPARE(documents->counterText(), QStringLiteral("1 / 4"));
    QCOMPARE(shown(m_window->positionGrid(), "articol"),
             (QStringList { QStringLiteral("Incarcator 65W"), QStringLiteral("Laptop Dell Latitude") }));
    QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), 3);
    QCOMPARE(m_sim->log().size(), size_t(1));

    clickRow(documents, 2);
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("RS2"));
    QCOMPARE(shown(m_window->positionGrid(), "articol"), QStringList { QStringLiteral("Telefon mobil") });
    QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), 0);

    QTest::keyClick(documents->view(), Qt::Key_Up);
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("FC1"));
    QCOMPARE(shown(m_window->shipmentGrid(), "nr_awb"), QStringList { QStringLiteral("B200") });
    QCOMPARE(m_window->lists().shipment(QStringLiteral("nr_awb")).toString(), QStringLiteral("B200"));

    // The shipment the operator selects is the current shipment.
    clickRow(documents, 0);
    // Compared with the text shown in that row, because the shipment rows come in no fixed order.
    clickRow(m_window->shipmentGrid(), 2);
    QCOMPARE(m_window->lists().currentShipment(), 2);
    QCOMPARE(m_window->lists().shipment(QStringLiteral("nr_awb")).toString(),
             shown(m_window->shipmentGrid(), "nr_awb").at(2));
}

// The second search, with an empty role, shows exactly one error message, keeps the four rows and
// sends no second login.
void DocumentWindowGuiTest::emptyRoleShowsTheMessageAndKeepsTheGrids()
{
    searchMarch();
    m_dmCon->glUserRol.clear();
    searchMarch();
    QCOMPARE(m_messages.entries.size(), size_t(1));
    QVERIFY(m_messages.entries.front().isError);
    QCOMPARE(m_messages.last(),
             QStringLiteral("Userul \"ion\" nu are configurat rolul in aplicatie, contactati KORLIN."));
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 4);
    QCOMPARE(m_sim->log().size(), size_t(1));
}

// Filtering by partner is a case-insensitive substring match that includes spaces: "ELECTRO s"
// leaves RS2. Ctrl+A selects the text so the next keys replace it. When the filter hides the
// current document, the current document moves to a visible row, and clearing the filter keeps
// that row current.
void DocumentWindowGuiTest::typingIntoTheDocumentFilterShowsTheMatchingRows()
{
    searchMarch();
    DataGrid* documents = m_window->documentGrid();
    auto* partner = documents->findChild<QLineEdit*>(QStringLiteral("filter_partener"));
    QVERIFY(partner);
    QTest::mouseClick(partner, Qt::LeftButton);
    QTest::keyClicks(partner, QStringLiteral("SRL"));
    QCOMPARE(shown(documents, "nr_doc"),
             (QStringList { QStringLiteral("RS1"), QStringLiteral("RS2"), QStringLiteral("FC2") }));
    QTest::keyClick(partner, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(partner, QStringLiteral("ELECTRO s"));
    QCOMPARE(shown(documents, "nr_doc"), QStringList { QStringLiteral("RS2") });
    QCOMPARE(documents->counterText(), QStringLiteral("1 / 1"));
    // The current document went with the filter, and the details with it.
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("RS2"));
    QCOMPARE(shown(m_window->positionGrid(), "articol"), QStringList { QStringLiteral("Telefon mobil") });

    partner->clear();
    QCOMPARE(documents->visibleRowCount(), 4);
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("RS2"));
}

// The position and shipment filters also match regardless of case. When filtering hides the
// current shipment, the current shipment moves to a shipment still in view.
void DocumentWindowGuiTest::typingIntoThePositionAndShipmentFiltersShowsTheMatchingRows()
{
    searchMarch();
    DataGrid* positions = m_window->positionGrid();
    auto* article = positions->findChild<QLineEdit*>(QStringLiteral("filter_articol"));
    QTest::mouseClick(article, Qt::LeftButton);
    QTest::keyClicks(article, QStringLiteral("LAPTOP"));
    QCOMPARE(shown(positions, "articol"), QStringList { QStringLiteral("Laptop Dell Latitude") });
    QCOMPARE(positions->counterText(), QStringLiteral("1 / 1"));

    DataGrid* shipments = m_window->shipmentGrid();
    QCOMPARE(shipments->visibleRowCount(), 3);
    auto* status = shipments->findChild<QLineEdit*>(QStringLiteral("filter_status_awb"));
    QTest::mouseClick(status, Qt::LeftButton);
    QTest::keyClicks(status, QStringLiteral("livr"));
    QCOMPARE(shown(shipments, "nr_awb"), QStringList { QStringLiteral("A101") });
    // The shipment the buttons act on is the one left in sight.
    QCOMPARE(m_window->lists().shipment(QStringLiteral("nr_awb")).toString(), QStringLiteral("A101"));
    QTest::keyClick(status, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(status, QStringLiteral("ANUL"));
    QCOMPARE(shipments->visibleRowCount(), 2);
    QVERIFY(shown(shipments, "nr_awb").contains(m_window->lists().shipment(QStringLiteral("nr_awb")).toString()));

    // The filters stay while the operator moves to another document, as the document grid's do.
    clickRow(m_window->documentGrid(), 1);
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("FC1"));
    QCOMPARE(positions->visibleRowCount(), 0);
    QCOMPARE(shipments->visibleRowCount(), 0);
    article->clear();
    status->clear();
    QCOMPARE(shown(positions, "articol"), QStringList { QStringLiteral("Imprimanta laser") });
    QCOMPARE(shown(shipments, "nr_awb"), QStringList { QStringLiteral("B200") });
}

// RS9, dated 2 March, sorts before RS2, so the re-read moves RS2 from the third row to the fourth.
// The selection follows RS2, and the counter reads "4 / 5".
void DocumentWindowGuiTest::reReadKeepsTheSelectedDocument()
{
    searchMarch();
    clickRow(m_window->documentGrid(), 2);
    seed::document(m_db->business(), QDate(2025, 3, 2), QStringLiteral("RepServ"), QStringLiteral("RS9"),
                   QStringLiteral("Nou SRL"));
    m_window->lists().refreshDocuments();
    DataGrid* documents = m_window->documentGrid();
    QCOMPARE(documents->visibleRowCount(), 5);
    QCOMPARE(documents->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("RS2"));
    QCOMPARE(documents->counterText(), QStringLiteral("4 / 5"));
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), QStringLiteral("RS2"));
}

// showJson blocks while the dialog runs. The zero-delay timer therefore fires inside it, checks
// the widgets, then closes the dialog. Valid JSON is re-laid out with four-space indents and keeps
// "1.50" as written. After either reject() or close(), pJsonString and pLabel are empty.
void DocumentWindowGuiTest::jsonViewerShowsTheTextLaidOutAndForgetsItOnClose()
{
    TfJsonPretty viewer;
    QCOMPARE(viewer.windowTitle(), QStringLiteral("fJsonPretty"));
    // Its widgets are made at the first show.
    QVERIFY(!viewer.findChild<QPlainTextEdit*>());
    QLabel* label = nullptr;
    QPlainTextEdit* memo = nullptr;

    bool checked = false;
    // A failing QVERIFY or QCOMPARE only returns from this lambda, so checked being true shows
    // that every check inside it passed.
    QTimer::singleShot(0, &viewer, [&] {
        label = viewer.findChild<QLabel*>(QStringLiteral("Label1"));
        memo = viewer.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        QVERIFY(label && memo);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(label->text(), QStringLiteral("Json AWB trimis. AWB = A101"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("{\n    \"info\": {\n        \"weight\": 1.50\n    }\n}"));
        checked = true;
        viewer.reject();
    });
    viewer.showJson(QStringLiteral("Json AWB trimis. AWB = A101"), QStringLiteral("{\"info\":{\"weight\":1.50}}"));
    QVERIFY(checked);
    QVERIFY(viewer.pJsonString.isEmpty());
    QVERIFY(viewer.pLabel.isEmpty());

    // Text that is not JSON is shown as it is; closing the window forgets it too.
    checked = false;
    QTimer::singleShot(0, &viewer, [&] {
        QCOMPARE(memo->toPlainText(), QStringLiteral("{\"trunchiat\":"));
        checked = true;
        viewer.close();
    });
    viewer.showJson(QStringLiteral("Json comanda trimisa. Id comanda = 5001"), QStringLiteral("{\"trunchiat\":"));
    QVERIFY(checked);
    QVERIFY(viewer.pJsonString.isEmpty());
    QVERIFY(viewer.pLabel.isEmpty());
}

// Creates the application and runs every private slot; the moc include supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QTEST_MAIN(DocumentWindowGuiTest)
#include "DocumentWindowGuiTest.moc"
