/*
 * Drives the menu window and the login dialog through Qt Test with real clicks and key presses
 * against a seeded database. init builds the objects the way the application does, with a
 * remembered-login JSON file in a temporary directory and a plain widget standing in for the
 * documents window. pressLogin queues the dialog-side steps before clicking the menu's Login
 * button, so they run while the modal dialog is open. The tests expect several things from this. A
 * failed attempt keeps the dialog and saves only company and user name. A good login swaps the
 * menu panels and loads the courier account. The saved names are re-read at each real show but not
 * when a minimized dialog is restored.
 */
#include "TestDb.h"
#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "app/TfMenuColvarin.h"
#include "db/TdmCon.h"
#include "login/LoginProcess.h"
#include "login/RememberedLogin.h"
#include "login/TfrmLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class MenuGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startsWithOnlyTheLoginStrip();
    void failedAttemptKeepsTheDialogAndRemembersTheNames();
    void closingTheDialogChangesNothing();
    void loginSwitchesTheMenuAndLoadsTheCourierAccount();
    void rememberedFileReplacesTheNamesAtEachShow_data();
    void rememberedFileReplacesTheNamesAtEachShow();
    void restoringTheMinimizedDialogIsNoNewShow();

private:
    // Runs `inDialog` once the modal dialog is up, then presses "Login" on the menu.
    void pressLogin(const std::function<void(TfrmLogin&)>& inDialog);

    // Holds the remembered-login file. cleanup deletes that file so each test starts without one.
    QTemporaryDir m_dir;
    TestDb m_db;
    DeploymentSettings m_settings;
    // These objects are rebuilt in each init. cleanup destroys the menu before the dialog it was
    // wired to.
    std::unique_ptr<TdmCon> m_dmCon;
    std::unique_ptr<TdmColvarin> m_dmColvarin;
    std::unique_ptr<LoginProcess> m_login;
    std::unique_ptr<TfrmLogin> m_frmLogin;
    std::unique_ptr<QWidget> m_documents;
    std::unique_ptr<TfMenuColvarin> m_menu;
    // Records the messages shown to the user. init clears it after the menu is shown, so tests see
    // only messages caused by their own steps.
    RecordingMessages m_messages;
};

void MenuGuiTest::init()
{
    m_db.resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    m_db.seedWorld(world);
    m_settings = TestCluster::get().settings();
    m_dmCon = std::make_unique<TdmCon>(m_settings);
    m_dmColvarin = std::make_unique<TdmColvarin>(m_dmCon->conKorlin);
    m_login = std::make_unique<LoginProcess>(*m_dmCon, m_settings, QStringLiteral("wcolvarin"));
    m_frmLogin = std::make_unique<TfrmLogin>(*m_login, m_messages, m_dir.filePath(QStringLiteral("KorlinDravo.json")));
    m_documents = std::make_unique<QWidget>();
    m_menu = std::make_unique<TfMenuColvarin>(m_messages);
    // As the composition root wires the menu; the document window's place is taken by a plain window.
    m_menu->wire(*m_dmCon, *m_dmColvarin, *m_frmLogin);
    // The documents button's signal only shows this plain window, which is what the last login
    // test checks.
    connect(m_menu.get(), &TfMenuColvarin::documentsRequested, m_documents.get(), &QWidget::show);
    m_menu->show();
    // Discards any messages produced while building and showing the menu.
    m_messages.clear();
}

void MenuGuiTest::cleanup()
{
    m_menu.reset();
    m_documents.reset();
    m_frmLogin.reset();
    // Removes the file written during the test, so the next test's dialog finds no remembered
    // names.
    QFile::remove(m_dir.filePath(QStringLiteral("KorlinDravo.json")));
}

void MenuGuiTest::pressLogin(const std::function<void(TfrmLogin&)>& inDialog)
{
    bool ran = false;
    // The click below does not return while the modal dialog runs, so these steps are queued first
    // and run from the dialog's event loop. A failing check returns early from the lambda and
    // leaves ran false.
    QTimer::singleShot(0, m_frmLogin.get(), [&] {
        QTRY_VERIFY_WITH_TIMEOUT(m_frmLogin->isVisible(), 30000);
        inDialog(*m_frmLogin);
        ran = true;
        // Closes a dialog the steps left open, so the modal loop ends and the click can return.
        if (m_frmLogin->isVisible())
            m_frmLogin->reject();
    });
    QTest::mouseClick(m_menu->findChild<QPushButton*>(QStringLiteral("ButtonLogin")), Qt::LeftButton);
    // Also catches a failed check inside the lambda, since the failure only ended the lambda.
    QVERIFY(ran);
}

void MenuGuiTest::startsWithOnlyTheLoginStrip()
{
    // Before any login only the login panel shows, and the documents button is hidden with the
    // menu panel.
    QVERIFY(m_menu->findChild<QWidget*>(QStringLiteral("PanelLogin"))->isVisible());
    QVERIFY(!m_menu->findChild<QWidget*>(QStringLiteral("PanelMenu"))->isVisible());
    QCOMPARE(m_menu->windowTitle(), QStringLiteral("fMenuColvarin"));
    QVERIFY(!m_menu->findChild<QPushButton*>(QStringLiteral("ButtonFiseService"))->isVisible());
}

void MenuGuiTest::failedAttemptKeepsTheDialogAndRemembersTheNames()
{
    pressLogin([this](TfrmLogin& dialog) {
        // The password field gets focus first and echoes masked text.
        QCOMPARE(dialog.focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("Edit3")));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"))->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("TEST SRL"));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2")), QStringLiteral("ion"));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3")), QStringLiteral("gresit"));
        // Six typed characters show as six asterisks.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"))->displayText(), QStringLiteral("******"));
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3")), Qt::Key_Return);
        QCOMPARE(m_messages.last(), QStringLiteral("User, Password eronate."));
        QVERIFY(dialog.isVisible());
        // After a failure the password is kept for another try.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text(), QStringLiteral("gresit"));
    });
    // The attempt saved company and user name but never the password text.
    const RememberedLogin remembered = RememberedLogin::load(m_dir.filePath(QStringLiteral("KorlinDravo.json")));
    QCOMPARE(remembered.company, QStringLiteral("TEST SRL"));
    QCOMPARE(remembered.username, QStringLiteral("ion"));
    QFile file(m_dir.filePath(QStringLiteral("KorlinDravo.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("gresit"));
    QVERIFY(m_menu->findChild<QWidget*>(QStringLiteral("PanelLogin"))->isVisible());
}

void MenuGuiTest::closingTheDialogChangesNothing()
{
    pressLogin([](TfrmLogin& dialog) { dialog.reject(); });
    QVERIFY(m_menu->findChild<QWidget*>(QStringLiteral("PanelLogin"))->isVisible());
    // An empty courier user shows the configuration was not loaded.
    QVERIFY(m_dmColvarin->glUserFan.isEmpty());
    QVERIFY(m_messages.entries.empty());
}

void MenuGuiTest::loginSwitchesTheMenuAndLoadsTheCourierAccount()
{
    // Saving names first lets the dialog show them prefilled.
    RememberedLogin { QStringLiteral("TEST SRL"), QStringLiteral("ion") }.save(
        m_dir.filePath(QStringLiteral("KorlinDravo.json")));
    pressLogin([](TfrmLogin& dialog) {
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("TEST SRL"));
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), QStringLiteral("ion"));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3")), QStringLiteral("parola"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
        // After a good login the dialog hides, clears the password and keeps the company.
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"))->text().isEmpty());
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("TEST SRL"));
    });
    QVERIFY(m_messages.entries.empty());
    QVERIFY(!m_menu->findChild<QWidget*>(QStringLiteral("PanelLogin"))->isVisible());
    QVERIFY(m_menu->findChild<QWidget*>(QStringLiteral("PanelMenu"))->isVisible());
    // The labels show the business database name and "User " followed by the name.
    QCOMPARE(m_menu->findChild<QLabel*>(QStringLiteral("LabelDataBase"))->text(), TestCluster::get().dbBusiness);
    QCOMPARE(m_menu->findChild<QLabel*>(QStringLiteral("LabelUser"))->text(), QStringLiteral("User ion"));
    // The courier account is loaded as part of the login.
    QCOMPARE(m_dmColvarin->glUserFan, QStringLiteral("clienttest"));
    QCOMPARE(m_dmColvarin->glEuPunctLucru, QStringLiteral("SEDIU"));

    QTest::mouseClick(m_menu->findChild<QPushButton*>(QStringLiteral("ButtonFiseService")), Qt::LeftButton);
    QVERIFY(m_documents->isVisible());
}

void MenuGuiTest::rememberedFileReplacesTheNamesAtEachShow_data()
{
    // An empty byte array means no file is written. The other columns are the names the second
    // show must display.
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("username");
    // Without a file the names typed earlier stay. A file with no row or with an empty row clears
    // them.
    QTest::newRow("no file") << QByteArray() << QStringLiteral("TYPED SRL") << QStringLiteral("typed");
    QTest::newRow("no row") << QByteArray(R"({"rows":[]})") << QString() << QString();
    QTest::newRow("empty row") << QByteArray(R"({"rows":[{"company":"","username":""}]})") << QString() << QString();
    QTest::newRow("names") << QByteArray(R"({"rows":[{"company":"ALFA SRL","username":"ana"}]})")
                           << QStringLiteral("ALFA SRL") << QStringLiteral("ana");
}

void MenuGuiTest::rememberedFileReplacesTheNamesAtEachShow()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, company);
    QFETCH(QString, username);
    // Typed, then the dialog closed without an attempt: nothing was written.
    pressLogin([](TfrmLogin& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("TYPED SRL"));
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2")), QStringLiteral("typed"));
        dialog.reject();
    });
    // The file is written only after the first dialog closed, so only the second show can read it.
    if (!file.isEmpty()) {
        QFile out(m_dir.filePath(QStringLiteral("KorlinDravo.json")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    pressLogin([&](TfrmLogin& dialog) {
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), company);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text(), username);
    });
    QVERIFY(m_messages.entries.empty());
}

void MenuGuiTest::restoringTheMinimizedDialogIsNoNewShow()
{
    pressLogin([this](TfrmLogin& dialog) {
        auto* edit1 = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QTest::keyClicks(edit1, QStringLiteral("NOU SRL"));
        // The file changes while the dialog is open, before the minimize and restore.
        RememberedLogin { QStringLiteral("VECHI SRL"), QStringLiteral("ion") }.save(
            m_dir.filePath(QStringLiteral("KorlinDravo.json")));
        dialog.showMinimized();
        QTRY_VERIFY(dialog.isMinimized());
        dialog.showNormal();
        QTRY_VERIFY(!dialog.isMinimized());
        QVERIFY(dialog.isVisible());
        // Restoring kept the typed company and an empty user name, so the file was not applied.
        QCOMPARE(edit1->text(), QStringLiteral("NOU SRL"));
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->text().isEmpty());
    });
    // The next real show does read the file.
    pressLogin([](TfrmLogin& dialog) {
        // A real show replaces the typed company with the saved one.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("VECHI SRL"));
    });
}

// Creates the application object the widgets need and runs every private slot as a test.
QTEST_MAIN(MenuGuiTest)
#include "MenuGuiTest.moc"
