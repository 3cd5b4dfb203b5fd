/*
 * GUI tests for the action buttons of the service-document search window: shipment and
 * pickup-order generation, label printing, the JSON and status viewers, deletion, and bulk status
 * refresh. They run against a ShipmentWorld that holds a database and a courier simulator. init
 * resets that world, clears the recording messages and file opener, and builds fresh windows wired
 * to them and to a modal fake pickup form; cleanup destroys the windows. Each test seeds documents
 * and shipments, presses Cauta through search(), selects rows and clicks buttons. It then checks
 * the recorded messages, the requests the simulator logged, and the stored columns. Modal windows
 * are handled by zero-delay timers armed before the click, which read or close the window once it
 * is up.
 */
#include "FakePickupForm.h"
#include "ProgramWindows.h"
#include "ShipmentWorld.h"
#include "app/AppTitle.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/JsonPrettyPrinter.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Runs `beforeAnswer` when a question comes up, as if someone else acted while the operator read it.
class InterruptedMessages : public RecordingMessages
{
public:
    // The action is taken out with std::exchange before it runs, so it fires on the first question
    // only and cannot run again on a later one. The recorded answer is returned afterwards.
    bool question(QWidget* parent, const QString& message) override
    {
        if (beforeAnswer)
            std::exchange(beforeAnswer, {})();
        return RecordingMessages::question(parent, message);
    }

    // Empty means no interruption. init clears it, so an action set by one test never reaches the
    // next.
    std::function<void()> beforeAnswer;
};

} // namespace

class ActionsGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void buttonsBeforeASearch();
    void generationIsRefusedForADocumentWithAShipment();
    void generationOpensThePickupFormForTheCurrentDocument();
    void generationStoredButListsNotReReadSaysSo();
    void generationRefusesADocumentNoLongerListed();
    void buttonsActOnlyOnTheRowsShown_data();
    void buttonsActOnlyOnTheRowsShown();
    void labelIsDownloadedAndOpened();
    void labelThatCannotBeShownIsReported();
    void jsonViewsShowWhatWasSent();
    void deletionRemovesOrderAwbAndRow();
    void deletionWithoutOrderDeletesOnlyTheAwb();
    void failedAwbDeletionKeepsTheRowWithoutOrderAndCanBeResumed();
    void deletionFinishesTheShipmentItStartedWith_data();
    void deletionFinishesTheShipmentItStartedWith();
    void deletionStopsWhenItsShipmentIsNoLongerRecorded();
    void refusedDeletionAsksWhetherToForgetTheRecord_data();
    void refusedDeletionAsksWhetherToForgetTheRecord();
    void bulkRefreshCanBeStoppedBetweenShipments();
    void bulkRefreshListsFailedShipmentsInAnErrorBox();
    void bulkRefreshShowsTheCouriersWaitAndStopsDuringIt();
    void currentStatusIsShownInTheViewer();

private:
    // What clickForViewer saw. opened stays false when the JSON viewer never became visible, and
    // then heading and text stay empty.
    struct Viewer
    {
        bool opened = false;
        QString heading;
        QString text;
    };

    void click(const char* button);
    void search();
    void selectDocument(const QString& nrDoc);
    DocumentKey addDoc(const char* nrDoc);
    // Clicks `button`; when the JSON viewer comes up, reads it and closes it.
    Viewer clickForViewer(const char* button);
    // Clicks "Generare AWB si comanda ridicare"; `inForm` runs while the pickup form is up and decides how it ends.
    bool clickGenerate(const std::function<void(FakePickupForm&)>& inForm);
    QString lastError() const;
    // The deletions the simulator received, in order.
    std::vector<ReceivedRequest> deletions() const;
    QString shownShipmentValue(const char* field) const;
    // Types `text` into the filter cell of `field` under the grid's header.
    void typeFilter(DataGrid* grid, const char* field, const QString& text);
    QStringList deletedPaths() const;

    // Created once for the whole test case and reset in init, so the database and simulator are
    // shared but start each test clean.
    std::unique_ptr<ShipmentWorld> m_world;
    InterruptedMessages m_messages;
    RecordingFileOpener m_opener;
    FakePickupForm m_form;
    // Declared after m_form, so the form already exists when the launcher is constructed from it.
    ModalPickupForm<FakePickupForm> m_launcher { m_form };
    // Both window pointers point into m_windows and own nothing. cleanup clears m_window before
    // the windows are destroyed.
    TfJsonPretty* m_json = nullptr;
    std::unique_ptr<DeskWindows> m_windows;
    TfRepServCauta* m_window = nullptr;
};

void ActionsGuiTest::initTestCase()
{
    m_world = std::make_unique<ShipmentWorld>();
}

void ActionsGuiTest::cleanupTestCase()
{
    m_world.reset();
}

void ActionsGuiTest::init()
{
    m_world->reset();
    m_messages.clear();
    m_messages.beforeAnswer = {};
    m_opener.opened.clear();
    m_opener.accepts = true;
    // The windows are rebuilt for every test, after the world and recorders are reset, so no grid
    // contents, filters or current rows carry over between tests.
    m_windows = std::make_unique<DeskWindows>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages,
                                              m_launcher, m_opener);
    m_window = &m_windows->fRepServCauta;
    m_json = &m_windows->fJsonPretty;
    m_window->show();
}

void ActionsGuiTest::cleanup()
{
    m_window = nullptr;
    m_windows.reset();
}

void ActionsGuiTest::click(const char* button)
{
    auto* b = m_window->findChild<QPushButton*>(QLatin1String(button));
    // A missing button fails the test, but QVERIFY2 returns only from this helper, so the calling
    // test carries on.
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void ActionsGuiTest::search()
{
    click("ButtonCauta");
    // Clearing after Cauta leaves later checks with only what the action under test said.
    m_messages.clear();
}

void ActionsGuiTest::selectDocument(const QString& nrDoc)
{
    // Scans the whole result set, not just the visible rows, and makes each matching row current.
    // The QCOMPARE then checks through lists().document that the window really has nrDoc as its
    // current document. It fails if that row is missing or cannot become current.
    const PgResult& documents = m_window->lists().dsRepServ();
    for (int row = 0; row < documents.rowCount(); ++row) {
        if (documents.text(row, QStringLiteral("nr_doc")) == nrDoc)
            m_window->documentGrid()->setCurrentRow(row);
    }
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), nrDoc);
}

DocumentKey ActionsGuiTest::addDoc(const char* nrDoc)
{
    // Today's date and tip RepServ match the document the world adds, so the key can be compared
    // directly with form.document.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), QString::fromUtf8(nrDoc) };
    m_world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    return key;
}

ActionsGuiTest::Viewer ActionsGuiTest::clickForViewer(const char* button)
{
    Viewer viewer;
    // The timer is armed before the click so it can run while the viewer is up. If the viewer
    // never appeared, it does nothing and opened stays false. The processEvents after the click
    // makes a pending timer fire here rather than during a later step.
    QTimer::singleShot(0, m_json, [&] {
        if (!m_json->isVisible())
            return;
        viewer.opened = true;
        viewer.heading = m_json->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        viewer.text = m_json->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        m_json->accept();
    });
    click(button);
    QCoreApplication::processEvents();
    return viewer;
}

bool ActionsGuiTest::clickGenerate(const std::function<void(FakePickupForm&)>& inForm)
{
    bool shown = false;
    // The same pattern as clickForViewer, for the pickup form. inForm decides how the form ends,
    // and a form it left open is rejected so the click returns. The return value only says whether
    // the form came up.
    QTimer::singleShot(0, &m_form, [&] {
        if (!m_form.isVisible())
            return;
        shown = true;
        inForm(m_form);
        if (m_form.isVisible())
            m_form.reject();
    });
    click("ButtonGenAwbRidicare");
    QCoreApplication::processEvents();
    return shown;
}

QString ActionsGuiTest::lastError() const
{
    // Walks from newest to oldest, so the result is the latest error even when information
    // messages followed it. Returns an empty string when no error was recorded.
    for (auto it = m_messages.entries.rbegin(); it != m_messages.entries.rend(); ++it) {
        if (it->isError)
            return it->text;
    }
    return QString();
}

std::vector<ReceivedRequest> ActionsGuiTest::deletions() const
{
    std::vector<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_world->sim.log()) {
        if (request.method == QLatin1String("DELETE"))
            found.push_back(request);
    }
    return found;
}

QString ActionsGuiTest::shownShipmentValue(const char* field) const
{
    return m_window->shipmentGrid()->currentValue(QLatin1String(field)).toString();
}

void ActionsGuiTest::typeFilter(DataGrid* grid, const char* field, const QString& text)
{
    // The filter cell is found by the name "filter_" plus the field. Ctrl+A selects any text
    // already there, so the typed text replaces it instead of adding to it.
    auto* cell = grid->findChild<QLineEdit*>(QStringLiteral("filter_") + QLatin1String(field));
    QVERIFY2(cell, field);
    QTest::mouseClick(cell, Qt::LeftButton);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, text);
}

QStringList ActionsGuiTest::deletedPaths() const
{
    QStringList paths;
    for (const ReceivedRequest& request : deletions())
        paths << request.path + QLatin1Char('?') + request.query;
    return paths;
}

void ActionsGuiTest::buttonsBeforeASearch()
{
    // The search prompt is compared in the form errorDisplayText gives it. The two JSON buttons
    // use their own messages as they stand.
    const QString search = errorDisplayText(QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    const struct
    {
        const char* button;
        QString message;
    } cases[] = {
        { "ButtonGenAwbRidicare", search },
        { "ButtonPrintPdfAwb", search },
        { "BitBtn1", search },
        { "ButtonPreluareStatus", search },
        { "ButtonVizualizeazaStatusAWB", search },
        { "ButtonVeziJsonAwb", QStringLiteral("Nu aveti AWB generat.") },
        { "ButtonVeziJsonCmd", QStringLiteral("Nu aveti comanda de ridicare generata.") },
    };
    // Each button must record exactly one error and open no viewer. After all seven buttons, no
    // request has reached the simulator, no file was opened, and the pickup form never appeared.
    for (const auto& c : cases) {
        m_messages.clear();
        QVERIFY(!clickForViewer(c.button).opened);
        QCOMPARE(m_messages.entries.size(), std::size_t(1));
        QVERIFY(m_messages.entries[0].isError);
        QCOMPARE(m_messages.last(), c.message);
    }
    QVERIFY(m_world->sim.log().empty());
    QVERIFY(m_opener.opened.isEmpty());
    QVERIFY(!m_form.isVisible());
}

void ActionsGuiTest::generationIsRefusedForADocumentWithAShipment()
{
    // Only S1 exists and it has a shipment, so S1 is the document current after the search.
    m_world->bookShipment(addDoc("S1"));
    search();
    QVERIFY(!clickGenerate([](FakePickupForm&) {}));
    QCOMPARE(lastError(), QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata."));

    // A shipment stored meanwhile by someone else counts as well.
    addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));
    // The shipment is stored after the search, so the grid has not seen it. The refusal, and the
    // shipment grid then showing it, require generation to re-read the document's shipments before
    // deciding.
    m_world->addShipment(QStringLiteral("2000000000001"), QStringLiteral("7001"),
                         { QDate::currentDate(), QStringLiteral("RepServ"), QStringLiteral("S2") });
    QVERIFY(!clickGenerate([](FakePickupForm&) {}));
    QCOMPARE(lastError(), QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata."));
    QCOMPARE(shownShipmentValue("nr_awb"), QStringLiteral("2000000000001"));
}

void ActionsGuiTest::generationOpensThePickupFormForTheCurrentDocument()
{
    addDoc("S1");
    const DocumentKey s2 = addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));

    // Closed without generating: nothing changes, nothing is said.
    QVERIFY(clickGenerate([](FakePickupForm& form) { form.reject(); }));
    QCOMPARE(m_form.document, s2);
    QVERIFY(m_messages.entries.empty());
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);

    QVERIFY(clickGenerate([this](FakePickupForm& form) {
        // The form stores the shipment itself and accepts. The window must then report success
        // once and show the new AWB and order id on the same document row, S2.
        m_world->addShipment(QStringLiteral("2000000000009"), QStringLiteral("7009"), form.document);
        form.accept();
    }));
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(!m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(), QStringLiteral("S-a generat AWB si comanda ridicare"));
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("S2"));
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_awb_terti_fan")).toString(),
             QStringLiteral("2000000000009"));
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_comanda_ridicare_terti_fan")).toString(),
             QStringLiteral("7009"));
    QCOMPARE(shownShipmentValue("nr_awb"), QStringLiteral("2000000000009"));
}

void ActionsGuiTest::generationStoredButListsNotReReadSaysSo()
{
    const DocumentKey key = addDoc("S1");
    search();
    QString nrAwb;
    // If the test aborts midway, the guard renames the table back so later tests still find
    // doc_poz. "if exists" makes the guard do nothing once the test has renamed the table back
    // itself.
    const auto restore = qScopeGuard(
        [this] { m_world->exec(QStringLiteral("alter table if exists doc_poz_ascuns rename to doc_poz")); });
    QVERIFY(clickGenerate([&](FakePickupForm& form) {
        nrAwb = m_world->bookShipment(form.document);
        // The positions cannot be read once the shipment is stored.
        m_world->exec(QStringLiteral("alter table doc_poz rename to doc_poz_ascuns"));
        form.accept();
    }));

    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    // A single error message: the success text first, then the database error from the failed
    // re-read, which names doc_poz.
    const QString prefix = QStringLiteral("S-a generat AWB si comanda ridicare, dar listele nu au putut fi recitite: ");
    QVERIFY2(m_messages.last().startsWith(prefix), qPrintable(m_messages.last()));
    QVERIFY2(m_messages.last().mid(prefix.size()).contains(QStringLiteral("doc_poz")), qPrintable(m_messages.last()));
    // The shipment was stored for S1 even though the message is an error.
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_doc")), key.nrDoc);

    // Once the database answers again, the next action shows the shipment.
    m_world->exec(QStringLiteral("alter table doc_poz_ascuns rename to doc_poz"));
    search();
    QCOMPARE(shownShipmentValue("nr_awb"), nrAwb);
}

void ActionsGuiTest::generationRefusesADocumentNoLongerListed()
{
    addDoc("S1");
    addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));
    // Removed in the ERP meanwhile: the re-read would make S1 current, which the operator did not choose.
    m_world->exec(QStringLiteral("delete from doc where nr_doc = 'S2'"));
    QVERIFY(!clickGenerate([](FakePickupForm&) {}));
    QCOMPARE(lastError(), errorDisplayText(QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\"")));
    QCOMPARE(m_window->documentGrid()->visibleRowCount(), 1);
}

void ActionsGuiTest::buttonsActOnlyOnTheRowsShown_data()
{
    // Three ways to leave nothing actionable: filter the documents down to none, make a group
    // header the current row, or filter the shipments down to none.
    QTest::addColumn<QString>("hidden");
    QTest::newRow("document filter hides every document") << QStringLiteral("documents filtered");
    QTest::newRow("document group header current") << QStringLiteral("group header");
    QTest::newRow("shipment filter hides every shipment") << QStringLiteral("shipments filtered");
}

void ActionsGuiTest::buttonsActOnlyOnTheRowsShown()
{
    QFETCH(QString, hidden);
    // The first document, which a list falls back to, has a shipment and a position.
    const DocumentKey s1 = addDoc("S1");
    addDoc("S2");
    const QString nrAwb = m_world->bookShipment(s1);
    const QString idOrder = m_world->column(nrAwb, QStringLiteral("id_order"));
    m_world->exec(QStringLiteral("insert into doc_poz(data_doc, tip_doc, nr_doc, scv, articol) "
                                 "values (current_date, 'RepServ', 'S1', 1, 'Laptop')"));
    search();
    QCOMPARE(shownShipmentValue("nr_awb"), nrAwb);
    const std::size_t requestsBefore = m_world->sim.log().size();

    DataGrid* documents = m_window->documentGrid();
    // True in the first two cases, where no document row is current. In the shipment case the
    // document stays current but none of its shipments is shown.
    const bool documentHidden = hidden != QLatin1String("shipments filtered");
    if (hidden == QLatin1String("documents filtered")) {
        typeFilter(documents, "nr_doc", QStringLiteral("nimic"));
        QCOMPARE(documents->counterText(), QStringLiteral("0 / 0"));
    } else if (hidden == QLatin1String("group header")) {
        auto* combo = documents->findChild<QComboBox*>(QStringLiteral("groupColumn"));
        combo->setCurrentIndex(combo->findData(QStringLiteral("tip_doc")));
        // setCurrentIndex alone does not emit activated, and the grid groups on activated, so the
        // test emits it by hand.
        Q_EMIT combo->activated(combo->currentIndex());
        QTableView* view = documents->view();
        // After grouping, row 0 of the view is a group header. Clicking it makes that header the
        // view's current row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        QCOMPARE(view->currentIndex().row(), 0);
    } else {
        typeFilter(m_window->shipmentGrid(), "nr_awb", QStringLiteral("nimic"));
        QCOMPARE(m_window->shipmentGrid()->counterText(), QStringLiteral("0 / 0"));
    }
    // With no document current, the position and shipment grids must be empty as well.
    if (documentHidden) {
        QCOMPARE(documents->currentRow(), -1);
        QCOMPARE(m_window->positionGrid()->visibleRowCount(), 0);
        QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), 0);
    }
    // In all three cases no shipment row is current, so no button may act on a shipment.
    QCOMPARE(m_window->shipmentGrid()->currentRow(), -1);

    const QString search = errorDisplayText(QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
    const QString noAwb = QStringLiteral("Nu aveti AWB generat.");
    const struct
    {
        const char* button;
        QString withoutDocument;
        QString withoutShipment;
    } cases[] = {
        { "ButtonGenAwbRidicare", search,
          // Every shipment row of the document counts, shown or not.
          QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata.") },
        { "ButtonPrintPdfAwb", search, QStringLiteral("Nu aveti inregistrari.") },
        { "ButtonVizualizeazaStatusAWB", search, QStringLiteral("Nu aveti inregistrari.") },
        { "BitBtn1", search, noAwb },
        { "ButtonVeziJsonAwb", noAwb, noAwb },
        { "ButtonVeziJsonCmd", QStringLiteral("Nu aveti comanda de ridicare generata."),
          QStringLiteral("Nu aveti comanda de ridicare generata.") },
    };
    for (const auto& c : cases) {
        m_messages.clear();
        QVERIFY2(!clickForViewer(c.button).opened, c.button);
        QCOMPARE(m_messages.entries.size(), std::size_t(1));
        QVERIFY(m_messages.entries[0].isError);
        // Each button gives one error, chosen by whether the document or only its shipments are
        // hidden.
        QCOMPARE(m_messages.last(), documentHidden ? c.withoutDocument : c.withoutShipment);
    }
    QVERIFY(!m_form.isVisible());
    QVERIFY(m_opener.opened.isEmpty());
    // None of the refused buttons reached the courier or changed the stored shipment: no request
    // was sent, the order id is unchanged, and the status is still null.
    QCOMPARE(m_world->sim.log().size(), requestsBefore);
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("id_order")), idOrder);
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("<null>"));

    // The bulk refresh works on every open shipment, whatever is shown.
    m_messages.clear();
    click("ButtonPreluareStatus");
    QCOMPARE(m_messages.last(), QStringLiteral("Statusurile au fost preluate"));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("status_awb")),
             QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));
}

void ActionsGuiTest::labelIsDownloadedAndOpened()
{
    addDoc("S0");
    const QString first = m_world->bookShipment(addDoc("S1"));
    const QString second = m_world->bookShipment(addDoc("S2"));
    search();
    // S0 has no shipment, so printing is refused and nothing is opened.
    selectDocument(QStringLiteral("S0"));
    click("ButtonPrintPdfAwb");
    QCOMPARE(lastError(), QStringLiteral("Nu aveti inregistrari."));
    QVERIFY(m_opener.opened.isEmpty());

    auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    selectDocument(QStringLiteral("S1"));
    // Printing twice opens the label twice, both times at the same path, which is the courier's
    // own label file path.
    click("ButtonPrintPdfAwb");
    click("ButtonPrintPdfAwb");
    QCOMPARE(m_opener.opened.size(), 2);
    const QString path = m_opener.opened[0];
    QCOMPARE(m_opener.opened[1], path);
    QCOMPARE(path, m_world->courier.labelFilePath());
    const QByteArray firstLabel = contents(path);
    QVERIFY(firstLabel.startsWith("%PDF-"));
    QVERIFY(firstLabel.contains(first.toLatin1()));

    selectDocument(QStringLiteral("S2"));
    click("ButtonPrintPdfAwb");
    // value(2) returns an empty string when fewer than three opens were recorded, so a missing
    // open fails this comparison instead of indexing out of range.
    QCOMPARE(m_opener.opened.value(2), path);
    // S2's label overwrites the same file, so the file now contains only the second AWB. The only
    // message in the whole test is the error for S0.
    QVERIFY(contents(path).contains(second.toLatin1()));
    QVERIFY(!contents(path).contains(first.toLatin1()));
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
}

void ActionsGuiTest::labelThatCannotBeShownIsReported()
{
    const QString known = m_world->bookShipment(addDoc("S1"));
    // This AWB is stored in the database but was never booked at the simulator, which is the
    // "unknown" of the next step.
    const QString unknown = QStringLiteral("7000170290031");
    m_world->addShipment(unknown, QStringLiteral("18601901"), addDoc("S2"));
    search();
    auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Saved, but nothing on the machine opens PDF files: the operator learns where the label is.
    m_opener.accepts = false;
    selectDocument(QStringLiteral("S1"));
    click("ButtonPrintPdfAwb");
    const QString path = m_world->courier.labelFilePath();
    // A refusing opener still records the path. The error tells the operator where the file was
    // saved, using native separators.
    QCOMPARE(m_opener.opened, QStringList { path });
    QCOMPARE(lastError(),
             QStringLiteral("Eticheta a fost salvata in ") + QDir::toNativeSeparators(path)
                 + QStringLiteral(", dar nu exista un program care sa deschida fisiere PDF."));
    const QByteArray label = contents(path);
    QVERIFY(label.startsWith("%PDF-"));
    QVERIFY(label.contains(known.toLatin1()));

    // The courier does not know the AWB and says so in a 200 answer: no file is replaced, nothing is opened.
    m_opener.accepts = true;
    selectDocument(QStringLiteral("S2"));
    click("ButtonPrintPdfAwb");
    QCOMPARE(lastError(), QStringLiteral("Eticheta AWB %1 nu a fost primita. AWB-ul %1 nu a fost gasit.").arg(unknown));
    // The failed download adds no open and leaves the earlier label's bytes unchanged. The two
    // messages are the two errors of this test.
    QCOMPARE(m_opener.opened.size(), 1);
    QCOMPARE(contents(path), label);
    QCOMPARE(m_messages.entries.size(), std::size_t(2));
}

void ActionsGuiTest::jsonViewsShowWhatWasSent()
{
    const DocumentKey key = addDoc("S1");
    m_world->addShipment(QStringLiteral("2000000000001"), QStringLiteral("7001"), key);
    // Making json_order invalid JSON shows the two viewers handle text differently. The AWB JSON
    // comes back pretty-printed with a 4-space indent, while the order text is shown as stored.
    m_world->exec(QStringLiteral("update awb_terti_fan set json_order = 'nu este json'"));
    search();

    const Viewer awb = clickForViewer("ButtonVeziJsonAwb");
    QVERIFY(awb.opened);
    QCOMPARE(awb.heading, QStringLiteral("Json AWB trimis. AWB = 2000000000001"));
    QCOMPARE(awb.text, prettyPrintJson(QStringLiteral("{\"awb\":\"2000000000001\",\"shipments\":[1,2]}")));
    QVERIFY(awb.text.contains(QStringLiteral("\n    \"shipments\"")));

    const Viewer order = clickForViewer("ButtonVeziJsonCmd");
    QVERIFY(order.opened);
    QCOMPARE(order.heading, QStringLiteral("Json comanda trimisa. Id comanda = 7001"));
    QCOMPARE(order.text, QStringLiteral("nu este json"));
    QVERIFY(m_messages.entries.empty());
    // The viewer forgets what it showed.
    QCOMPARE(m_json->pJsonString, QString());
    QCOMPARE(m_json->pLabel, QString());
}

void ActionsGuiTest::deletionRemovesOrderAwbAndRow()
{
    const QString nrAwb = m_world->bookShipment(addDoc("S1"));
    const QString idOrder = m_world->column(nrAwb, QStringLiteral("id_order"));
    search();
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_awb_terti_fan")).toString(), nrAwb);

    click("BitBtn1");
    QVERIFY(m_messages.entries.empty());
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
    const std::vector<ReceivedRequest> log = deletions();
    // Exactly two DELETEs, the order first and then the AWB, each carrying its own id in the
    // query.
    QCOMPARE(log.size(), std::size_t(2));
    QCOMPARE(log[0].path, QStringLiteral("/order"));
    QVERIFY(log[0].query.contains(QStringLiteral("id=") + idOrder));
    QCOMPARE(log[1].path, QStringLiteral("/awb"));
    QVERIFY(log[1].query.contains(QStringLiteral("awb=") + nrAwb));
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);
    // The document row's AWB column is cleared along with the shipment grid.
    QVERIFY(m_window->documentGrid()->currentValue(QStringLiteral("nr_awb_terti_fan")).isNull());

    // The document is free for a new shipment.
    QVERIFY(clickGenerate([](FakePickupForm& form) { form.reject(); }));
    QCOMPARE(m_form.document.nrDoc, QStringLiteral("S1"));
}

void ActionsGuiTest::deletionWithoutOrderDeletesOnlyTheAwb()
{
    const QString nrAwb = m_world->bookAwb();
    // A null order id stores a shipment that has an AWB but no pickup order.
    m_world->addShipment(nrAwb, QVariant(), addDoc("S1"));
    addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));
    click("BitBtn1");
    // S2 has no shipment, so deletion is refused before any request is sent.
    QCOMPARE(lastError(), QStringLiteral("Nu aveti AWB generat."));

    QVERIFY(deletions().empty());

    m_messages.clear();
    selectDocument(QStringLiteral("S1"));
    click("BitBtn1");
    QVERIFY(m_messages.entries.empty());
    const std::vector<ReceivedRequest> log = deletions();
    QCOMPARE(log.size(), std::size_t(1));
    // Without an order, only the AWB deletion is sent.
    QCOMPARE(log[0].path, QStringLiteral("/awb"));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
}

void ActionsGuiTest::failedAwbDeletionKeepsTheRowWithoutOrderAndCanBeResumed()
{
    const QString nrAwb = m_world->bookShipment(addDoc("S1"));
    search();
    // The simulator answers the AWB deletion with 422. The order deletion before it still goes
    // through.
    ScriptedAnswer refused;
    refused.method = QStringLiteral("DELETE");
    refused.path = QStringLiteral("/awb");
    refused.status = 422;
    refused.body = R"({"status":"fail","message":"Serviciu indisponibil"})";
    m_world->sim.script(refused);

    click("BitBtn1");
    QVERIFY2(lastError().startsWith(QStringLiteral("(Eroare ")), qPrintable(lastError()));
    QVERIFY(lastError().contains(QStringLiteral("422")));
    // Once the order is deleted, its id is cleared in the database and in both grids even though
    // the AWB step failed. A second press therefore does not delete the order again.
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("id_order")), QStringLiteral("<null>"));
    QCOMPARE(shownShipmentValue("nr_awb"), nrAwb);
    QVERIFY(m_window->shipmentGrid()->currentValue(QStringLiteral("id_order")).isNull());
    QVERIFY(m_window->documentGrid()->currentValue(QStringLiteral("nr_comanda_ridicare_terti_fan")).isNull());

    // Without its order the shipment still shows the AWB's JSON, not the order's.
    m_messages.clear();
    QVERIFY(!clickForViewer("ButtonVeziJsonCmd").opened);
    QCOMPARE(lastError(), QStringLiteral("Nu aveti comanda de ridicare generata."));
    const Viewer awb = clickForViewer("ButtonVeziJsonAwb");
    QVERIFY(awb.opened);
    QCOMPARE(awb.heading, QStringLiteral("Json AWB trimis. AWB = ") + nrAwb);

    // Pressed again, only the AWB is left to delete.
    click("BitBtn1");
    const std::vector<ReceivedRequest> log = deletions();
    // Three requests: the first order deletion, the refused AWB deletion, and the AWB deletion
    // sent again on the second press.
    QCOMPARE(log.size(), std::size_t(3));
    QCOMPARE(log[0].path, QStringLiteral("/order"));
    QCOMPARE(log[1].path, QStringLiteral("/awb"));
    QCOMPARE(log[2].path, QStringLiteral("/awb"));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);
}

void ActionsGuiTest::deletionFinishesTheShipmentItStartedWith_data()
{
    // After the order's deletion the shipment no longer passes a filter on its order id.
    QTest::addColumn<QString>("filtered");
    // "+" builds an id that starts with the first order id, and with it the id filter shows both
    // shipments. "1" is an id the filter hides. An empty value adds no other shipment.
    QTest::addColumn<QString>("otherOrder"); // "+": the first shipment's order id with a digit added
    QTest::newRow("shipment filter: another shipment becomes current")
        << QStringLiteral("cxGrid3") << QStringLiteral("+");
    QTest::newRow("shipment filter: no shipment left shown") << QStringLiteral("cxGrid3") << QStringLiteral("1");
    QTest::newRow("document filter: no document left shown") << QStringLiteral("cxGrid1") << QString();
}

void ActionsGuiTest::deletionFinishesTheShipmentItStartedWith()
{
    QFETCH(QString, filtered);
    QFETCH(QString, otherOrder);
    const DocumentKey key = addDoc("S1");
    addDoc("S2");
    const QString nrAwb = m_world->bookShipment(key, 2);
    const QString idOrder = m_world->column(nrAwb, QStringLiteral("id_order"));
    // Another shipment of the document, which the deletion must leave alone.
    const QString otherAwb = QStringLiteral("2000000000077");
    // With "+", idOrder followed by '0' passes the same filter as idOrder, so once the first
    // shipment loses its order id, the other one may become the visible current row.
    const QString otherId = otherOrder == QLatin1String("+") ? idOrder + QLatin1Char('0') : otherOrder;
    if (!otherOrder.isEmpty())
        m_world->addShipment(otherAwb, otherId, key, 3);
    search();
    selectDocument(QStringLiteral("S1"));

    if (filtered == QLatin1String("cxGrid1")) {
        typeFilter(m_window->documentGrid(), "nr_comanda_ridicare_terti_fan", idOrder);
        QCOMPARE(m_window->documentGrid()->visibleRowCount(), 1);
    } else {
        typeFilter(m_window->shipmentGrid(), "id_order", idOrder);
        QCOMPARE(m_window->shipmentGrid()->visibleRowCount(), otherOrder == QLatin1String("+") ? 2 : 1);
        const PgResult& shipments = m_window->shipmentGrid()->result();
        // The loop searches the whole result by AWB so the first shipment is current before the
        // click, whatever the filter shows.
        for (int row = 0; row < shipments.rowCount(); ++row) {
            if (shipments.text(row, QStringLiteral("nr_awb")) == nrAwb)
                m_window->shipmentGrid()->setCurrentRow(row);
        }
    }
    QCOMPARE(shownShipmentValue("nr_awb"), nrAwb);

    // Although the first shipment no longer passes the filter once its order is gone, the AWB
    // deletion must still go to that shipment. The other shipment's order id must stay as it was.
    click("BitBtn1");
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    const QStringList sent = deletedPaths();
    QCOMPARE(sent.size(), 2);
    QVERIFY2(sent[0].startsWith(QStringLiteral("/order?")) && sent[0].contains(QStringLiteral("id=") + idOrder),
             qPrintable(sent[0]));
    QVERIFY2(sent[1].startsWith(QStringLiteral("/awb?")) && sent[1].contains(QStringLiteral("awb=") + nrAwb),
             qPrintable(sent[1]));
    QCOMPARE(m_world->sim.awbDeleted(nrAwb), std::optional<bool>(true));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
    if (!otherOrder.isEmpty())
        QCOMPARE(m_world->column(otherAwb, QStringLiteral("id_order")), otherId);
}

void ActionsGuiTest::deletionStopsWhenItsShipmentIsNoLongerRecorded()
{
    const DocumentKey key = addDoc("S1");
    const QString nrAwb = m_world->bookAwb();
    // Order id 999999 is unknown at the simulator, so the order deletion is refused and a question
    // follows, which the preset answer accepts.
    m_world->addShipment(nrAwb, QStringLiteral("999999"), key, 2);
    const QString otherAwb = m_world->bookShipment(key, 3);
    const QString otherOrder = m_world->column(otherAwb, QStringLiteral("id_order"));
    search();
    const PgResult& shipments = m_window->shipmentGrid()->result();
    for (int row = 0; row < shipments.rowCount(); ++row) {
        if (shipments.text(row, QStringLiteral("nr_awb")) == nrAwb)
            m_window->shipmentGrid()->setCurrentRow(row);
    }
    QCOMPARE(shownShipmentValue("nr_awb"), nrAwb);
    // The order was not deleted at the courier (the operator dropped its record): nothing is said about it.
    const QString message = QStringLiteral("AWB %1 nu mai este inregistrat in program; stergerea lui nu a mai fost "
                                           "trimisa la FanCourier.")
                                .arg(nrAwb);

    // The courier does not know the order; while the operator reads the question, another operator deletes the
    // shipment's row. The AWB step then has no row of its own to act on.
    m_messages.answers = { true };
    m_messages.beforeAnswer = [&] {
        m_world->exec(QStringLiteral("delete from awb_terti_fan where nr_awb = :n"),
                      { { QStringLiteral("n"), nrAwb } });
    };
    click("BitBtn1");
    // Exactly one question. After the answer, the AWB step finds the row gone, reports it, and
    // sends no AWB deletion, so the simulator still has the AWB. The other shipment's order is
    // untouched.
    QCOMPARE(m_messages.questions.size(), std::size_t(1));
    QCOMPARE(lastError(), message);
    QCOMPARE(deletedPaths().size(), 1);
    QVERIFY2(deletedPaths()[0].startsWith(QStringLiteral("/order?")), qPrintable(deletedPaths()[0]));
    QCOMPARE(m_world->sim.awbDeleted(nrAwb), std::optional<bool>(false));
    QCOMPARE(m_world->column(otherAwb, QStringLiteral("id_order")), otherOrder);

    // Gone before the button is pressed: the shipment then current is not the one the operator chose.
    m_messages.clear();
    // A third shipment is made current and then deleted from the database before the click.
    // Deletion must not fall back to whatever shipment the re-read makes current, so no second
    // request is sent.
    const QString thirdAwb = m_world->bookShipment(key, 4);
    search();
    for (int row = 0; row < shipments.rowCount(); ++row) {
        if (shipments.text(row, QStringLiteral("nr_awb")) == thirdAwb)
            m_window->shipmentGrid()->setCurrentRow(row);
    }
    QCOMPARE(shownShipmentValue("nr_awb"), thirdAwb);
    m_world->exec(QStringLiteral("delete from awb_terti_fan where nr_awb = :n"), { { QStringLiteral("n"), thirdAwb } });
    click("BitBtn1");
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QCOMPARE(m_messages.last(),
             QStringLiteral("AWB %1 nu mai este inregistrat in program; stergerea lui nu a mai fost trimisa la "
                            "FanCourier.")
                 .arg(thirdAwb));
    QCOMPARE(deletedPaths().size(), 1);
    QCOMPARE(m_world->sim.awbDeleted(thirdAwb), std::optional<bool>(false));
    QCOMPARE(m_world->column(otherAwb, QStringLiteral("id_order")), otherOrder);
}

void ActionsGuiTest::refusedDeletionAsksWhetherToForgetTheRecord_data()
{
    // kind picks the setup: an AWB unknown at the courier, an unknown order, a 401 on the AWB
    // deletion, or an order already deleted at the courier. yes is the answer given to the
    // question.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("yes");
    QTest::newRow("AWB unknown at the courier, Yes") << QStringLiteral("awb") << true;
    QTest::newRow("AWB unknown at the courier, No") << QStringLiteral("awb") << false;
    QTest::newRow("order unknown at the courier, Yes") << QStringLiteral("order") << true;
    QTest::newRow("order unknown at the courier, No") << QStringLiteral("order") << false;
    QTest::newRow("401 is not a refusal") << QStringLiteral("401") << true;
    QTest::newRow("order cancelled at the courier") << QStringLiteral("cancelled") << false;
}

void ActionsGuiTest::refusedDeletionAsksWhetherToForgetTheRecord()
{
    QFETCH(QString, kind);
    QFETCH(bool, yes);
    const DocumentKey key = addDoc("S1");
    QString nrAwb;
    QString idOrder;
    QStringList expectedDeletions;
    QString question;
    // An AWB number that was never booked at the simulator, with no order, so only /awb is tried
    // and refused.
    if (kind == QLatin1String("awb")) {
        nrAwb = QStringLiteral("2159999999999");
        m_world->addShipment(nrAwb, QVariant(), key);
        expectedDeletions = { QStringLiteral("/awb") };
        question = QStringLiteral("Daca AWB-ul %1 nu mai exista").arg(nrAwb);
    } else if (kind == QLatin1String("order")) {
        // A booked AWB with an unknown order. The AWB deletion follows the refused order deletion
        // only when the answer is yes.
        nrAwb = m_world->bookAwb();
        idOrder = QStringLiteral("999999");
        m_world->addShipment(nrAwb, idOrder, key);
        expectedDeletions = yes ? QStringList { QStringLiteral("/order"), QStringLiteral("/awb") }
                                : QStringList { QStringLiteral("/order") };
        question = QStringLiteral("Daca comanda %1 nu mai exista").arg(idOrder);
    } else if (kind == QLatin1String("401")) {
        nrAwb = m_world->bookAwb();
        m_world->addShipment(nrAwb, QVariant(), key);
        // A 401 is reported as an error and asks no question, so the record is kept.
        ScriptedAnswer unauthorised;
        unauthorised.method = QStringLiteral("DELETE");
        unauthorised.path = QStringLiteral("/awb");
        unauthorised.status = 401;
        unauthorised.body = R"({"message":"Unauthenticated."})";
        m_world->sim.script(unauthorised);
        expectedDeletions = { QStringLiteral("/awb") };
    } else {
        nrAwb = m_world->bookShipment(key);
        idOrder = m_world->column(nrAwb, QStringLiteral("id_order"));
        // The order is deleted at the simulator before the search. The window's own order deletion
        // is then the second /order request, and the AWB deletion follows.
        m_world->courier.procAwbFanCourierDeleteOrder(m_world->dmColvarin.glBaseUrl, m_world->dmColvarin.glUserFan,
                                                      m_world->dmColvarin.glPassFan,
                                                      m_world->dmColvarin.glClientIdOcazional, idOrder);
        expectedDeletions = { QStringLiteral("/order"), QStringLiteral("/order"), QStringLiteral("/awb") };
    }
    search();
    m_messages.answers = { yes };

    click("BitBtn1");
    QStringList sent;
    for (const ReceivedRequest& request : deletions())
        sent << request.path;
    QCOMPARE(sent, expectedDeletions);
    // No question text is set for the 401 and cancelled cases, so no question may be asked in
    // those.
    if (question.isEmpty()) {
        QCOMPARE(m_messages.questions.size(), std::size_t(0));
    } else {
        // The refusal as it is shown today, then the question.
        QVERIFY2(lastError().contains(QStringLiteral("StatusCode = 422")), qPrintable(lastError()));
        QCOMPARE(m_messages.questions.size(), std::size_t(1));
        QCOMPARE(m_messages.questions[0],
                 QStringLiteral("FanCourier refuza stergerea. ") + question
                     + QStringLiteral(" la FanCourier, stergeti doar inregistrarea din program?"));
    }
    // Only the refusal or the 401 is shown; a cancelled order ends the deletion without a word.
    QCOMPARE(m_messages.entries.size(), std::size_t(kind == QLatin1String("cancelled") ? 0 : 1));
    // The record is dropped for a cancelled order, or after a refusal answered yes. Otherwise the
    // row keeps its AWB and its order id, or null when it had none.
    const bool forgotten = (kind == QLatin1String("cancelled")) || (!question.isEmpty() && yes);
    if (forgotten) {
        QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
        QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);
    } else {
        QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), nrAwb);
        QCOMPARE(m_world->column(nrAwb, QStringLiteral("id_order")),
                 idOrder.isEmpty() ? QStringLiteral("<null>") : idOrder);
        if (kind == QLatin1String("401"))
            QVERIFY2(lastError().startsWith(QStringLiteral("(Eroare Delete AWB) - StatusCode = 401")),
                     qPrintable(lastError()));
    }
}

void ActionsGuiTest::bulkRefreshCanBeStoppedBetweenShipments()
{
    const DocumentKey key = addDoc("S1");
    QStringList awbs;
    for (int i = 0; i < 5; ++i)
        awbs << m_world->bookShipment(key, 10 - i);
    search();

    QStringList labels;
    QTimer watcher;
    // A zero-interval timer polls the progress dialog while the refresh runs. It records each new
    // label and presses Cancel once the value reaches 2.
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        if (!progress || !progress->isVisible() || progress->wasCanceled())
            return;
        if (!labels.contains(progress->labelText()))
            labels << progress->labelText();
        if (progress->value() == 2)
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    watcher.start();
    click("ButtonPreluareStatus");
    watcher.stop();

    // The label for the third AWB was already up when Cancel was pressed. Only two statuses are
    // stored, and the report counts 2 of 5.
    QCOMPARE(
        labels,
        (QStringList { QStringLiteral("AWB 1 din 5"), QStringLiteral("AWB 2 din 5"), QStringLiteral("AWB 3 din 5") }));
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(!m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(),
             QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile "
                            "pentru 2 din 5 AWB-uri."));
    const QString registered = QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor");
    const QString none = QStringLiteral("<null>");
    auto statuses = [&] {
        QStringList found;
        for (const QString& nrAwb : awbs)
            found << m_world->column(nrAwb, QStringLiteral("status_awb"));
        return found;
    };
    QCOMPARE(statuses(), (QStringList { registered, registered, none, none, none }));
    // The dialog must be destroyed after the pass, not merely hidden.
    QVERIFY(!m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress")));

    // Uninterrupted, the pass reaches the rest. The courier was asked about all five in the first pass (one batch),
    // so each of them is one step further now.
    m_messages.clear();
    click("ButtonPreluareStatus");
    QCOMPARE(m_messages.last(), QStringLiteral("Statusurile au fost preluate"));
    const QString ridicata = QStringLiteral("Expeditie ridicata");
    QCOMPARE(statuses(), QStringList(5, ridicata));
    // The document shows its latest shipment.
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("status_awb")).toString(), ridicata);
}

void ActionsGuiTest::bulkRefreshListsFailedShipmentsInAnErrorBox()
{
    const DocumentKey key = addDoc("S1");
    QStringList awbs;
    for (int i = 0; i < 3; ++i)
        awbs << m_world->bookShipment(key, 10 - i);
    // The second shipment gets an order id the simulator does not know, so only its order status
    // fails.
    m_world->exec(QStringLiteral("update awb_terti_fan set id_order = '99999999' where nr_awb = :n"),
                  { { QStringLiteral("n"), awbs[1] } });
    search();

    click("ButtonPreluareStatus");
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    // Two lines: the summary with the count of failed AWBs, then one line for the failed AWB with
    // its error.
    const QStringList lines = m_messages.last().split(u'\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:"));
    QVERIFY(lines[1].startsWith(QStringLiteral("AWB ") + awbs[1] + QStringLiteral(": (Eroare status Order)")));
    // The grids were re-read before the box: the document shows its latest shipment's new status.
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("status_awb")).toString(),
             QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));
    QVERIFY(!m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress")));
}

void ActionsGuiTest::bulkRefreshShowsTheCouriersWaitAndStopsDuringIt()
{
    const DocumentKey key = addDoc("S1");
    for (int i = 0; i < 3; ++i)
        m_world->bookShipment(key, 10 - i);
    search();
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = QStringLiteral("/reports/awb/tracking");
    busy.status = 429;
    busy.body = R"({"message":"Too Many Attempts."})";
    // The tracking request is refused with 429 and a one-second Retry-After. Two tracking requests
    // in all show the batch was asked again after the wait and answered.
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("1");
    m_world->sim.script(busy);

    // A wait that runs out: the window counts it down, then the same batch is asked again and answered.
    QStringList waitLabels;
    QTimer watcher;
    watcher.setInterval(0);
    // Only labels starting with the courier's wait text are kept, each once, in the order they
    // appeared.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        if (progress && progress->isVisible() && progress->labelText().startsWith(QStringLiteral("FanCourier"))
            && !waitLabels.contains(progress->labelText()))
            waitLabels << progress->labelText();
    });
    watcher.start();
    click("ButtonPreluareStatus");
    watcher.stop();
    QCOMPARE(m_messages.last(), QStringLiteral("Statusurile au fost preluate"));
    QVERIFY2(!waitLabels.isEmpty(), "the wait was never shown");
    QCOMPARE(waitLabels.first(),
             QStringLiteral("FanCourier a raspuns StatusCode = 429 si a cerut o pauza.\nCererea se trimite din nou "
                            "peste 1 secunda."));
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb/tracking")).size(), std::size_t(2));

    // A long wait, stopped from the window: the pass ends at once, the batch not asked again.
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("30");
    busy.times = -1;
    m_world->sim.script(busy);
    m_messages.clear();
    QString shown;
    QTimer stopper;
    stopper.setInterval(0);
    connect(&stopper, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        if (!progress || !progress->isVisible() || progress->wasCanceled()
            || !progress->labelText().startsWith(QStringLiteral("FanCourier")))
            return;
        shown = progress->labelText();
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    stopper.start();
    click("ButtonPreluareStatus");
    stopper.stop();
    // 10000 ms is far below the 30-second wait, so this passes only if Cancel cut the wait short.
    QVERIFY2(elapsed.elapsed() < 10000, "the wait was not stopped");
    QCOMPARE(shown,
             QStringLiteral("FanCourier a raspuns StatusCode = 429 si a cerut o pauza.\nCererea se trimite din nou "
                            "peste 30 de secunde."));
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(!m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(),
             QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru 0 din 3 "
                            "AWB-uri."));
    QCOMPARE(m_world->requests(QStringLiteral("/reports/awb/tracking")).size(), std::size_t(3));
    QVERIFY(!m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress")));
}

void ActionsGuiTest::currentStatusIsShownInTheViewer()
{
    const QString nrAwb = m_world->bookShipment(addDoc("S1"));
    // The simulator is given one event for this AWB, so the viewer's JSON carries that status
    // name.
    m_world->sim.setAwbEvents(nrAwb, 1);
    search();
    const Viewer viewer = clickForViewer("ButtonVizualizeazaStatusAWB");
    QVERIFY(viewer.opened);
    QCOMPARE(viewer.heading, QStringLiteral("Status AWB ") + nrAwb);
    QVERIFY(viewer.text.contains(QStringLiteral("\"name\": \"Expeditie ridicata\"")));
    // Viewing the status also stores it: the shipment grid afterwards shows the new AWB status and
    // order status.
    QCOMPARE(shownShipmentValue("status_awb"), QStringLiteral("Expeditie ridicata"));
    QCOMPARE(shownShipmentValue("status_order"), QStringLiteral("In asteptare"));
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include at the end is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ActionsGuiTest)
#include "ActionsGuiTest.moc"
