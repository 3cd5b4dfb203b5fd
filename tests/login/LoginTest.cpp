/*
 * Runs the login against the seeded test cluster and checks the exact message each case ends with,
 * and that the directory session is closed afterwards whatever the outcome. The parameterised
 * Login suite reseeds the databases before each case, applies the case's arrange step, then logs
 * in with a fresh TdmCon and LoginProcess. The LoginTarget tests check what a failed attempt
 * leaves on the connections, and that a settings load error is raised before any connection is
 * made. The RememberedLoginFile tests cover saving and loading the remembered company and user
 * names.
 */
#include "ErrorOf.h"
#include "TestDb.h"
#include "core/AppError.h"
#include "db/TdmCon.h"
#include "login/LoginProcess.h"
#include "login/RememberedLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kTitle = QStringLiteral("wcolvarin");

// One login attempt: arrange, which may be empty, changes the seeded data before the login is
// made.
struct LoginCase
{
    const char* name;
    std::function<void(TestDb&)> arrange;
    QString company;
    QString user;
    QString password;
    QString expectedError; // empty: the login succeeds
};

// Used by googletest to print a parameter; printing only the name makes a failing case readable in
// the output.
void PrintTo(const LoginCase& c, std::ostream* out)
{
    *out << c.name;
}

// Sets the hash type on every m_firma row; a null `type` stores SQL NULL, while "" stores an empty
// string.
void setHashType(TestDb& db, const char* type)
{
    db.mob().exec(QStringLiteral("update m_firma set pw_hash_type = :t"),
                  { { QStringLiteral("t"), type ? QVariant(QString::fromUtf8(type)) : QVariant() } });
}

// Sets the stored password on every emitent row of the business database.
void setStoredPassword(TestDb& db, const QString& stored)
{
    db.business().exec(QStringLiteral("update emitent set operator_parola = :p"), { { QStringLiteral("p"), stored } });
}

const QString kCompany = QStringLiteral("TEST SRL");
const QString kUser = QStringLiteral("ion");
const QString kPassword = QStringLiteral("parola");

class Login : public ::testing::TestWithParam<LoginCase>
{
protected:
    void SetUp() override
    {
        db.resetAll();
        TestDb::World world;
        world.appTitle = kTitle;
        db.seedWorld(world);
    }

    TestDb db;
};

// Sessions on the directory database other than the asking one, once a closing session has had time to end.
int directorySessions(TestDb& db)
{
    int count = 0;
    // The server forgets a closed session a moment after the client closed it; a loaded machine takes longer.
    (void)QTest::qWaitFor(
        [&] {
            // Counts the sessions on the directory database, leaving out the one asking. qWaitFor
            // polls this for up to 30 s until it reaches zero; the last count is returned, so a
            // session that never closes shows up as a nonzero value.
            count = db.mob()
                        .exec(QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                             "and pid <> pg_backend_pid()"))
                        .text(0, 0)
                        .toInt();
            return count == 0;
        },
        30000);
    return count;
}

TEST_P(Login, ChecksInOrder)
{
    const LoginCase& c = GetParam();
    if (c.arrange)
        c.arrange(db);
    const DeploymentSettings settings = TestCluster::get().settings();
    TdmCon dmCon(settings);
    // A new TdmCon and LoginProcess for each case, so no connection state carries over from the
    // previous one.
    LoginProcess login(dmCon, settings, kTitle);
    const QString error = errorOf([&] { login.login(c.company, c.user, c.password); });
    EXPECT_EQ(error, c.expectedError);
    // The directory's session is closed by the login itself, whatever its outcome.
    EXPECT_FALSE(dmCon.conKorlinMob.isConnected());
    // Checked on the server as well as on the client, since isConnected only reflects the client's
    // side.
    EXPECT_EQ(directorySessions(db), 0);
    // On success the role "AWB" and the business database come from the seeded world.
    if (c.expectedError.isEmpty()) {
        EXPECT_EQ(dmCon.glUser, c.user);
        EXPECT_EQ(dmCon.glDataBase, TestCluster::get().dbBusiness);
        EXPECT_EQ(dmCon.glUserRol, QStringLiteral("AWB"));
        return;
    }
    // A failed login leaves all three globals empty, so nothing can run under a half-made
    // identity.
    EXPECT_TRUE(dmCon.glUser.isEmpty());
    EXPECT_TRUE(dmCon.glDataBase.isEmpty());
    EXPECT_TRUE(dmCon.glUserRol.isEmpty());
}

// One message for a wrong password, an unknown user, a differently cased name and a plain stored
// password under digest mode, so these cases cannot be told apart by their message.
const QString kWrong = QStringLiteral("User, Password eronate");

// The company name must match exactly, with no case folding and no trimming, and the company's
// activ flag is not checked. Only the exact hash type "HashSHA2" switches to digest comparison;
// other casing or an empty type compares plainly. The application name matches in any letter case,
// while the operator's name does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Login,
    ::testing::Values(
        LoginCase { "plain password", {}, kCompany, kUser, kPassword, {} },
        LoginCase { "unknown company",
                    {},
                    QStringLiteral("ALTA SRL"),
                    kUser,
                    kPassword,
                    QStringLiteral("Companie inexistenta") },
        LoginCase { "company in other letter case",
                    {},
                    QStringLiteral("test srl"),
                    kUser,
                    kPassword,
                    QStringLiteral("Companie inexistenta") },
        LoginCase { "company with a trailing blank",
                    {},
                    QStringLiteral("TEST SRL "),
                    kUser,
                    kPassword,
                    QStringLiteral("Companie inexistenta") },
        LoginCase { "inactive company still logs in",
                    [](TestDb& db) { db.mob().exec(QStringLiteral("update m_firma set activ = false")); },
                    kCompany,
                    kUser,
                    kPassword,
                    {} },
        LoginCase { "wrong plain password", {}, kCompany, kUser, QStringLiteral("Parola"), kWrong },
        LoginCase { "unknown user", {}, kCompany, QStringLiteral("maria"), kPassword, kWrong },
        LoginCase { "digest of a non-ASCII password",
                    [](TestDb& db) {
                        // The stored digest comes from the same sha256Hex on the same non-ASCII
                        // text, so the case passes only if the login hashes what is typed in the
                        // same way.
                        setHashType(db, "HashSHA2");
                        setStoredPassword(db, LoginProcess::sha256Hex(QStringLiteral("părolă-ș")));
                    },
                    kCompany,
                    kUser,
                    QStringLiteral("părolă-ș"),
                    {} },
        LoginCase { "digest compared with a plain stored password", [](TestDb& db) { setHashType(db, "HashSHA2"); },
                    kCompany, kUser, kPassword, kWrong },
        LoginCase { "empty password is sent as the digest of nothing",
                    [](TestDb& db) {
                        setHashType(db, "HashSHA2");
                        setStoredPassword(db,
                                          QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b"
                                                         "7852b855"));
                    },
                    kCompany,
                    kUser,
                    QString(),
                    {} },
        LoginCase { "hash type in other letter case compares plainly",
                    [](TestDb& db) { setHashType(db, "hashsha2"); },
                    kCompany,
                    kUser,
                    kPassword,
                    {} },
        LoginCase { "empty hash type compares plainly",
                    [](TestDb& db) { setHashType(db, ""); },
                    kCompany,
                    kUser,
                    kPassword,
                    {} },
        LoginCase { "application not active",
                    [](TestDb& db) { db.business().exec(QStringLiteral("update aplicatie_mob set activ = false")); },
                    kCompany, kUser, kPassword, QStringLiteral("Aplicatia wcolvarin nu este disponibila") },
        LoginCase { "application name in capitals",
                    [](TestDb& db) {
                        db.business().exec(QStringLiteral("update aplicatie_mob set aplicatie_mob = 'WColvarin'"));
                        db.business().exec(
                            QStringLiteral("update aplicatie_mob_emitent set aplicatie_mob = 'WCOLVARIN'"));
                    },
                    kCompany,
                    kUser,
                    kPassword,
                    {} },
        LoginCase { "operator not allowed",
                    [](TestDb& db) { db.business().exec(QStringLiteral("delete from aplicatie_mob_emitent")); },
                    kCompany, kUser, kPassword,
                    QStringLiteral("Aplicatia wcolvarin nu este disponibila pentru user-ul ion") },
        LoginCase { "operator name compared exactly", {}, kCompany, QStringLiteral("Ion"), kPassword, kWrong }));

// The settings point the business connection at another database and at port 1, yet after a wrong
// password the connection holds the company row's database and port. The SSL modes stay at prefer
// for the business connection and require for the directory.
TEST(LoginTarget, AFailedAttemptLeavesTheBusinessConnectionOnTheCompany)
{
    TestDb db;
    db.resetAll();
    TestDb::World world;
    world.appTitle = kTitle;
    db.seedWorld(world);
    DeploymentSettings settings = TestCluster::get().settings();
    settings.businessDatabase = QStringLiteral("korlin1");
    settings.businessPort = 1;
    TdmCon dmCon(settings);
    LoginProcess login(dmCon, settings, kTitle);
    EXPECT_THROW(login.login(kCompany, kUser, QStringLiteral("gresita")), AppError);
    EXPECT_EQ(dmCon.conKorlin.database(), TestCluster::get().dbBusiness);
    EXPECT_EQ(dmCon.conKorlin.port(), TestCluster::get().port);
    EXPECT_EQ(dmCon.conKorlin.sslMode(), SslMode::Prefer);
    EXPECT_EQ(dmCon.conKorlinMob.sslMode(), SslMode::Require);
    EXPECT_TRUE(dmCon.glUser.isEmpty());
}

TEST(LoginTarget, MissingConfigurationIsReportedBeforeAnyConnection)
{
    // A path that cannot exist, so loading fills loadError and the login must report exactly that
    // text.
    DeploymentSettings settings = DeploymentSettings::loadFrom(QStringLiteral("/nonexistent/wColvarin.ini"));
    ASSERT_FALSE(settings.loadError.isEmpty());
    TdmCon dmCon(settings);
    LoginProcess login(dmCon, settings, kTitle);
    try {
        login.login(kCompany, kUser, kPassword);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), settings.loadError);
        EXPECT_TRUE(e.message().contains(QStringLiteral("wColvarin.ini")));
    }
    EXPECT_FALSE(dmCon.conKorlinMob.isConnected());
}

// Writes a wColvarin.ini holding `text` and reads it as the program does. Each call has a file of its own:
// QSettings keeps a file it read while its size and time look unchanged.
DeploymentSettings settingsFromIni(const QTemporaryDir& dir, const QByteArray& text)
{
    // The counter gives each call a subfolder of its own, and being static it keeps counting
    // across tests in the process.
    static int written = 0;
    const QString path = dir.filePath(QStringLiteral("%1/wColvarin.ini").arg(++written));
    QFile file(path);
    // A failed write is recorded as a non-fatal failure; the file is still read, so the test goes
    // on to its own checks.
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text) != text.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    file.close();
    return DeploymentSettings::loadFrom(path);
}

TEST(LoginTarget, AFaultInTheDeploymentFileStopsTheLoginBeforeAnyConnection)
{
    // How each value is read is the settings' own test (core.); here, that the login shows the fault.
    const char* const lines[] = { "idle_release=abc", "idle_release=-5", "idle_release=1.5" };
    QTemporaryDir dir;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const DeploymentSettings settings =
            settingsFromIni(dir, QByteArray("[directory]\nhost=127.0.0.1\n[database]\npassword=x\n") + line + "\n");
        ASSERT_FALSE(settings.loadError.isEmpty());
        TdmCon dmCon(settings);
        try {
            LoginProcess(dmCon, settings, kTitle).login(kCompany, kUser, kPassword);
            ADD_FAILURE() << "the login went on";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), settings.loadError);
        }
        EXPECT_FALSE(dmCon.conKorlinMob.isConnected());
    }
}

TEST(RememberedLoginFile, RoundTripsAndNeverHoldsMoreThanTheNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/KorlinDravo.json"));
    // Loading a file that does not exist gives empty names instead of throwing.
    EXPECT_TRUE(RememberedLogin::load(path).company.isEmpty());
    // The "sub" folder does not exist yet; the save must create it for the load below to read the
    // names back.
    RememberedLogin { QStringLiteral("ARVELA ȘRL"), QStringLiteral("ion") }.save(path);
    const RememberedLogin back = RememberedLogin::load(path);
    EXPECT_EQ(back.company, QStringLiteral("ARVELA ȘRL"));
    EXPECT_EQ(back.username, QStringLiteral("ion"));
    // A second save replaces the first, and an empty username is accepted.
    RememberedLogin { QStringLiteral("B"), QString() }.save(path);
    EXPECT_EQ(RememberedLogin::load(path).company, QStringLiteral("B"));
}

TEST(RememberedLoginFile, UnreadableOrUnwritableFilesAreClearErrors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KorlinDravo.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not json");
    file.close();
    EXPECT_THROW(RememberedLogin::load(path), AppError);
    // A directory where the file should be cannot be replaced by a file.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // "blocked" is a folder with a child in it, so saving a file at that path must throw.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
    EXPECT_THROW((RememberedLogin { QStringLiteral("A"), QStringLiteral("b") }.save(blocked)), AppError);
}

} // namespace
