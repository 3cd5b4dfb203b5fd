/*
 * Points the three connections at the servers named in the deployment settings and holds the text
 * of the login statements; the constructor hands only the business and reference connections to
 * the idle release, then applySettings fills in every connection.
 */
#include "TdmCon.h"

const QString TdmCon::dsEmitentSql =
    QStringLiteral("select * from emitent where emitent = :pEmitent and operator_parola = :pP ;");
const QString TdmCon::dsAplicatieMobSql =
    QStringLiteral("select * from aplicatie_mob where lower(aplicatie_mob) = lower(:pAplicatieMob) and activ ;");
const QString TdmCon::dsAplicatieMobEmitentSql =
    QStringLiteral("select * from aplicatie_mob_emitent where emitent = :pEmitent and lower(aplicatie_mob) = "
                   "lower(:pAplicatieMob) ;");
const QString TdmCon::dsEuSql = QStringLiteral("select * from eu ;");

namespace {
const QString kUser = QStringLiteral("korlin");
}

TdmCon::TdmCon(const DeploymentSettings& settings)
    : m_idleRelease({ &conKorlin, &conKorlinGen }, settings.idleReleaseMs)
{
    applySettings(settings);
}

void TdmCon::applySettings(const DeploymentSettings& settings)
{
    conKorlin.setServer(settings.businessHost);
    conKorlin.setPort(settings.businessPort);
    conKorlin.setDatabase(settings.businessDatabase);
    // The business and directory connections require SSL; the reference connection only prefers
    // it.
    conKorlin.setSslMode(SslMode::Require);

    conKorlinMob.setServer(settings.directoryHost);
    conKorlinMob.setPort(settings.directoryPort);
    conKorlinMob.setDatabase(settings.directoryDatabase);
    conKorlinMob.setSslMode(SslMode::Require);

    // The reference database sits on the directory's host and port, under its own database name.
    conKorlinGen.setServer(settings.directoryHost);
    conKorlinGen.setPort(settings.directoryPort);
    conKorlinGen.setDatabase(settings.referenceDatabase);
    conKorlinGen.setSslMode(SslMode::Prefer);

    // All three share one user, password, connect timeout and SSL root certificate.
    for (PgConnection* connection : { &conKorlin, &conKorlinMob, &conKorlinGen }) {
        connection->setUser(kUser);
        connection->setPassword(settings.databasePassword);
        connection->setConnectTimeout(15);
        connection->setSslRootCert(settings.databaseSslRootCert);
    }
}

PgResult TdmCon::dsEu()
{
    // Runs on the business connection without parameters.
    return conKorlin.exec(dsEuSql);
}
