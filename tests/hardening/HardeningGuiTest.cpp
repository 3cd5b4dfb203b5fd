// The real windows at the edges: a megabyte-sized message, what the login leaves on disk, a pickup form filled
// with everything an operator can paste, and one whose commit is still running when its answer is lost.
#include "CommitLosingProxy.h"
#include "CourierSim.h"
#include "PickupSeed.h"
#include "ProgramWindows.h"
#include "TestDb.h"

#include "app/Messages.h"
#include "app/TdmColvarin.h"
#include "courier/TfProcAwbTerti.h"
#include "db/TdmCon.h"
#include "login/LoginProcess.h"
#include "login/TfrmLogin.h"
#include "pickup/PickupEditors.h"
#include "pickup/TfAwbFanCourierPreluareTerti.h"
#include "widgets/CourierWaitIndicator.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Test class run by QTEST_MAIN: each private slot below is one test, driving the real windows of
// the program against the test database and, where a courier is involved, the courier simulator.
class HardeningGuiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hugeErrorIsShownShortenedAtOnce();
    void rememberedLoginHoldsNoPassword();
    void pickupFormSendsValidJsonWhateverIsPasted();
    void commitStillRunningIsAwaitedBehindTheWaitIndicator();
};

// The 10 MB message goes through the modal box the operator would see, so the check covers the
// time to lay out the box as well as the text it shows.
void HardeningGuiTest::hugeErrorIsShownShortenedAtOnce()
{
    // A courier answer of 10 MB inside an operation's message.
    const QString message = QStringLiteral("(Eroare AWB Intern) Content =") + QString(10 * 1024 * 1024, u'x');
    QString shown;
    // Queued before error() is called, this zero-delay shot only runs once the box's own modal
    // event loop is spinning; without it error() would block waiting for a click that never comes.
    QTimer::singleShot(0, [&] {
        // The active modal widget at that moment is the box opened by error(); a failing QVERIFY
        // here only leaves the lambda, but QTest still records the failure.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    QElapsedTimer timer;
    timer.start();
    QtMessages(QStringLiteral("wcolvarin")).error(nullptr, message);
    // The bound covers shortening, layout and showing together; the elapsed milliseconds are
    // printed on failure.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(shown.startsWith(QStringLiteral("(Eroare AWB Intern) Content =xxx")));
    // Only an upper bound is checked: the shown text is a few thousand characters long, not
    // megabytes.
    QVERIFY(shown.size() < 4100);
    // The total counts the full text plus one, the "." every message is given: 29 characters of
    // prefix plus 10,485,760 x's is 10,485,789, so the suffix reads 10485790.
    QVERIFY(shown.endsWith(QStringLiteral("(mesaj scurtat: %1 caractere in total)").arg(message.size() + 1)));

    // The recording messages used by the other tests must shorten exactly as the real box does, so
    // a recorded text equals what an operator would read.
    RecordingMessages recorded;
    recorded.error(nullptr, message);
    QCOMPARE(recorded.last(), shown);
    // Ordinary messages are untouched, the final "." rule included.
    recorded.error(nullptr, QStringLiteral("Completati nume expeditor"));
    QCOMPARE(recorded.last(), QStringLiteral("Completati nume expeditor."));
}

void HardeningGuiTest::rememberedLoginHoldsNoPassword()
{
    TestDb db;
    db.resetAll();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    // The password holds &, = and %, characters that escaping or percent-encoding would change;
    // both passwords share the word "Parola", so searching for that word also catches an encoded
    // copy.
    world.password = QStringLiteral("Operator&Parola=3%");
    db.seedWorld(world);
    const DeploymentSettings settings = TestCluster::get().settings();
    TdmCon dmCon(settings);
    LoginProcess login(dmCon, settings, QStringLiteral("wcolvarin"));
    RecordingMessages messages;
    QTemporaryDir dir;
    // The remembered file lives in a temporary directory, removed with it, so the test never reads
    // or writes the operator's real one.
    const QString remembered = dir.filePath(QStringLiteral("KorlinDravo.json"));

    // Wrong password first, then the right one; each pass builds a new dialog on the same file, so
    // the second pass starts from what the first one left there.
    for (const QString& password : { QStringLiteral("Gresita&Parola=1%"), world.password }) {
        TfrmLogin dialog(login, messages, remembered);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* company = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        // Company and user are cleared before typing so that any text already in the editor is not
        // kept in front of what is typed.
        company->clear();
        QTest::keyClicks(company, world.company);
        auto* user = dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"));
        user->clear();
        QTest::keyClicks(user, world.user);
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3")), password);
        // The click runs the login before returning, so the file is read right after it; the file
        // must exist and hold the user even after the failed attempt.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);

        QFile file(remembered);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains(world.user.toUtf8()));
        QVERIFY(!written.contains(password.toUtf8()));
        QVERIFY(!written.contains(QByteArray("Parola")));
    }
    // Over both passes exactly one message was shown, the refusal of the wrong password, and it
    // does not echo the password.
    QCOMPARE(messages.entries.size(), size_t(1));
    QVERIFY(!messages.last().contains(QStringLiteral("Parola")));
    // The successful login leaves the connection's user set to the one typed.
    QCOMPARE(dmCon.glUser, world.user);
}

void HardeningGuiTest::pickupFormSendsValidJsonWhateverIsPasted()
{
    CourierSim sim;
    TestDb db;
    db.resetAll();
    TestDb::World world;
    world.courierBaseUrl = sim.baseUrl();
    db.seedWorld(world);
    seedPickupPartners(db.business());
    addPickupDoc(db.business(), "RepServ", "R3", "POPESCU ION (client fidel)");
    TdmCon dmCon(TestCluster::get().settings());
    dmCon.glUser = world.user;
    TdmColvarin dmColvarin(dmCon.conKorlin);
    dmColvarin.loadConfiguration();
    TfProcAwbTerti courier;
    RecordingMessages messages;
    PickupWindows windows(dmCon, dmColvarin, courier, messages);
    TfAwbFanCourierPreluareTerti& form = windows.fAwbFanCourierPreluareTerti;
    form.setDocument({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R3") });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QString control;
    // Every control character from 1 to 0x1F is added to the pasted text.
    for (char16_t c = 1; c < 0x20; ++c)
        control += QChar(c);
    // Diacritics, emoji written as surrogate pairs (one with a skin-tone modifier), a quote and a
    // backslash, the control characters, 5000 letters that take two bytes each in UTF-8, and a
    // final emoji; every field's size cut falls somewhere in this text.
    const QString pasted =
        QStringLiteral("\u0218tefan \u0103\u00ee\u00e2\u0219\u021b \U0001F4E6\U0001F44D\U0001F3FD \"q\" \\ ") + control
        + QString(5000, u'\u021b') + QStringLiteral("\U0001F4E6");
    // Pasting through the clipboard with Ctrl+A and Ctrl+V runs each editor's own paste handling,
    // cut to size included, which setText would skip.
    auto paste = [&](QWidget* editor, const QString& text) {
        editor->setFocus();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    };
    int pastedInto = 0;
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        // Hidden, disabled or read-only editors cannot take a paste, so they keep their values.
        if (!edit->isVisible() || !edit->isEnabled() || edit->isReadOnly())
            continue;
        // E-mail fields get well-formed addresses so that input checks do not stop the form before
        // anything is sent.
        if (name.startsWith(QStringLiteral("email")))
            paste(edit,
                  name.endsWith(QStringLiteral("Exp")) ? QStringLiteral("ana@alfa.ro") : QStringLiteral("x@y.ro"));
        else if (auto* spin = qobject_cast<OptionalIntEdit*>(edit->parentWidget()))
            paste(edit,
                  spin->objectName() == QStringLiteral("nrPlicuri") ? QStringLiteral("-2147483648")
                                                                    : QStringLiteral("2147483647"));
        else if (qobject_cast<OptionalDoubleEdit*>(edit))
            paste(edit, QStringLiteral("999999999999999.999999999999999"));
        else
            paste(edit, pasted), ++pastedInto;
    }
    for (LimitedTextEdit* memo : form.findChildren<LimitedTextEdit*>())
        paste(memo, pasted), ++pastedInto;
    QVERIFY(pastedInto > 20);

    auto* generate = form.findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare"));
    // The pasted localities are in no list of the courier's: the operator sends them anyway, for both sides.
    messages.answers = { true, true };
    QTest::mouseClick(generate, Qt::LeftButton);
    // The simulator, like the courier, refuses such a service, phone and counts: the form says so and stays open.
    QVERIFY(form.isVisible());
    // The refusal is shown through the messages with the internal AWB error prefix, and the form
    // does not close.
    QVERIFY(messages.last().startsWith(QStringLiteral("(Eroare AWB Intern)")));

    // With those corrected, the pasted texts go all the way into the stored row.
    for (QLineEdit* edit : form.findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        if (name.startsWith(QStringLiteral("telefon")))
            paste(edit, QStringLiteral("0722000111"));
        else if (qobject_cast<QComboBox*>(edit->parentWidget()))
            paste(edit, QStringLiteral("Standard"));
        else if (qobject_cast<OptionalIntEdit*>(edit->parentWidget()) || qobject_cast<OptionalDoubleEdit*>(edit))
            paste(edit, QStringLiteral("2"));
    }
    // Cleared so the empty check below sees only what this second press shows.
    messages.clear();
    messages.answers = { true, true };
    QTest::mouseClick(generate, Qt::LeftButton);
    QVERIFY2(messages.entries.empty(), qPrintable(messages.last().left(500)));
    // Accepted is the result a form closes with after a successful generation.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QString stored = db.scalar(QStringLiteral("select json_awb from awb_terti_fan"));

    // Each request the courier received was valid JSON carrying the pasted characters, unbroken.
    int documents = 0;
    QByteArray lastAwb;
    // The simulator logs every request, the refused first attempt included; logins and requests
    // other than POST are skipped.
    for (const ReceivedRequest& request : sim.log()) {
        if (request.method != QLatin1String("POST") || request.path.endsWith(QStringLiteral("login")))
            continue;
        QJsonParseError error {};
        QJsonDocument::fromJson(request.body, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        // The first 20 UTF-16 units are "Ștefan " (7), five diacritics and a space (13) and three
        // emoji of two units each (19) plus a space: the emoji survive only if no pair was split.
        QVERIFY(QString::fromUtf8(request.body).contains(pasted.left(20)));
        // These three bytes are UTF-8 for U+FFFD, the replacement character a broken surrogate
        // turns into when encoded.
        QVERIFY(!request.body.contains("\xef\xbf\xbd"));
        if (request.path.endsWith(QStringLiteral("intern-awb")))
            lastAwb = request.body;
        ++documents;
    }
    // Three POSTs besides the logins: the refused AWB, then the accepted AWB and its pickup order.
    QCOMPARE(documents, 3); // the refused AWB, then the AWB and its pickup order
    QVERIFY(stored.contains(pasted.left(20)));
    // The stored JSON is byte for byte the last AWB body the courier received.
    QCOMPARE(stored.toUtf8(), lastAwb);
}

// The COMMIT reaches the server and the form's session is cut at once, while a deferred trigger holds the commit for
// 3 s: the form waits behind the program's wait indicator, then closes as after any generation.
void HardeningGuiTest::commitStillRunningIsAwaitedBehindTheWaitIndicator()
{
    CourierSim sim;
    TestDb db;
    db.resetAll();
    TestDb::World world;
    world.courierBaseUrl = sim.baseUrl();
    db.seedWorld(world);
    seedPickupPartners(db.business());
    addPickupDoc(db.business(), "RepServ", "R3", "POPESCU ION (client fidel)");
    // The function sleeps 3 s; attached below as a deferred constraint trigger, it only runs at
    // COMMIT, so the commit itself takes 3 s.
    db.business().exec(QStringLiteral("create function slow_commit() returns trigger language plpgsql as "
                                      "$$ begin perform pg_sleep(3); return null; end $$"));
    db.business().exec(QStringLiteral("create constraint trigger slow_commit after insert on awb_terti_fan deferrable "
                                      "initially deferred for each row execute function slow_commit()"));
    // The destructor drops the trigger and its function even when a QVERIFY leaves the test early,
    // so later tests do not meet a slow insert.
    struct Dropped
    {
        TestDb& db;
        ~Dropped()
        {
            db.business().exec(QStringLiteral("drop trigger slow_commit on awb_terti_fan"));
            db.business().exec(QStringLiteral("drop function slow_commit()"));
        }
    } dropped { db };

    TdmCon dmCon(TestCluster::get().settings());
    dmCon.glUser = world.user;
    TdmColvarin dmColvarin(dmCon.conKorlin);
    dmColvarin.loadConfiguration();
    TfProcAwbTerti courier;
    RecordingMessages messages;
    PickupWindows windows(dmCon, dmColvarin, courier, messages);
    TfAwbFanCourierPreluareTerti& form = windows.fAwbFanCourierPreluareTerti;
    form.setDocument({ QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R3") });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // From here the business session goes through the proxy, in the clear so that it can read the COMMIT.
    CommitLosingProxy proxy(TestCluster::get().programPort, CommitLosingProxy::Mode::CutClient, false);
    // Only the business connection is redirected, and only after the form has loaded its document
    // over the direct connection.
    dmCon.conKorlin.setSslMode(SslMode::Prefer);
    dmCon.conKorlin.setServer(QStringLiteral("127.0.0.1"));
    dmCon.conKorlin.setPort(proxy.port());
    // The threaded wait is installed for the whole program; the guard below puts nullptr back on
    // every exit so no later code reaches this stack object.
    ThreadedCourierWait wait;
    CourierWait::install(&wait);
    struct Uninstalled
    {
        ~Uninstalled() { CourierWait::install(nullptr); }
    } uninstalled;

    QStringList shown;
    // While the click runs its nested event loops, this timer polls every 50 ms and keeps each
    // distinct text of the wait indicator's label whenever the indicator is the active modal
    // widget.
    QTimer watch;
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto* indicator = qobject_cast<CourierWaitIndicator*>(QApplication::activeModalWidget())) {
            const QString text = indicator->findChild<QLabel*>(QStringLiteral("LabelAsteptare"))->text();
            if (!shown.contains(text))
                shown << text;
        }
    });
    watch.start();
    messages.answers = { true, true };
    // The click returns only when generation is over, the 3 s wait for the commit included.
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButtonGenerareAwbRidicare")), Qt::LeftButton);
    watch.stop();

    // The proxy must have seen the COMMIT pass, so the session was cut after the commit was
    // already on its way.
    QVERIFY(proxy.commitSeen());
    QVERIFY2(messages.entries.empty(), qPrintable(messages.last().left(500)));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY2(shown.contains(QStringLiteral("Se asteapta confirmarea salvarii in baza de date")),
             qPrintable(shown.join(QLatin1Char('|'))));
    // One row: the commit finished on the server although its answer was lost.
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from awb_terti_fan")), QStringLiteral("1"));
    const QJsonObject state = sim.state();
    // The simulator holds one AWB and one order, neither undone: the form did not treat the cut
    // session as a failure.
    for (const char* what : { "awbs", "orders" }) {
        const QJsonArray booked = state.value(QLatin1String(what)).toArray();
        QCOMPARE(booked.size(), 1);
        QVERIFY2(!booked[0][QStringLiteral("deleted")].toBool(), what);
    }
}

QTEST_MAIN(HardeningGuiTest)
#include "HardeningGuiTest.moc"
