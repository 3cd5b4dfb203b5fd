// Renders every window of the program with the demo data into PNG files for the README. It drives the real
// windows offscreen against the demo databases and courier simulator that scripts/demo starts.
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "documents/RefreshProgress.h"
#include "documents/TfGasesteFan.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupValidation.h"
#include "widgets/DataGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

class Shooter
{
public:
    explicit Shooter(QString dir)
        : m_dir(std::move(dir))
    { }

    void shoot(QWidget* widget, const char* name)
    {
        // What the last step changed is laid out and painted before the picture is taken.
        if (!QTest::qWaitForWindowExposed(widget->window()))
            qFatal("%s is not on the screen", name);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QString path = QDir(m_dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (!widget->grab().save(path))
            qFatal("cannot write %s", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
    }

private:
    QString m_dir;
};

bool selectDocument(DataGrid* documents, bool withShipment)
{
    for (int row = 0; row < documents->result().rowCount(); ++row) {
        documents->setCurrentRow(row);
        if (documents->currentValue(QStringLiteral("nr_awb_terti_fan")).toString().isEmpty() != withShipment)
            return true;
    }
    return false;
}

// The pickup form of the first document of `partner` without a shipment whose sender's locality the form has
// something to say about.
void shootLocalityLine(Shooter& shooter, TfRepServCauta& documents, DataGrid* grid, const QString& partner,
                       const char* name)
{
    for (int row = 0; row < grid->result().rowCount(); ++row) {
        grid->setCurrentRow(row);
        if (grid->currentValue(QStringLiteral("partener")).toString() != partner
            || !grid->currentValue(QStringLiteral("nr_awb_terti_fan")).toString().isEmpty())
            continue;
        bool shot = false;
        whenModal([&](QWidget* form) {
            if (child<QLabel>(form, "verificareLocalitateExp")->isVisible()) {
                shooter.shoot(form, name);
                shot = true;
            }
            static_cast<QDialog*>(form)->reject();
        });
        child<QPushButton>(&documents, "ButtonGenAwbRidicare")->click();
        if (shot)
            return;
    }
    qFatal("no document of %s shows a locality line", qPrintable(partner));
}

} // namespace

int main(int argc, char* argv[])
{
    // The windows as a laptop shows them: a 1280x720 screen, each window at the size it opens with there.
    QTemporaryDir screenDir;
    const QString screenConfig = screenDir.filePath(QStringLiteral("screen.json"));
    QFile screenFile(screenConfig);
    if (!screenFile.open(QIODevice::WriteOnly)
        || screenFile.write(R"({"screens":[{"name":"laptop","x":0,"y":0,"width":1280,"height":720,)"
                            R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
            < 0)
        qFatal("cannot write %s", qPrintable(screenConfig));
    screenFile.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenConfig));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Screenshots of every wColvarin window with demo data."));
    parser.addHelpOption();
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("wColvarin.ini of the demo."),
                                 QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                                 QStringLiteral("dir"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Demo company."),
                                     QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Demo user."), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Demo password."),
                                      QStringLiteral("text"));
    parser.addOptions({ ini, out, company, user, password });
    parser.process(app);
    for (const auto& option : { ini, out, company, user, password }) {
        if (!parser.isSet(option))
            parser.showHelp(2);
    }

    QTemporaryDir scratch;
    RecordingMessages messages;
    RecordingFileOpener opener;
    ColvarinApplication::Services services;
    services.settings = DeploymentSettings::loadFrom(parser.value(ini));
    services.title = QStringLiteral("wcolvarin");
    services.rememberedLoginPath = scratch.filePath(QStringLiteral("KorlinDravo.json"));
    services.messages = &messages;
    services.fileOpener = &opener;
    services.courierOptions.labelDirectory = scratch.path();
    services.journalFolder = scratch.filePath(QStringLiteral("jurnal"));
    ColvarinApplication colvarin(std::move(services));
    Shooter shooter(parser.value(out));
    QDir().mkpath(parser.value(out));

    TfMenuColvarin& menu = colvarin.menu();
    menu.show();
    shooter.shoot(&menu, "menu-before-login");

    whenModal([&](QWidget* dialog) {
        child<QLineEdit>(dialog, "Edit1")->setText(parser.value(company));
        child<QLineEdit>(dialog, "Edit2")->setText(parser.value(user));
        child<QLineEdit>(dialog, "Edit3")->setText(parser.value(password));
        shooter.shoot(dialog, "login");
        child<QPushButton>(dialog, "Button1")->click();
    });
    child<QPushButton>(&menu, "ButtonLogin")->click();
    if (!messages.entries.empty())
        qFatal("login failed: %s", qPrintable(messages.last()));
    shooter.shoot(&menu, "menu");

    TfRepServCauta& documents = colvarin.documentWindow();
    child<QPushButton>(&menu, "ButtonFiseService")->click();
    child<QPushButton>(&documents, "ButtonCauta")->click();
    auto* grid = child<DataGrid>(&documents, "cxGrid1");
    if (selectDocument(grid, true))
        shooter.shoot(&documents, "documents");
    // The same list grouped by document type.
    grid->setGroupField(QStringLiteral("tip_doc"));
    shooter.shoot(&documents, "documents-grouped");
    grid->setGroupField(QString());

    if (selectDocument(grid, true)) {
        whenModal([&](QWidget* viewer) {
            shooter.shoot(viewer, "json-viewer");
            viewer->close();
        });
        child<QPushButton>(&documents, "ButtonVeziJsonAwb")->click();
    }

    if (selectDocument(grid, false)) {
        whenModal([&](QWidget* form) {
            shooter.shoot(form, "pickup-form");
            whenModal([&](QWidget* picker) {
                child<QLineEdit>(picker, "filter_localitate")->setText(QStringLiteral("cluj"));
                shooter.shoot(picker, "locality-picker");
                static_cast<QDialog*>(picker)->reject();
            });
            child<QAbstractButton>(form, "localitateExpButton")->click();
            static_cast<QDialog*>(form)->reject();
        });
        child<QPushButton>(&documents, "ButtonGenAwbRidicare")->click();
    }
    // The locality check: a partner's locality corrected to the courier's spelling, and one the courier does not
    // know, with the nearest of its list offered.
    shootLocalityLine(shooter, documents, grid, QStringLiteral("IONESCU MARIA"), "pickup-locality-corrected");
    shootLocalityLine(shooter, documents, grid, QStringLiteral("ȘTEFĂNESCU ANDREI"), "pickup-locality-suggestions");

    // The courier's day: a shipment generated by the program, and an AWB with its pickup order booked at the courier
    // that nothing records (an answer that never arrived, or the courier's own site). The form's e-mails are
    // completed as an operator would; a document that still misses something is passed over.
    const TdmColvarin& c = colvarin.courierConfiguration();
    TfProcAwbTerti& courier = colvarin.courierClient();
    for (int row = 0; row < grid->result().rowCount(); ++row) {
        grid->setCurrentRow(row);
        if (!grid->currentValue(QStringLiteral("nr_awb_terti_fan")).toString().isEmpty())
            continue;
        const DocumentKey key { grid->currentValue(QStringLiteral("data_doc")).toDate(),
                                grid->currentValue(QStringLiteral("tip_doc")).toString(),
                                grid->currentValue(QStringLiteral("nr_doc")).toString() };
        PickupFormData data;
        PickupPreparation(colvarin.connections(), colvarin.courierConfiguration()).prepare(key, data);
        AwbTertiRecord& record = *data.dsMemAwbTerti;
        if (record.emailExp.isEmpty())
            record.emailExp = QStringLiteral("contact@example.ro");
        if (record.emailDest.isEmpty())
            record.emailDest = QStringLiteral("receptie@example.ro");
        if (firstInputError(record))
            continue;
        try {
            PickupGeneration(colvarin.connections(), colvarin.courierConfiguration(), courier).generate(key, data);
            const QString awb = courier.procAwbFanCourierInternAWB(
                c.glBaseUrl, c.glUserFan, c.glPassFan, serializeFanAwb(buildAwbRequest(record, c.glClientIdOcazional)));
            courier.procAwbFanCourierOrder(
                c.glBaseUrl, c.glUserFan, c.glPassFan,
                serializeFanOrder(buildOrderRequest(record, *data.dsMemOrder, awb, c.glClientIdOcazional)));
        } catch (const AppError& e) {
            qFatal("cannot book the shipments of the courier's day: %s", qPrintable(e.message()));
        }
        break;
    }
    child<QPushButton>(&documents, "ButtonVerificareFan")->click();
    TfVerificareFan& verification = colvarin.verificationWindow();
    verification.resize(1100, 600);
    child<QPushButton>(&verification, "ButtonCautaVerificare")->click();
    shooter.shoot(&verification, "verification");

    // The shipments to follow up: the demo holds one of each kind, brought to its state by two passes.
    child<QPushButton>(&documents, "ButtonDeUrmarit")->click();
    TfUrmarireFan& followUp = colvarin.followUpWindow();
    child<QPushButton>(&followUp, "ButtonCautaUrmarire")->click();
    child<QPushButton>(&followUp, "ButtonCautaUrmarire")->click();
    shooter.shoot(&followUp, "follow-up");

    // The courier journal of today: every exchange above, newest last.
    child<QPushButton>(&documents, "ButtonJurnalFan")->click();
    TfJurnalFan* journal = colvarin.journalWindow();
    if (!journal)
        qFatal("the courier journal did not start");
    QSignalSpy journalShown(journal, &TfJurnalFan::dayShown);
    child<QPushButton>(journal, "ButtonCautaJurnal")->click();
    if (!journalShown.wait(10000))
        qFatal("the courier journal did not show today");
    shooter.shoot(journal, "journal");

    // "Gaseste" with a partner's name that several documents carry: the choice of where to land.
    child<QLineEdit>(&documents, "EditGaseste")->setText(QStringLiteral("popescu"));
    child<QPushButton>(&documents, "ButtonGaseste")->click();
    if (auto* found = documents.findChild<TfGasesteFan*>(); found && found->isVisible()) {
        shooter.shoot(found, "find");
        found->close();
    }
    child<QLineEdit>(&documents, "EditGaseste")->clear();

    // The month's courier costs: the month's shipments beside their documents, by partner and by day.
    child<QPushButton>(&documents, "ButtonCostFan")->click();
    TfCostFan& costs = colvarin.costWindow();
    child<QPushButton>(&costs, "ButtonCautaCost")->click();
    shooter.shoot(&costs, "costs");

    // What shows over the document window while the courier works, and the two message boxes; the error quotes a
    // long courier answer, one line after another.
    {
        RefreshProgress progress(&documents);
        progress.update(0, 40);
        shooter.shoot(child<QWidget>(&documents, "RefreshProgress"), "refresh-progress");
    }
    {
        QElapsedTimer elapsed;
        elapsed.start();
        CourierWaitIndicator indicator(courierOperation("GET", "/reports/orders/tracking"), elapsed, nullptr);
        indicator.show();
        shooter.shoot(&indicator, "courier-wait");
    }
    QString longAnswer = QStringLiteral("(Eroare status AWB) - Content = ");
    for (int i = 0; i < 120; ++i)
        longAnswer +=
            QStringLiteral("{\"id\":\"C%1\",\"name\":\"Expeditie in tranzit\",\"location\":\"Iasi\"}\n").arg(i);
    QtMessages boxes(QStringLiteral("wcolvarin"));
    const auto shootBox = [&](const char* name) {
        whenModal([&shooter, name](QWidget* box) {
            shooter.shoot(box, name);
            box->close();
        });
    };
    shootBox("error-message");
    boxes.error(&documents, longAnswer);
    shootBox("information-message");
    boxes.information(&documents, QStringLiteral("Statusurile au fost preluate"));

    for (const auto& entry : messages.entries)
        std::fprintf(stderr, "message: %s\n", qPrintable(entry.text));
    return 0;
}
