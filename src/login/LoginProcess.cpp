/*
 * Logs a user in over two connections: the directory connection gives the company's row, and the
 * company connection is then pointed at that row's server, port and database, where the user, the
 * application and the user's right to it are checked. Each failed check throws an AppError with
 * the text to show, so no later step runs. The company connection is repointed before the user
 * checks, but the login variables on the connection module are set only after the last check
 * passes.
 */
#include "LoginProcess.h"

#include "core/AppError.h"
#include "core/DeploymentSettings.h"
#include "db/TdmCon.h"

#include <QCryptographicHash>

const QString LoginProcess::dsKorlinMobilSql = QStringLiteral("select * from m_firma where nume_firma = :pNumeFirma ;");

LoginProcess::LoginProcess(TdmCon& dmCon, const DeploymentSettings& settings, QString applicationTitle)
    : m_dmCon(dmCon)
    , m_settings(settings)
    , m_title(std::move(applicationTitle))
{ }

QString LoginProcess::sha256Hex(const QString& text)
{
    // The digest is taken over the password's UTF-8 bytes and given as 64 lowercase hex
    // characters.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void LoginProcess::login(const QString& company, const QString& user, const QString& password)
{
    if (!m_settings.loadError.isEmpty())
        throw AppError(m_settings.loadError);
    // Checked at each attempt, so that a certificate put in place after the start is taken without a restart.
    if (const QString problem = m_settings.sslRootCertProblem(); !problem.isEmpty())
        throw AppError(problem);

    m_dmCon.conKorlinMob.setSslMode(SslMode::Require);
    // The directory is needed only for the company's row: its session is closed at once, found or not.
    const PgResult firma = [this, &company] {
        // The guard's destructor disconnects when the lambda leaves, whether exec returned or
        // threw.
        struct CloseDirectory
        {
            PgConnection& connection;
            ~CloseDirectory() { connection.disconnect(); }
        } close { m_dmCon.conKorlinMob };
        return m_dmCon.conKorlinMob.exec(dsKorlinMobilSql, { { QStringLiteral("pNumeFirma"), company } });
    }();
    if (firma.rowCount() == 0)
        throw AppError(QStringLiteral("Companie inexistenta"));

    // A company without a port reaches PostgreSQL's usual one rather than an impossible port 0.
    const auto port = firma.toInt(0, firma.requireColumn(QStringLiteral("port")));
    const QString database = firma.text(0, QStringLiteral("db_name"));
    m_dmCon.conKorlin.setServer(firma.text(0, QStringLiteral("ip")));
    m_dmCon.conKorlin.setPort(port ? static_cast<int>(*port) : 5432);
    m_dmCon.conKorlin.setDatabase(database);
    m_dmCon.conKorlin.setSslMode(SslMode::Prefer);

    // Only the exact value "HashSHA2" sends the password hashed; any other or empty value sends it
    // as typed.
    const bool hashed = firma.text(0, QStringLiteral("pw_hash_type")) == QStringLiteral("HashSHA2");
    const PgResult emitent = m_dmCon.conKorlin.exec(
        TdmCon::dsEmitentSql,
        { { QStringLiteral("pEmitent"), user }, { QStringLiteral("pP"), hashed ? sha256Hex(password) : password } });
    if (emitent.rowCount() == 0)
        throw AppError(QStringLiteral("User, Password eronate"));

    const PgResult aplicatie =
        m_dmCon.conKorlin.exec(TdmCon::dsAplicatieMobSql, { { QStringLiteral("pAplicatieMob"), m_title } });
    if (aplicatie.rowCount() == 0)
        throw AppError(QStringLiteral("Aplicatia %1 nu este disponibila").arg(m_title));

    const PgResult aplicatieEmitent =
        m_dmCon.conKorlin.exec(TdmCon::dsAplicatieMobEmitentSql,
                               { { QStringLiteral("pEmitent"), user }, { QStringLiteral("pAplicatieMob"), m_title } });
    if (aplicatieEmitent.rowCount() == 0)
        throw AppError(QStringLiteral("Aplicatia %1 nu este disponibila pentru user-ul %2").arg(m_title, user));

    // Reached only when all four queries returned rows; the role comes from the first row of the
    // user-application query.
    m_dmCon.glUser = user;
    m_dmCon.glDataBase = database;
    m_dmCon.glUserRol = aplicatieEmitent.text(0, QStringLiteral("rol"));
}
