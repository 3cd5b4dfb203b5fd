// Trust in the courier's certificate comes only from the system or from the authority that wColvarin.ini names;
// no password or token ends up in a stored row, a label path or a message.
#include "HardeningWorld.h"

#include "core/DeploymentSettings.h"
#include "db/DbError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Returns the named environment variable; an empty value records a non-fatal failure and is still
// returned, so callers must check it themselves before going on.
QString requiredEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: run through scripts/test";
    return value;
}

// Four settings files are tried against one HTTPS simulator; each case must end either in a
// successful login that stores a token or in a message carrying every expected part.
TEST(CourierCertificates, TrustedOnlyThroughTheAuthorityNamedInTheSettings)
{
    CourierSimOptions https;
    https.certFile = requiredEnv("WCOLVARIN_TEST_SIM_CERT");
    https.keyFile = requiredEnv("WCOLVARIN_TEST_SIM_KEY");
    const QString testCa = requiredEnv("WCOLVARIN_TEST_CA");
    const QString otherCa = requiredEnv("WCOLVARIN_TEST_PGSSLROOTCERT");
    // ADD_FAILURE does not stop the test, so it returns here rather than start the simulator or a
    // login with an empty certificate, key or authority path.
    if (testCa.isEmpty() || otherCa.isEmpty() || https.certFile.isEmpty())
        return;
    CourierSim sim(https);
    ASSERT_TRUE(sim.baseUrl().startsWith(QStringLiteral("https://")));

    const QString untrusted = QStringLiteral("REST request failed: SSL certificate problem");
    const QString whereToTrust = QStringLiteral("wColvarin.ini, sectiunea [courier], cheia ca_bundle");
    struct Case
    {
        const char* name;
        QString courierSection;
        // Each listed part must appear somewhere in the login's message; their order is not
        // checked.
        QStringList expected; // empty: the login succeeds
    };
    const Case cases[] = {
        { "the simulator's authority", QStringLiteral("ca_bundle=") + testCa, {} },
        { "no authority: the system's store", QString(), { untrusted, whereToTrust } },
        { "another authority", QStringLiteral("ca_bundle=") + otherCa, { untrusted, whereToTrust } },
        { "a file that is not there",
          QStringLiteral("ca_bundle=/nonexistent/wcolvarin-ca.pem"),
          { QStringLiteral("REST request failed: "), QStringLiteral("/nonexistent/wcolvarin-ca.pem"),
            QStringLiteral("nu poate fi citit") } },
    };
    // One temporary directory serves all cases; the file is truncated on each open, so no case
    // reads the previous case's [courier] section.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ini = dir.filePath(QStringLiteral("wColvarin.ini"));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only the [courier] section differs between cases; with an empty section no ca_bundle is
        // named, which the second case expects to leave only the system's store.
        file.write("[directory]\nhost=127.0.0.1\n\n[courier]\n" + c.courierSection.toUtf8() + "\n");
        file.close();

        const DeploymentSettings settings = DeploymentSettings::loadFrom(ini);
        CourierOptions options;
        options.http.caBundle = settings.courierCaBundle; // as the program starts its courier client
        TfProcAwbTerti courier(options);
        const QString message = errorOf([&] { courier.procAwbFanCourierLogin(sim.baseUrl(), https.user, https.pass); });
        if (c.expected.isEmpty()) {
            EXPECT_EQ(message, QString());
            EXPECT_FALSE(courier.vTokenFanCourier.isEmpty());
        }
        for (const QString& part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        // A fresh client per case starts without a token, so this ties the token to the outcome:
        // it is set exactly when no error part is expected.
        EXPECT_TRUE(courier.vTokenFanCourier.isEmpty() == !c.expected.isEmpty());
    }
}

using Secrets = HardeningTest;

TEST_F(Secrets, NeitherPasswordNorTokenInRowsPathsOrMessages)
{
    // Every message, stored row and returned text is gathered here and checked by secretsIn at the
    // end.
    QStringList texts;
    const TdmColvarin& cfg = world->dmColvarin;

    // A refused courier login and a refused database login.
    const QString wrongCourierPassword = QStringLiteral("Gresita&Parola=9%");
    texts << errorOf(
        [&] { world->courier.procAwbFanCourierLogin(cfg.glBaseUrl, cfg.glUserFan, wrongCourierPassword); });
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("Eroare token"))) << texts.last().toStdString();
    const QString wrongDbPassword = QStringLiteral("Baza&Gresita=5");
    // A separate connection named for this purpose, so the refused database login leaves the
    // world's own sessions untouched.
    PgConnection db(QStringLiteral("intrus"));
    db.setServer(TestCluster::get().host);
    db.setPort(TestCluster::get().port);
    db.setDatabase(TestCluster::get().dbBusiness);
    db.setUser(TestCluster::get().user);
    db.setPassword(wrongDbPassword);
    texts << errorOf([&] { db.exec(QStringLiteral("select 1")); });
    EXPECT_FALSE(texts.last().isEmpty());
    EXPECT_FALSE(texts.last().contains(wrongDbPassword)) << texts.last().toStdString();
    EXPECT_FALSE(texts.last().contains(wrongCourierPassword));

    // A generation; then every operation once its token has expired at the courier.
    generateR3(preparedR3(), world->courier);
    const QString token = world->courier.vTokenFanCourier;
    ASSERT_FALSE(token.isEmpty());
    const QString awb = world->db.scalar(QStringLiteral("select nr_awb from awb_terti_fan"));
    // The whole table as JSON text, so any column that held the token or a password would be
    // caught.
    texts << world->db.scalar(QStringLiteral("select string_agg(row_to_json(a)::text, ' ') from awb_terti_fan a"));
    // The text returned by the PDF call is checked like the messages.
    texts << world->courier.procAwbFanCourierAWBPdf(cfg.glBaseUrl, cfg.glUserFan, cfg.glPassFan,
                                                    cfg.glClientIdOcazional, awb);
    // Every call after this is refused by the courier; the 401 check shows the status message came
    // from the refused token.
    sim().expireTokens();
    TfProcAwbTerti& c = world->courier;
    QString status, date, answer;
    texts << errorOf([&] {
        c.procAwbFanCourierAWBStatus(cfg.glBaseUrl, cfg.glUserFan, cfg.glPassFan, cfg.glClientIdOcazional, awb, status,
                                     date, answer);
    });
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("(Eroare status AWB) - StatusCode = 401")))
        << texts.last().toStdString();
    texts << errorOf([&] {
        c.procAwbFanCourierDeleteAwb(cfg.glBaseUrl, cfg.glUserFan, cfg.glPassFan, cfg.glClientIdOcazional, awb);
    });
    texts << errorOf(
        [&] { c.procAwbFanCourierInternAWB(cfg.glBaseUrl, cfg.glUserFan, cfg.glPassFan, QStringLiteral("{}")); });
    texts << errorOf(
        [&] { c.procAwbFanCourierAWBPdf(cfg.glBaseUrl, cfg.glUserFan, cfg.glPassFan, cfg.glClientIdOcazional, awb); });

    // The refused calls leave the stored token as it was after the generation.
    EXPECT_EQ(world->courier.vTokenFanCourier, token);
    for (const QString& text : texts)
        EXPECT_EQ(secretsIn(text), QStringList()) << head(text);
}

} // namespace
