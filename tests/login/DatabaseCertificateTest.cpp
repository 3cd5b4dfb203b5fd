// With a root certificate in wColvarin.ini every database connection verifies the server's certificate and name and
// refuses a server that does not pass or offers no SSL; without one, the connections keep their own SSL modes.
#include "ErrorOf.h"
#include "TestDb.h"
#include "TestRunner.h"
#include "core/DeploymentSettings.h"
#include "db/TdmCon.h"
#include "login/LoginProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString kTitle = QStringLiteral("wcolvarin");
const QString kRefused = QStringLiteral("Certificatul serverului 127.0.0.1 nu a putut fi verificat: ");

// The servers of scripts/test: PostgreSQL itself (a self-signed certificate for 127.0.0.1 and localhost), the PgBouncer
// in front of it (a certificate of the test authority for the same names), one whose certificate names another host,
// and one without TLS.
struct Servers
{
    int direct = 0;
    QString directRoot;
    int pooler = 0;
    QString testCa;
    int otherName = 0;
    int noTls = 0;
    bool complete = false;

    static const Servers& get()
    {
        static const Servers servers = [] {
            Servers s;
            s.direct = TestCluster::get().port;
            s.directRoot = qEnvironmentVariable("WCOLVARIN_TEST_PGSSLROOTCERT");
            s.pooler = qEnvironmentVariableIntValue("WCOLVARIN_TEST_POOLER_PORT");
            s.testCa = qEnvironmentVariable("WCOLVARIN_TEST_CA");
            s.otherName = qEnvironmentVariableIntValue("WCOLVARIN_TEST_POOLER_OTHER_NAME_PORT");
            s.noTls = qEnvironmentVariableIntValue("WCOLVARIN_TEST_POOLER_NO_TLS_PORT");
            s.complete = !s.directRoot.isEmpty() && !s.testCa.isEmpty() && s.pooler && s.otherName && s.noTls;
            return s;
        }();
        return servers;
    }
};

#define REQUIRE_SERVERS()                                                                                              \
    do {                                                                                                               \
        if (!Servers::get().complete)                                                                                  \
            WC_SKIP_UNLESS_REQUIRED("the test authority and the PgBouncers of scripts/test are not there");            \
    } while (false)

class DatabaseCertificates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.resetAll();
        TestDb::World world;
        world.appTitle = kTitle;
        db.seedWorld(world);
    }

    // The company's row sends the login to this port of 127.0.0.1.
    void companyAt(int port)
    {
        db.mob().exec(QStringLiteral("update m_firma set port = :p"), { { QStringLiteral("p"), port } });
    }

    // The directory and reference databases at `port`, verified against `rootCert` when it is not empty.
    static DeploymentSettings settingsFor(int port, const QString& rootCert)
    {
        DeploymentSettings settings = TestCluster::get().settings();
        settings.directoryPort = port;
        settings.databaseSslRootCert = rootCert;
        return settings;
    }

    static QString login(TdmCon& dmCon, const DeploymentSettings& settings)
    {
        LoginProcess process(dmCon, settings, kTitle);
        return errorOf(
            [&] { process.login(QStringLiteral("TEST SRL"), QStringLiteral("ion"), QStringLiteral("parola")); });
    }

    TestDb db;
};

// The setting as a firm writes it: a path relative to the settings file, resolved against that file's folder and not
// against the working directory.
TEST_F(DatabaseCertificates, TheRightRootCertificateConnectsAllThreeDirectlyAndThroughPgBouncer)
{
    REQUIRE_SERVERS();
    const Servers& s = Servers::get();
    const TestCluster& cluster = TestCluster::get();
    struct Case
    {
        const char* name;
        int port;
        QString root;
    };
    for (const Case& c : { Case { "PostgreSQL", s.direct, s.directRoot }, Case { "PgBouncer", s.pooler, s.testCa } }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("certs")));
        ASSERT_TRUE(QFile::copy(c.root, dir.filePath(QStringLiteral("certs/firma-ca.crt"))));
        const QString ini = dir.filePath(QStringLiteral("wColvarin.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[directory]\nhost=%1\nport=%2\ndatabase=%3\nreference_database=%4\n"
                                  "[database]\npassword=%5\nsslrootcert=certs/firma-ca.crt\n")
                       .arg(cluster.host)
                       .arg(c.port)
                       .arg(cluster.dbMob, cluster.dbGen, cluster.password)
                       .toUtf8());
        file.close();
        const DeploymentSettings settings = DeploymentSettings::loadFrom(ini);
        ASSERT_EQ(settings.loadError, QString());
        companyAt(c.port);

        TdmCon dmCon(settings);
        EXPECT_EQ(login(dmCon, settings), QString());
        EXPECT_EQ(dmCon.glUser, QStringLiteral("ion"));
        EXPECT_TRUE(dmCon.conKorlin.usesSsl());
        EXPECT_EQ(errorOf([&] { dmCon.conKorlinGen.exec(QStringLiteral("select count(*) from localitate_fan")); }),
                  QString());
        EXPECT_TRUE(dmCon.conKorlinGen.usesSsl());
    }
}

// Each connection, whatever SSL mode it has, refuses each kind of server that cannot be trusted, and says which
// server and why; none of them falls back to a session without verification.
TEST_F(DatabaseCertificates, EachConnectionRefusesAServerThatDoesNotVerify)
{
    REQUIRE_SERVERS();
    const Servers& s = Servers::get();
    struct Server
    {
        const char* name;
        int port;
        QString root;
        QString reason;
    };
    const Server servers[] = {
        { "a certificate of another authority", s.direct, s.testCa, QStringLiteral("certificate verify failed") },
        { "a certificate for another host name", s.otherName, s.testCa, QStringLiteral("does not match host name") },
        { "no SSL at all", s.noTls, s.testCa, QStringLiteral("server does not support SSL") },
    };
    struct Connection
    {
        const char* name;
        PgConnection TdmCon::*member;
    };
    const Connection connections[] = {
        { "directory", &TdmCon::conKorlinMob },
        { "reference", &TdmCon::conKorlinGen },
        { "business, in the mode the login gives it", &TdmCon::conKorlin },
    };
    for (const Server& server : servers) {
        for (const Connection& connection : connections) {
            SCOPED_TRACE(std::string(server.name) + ", " + connection.name);
            TdmCon dmCon(settingsFor(server.port, server.root));
            PgConnection& target = dmCon.*connection.member;
            if (&target == &dmCon.conKorlin) {
                target.setServer(QStringLiteral("127.0.0.1"));
                target.setPort(server.port);
                target.setSslMode(SslMode::Prefer);
            }
            const QString message = errorOf([&] { target.exec(QStringLiteral("select 1")); });
            EXPECT_TRUE(message.startsWith(kRefused)) << message.toStdString();
            EXPECT_TRUE(message.contains(server.reason)) << message.toStdString();
            EXPECT_FALSE(target.isConnected());
        }
    }
}

// A local socket carries no SSL, so a verifying client has nothing to verify there: it refuses the host as written
// instead of connecting unverified.
TEST_F(DatabaseCertificates, ALocalSocketIsRefusedWhenServersAreVerified)
{
    REQUIRE_SERVERS();
    const Servers& s = Servers::get();
    struct Case
    {
        const char* name;
        QString host;
        QString shown;
    };
    const Case cases[] = {
        { "a socket folder", QStringLiteral("/var/run/postgresql"), QStringLiteral("/var/run/postgresql") },
        { "an abstract socket", QStringLiteral("@wcolvarin"), QStringLiteral("@wcolvarin") },
        { "an empty host, the default socket", QString(), QStringLiteral("(gol)") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TdmCon dmCon(settingsFor(s.direct, s.directRoot));
        dmCon.conKorlin.setServer(c.host);
        dmCon.conKorlin.setPort(s.direct);
        const QString message = errorOf([&] { dmCon.conKorlin.exec(QStringLiteral("select 1")); });
        EXPECT_EQ(message,
                  QStringLiteral("Certificatul serverului %1 nu a putut fi verificat: conexiunea nu trece prin retea.")
                      .arg(c.shown));
        EXPECT_FALSE(dmCon.conKorlin.isConnected());
    }
    // The same settings with the network host of the directory still connect, verified.
    TdmCon dmCon(settingsFor(s.direct, s.directRoot));
    EXPECT_EQ(errorOf([&] { dmCon.conKorlinGen.exec(QStringLiteral("select 1")); }), QString());
    EXPECT_TRUE(dmCon.conKorlinGen.usesSsl());
}

// The operator sees the refusal as the login's message, and an operator whose company server offers no SSL, which the
// login would otherwise reach in "prefer", is stopped before the password is sent.
TEST_F(DatabaseCertificates, TheLoginStopsAtTheServerThatDoesNotVerify)
{
    REQUIRE_SERVERS();
    const Servers& s = Servers::get();
    struct Case
    {
        const char* name;
        int directoryPort;
        int companyPort;
        QString root;
        QString reason;
    };
    const Case cases[] = {
        { "the directory's certificate", s.direct, s.direct, s.testCa, QStringLiteral("certificate verify failed") },
        { "the company's server without SSL", s.direct, s.noTls, s.directRoot,
          QStringLiteral("server does not support SSL") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        companyAt(c.companyPort);
        const DeploymentSettings settings = settingsFor(c.directoryPort, c.root);
        TdmCon dmCon(settings);
        const QString message = login(dmCon, settings);
        EXPECT_TRUE(message.startsWith(kRefused)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_TRUE(dmCon.glUser.isEmpty());
        EXPECT_FALSE(dmCon.conKorlin.isConnected());
    }
}

// A root certificate that cannot be read stops the login before any server is asked: the directory here is a port
// where nothing listens, so an attempt to connect would say so instead.
TEST_F(DatabaseCertificates, AnUnreadableRootCertificateStopsTheLogin)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("lipsa.crt"));
    struct Case
    {
        const char* name;
        QString path;
    };
    for (const Case& c : { Case { "a file that is not there", missing }, Case { "a folder", dir.path() } }) {
        SCOPED_TRACE(c.name);
        const DeploymentSettings settings = settingsFor(1, c.path);
        TdmCon dmCon(settings);
        const QString message = login(dmCon, settings);
        EXPECT_EQ(message,
                  QStringLiteral("Certificatul radacina %1 (wColvarin.ini, sectiunea [database], cheia "
                                 "sslrootcert) nu exista sau nu poate fi citit.")
                      .arg(QDir::toNativeSeparators(c.path)));
    }
}

// Without the setting each connection keeps its own mode: the directory requires SSL but checks no certificate, the
// business and reference connections prefer SSL and take a server without it.
TEST_F(DatabaseCertificates, UnsetTheConnectionsKeepTheirOwnModes)
{
    REQUIRE_SERVERS();
    const Servers& s = Servers::get();
    enum class Target { Directory, Reference, BusinessAfterLogin };
    struct Case
    {
        const char* name;
        Target target;
        int port;
        std::optional<bool> ssl; // empty: refused with libpq's own message
    };
    const Case cases[] = {
        { "directory, certificate of no known authority", Target::Directory, s.direct, true },
        { "directory, certificate for another name", Target::Directory, s.otherName, true },
        { "directory, no SSL", Target::Directory, s.noTls, std::nullopt },
        { "reference, no SSL", Target::Reference, s.noTls, false },
        { "reference, certificate for another name", Target::Reference, s.otherName, true },
        { "business, no SSL", Target::BusinessAfterLogin, s.noTls, false },
        { "business, certificate for another name", Target::BusinessAfterLogin, s.otherName, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool business = c.target == Target::BusinessAfterLogin;
        const DeploymentSettings settings = settingsFor(business ? s.direct : c.port, {});
        TdmCon dmCon(settings);
        PgConnection& connection = c.target == Target::Directory ? dmCon.conKorlinMob
            : c.target == Target::Reference                      ? dmCon.conKorlinGen
                                                                 : dmCon.conKorlin;
        QString message;
        if (business) {
            companyAt(c.port);
            message = login(dmCon, settings);
        } else {
            message = errorOf([&] { connection.exec(QStringLiteral("select 1")); });
        }
        if (c.ssl) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(connection.usesSsl(), *c.ssl);
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("server does not support SSL, but SSL was required")))
                << message.toStdString();
            EXPECT_FALSE(message.startsWith(QStringLiteral("Certificatul"))) << message.toStdString();
        }
    }
}

} // namespace
