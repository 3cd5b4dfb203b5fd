/*
 * Drives one operator's whole day against a live PostgreSQL database and a courier simulator,
 * clicking through the application's real windows with QTest. initTestCase seeds the demo company
 * with psql, points the courier's web-service row at the simulator, and then builds the
 * application with recording seams for message boxes and file opening. aWorkingDay then runs every
 * step in order on that one shared state, so each step depends on the rows and selections left by
 * the one before. Each whenModal handler is set up before the click that opens its dialog, and
 * does its work inside that dialog. The recorded messages serve as the outcome channel: an empty
 * list after a click means nothing was reported, and last() holds the success text.
 */
#include "CourierSim.h"
#include "TestDb.h"
#include "TestServices.h"
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "widgets/DataGrid.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// One operator's day through the real windows: login, search, generate with the picker, refresh until the
// courier delivers, label, JSON, delete and generate again. Only the message boxes and the PDF viewer are seams.
class WorkingDayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aWorkingDay();

private:
    void loadDemoCompany();
    void login();
    // Makes the first listed document without a shipment current; its number.
    QString selectDocumentWithoutShipment();
    // Generates through the pickup form, choosing the sender's locality in the picker when `pickLocality`.
    void generateForCurrentDocument(bool pickLocality);
    QString shipmentValue(const QString& field) const;

    // Courier simulator whose base URL is written into the business database, so the application's
    // courier calls reach it and its state can be inspected afterwards.
    CourierSim m_sim;
    TestDb m_db;
    QTemporaryDir m_dir;
    // Collects every message the application would show; steps clear it before an action and read
    // last() for that action's outcome.
    RecordingMessages m_messages;
    // Records the paths the application asks to open instead of launching a viewer; the label
    // check reads the first one.
    RecordingFileOpener m_opener;
    // Created only in initTestCase, after the databases are seeded, since the services are moved
    // into it.
    std::unique_ptr<ColvarinApplication> m_app;
};

// Rebuilds the data from nothing: resetAll first, then two psql scripts into the business
// database, then the rows that make the company reachable and send its courier traffic to the
// simulator.
void WorkingDayTest::loadDemoCompany()
{
    const TestCluster& cluster = TestCluster::get();
    m_db.resetAll();
    // PGPASSWORD is passed through the environment so psql never stops to prompt for a password.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), cluster.password);
    // -X skips the user's psqlrc, and ON_ERROR_STOP=1 makes the first failing statement end psql
    // with a nonzero exit code, which the check below catches.
    const QStringList common {
        QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
        QStringLiteral("-h"), cluster.host,         QStringLiteral("-p"), QString::number(cluster.port),
        QStringLiteral("-U"), cluster.user,         QStringLiteral("-d"), cluster.dbBusiness
    };
    // The scripts run in this order against the same database; seed and serie are psql variables
    // handed to business.sql only.
    const QStringList scripts[] = {
        { QStringLiteral("-f"), cluster.erpDir + QStringLiteral("/demo/korlin1.sql") },
        { QStringLiteral("-v"), QStringLiteral("seed=0"), QStringLiteral("-v"), QStringLiteral("serie=TSN"),
          QStringLiteral("-f"), cluster.erpDir + QStringLiteral("/demo/business.sql") },
    };
    for (const QStringList& script : scripts) {
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.start(QStringLiteral("psql"), common + script);
        // waitForFinished returns false on a timeout or when psql could not start, and either case
        // fails here.
        QVERIFY(psql.waitForFinished(60000));
        // psql's stderr becomes the failure text, so the failing statement shows in the test log.
        QVERIFY2(psql.exitCode() == 0, psql.readAllStandardError().constData());
    }
    // Registers the company in the mob database with the cluster host and programPort; login later
    // finds it by name and connects through that port.
    m_db.mob().exec(QStringLiteral("insert into m_firma(nume_firma, ip, port, db_name, activ, m_site) "
                                   "values('Tehno Service Nord', :ip, :port, :db, true, true)"),
                    { { QStringLiteral("ip"), cluster.host },
                      { QStringLiteral("port"), cluster.programPort },
                      { QStringLiteral("db"), cluster.dbBusiness } });
    m_db.business().exec(QStringLiteral("update firma_servicii_web set protocol_transmisie = 'http', adresa_ip = :a "
                                        "where firma = 'Fan Courier'"),
                         { { QStringLiteral("a"), m_sim.baseUrl().mid(QStringLiteral("http://").size()) } });
    // The demo's earlier shipments were never booked at this simulator; today starts without them.
    m_db.business().exec(QStringLiteral("delete from awb_terti_fan"));
}

// Runs once before aWorkingDay, creating the application only after loadDemoCompany so it starts
// against the seeded data.
void WorkingDayTest::initTestCase()
{
    loadDemoCompany();
    ColvarinApplication::Services services = testServices(m_dir, m_messages, m_opener);
    // Labels are written under the temporary directory, so they go away with it.
    services.courierOptions.labelDirectory = m_dir.filePath(QStringLiteral("labels"));
    // Short timeouts make an unresponsive simulator fail the test instead of stalling it.
    services.courierOptions.http.connectTimeoutMs = 5000;
    services.courierOptions.http.readTimeoutMs = 10000;
    m_app = std::make_unique<ColvarinApplication>(std::move(services));
    m_app->menu().show();
}

// Fills the login dialog by its widget names, then checks that no message was recorded and that
// the menu shows the user and the business database.
void WorkingDayTest::login()
{
    whenModal([this](QWidget* dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "Edit1"), QStringLiteral("Tehno Service Nord"));
        QTest::keyClicks(child<QLineEdit>(dialog, "Edit2"), QStringLiteral("ana.pop"));
        QTest::keyClicks(child<QLineEdit>(dialog, "Edit3"), QStringLiteral("ana2025"));
        QTest::mouseClick(child<QPushButton>(dialog, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(&m_app->menu(), "ButtonLogin"), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(child<QLabel>(&m_app->menu(), "LabelUser")->text(), QStringLiteral("User ana.pop"));
    QCOMPARE(child<QLabel>(&m_app->menu(), "LabelDataBase")->text(), TestCluster::get().dbBusiness);
    // Behind a pooler the company's row sends the business connection to it as well.
    QCOMPARE(m_app->connections().conKorlin.port(), TestCluster::get().programPort);
}

// Moves the current row top to bottom, so the matching document stays selected on return; when
// none matches, the last row stays current and an empty string comes back.
QString WorkingDayTest::selectDocumentWithoutShipment()
{
    DataGrid* documents = child<DataGrid>(&m_app->documentWindow(), "cxGrid1");
    for (int row = 0; row < documents->result().rowCount(); ++row) {
        documents->setCurrentRow(row);
        if (documents->currentValue(QStringLiteral("nr_awb_terti_fan")).toString().isEmpty())
            return documents->currentValue(QStringLiteral("nr_doc")).toString();
    }
    return {};
}

QString WorkingDayTest::shipmentValue(const QString& field) const
{
    // Reads the shipment grid's current row, which after generation holds the shipment of the
    // document selected in cxGrid1.
    return m_app->documentWindow().findChild<DataGrid*>(QStringLiteral("cxGrid3"))->currentValue(field).toString();
}

// The form handler runs while the pickup form is open; after it closes, the outer click must have
// produced the success message.
void WorkingDayTest::generateForCurrentDocument(bool pickLocality)
{
    whenModal([this, pickLocality](QWidget* form) {
        QCOMPARE(form->objectName(), QStringLiteral("fAwbFanCourierPreluareTerti"));
        auto* email = child<QLineEdit>(form, "emailExp");
        // Typed only when the field is empty, so text already in it is never doubled.
        if (email->text().isEmpty())
            QTest::keyClicks(email, QStringLiteral("expeditor@client.ro"));
        if (pickLocality) {
            // This nested handler is set up before the locality button's click, so it serves the
            // picker opened from inside the form.
            whenModal([this](QWidget* picker) {
                QTest::keyClicks(child<QLineEdit>(picker, "filter_localitate"), QStringLiteral("turda"));
                QTest::keyClicks(child<QLineEdit>(picker, "filter_judet"), QStringLiteral("cluj"));
                // QTRY polls for up to 30 s until the two filters leave exactly one row, so
                // Button1 confirms that single locality.
                QTRY_COMPARE_WITH_TIMEOUT(child<DataGrid>(picker, "cxGrid1")->visibleRowCount(), 1, 30000);
                QTest::mouseClick(child<QPushButton>(picker, "Button1"), Qt::LeftButton);
            });
            QTest::mouseClick(child<QAbstractButton>(form, "localitateExpButton"), Qt::LeftButton);
            QCOMPARE(child<QLineEdit>(form, "localitateExp")->text(), QStringLiteral("Turda"));
            QCOMPARE(child<QLineEdit>(form, "judetExp")->text(), QStringLiteral("Cluj"));
        }
        QTest::mouseClick(child<QPushButton>(form, "ButtonGenerareAwbRidicare"), Qt::LeftButton);
        // A form still visible after the generate click means generation failed; rejecting it lets
        // the outer click return, and the message check below then fails with the warning already
        // logged.
        if (form->isVisible()) {
            qWarning("generation failed: %s", qPrintable(m_messages.last()));
            static_cast<QDialog*>(form)->reject();
        }
    });
    // Cleared so last() can only be a message from this generation.
    m_messages.clear();
    QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "ButtonGenAwbRidicare"), Qt::LeftButton);
    QCOMPARE(m_messages.last(), QStringLiteral("S-a generat AWB si comanda ridicare"));
}

// Steps share the same document selection, shipment rows and simulator state, so their order
// cannot change.
void WorkingDayTest::aWorkingDay()
{
    login();
    QTest::mouseClick(child<QPushButton>(&m_app->menu(), "ButtonFiseService"), Qt::LeftButton);
    QVERIFY(m_app->documentWindow().isVisible());
    QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "ButtonCauta"), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    // Guards that the search returned demo documents before any selection starts.
    QVERIFY(child<DataGrid>(&m_app->documentWindow(), "cxGrid1")->visibleRowCount() > 3);

    // Generate for a document, the sender's locality chosen in the picker.
    const QString nrDoc = selectDocumentWithoutShipment();
    QVERIFY(!nrDoc.isEmpty());
    generateForCurrentDocument(true);
    DataGrid* documents = child<DataGrid>(&m_app->documentWindow(), "cxGrid1");
    QCOMPARE(documents->currentValue(QStringLiteral("nr_doc")).toString(), nrDoc);
    const QString nrAwb = documents->currentValue(QStringLiteral("nr_awb_terti_fan")).toString();
    // The generated AWB number must be exactly 13 characters.
    QCOMPARE(nrAwb.size(), 13);
    QVERIFY(!documents->currentValue(QStringLiteral("nr_comanda_ridicare_terti_fan")).toString().isEmpty());
    QCOMPARE(shipmentValue(QStringLiteral("nr_awb")), nrAwb);
    // loadDemoCompany emptied awb_terti_fan, so this is the only row, and its issuer must be the
    // logged-in user.
    QCOMPARE(m_db.scalar(QStringLiteral("select emitent_awb from awb_terti_fan")), QStringLiteral("ana.pop"));

    // The JSON that was sent.
    whenModal([this, nrAwb](QWidget* viewer) {
        QCOMPARE(child<QLabel>(viewer, "Label1")->text(), QStringLiteral("Json AWB trimis. AWB = ") + nrAwb);
        QVERIFY(
            child<QPlainTextEdit>(viewer, "Memo1")->toPlainText().contains(QStringLiteral("\"locality\": \"Turda\"")));
        viewer->close();
    });
    QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "ButtonVeziJsonAwb"), Qt::LeftButton);

    // Refresh the statuses until the courier reports the delivery.
    for (int pass = 0; pass < 12 && shipmentValue(QStringLiteral("status_awb")) != QStringLiteral("Livrat"); ++pass) {
        m_messages.clear();
        QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "ButtonPreluareStatus"), Qt::LeftButton);
        QCOMPARE(m_messages.last(), QStringLiteral("Statusurile au fost preluate"));
    }
    // Checked again after the loop, so using up all passes without a delivery fails here.
    QCOMPARE(shipmentValue(QStringLiteral("status_awb")), QStringLiteral("Livrat"));
    QVERIFY(!shipmentValue(QStringLiteral("data_finalizare_awb")).isEmpty());
    // After the refresh the delivered status also shows on the document's row.
    QCOMPARE(documents->currentValue(QStringLiteral("status_awb")).toString(), QStringLiteral("Livrat"));

    // The label arrives as a real PDF.
    QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "ButtonPrintPdfAwb"), Qt::LeftButton);
    // Exactly one open request was made: the label file.
    QCOMPARE(m_opener.opened.size(), 1);
    QFile label(m_opener.opened.first());
    QVERIFY(label.open(QIODevice::ReadOnly));
    // A PDF begins with the bytes %PDF-, so reading the first five tells a real PDF apart from
    // anything else saved under that name.
    QVERIFY(label.read(5) == "%PDF-");

    // Another document: generate, delete the shipment, and generate again.
    const QString second = selectDocumentWithoutShipment();
    // The first document now has a shipment, so the search must skip it and find another one.
    QVERIFY(!second.isEmpty() && second != nrDoc);
    generateForCurrentDocument(false);
    const QString deletedAwb = shipmentValue(QStringLiteral("nr_awb"));
    m_messages.clear();
    // BitBtn1 deletes the current shipment; an empty message list means the delete reported
    // nothing wrong.
    QTest::mouseClick(child<QPushButton>(&m_app->documentWindow(), "BitBtn1"), Qt::LeftButton);
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(child<DataGrid>(&m_app->documentWindow(), "cxGrid3")->visibleRowCount(), 0);
    QCOMPARE(documents->currentValue(QStringLiteral("nr_doc")).toString(), second);
    QVERIFY(documents->currentValue(QStringLiteral("nr_awb_terti_fan")).toString().isEmpty());
    // The simulator's state dump must contain the deleted number, which shows the delete request
    // reached it.
    QVERIFY(QJsonDocument(m_sim.state()).toJson().contains(deletedAwb.toUtf8()));
    generateForCurrentDocument(false);
    QVERIFY(shipmentValue(QStringLiteral("nr_awb")) != deletedAwb);
    // Two rows remain: the first document's shipment and the regenerated one, so the deleted row
    // is gone from the table.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from awb_terti_fan")), QStringLiteral("2"));
}

QTEST_MAIN(WorkingDayTest)
#include "WorkingDayTest.moc"
