// Drives the real windows against a demo that scripts/demo has started. "first": a label of the demo data's own
// shipments, then a new shipment whose AWB number goes to --awb-file. "second" (a later demo run on the same
// data): that shipment's label, then its deletion.
#include "WidgetSteps.h"
#include "app/ColvarinApplication.h"
#include "widgets/DataGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// A failed check throws, main catches it, prints it and exits with 1, so the run stops at the
// first step that goes wrong.
void require(bool condition, const QString& what)
{
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

class Run
{
public:
    // Messages are recorded instead of shown, and opened files are only listed. Labels and the
    // remembered-login file go under `labels`, which main sets to a temporary directory.
    Run(const QString& ini, const QString& labels)
    {
        ColvarinApplication::Services services;
        services.settings = DeploymentSettings::loadFrom(ini);
        services.title = QStringLiteral("wcolvarin");
        services.rememberedLoginPath = labels + QStringLiteral("/KorlinDravo.json");
        services.messages = &m_messages;
        services.fileOpener = &m_opener;
        services.courierOptions.labelDirectory = labels;
        m_app = std::make_unique<ColvarinApplication>(std::move(services));
    }

    void loginAndSearch()
    {
        m_app->menu().show();
        // The dialog step fills the three edits and presses Button1. If the dialog is still
        // visible afterwards, it is rejected so the run cannot hang on it, and the following
        // requireSilence decides whether login worked.
        whenModal([](QWidget* dialog) {
            child<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("Tehno Service Nord"));
            child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("ana.pop"));
            child<QLineEdit>(dialog, "Edit3")->setText(QStringLiteral("ana2025"));
            child<QPushButton>(dialog, "Button1")->click();
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        child<QPushButton>(&m_app->menu(), "ButtonLogin")->click();
        // Login and search succeed silently, so any recorded message after either one is treated
        // as a failure.
        requireSilence(QStringLiteral("login"));
        child<QPushButton>(&m_app->menu(), "ButtonFiseService")->click();
        click("ButtonCauta");
        requireSilence(QStringLiteral("search"));
    }

    // The first document whose latest shipment satisfies `wanted`; false when there is none.
    bool selectDocument(const std::function<bool(const QString& nrAwb)>& wanted)
    {
        // Rows are made current one by one from the top, and the loop stops at the first match,
        // leaving that row current. When nothing matches, the last row stays current and false is
        // returned. An empty grid changes nothing.
        DataGrid* documents = child<DataGrid>(&m_app->documentWindow(), "cxGrid1");
        for (int row = 0; row < documents->result().rowCount(); ++row) {
            documents->setCurrentRow(row);
            if (wanted(documents->currentValue(QStringLiteral("nr_awb_terti_fan")).toString()))
                return true;
        }
        return false;
    }

    QString currentAwb() const
    {
        return child<DataGrid>(&m_app->documentWindow(), "cxGrid1")
            ->currentValue(QStringLiteral("nr_awb_terti_fan"))
            .toString();
    }

    // Prints the current shipment's label; it must be a PDF naming the AWB, handed to the desktop.
    void printLabel(const QString& nrAwb)
    {
        // The count of opened files is taken before the click, so the click must add exactly one.
        // The label is then read from the newest path and must start with the PDF signature and
        // contain the AWB number in Latin-1.
        const qsizetype opened = m_opener.opened.size();
        click("ButtonPrintPdfAwb");
        requireSilence(QStringLiteral("label of ") + nrAwb);
        require(m_opener.opened.size() == opened + 1, QStringLiteral("the label of %1 was not opened").arg(nrAwb));
        QFile file(m_opener.opened.last());
        require(file.open(QIODevice::ReadOnly), QStringLiteral("no label file ") + file.fileName());
        const QByteArray label = file.readAll();
        require(label.startsWith("%PDF-") && label.contains(nrAwb.toLatin1()),
                QStringLiteral("the label of %1 is not its PDF: %2").arg(nrAwb, QString::fromLatin1(label.left(200))));
    }

    QString generate()
    {
        // The e-mail is filled only when the form left it empty. The form is rejected if it is
        // still up after the generate click, so the click always returns.
        whenModal([this](QWidget* form) {
            auto* email = child<QLineEdit>(form, "emailExp");
            if (email->text().isEmpty())
                email->setText(QStringLiteral("expeditor@client.ro"));
            // A demo partner's locality is not in the courier's list on purpose: it is sent as typed.
            m_messages.answers = { true, true };
            child<QPushButton>(form, "ButtonGenerareAwbRidicare")->click();
            if (form->isVisible())
                static_cast<QDialog*>(form)->reject();
        });
        click("ButtonGenAwbRidicare");
        // Generation must end with exactly this success text as its last message. The messages are
        // then cleared so that later requireSilence calls do not see it.
        require(!m_messages.entries.empty()
                    && m_messages.last() == QStringLiteral("S-a generat AWB si comanda ridicare"),
                QStringLiteral("generation: ") + (m_messages.entries.empty() ? QString() : m_messages.last()));
        m_messages.clear();
        return currentAwb();
    }

    void deleteShipment()
    {
        click("BitBtn1");
        requireSilence(QStringLiteral("deletion"));
    }

private:
    void click(const char* button) { child<QPushButton>(&m_app->documentWindow(), button)->click(); }

    void requireSilence(const QString& action)
    {
        // Any recorded message means the action did not go through quietly, and that message
        // becomes the error text.
        require(m_messages.entries.empty(), action + QStringLiteral(": ") + m_messages.last());
    }

    RecordingMessages m_messages;
    RecordingFileOpener m_opener;
    // Declared last, so it is destroyed first, before the message and file-opener objects it was
    // given pointers to.
    std::unique_ptr<ColvarinApplication> m_app;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("wColvarin.ini of the demo."),
                                 QStringLiteral("file"));
    const QCommandLineOption step(QStringLiteral("step"), QStringLiteral("first or second."), QStringLiteral("step"));
    const QCommandLineOption awbFile(QStringLiteral("awb-file"), QStringLiteral("Where the new AWB number is kept."),
                                     QStringLiteral("file"));
    parser.addOptions({ ini, step, awbFile });
    parser.process(app);

    // The directory and the labels in it are removed when main returns.
    QTemporaryDir scratch;
    try {
        // --step is not required: any value other than "first" runs the second step.
        require(scratch.isValid() && parser.isSet(ini) && parser.isSet(awbFile), QStringLiteral("usage"));
        Run run(parser.value(ini), scratch.path());
        run.loginAndSearch();
        QFile kept(parser.value(awbFile));
        // The first step needs a document that already has a shipment, for the label, and then one
        // without a shipment, for generation. The new AWB is written without a newline.
        if (parser.value(step) == QLatin1String("first")) {
            require(run.selectDocument([](const QString& awb) { return !awb.isEmpty(); }),
                    QStringLiteral("the demo data has no shipment"));
            run.printLabel(run.currentAwb());
            require(run.selectDocument([](const QString& awb) { return awb.isEmpty(); }),
                    QStringLiteral("every demo document has a shipment"));
            const QString nrAwb = run.generate();
            require(!nrAwb.isEmpty() && kept.open(QIODevice::WriteOnly), QStringLiteral("no AWB number kept"));
            kept.write(nrAwb.toLatin1());
            std::printf("generated %s\n", qPrintable(nrAwb));
        } else {
            // The second step trims what it reads back, then prints the label, deletes the
            // shipment, and requires that no row still lists the AWB.
            require(kept.open(QIODevice::ReadOnly), QStringLiteral("no AWB from the first run"));
            const QString nrAwb = QString::fromLatin1(kept.readAll()).trimmed();
            require(run.selectDocument([&](const QString& awb) { return awb == nrAwb; }),
                    QStringLiteral("AWB %1 is not listed").arg(nrAwb));
            run.printLabel(nrAwb);
            run.deleteShipment();
            require(!run.selectDocument([&](const QString& awb) { return awb == nrAwb; }),
                    QStringLiteral("AWB %1 is still listed").arg(nrAwb));
            std::printf("printed and deleted %s\n", qPrintable(nrAwb));
        }
    } catch (const std::exception& error) {
        // The error goes to stderr with exit status 1, so the script that started the demo can
        // tell that the run failed.
        std::fprintf(stderr, "demo run: %s\n", error.what());
        return 1;
    }
    return 0;
}
