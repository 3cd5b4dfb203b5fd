/*
 * Drives the TfRepServCauta window through its buttons against a simulated courier and a
 * ShipmentWorld database. It checks the recorded messages, the requests the simulator logged, the
 * files handed to the opener, and the grid contents. The simulator and the world live for the
 * whole run. init() resets the world and the recording fakes and builds a fresh, shown window for
 * each test, which cleanup() destroys. Modal dialogs, the JSON viewer and the pickup form, are
 * handled by a zero-delay timer queued before the click: it reads the dialog if it became visible,
 * then closes it.
 */
#include "FakePickupForm.h"
#include "ShipmentWorld.h"
#include "app/AppTitle.h"
#include "app/Messages.h"
#include "documents/FileOpener.h"
#include "documents/JsonPrettyPrinter.h"
#include "documents/PickupFormLauncher.h"
#include "documents/TfJsonPretty.h"
#include "documents/TfRepServCauta.h"
#include "widgets/DataGrid.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
    void labelIsDownloadedAndOpened();
    void labelThatCannotBeShownIsReported();
    void jsonViewsShowWhatWasSent();
    void deletionRemovesOrderAwbAndRow();
    void deletionWithoutOrderDeletesOnlyTheAwb();
    void failedAwbDeletionKeepsTheRowWithoutOrderAndCanBeResumed();
    void refusedDeletionAsksWhetherToForgetTheRecord_data();
    void refusedDeletionAsksWhetherToForgetTheRecord();
    void bulkRefreshCanBeStoppedBetweenShipments();
    void bulkRefreshListsFailedShipmentsInAnErrorBox();
    void currentStatusIsShownInTheViewer();

private:
    struct Viewer
    {
        // Whether the viewer was visible when the timer fired; false when the click only reported
        // an error.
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

    // Created in initTestCase and destroyed in cleanupTestCase, so every test shares them.
    std::unique_ptr<CourierSim> m_sim;
    std::unique_ptr<ShipmentWorld> m_world;
    RecordingMessages m_messages;
    RecordingFileOpener m_opener;
    FakePickupForm m_form;
    // Declared after m_form so it is constructed from an already built form.
    ModalPickupForm<FakePickupForm> m_launcher { m_form };
    TfJsonPretty m_json;
    // Declared last, so it would be destroyed before the fakes it was given; cleanup() resets it
    // earlier anyway.
    std::unique_ptr<TfRepServCauta> m_window;
};

void ActionsGuiTest::initTestCase()
{
    m_sim = std::make_unique<CourierSim>();
    m_world = std::make_unique<ShipmentWorld>(*m_sim);
}

void ActionsGuiTest::cleanupTestCase()
{
    // The world goes before the simulator it was built on.
    m_world.reset();
    m_sim.reset();
}

void ActionsGuiTest::init()
{
    m_world->reset();
    m_messages.clear();
    m_opener.opened.clear();
    m_opener.accepts = true;
    // A new window per test, so no search result, selection or grid state carries over.
    m_window = std::make_unique<TfRepServCauta>(m_world->dmCon, m_world->dmColvarin, m_world->courier, m_messages,
                                                m_launcher, m_json, m_opener);
    m_window->show();
}

void ActionsGuiTest::cleanup()
{
    m_window.reset();
}

void ActionsGuiTest::click(const char* button)
{
    auto* b = m_window->findChild<QPushButton*>(QLatin1String(button));
    // A missing button records a failure naming it. The return from QVERIFY2 only leaves this
    // helper, so the test goes on.
    QVERIFY2(b, button);
    QTest::mouseClick(b, Qt::LeftButton);
}

void ActionsGuiTest::search()
{
    click("ButtonCauta");
    // Drops whatever the search itself reported, so each test's checks see only what its own
    // clicks say.
    m_messages.clear();
}

void ActionsGuiTest::selectDocument(const QString& nrDoc)
{
    const PgResult& documents = m_window->lists().dsRepServ();
    for (int row = 0; row < documents.rowCount(); ++row) {
        // Every matching row is made current in turn, so the last match wins. The comparison below
        // checks that the window's current document is the one asked for.
        if (documents.text(row, QStringLiteral("nr_doc")) == nrDoc)
            m_window->documentGrid()->setCurrentRow(row);
    }
    QCOMPARE(m_window->lists().document(QStringLiteral("nr_doc")).toString(), nrDoc);
}

DocumentKey ActionsGuiTest::addDoc(const char* nrDoc)
{
    // Each document is dated today and typed RepServ; only its number differs.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), QString::fromUtf8(nrDoc) };
    m_world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    return key;
}

ActionsGuiTest::Viewer ActionsGuiTest::clickForViewer(const char* button)
{
    Viewer viewer;
    // Queued before the click so it fires once the viewer's modal loop runs. When the click only
    // showed an error, the viewer stays hidden and nothing is read.
    QTimer::singleShot(0, &m_json, [&] {
        if (!m_json.isVisible())
            return;
        viewer.opened = true;
        viewer.heading = m_json.findChild<QLabel*>(QStringLiteral("Label1"))->text();
        viewer.text = m_json.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        // Closing the viewer ends its modal loop, so the click returns.
        m_json.accept();
    });
    click(button);
    // A timer the click did not consume runs here, while the `viewer` it refers to still exists.
    QCoreApplication::processEvents();
    return viewer;
}

bool ActionsGuiTest::clickGenerate(const std::function<void(FakePickupForm&)>& inForm)
{
    bool shown = false;
    QTimer::singleShot(0, &m_form, [&] {
        if (!m_form.isVisible())
            return;
        shown = true;
        inForm(m_form);
        // A form that inForm left open is rejected, so the click can return.
        if (m_form.isVisible())
            m_form.reject();
    });
    click("ButtonGenAwbRidicare");
    QCoreApplication::processEvents();
    return shown;
}

QString ActionsGuiTest::lastError() const
{
    // Walks from the newest entry, so the latest error wins.
    for (auto it = m_messages.entries.rbegin(); it != m_messages.entries.rend(); ++it) {
        if (it->isError)
            return it->text;
    }
    return QString();
}

std::vector<ReceivedRequest> ActionsGuiTest::deletions() const
{
    std::vector<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_sim->log()) {
        if (request.method == QLatin1String("DELETE"))
            found.push_back(request);
    }
    return found;
}

QString ActionsGuiTest::shownShipmentValue(const char* field) const
{
    return m_window->shipmentGrid()->currentValue(QLatin1String(field)).toString();
}

void ActionsGuiTest::buttonsBeforeASearch()
{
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
    for (const auto& c : cases) {
        m_messages.clear();
        // For every button, no viewer opens and exactly one error is shown.
        QVERIFY(!clickForViewer(c.button).opened);
        QCOMPARE(m_messages.entries.size(), std::size_t(1));
        QVERIFY(m_messages.entries[0].isError);
        QCOMPARE(m_messages.last(), c.message);
    }
    // None of the refusals reached the courier, the file opener or the pickup form.
    QVERIFY(m_sim->log().empty());
    QVERIFY(m_opener.opened.isEmpty());
    QVERIFY(!m_form.isVisible());
}

void ActionsGuiTest::generationIsRefusedForADocumentWithAShipment()
{
    m_world->bookShipment(addDoc("S1"));
    search();
    // Refused before the form opens, so clickGenerate reports that it never saw the form.
    QVERIFY(!clickGenerate([](FakePickupForm&) {}));
    QCOMPARE(lastError(), QStringLiteral("Fisa de service are deja AWB si comanda ridicare generata."));

    // A shipment stored meanwhile by someone else counts as well.
    addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));
    // Stored after the search, so only a check made at click time can find it. The shipment grid
    // then shows the new AWB.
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
    // The form receives the selected document, S2, not the first row.
    QCOMPARE(m_form.document, s2);
    QVERIFY(m_messages.entries.empty());
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);

    QVERIFY(clickGenerate([this](FakePickupForm& form) {
        // Stands in for what the form's generation stores, under the form's own document key.
        m_world->addShipment(QStringLiteral("2000000000009"), QStringLiteral("7009"), form.document);
        form.accept();
    }));
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(!m_messages.entries[0].isError);
    QCOMPARE(m_messages.last(), QStringLiteral("S-a generat AWB si comanda ridicare"));
    // After re-reading, the window keeps S2 current, now carrying the new AWB and order numbers.
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_doc")).toString(), QStringLiteral("S2"));
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_awb_terti_fan")).toString(),
             QStringLiteral("2000000000009"));
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("nr_comanda_ridicare_terti_fan")).toString(),
             QStringLiteral("7009"));
    QCOMPARE(shownShipmentValue("nr_awb"), QStringLiteral("2000000000009"));
}

void ActionsGuiTest::labelIsDownloadedAndOpened()
{
    addDoc("S0");
    const QString first = m_world->bookShipment(addDoc("S1"));
    const QString second = m_world->bookShipment(addDoc("S2"));
    search();
    selectDocument(QStringLiteral("S0"));
    click("ButtonPrintPdfAwb");
    // S0 has no shipment: an error is shown and nothing is downloaded or opened.
    QCOMPARE(lastError(), QStringLiteral("Nu aveti inregistrari."));
    QVERIFY(m_opener.opened.isEmpty());

    auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    selectDocument(QStringLiteral("S1"));
    click("ButtonPrintPdfAwb");
    // Pressed twice, both downloads land at the same path and each one is opened.
    click("ButtonPrintPdfAwb");
    QCOMPARE(m_opener.opened.size(), 2);
    const QString path = m_opener.opened[0];
    QCOMPARE(m_opener.opened[1], path);
    // The label always goes to the courier's single label file path.
    QCOMPARE(path, m_world->courier.labelFilePath());
    const QByteArray firstLabel = contents(path);
    QVERIFY(firstLabel.startsWith("%PDF-"));
    QVERIFY(firstLabel.contains(first.toLatin1()));

    selectDocument(QStringLiteral("S2"));
    click("ButtonPrintPdfAwb");
    // A second AWB's label overwrites that same file, leaving no trace of the first.
    QCOMPARE(m_opener.opened.value(2), path);
    QVERIFY(contents(path).contains(second.toLatin1()));
    QVERIFY(!contents(path).contains(first.toLatin1()));
    // The S0 error is the only message across the whole test.
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
}

void ActionsGuiTest::labelThatCannotBeShownIsReported()
{
    const QString known = m_world->bookShipment(addDoc("S1"));
    const QString unknown = QStringLiteral("7000170290031");
    // An AWB number the simulator never booked, stored with an order id.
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
    // The opener is still asked once; with accepts false it reports that it could not open the
    // file.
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
    QCOMPARE(m_opener.opened.size(), 1);
    // The refused download leaves the earlier label byte for byte unchanged.
    QCOMPARE(contents(path), label);
    QCOMPARE(m_messages.entries.size(), std::size_t(2));
}

void ActionsGuiTest::jsonViewsShowWhatWasSent()
{
    const DocumentKey key = addDoc("S1");
    m_world->addShipment(QStringLiteral("2000000000001"), QStringLiteral("7001"), key);
    // The order JSON is made invalid, and the viewer shows it exactly as stored, as checked below.
    m_world->exec(QStringLiteral("update awb_terti_fan set json_order = 'nu este json'"));
    search();

    const Viewer awb = clickForViewer("ButtonVeziJsonAwb");
    QVERIFY(awb.opened);
    QCOMPARE(awb.heading, QStringLiteral("Json AWB trimis. AWB = 2000000000001"));
    // The AWB JSON is shown pretty-printed, with four-space indentation.
    QCOMPARE(awb.text, prettyPrintJson(QStringLiteral("{\"awb\":\"2000000000001\",\"shipments\":[1,2]}")));
    QVERIFY(awb.text.contains(QStringLiteral("\n    \"shipments\"")));

    const Viewer order = clickForViewer("ButtonVeziJsonCmd");
    QVERIFY(order.opened);
    QCOMPARE(order.heading, QStringLiteral("Json comanda trimisa. Id comanda = 7001"));
    QCOMPARE(order.text, QStringLiteral("nu este json"));
    QVERIFY(m_messages.entries.empty());
    // The viewer forgets what it showed.
    QCOMPARE(m_json.pJsonString, QString());
    QCOMPARE(m_json.pLabel, QString());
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
    // The order is deleted first, then the AWB, each named by its id in the query.
    QCOMPARE(log.size(), std::size_t(2));
    QCOMPARE(log[0].path, QStringLiteral("/order"));
    QVERIFY(log[0].query.contains(QStringLiteral("id=") + idOrder));
    QCOMPARE(log[1].path, QStringLiteral("/awb"));
    QVERIFY(log[1].query.contains(QStringLiteral("awb=") + nrAwb));
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);
    // After re-reading, the document's AWB column is NULL again.
    QVERIFY(m_window->documentGrid()->currentValue(QStringLiteral("nr_awb_terti_fan")).isNull());

    // The document is free for a new shipment.
    QVERIFY(clickGenerate([](FakePickupForm& form) { form.reject(); }));
    QCOMPARE(m_form.document.nrDoc, QStringLiteral("S1"));
}

void ActionsGuiTest::deletionWithoutOrderDeletesOnlyTheAwb()
{
    // An AWB with no order behind it.
    const QString nrAwb = m_world->bookAwb();
    m_world->addShipment(nrAwb, QVariant(), addDoc("S1"));
    addDoc("S2");
    search();
    selectDocument(QStringLiteral("S2"));
    click("BitBtn1");
    // S2 has no AWB, so the deletion is refused before any request is sent.
    QCOMPARE(lastError(), QStringLiteral("Nu aveti AWB generat."));

    QVERIFY(deletions().empty());

    m_messages.clear();
    selectDocument(QStringLiteral("S1"));
    click("BitBtn1");
    QVERIFY(m_messages.entries.empty());
    const std::vector<ReceivedRequest> log = deletions();
    // Without an order, a single /awb deletion goes out.
    QCOMPARE(log.size(), std::size_t(1));
    QCOMPARE(log[0].path, QStringLiteral("/awb"));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
}

void ActionsGuiTest::failedAwbDeletionKeepsTheRowWithoutOrderAndCanBeResumed()
{
    const QString nrAwb = m_world->bookShipment(addDoc("S1"));
    search();
    ScriptedAnswer refused;
    refused.method = QStringLiteral("DELETE");
    refused.path = QStringLiteral("/awb");
    refused.status = 422;
    refused.body = R"({"status":"fail","message":"Serviciu indisponibil"})";
    // Only the AWB deletion is refused, so the order deletion sent before it succeeds.
    m_sim->script(refused);

    click("BitBtn1");
    QVERIFY2(lastError().startsWith(QStringLiteral("(Eroare ")), qPrintable(lastError()));
    QVERIFY(lastError().contains(QStringLiteral("422")));
    // The order id is cleared while the AWB row stays.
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
    // Three in all: the first pass's order and AWB, then the retry's AWB alone.
    QCOMPARE(log.size(), std::size_t(3));
    QCOMPARE(log[0].path, QStringLiteral("/order"));
    QCOMPARE(log[1].path, QStringLiteral("/awb"));
    QCOMPARE(log[2].path, QStringLiteral("/awb"));
    QCOMPARE(m_world->column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
    QCOMPARE(m_window->shipmentGrid()->result().rowCount(), 0);
}

void ActionsGuiTest::refusedDeletionAsksWhetherToForgetTheRecord_data()
{
    // kind picks the setup (awb, order, 401 or cancelled); yes is the answer the fake gives to the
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
    if (kind == QLatin1String("awb")) {
        // An AWB the simulator does not know, stored without an order.
        nrAwb = QStringLiteral("2159999999999");
        m_world->addShipment(nrAwb, QVariant(), key);
        expectedDeletions = { QStringLiteral("/awb") };
        question = QStringLiteral("Daca AWB-ul %1 nu mai exista").arg(nrAwb);
    } else if (kind == QLatin1String("order")) {
        nrAwb = m_world->bookAwb();
        idOrder = QStringLiteral("999999");
        m_world->addShipment(nrAwb, idOrder, key);
        // Yes goes on to delete the AWB after the refused order; No stops there.
        expectedDeletions = yes ? QStringList { QStringLiteral("/order"), QStringLiteral("/awb") }
                                : QStringList { QStringLiteral("/order") };
        question = QStringLiteral("Daca comanda %1 nu mai exista").arg(idOrder);
    } else if (kind == QLatin1String("401")) {
        nrAwb = m_world->bookAwb();
        m_world->addShipment(nrAwb, QVariant(), key);
        ScriptedAnswer unauthorised;
        unauthorised.method = QStringLiteral("DELETE");
        unauthorised.path = QStringLiteral("/awb");
        unauthorised.status = 401;
        unauthorised.body = R"({"message":"Unauthenticated."})";
        // A 401 on the AWB deletion is an error but asks nothing.
        m_sim->script(unauthorised);
        expectedDeletions = { QStringLiteral("/awb") };
    } else {
        nrAwb = m_world->bookShipment(key);
        idOrder = m_world->column(nrAwb, QStringLiteral("id_order"));
        // Cancels the order at the courier before the search. That direct call is the first /order
        // DELETE in the log.
        m_world->courier.procAwbFanCourierDeleteOrder(m_world->dmColvarin.glBaseUrl, m_world->dmColvarin.glUserFan,
                                                      m_world->dmColvarin.glPassFan,
                                                      m_world->dmColvarin.glClientIdOcazional, idOrder);
        // The direct cancel, the window's own order attempt, then the AWB.
        expectedDeletions = { QStringLiteral("/order"), QStringLiteral("/order"), QStringLiteral("/awb") };
    }
    search();
    // The single answer the fake gives to whatever question comes.
    m_messages.answers = { yes };

    click("BitBtn1");
    QStringList sent;
    for (const ReceivedRequest& request : deletions())
        sent << request.path;
    QCOMPARE(sent, expectedDeletions);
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
    // The record is forgotten when the order was already cancelled, or when a refusal was answered
    // Yes.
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
    watcher.setInterval(0);
    // Polls the progress dialog while the refresh runs, collecting each new label once and
    // pressing the dialog's button when its value reaches 2.
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress"));
        // Nothing is read or pressed once cancelled, so labels shown after the stop are not
        // collected.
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

    // The third label was already up when the stop took effect, but only two statuses were stored.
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
    // The progress dialog no longer exists once the pass ends.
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
    // The second shipment gets an order id the courier does not know, so its status request fails.
    m_world->exec(QStringLiteral("update awb_terti_fan set id_order = '99999999' where nr_awb = :n"),
                  { { QStringLiteral("n"), awbs[1] } });
    search();

    click("ButtonPreluareStatus");
    QCOMPARE(m_messages.entries.size(), std::size_t(1));
    QVERIFY(m_messages.entries[0].isError);
    const QStringList lines = m_messages.last().split(u'\n');
    QCOMPARE(lines.size(), 2);
    // A count line, then one line per failed AWB.
    QCOMPARE(lines[0], QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:"));
    QVERIFY(lines[1].startsWith(QStringLiteral("AWB ") + awbs[1] + QStringLiteral(": (Eroare status Order)")));
    // The grids were re-read before the box: the document shows its latest shipment's new status.
    QCOMPARE(m_window->documentGrid()->currentValue(QStringLiteral("status_awb")).toString(),
             QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));
    QVERIFY(!m_window->findChild<QProgressDialog*>(QStringLiteral("RefreshProgress")));
}

void ActionsGuiTest::currentStatusIsShownInTheViewer()
{
    const QString nrAwb = m_world->bookShipment(addDoc("S1"));
    m_sim->setAwbEvents(nrAwb, 1);
    search();
    const Viewer viewer = clickForViewer("ButtonVizualizeazaStatusAWB");
    QVERIFY(viewer.opened);
    QCOMPARE(viewer.heading, QStringLiteral("Status AWB ") + nrAwb);
    // The viewer shows the pretty-printed answer, and the shipment grid takes its statuses from
    // it.
    QVERIFY(viewer.text.contains(QStringLiteral("\"name\": \"Expeditie ridicata\"")));
    QCOMPARE(shownShipmentValue("status_awb"), QStringLiteral("Expeditie ridicata"));
    QCOMPARE(shownShipmentValue("status_order"), QStringLiteral("In asteptare"));
}

QTEST_MAIN(ActionsGuiTest)
#include "ActionsGuiTest.moc"
