/*
 * Drives the pickup form through its windows against a simulated courier and a seeded test
 * database, checking how each side's locality and county are matched to the courier's locality
 * list. init logs in, seeds partners and the pickup documents R3 to R5, and builds the windows.
 * Each test opens one document with openForm, edits through type as real key presses, and sends
 * with generate. RecordingMessages receives what the form reports: it records errors and questions
 * and hands back scripted answers. The simulator's request log and the awb_terti_fan table show
 * whether anything was sent.
 */
#include "CourierSim.h"
#include "LoggedIn.h"
#include "PickupSeed.h"
#include "ProgramWindows.h"

#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "pickup/TfLocalitatiFanCourier.h"

#include <QApplication>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

// The pickup form's check of each side's locality against the courier's list: the correction, the suggestions,
// the question before sending.
class LocalityCheckFormGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void prefilledPairIsCorrectedAndSaysSo();
    void typedPairIsCheckedWhenItsEditorIsLeft();
    void suggestionFillsTheSide();
    void questionNoSendsNothing();
    void questionYesSendsAsTyped();
    void unreadableListIsSaidAndAskedNothing();

private:
    // The form and the picker anew, as the application makes them.
    void makeWindows();
    void openForm(const char* nrDoc);
    QLineEdit* editor(const char* name) { return m_form->findChild<QLineEdit*>(QLatin1String(name)); }
    QLabel* line(const char* name) { return m_form->findChild<QLabel*>(QLatin1String(name)); }
    // The line as the operator reads it, one row of text a line.
    QString shown(const char* name)
    {
        // The label holds rich text with links and line breaks; going through QTextDocument gives
        // plain rows separated by '\n', which the tests compare and split.
        QTextDocument document;
        document.setHtml(line(name)->text());
        return document.toPlainText();
    }
    // Types `text` into the editor as an operator does, then leaves it for the next one.
    void type(const char* name, const QString& text);
    void generate()
    {
        // Finds the generation button by object name; the click starts the input tests, the
        // locality questions and the sending.
        QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare")), Qt::LeftButton);
    }

    // Made once for the whole run and reset in each init, so its request log starts empty for
    // every test.
    std::unique_ptr<CourierSim> m_sim;
    LoggedIn m_login;
    // Records errors as entries and asked texts as questions, and gives back answers in the order
    // the questions come.
    RecordingMessages m_messages;
    std::unique_ptr<TfProcAwbTerti> m_proc;
    std::unique_ptr<PickupWindows> m_windows;
    // Not owned: both point into m_windows and are set to null before it is destroyed.
    TfLocalitatiFanCourier* m_picker = nullptr;
    TfAwbFanCourierPreluareTerti* m_form = nullptr;
};

void LocalityCheckFormGuiTest::makeWindows()
{
    // The pointers are cleared and the old windows destroyed before the new ones are built, so no
    // pointer outlives its form and only one form exists at a time.
    m_form = nullptr;
    m_picker = nullptr;
    m_windows.reset();
    m_windows = std::make_unique<PickupWindows>(m_login.dmCon, m_login.dmColvarin, *m_proc, m_messages);
    m_picker = &m_windows->fLocalitatiFanCourier;
    m_form = &m_windows->fAwbFanCourierPreluareTerti;
}

void LocalityCheckFormGuiTest::init()
{
    if (!m_sim)
        m_sim = std::make_unique<CourierSim>();
    m_sim->reset();
    TestDb::World world;
    world.courierBaseUrl = m_sim->baseUrl();
    m_login.logIn(world);
    seedPickupPartners(m_login.db.business());
    // Two private partners whose stored pair is not in the list's spelling. One has comma-below
    // diacritics and a blank where the list has a hyphen; the other's locality lacks a letter. R4
    // and R5 use them as sender.
    m_login.db.business().exec(QStringLiteral(
        "insert into partener(partener, da_nu_persoana_juridica, judet, localitate, strada, nr_strada, "
        "contacte_telefoane, telefon, email_adr, cod_postal) values "
        "('IONESCU MARIA', false, 'Neamț', 'Piatra Neamț', 'Str. Mihai Eminescu', '4', 'Ionescu Maria', "
        "'0734100200', 'maria@ionescu.ro', '610004'), "
        "('STEFANESCU ANDREI', false, 'Sibiu', 'Sibu', 'Str. Nicolae Balcescu', '17', 'Stefanescu Andrei', "
        "'0741987654', 'andrei@stefanescu.ro', '550159')"));
    addPickupDoc(m_login.db.business(), "RepServ", "R3", "POPESCU ION (client fidel)");
    addPickupDoc(m_login.db.business(), "RepServ", "R4", "IONESCU MARIA");
    addPickupDoc(m_login.db.business(), "RepServ", "R5", "STEFANESCU ANDREI");

    m_proc = std::make_unique<TfProcAwbTerti>();
    makeWindows();
    // Drops anything recorded while the windows were built, so each test starts with no entries or
    // questions.
    m_messages.clear();
}

void LocalityCheckFormGuiTest::cleanup()
{
    m_form = nullptr;
    m_picker = nullptr;
    m_windows.reset();
}

void LocalityCheckFormGuiTest::openForm(const char* nrDoc)
{
    // Loading the document prefills both sides, and the locality check runs on the prefilled
    // pairs, as prefilledPairIsCorrectedAndSaysSo shows.
    m_form->setDocument({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QString::fromLatin1(nrDoc) });
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Focus changes and key presses in type need an active window, so the form is activated and
    // waited for.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void LocalityCheckFormGuiTest::type(const char* name, const QString& text)
{
    QLineEdit* edit = editor(name);
    // Focus, select-all and Backspace clear the old text with real key events; with empty text the
    // editor is simply left cleared.
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // Tab moves focus away, which is when the form checks the pair this editor belongs to.
    QTest::keyClick(edit, Qt::Key_Tab);
}

void LocalityCheckFormGuiTest::prefilledPairIsCorrectedAndSaysSo()
{
    openForm("R4");
    // The prefilled pair is replaced both in the editors and in the form's record: diacritics
    // dropped, the blank turned into a hyphen.
    QCOMPARE(editor("localitateExp")->text(), QStringLiteral("Piatra-Neamt"));
    QCOMPARE(editor("judetExp")->text(), QStringLiteral("Neamt"));
    QCOMPARE(m_form->formData().dsMemAwbTerti->localitateExp, QStringLiteral("Piatra-Neamt"));
    QLabel* sender = line("verificareLocalitateExp");
    QVERIFY(sender->isVisible());
    QCOMPARE(sender->text(),
             QStringLiteral("Corectat dupa lista FanCourier: Piatra Neamț, Neamț -> Piatra-Neamt, Neamt"));
    // Under the sender's panel, not inside it.
    QVERIFY(!m_form->findChild<QGroupBox*>(QStringLiteral("PanelExpeditor"))->isAncestorOf(sender));
    QVERIFY(!line("verificareLocalitateDest")->isVisible());
    QVERIFY(line("verificareLocalitateDest")->text().isEmpty());

    // Leaving the editors without a change keeps the line; a change to a pair of the list takes it away.
    type("localitateExp", QStringLiteral("Piatra-Neamt"));
    QVERIFY(sender->isVisible());
    type("localitateExp", QStringLiteral("Roman"));
    QVERIFY(!sender->isVisible());
    QVERIFY(sender->text().isEmpty());
    QVERIFY(m_messages.entries.empty());
}

void LocalityCheckFormGuiTest::typedPairIsCheckedWhenItsEditorIsLeft()
{
    // R3's sender pair passes, so its line stays hidden.
    openForm("R3");
    QVERIFY(!line("verificareLocalitateExp")->isVisible());
    // Only the county is typed; the recipient locality stays as prefilled.
    type("judetDest", QStringLiteral("CLUJ"));
    // A county that does not go with the locality: the nearest rows are offered, nothing is changed.
    QVERIFY(line("verificareLocalitateDest")->isVisible());
    QVERIFY2(shown("verificareLocalitateDest")
                 .startsWith(QStringLiteral("Localitatea \"Bucuresti\" (judetul \"CLUJ\") nu este in lista "
                                            "FanCourier. Poate:\nBucuresti (Bucuresti)\n")),
             qPrintable(shown("verificareLocalitateDest")));
    QCOMPARE(editor("judetDest")->text(), QStringLiteral("CLUJ"));
    // The form makes room for the line that came up while it was open.
    QLabel* recipient = line("verificareLocalitateDest");
    // QTRY_VERIFY polls until the layout catches up: the label must get at least the height its
    // text needs at its width.
    QTRY_VERIFY(recipient->height() >= recipient->heightForWidth(recipient->width()));
    // With the locality typed as well, the pair folds to a list row, so both fields are replaced
    // and the correction line takes the place of the suggestions.
    type("localitateDest", QStringLiteral("cluj napoca"));
    QCOMPARE(line("verificareLocalitateDest")->text(),
             QStringLiteral("Corectat dupa lista FanCourier: cluj napoca, CLUJ -> Cluj-Napoca, Cluj"));
    QCOMPARE(m_form->formData().dsMemAwbTerti->localitateDest, QStringLiteral("Cluj-Napoca"));
    QCOMPARE(m_form->formData().dsMemAwbTerti->judetDest, QStringLiteral("Cluj"));
    QVERIFY(!line("verificareLocalitateExp")->isVisible());
}

void LocalityCheckFormGuiTest::suggestionFillsTheSide()
{
    openForm("R5");
    QLabel* sender = line("verificareLocalitateExp");
    QVERIFY(sender->isVisible());
    // One header row and five suggestion rows, with no break after the last.
    const QStringList rows = shown("verificareLocalitateExp").split(QLatin1Char('\n'));
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0),
             QStringLiteral("Localitatea \"Sibu\" (judetul \"Sibiu\") nu este in lista FanCourier. Poate:"));
    QCOMPARE(rows.at(1), QStringLiteral("Sibiu (Sibiu)"));
    QCOMPARE(sender->text().count(QStringLiteral("<a href=")), 5);

    // Emitting the signal acts as a click on a link; href "0" picks the first suggestion, Sibiu
    // (Sibiu).
    Q_EMIT sender->linkActivated(QStringLiteral("0"));
    QCOMPARE(editor("localitateExp")->text(), QStringLiteral("Sibiu"));
    QCOMPARE(editor("judetExp")->text(), QStringLiteral("Sibiu"));
    QCOMPARE(m_form->formData().dsMemAwbTerti->localitateExp, QStringLiteral("Sibiu"));
    QVERIFY(!sender->isVisible());
    QVERIFY(sender->text().isEmpty());

    // With the pair of the list, the generation asks nothing.
    generate();
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QVERIFY(m_messages.questions.empty());
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
}

void LocalityCheckFormGuiTest::questionNoSendsNothing()
{
    openForm("R5");
    // A misspelt county leaves the recipient pair unresolved too, so both sides are asked about.
    type("judetDest", QStringLiteral("Bucurest"));
    // Answers go in the order asked: yes for the sender, then no for the recipient, and that one
    // no stops the sending.
    m_messages.answers = { true, false };
    generate();
    QCOMPARE(m_messages.questions,
             (std::vector<QString> {
                 QStringLiteral("Localitatea \"Sibu\" (judetul \"Sibiu\") a expeditorului nu este in lista "
                                "FanCourier. Trimiteti totusi?"),
                 QStringLiteral("Localitatea \"Bucuresti\" (judetul \"Bucurest\") a destinatarului nu este in lista "
                                "FanCourier. Trimiteti totusi?") }));
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QVERIFY(m_form->isVisible());
    QVERIFY(m_sim->log().empty());
    QCOMPARE(m_login.db.scalar(QStringLiteral("select count(*) from awb_terti_fan")), QStringLiteral("0"));

    // A failing input test comes first: no question then.
    m_messages.clear();
    // Clearing the sender mail makes an input test fail; the input tests run before the locality
    // questions, so the unresolved pairs are not asked about.
    type("emailExp", QString());
    generate();
    QCOMPARE(m_messages.last(), QStringLiteral("Email expeditor incorect."));
    QVERIFY(m_messages.questions.empty());
    QVERIFY(m_sim->log().empty());
}

void LocalityCheckFormGuiTest::questionYesSendsAsTyped()
{
    openForm("R5");
    m_messages.answers = { true };
    generate();
    QCOMPARE(m_messages.questions.size(), std::size_t(1));
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    // The stored request shows the sender address with the misspelt locality unchanged; answering
    // yes does not apply a suggestion.
    const QJsonObject awb =
        QJsonDocument::fromJson(m_login.db.scalar(QStringLiteral("select json_awb from awb_terti_fan")).toUtf8())
            .object();
    const QJsonObject address =
        awb[QStringLiteral("shipments")][0][QStringLiteral("sender")][QStringLiteral("address")].toObject();
    QCOMPARE(address[QStringLiteral("locality")].toString(), QStringLiteral("Sibu"));
    QCOMPARE(address[QStringLiteral("county")].toString(), QStringLiteral("Sibiu"));
}

void LocalityCheckFormGuiTest::unreadableListIsSaidAndAskedNothing()
{
    // The list connection's database name is saved so it can be put back; pointing the connection
    // at another database makes the list read fail.
    const QString database = m_login.dmCon.conKorlinGen.database();
    m_login.dmCon.conKorlinGen.setDatabase(QStringLiteral("korlin_gen_lipsa"));
    openForm("R5");
    const QString unreadable =
        QStringLiteral("Lista de localitati FanCourier nu a putut fi citita; localitatea nu este verificata.");
    // Both sides show the same notice, even the recipient whose pair is otherwise fine, and no
    // message entry is raised.
    QCOMPARE(line("verificareLocalitateExp")->text(), unreadable);
    QCOMPARE(line("verificareLocalitateDest")->text(), unreadable);
    QVERIFY(m_messages.entries.empty());
    m_form->reject();

    // Read again at the next opening.
    m_login.dmCon.conKorlinGen.setDatabase(database);
    // Same windows, database restored: the failed read was not kept, so the list is read now and
    // the check runs as usual.
    openForm("R5");
    QVERIFY(shown("verificareLocalitateExp").startsWith(QStringLiteral("Localitatea \"Sibu\"")));
    QVERIFY(!line("verificareLocalitateDest")->isVisible());
    m_form->reject();

    // The list is kept once read; a form whose list cannot be read asks nothing before sending.
    m_login.dmCon.conKorlinGen.setDatabase(QStringLiteral("korlin_gen_lipsa"));
    // New windows must read the list themselves, so with the database changed again they show the
    // notice.
    makeWindows();
    openForm("R5");
    QCOMPARE(line("verificareLocalitateExp")->text(), unreadable);
    // Without a list nothing is checked, so the misspelt sender goes out without a question.
    generate();
    QVERIFY(m_messages.questions.empty());
    QVERIFY2(m_messages.entries.empty(), qPrintable(m_messages.last()));
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    m_form = nullptr;
    m_picker = nullptr;
    m_windows.reset();
    m_login.dmCon.conKorlinGen.setDatabase(database);
}

// QTEST_MAIN creates the QApplication and runs each private slot, calling init before and cleanup
// after every test slot.
QTEST_MAIN(LocalityCheckFormGuiTest)
#include "LocalityCheckFormGuiTest.moc"
