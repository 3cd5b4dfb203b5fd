#pragma once

#include "GridStyleSheet.h"
#include "PgConnection.h"
#include "PgResult.h"
#include "SessionIdleRelease.h"

#include <QString>

#include "core/DeploymentSettings.h"

// The database module: the program's connections, the login variables and the statements of the login.
class TdmCon
{
public:
    explicit TdmCon(const DeploymentSettings& settings);

    // The company's business database: the login points it at the company's server.
    PgConnection conKorlin { QStringLiteral("conKorlin") };
    // The company directory; it must offer SSL.
    PgConnection conKorlinMob { QStringLiteral("conKorlinMob") };
    // The general reference database (localities).
    PgConnection conKorlinGen { QStringLiteral("conKorlinGen") };

    // Login variables: empty until a login succeeds.
    QString glUser;
    QString glDataBase;
    QString glUserRol;

    // The one style sheet every grid takes.
    GridStyleSheet GridTableViewStyleSheetDevExpress;

    static const QString dsEmitentSql;
    static const QString dsAplicatieMobSql;
    static const QString dsAplicatieMobEmitentSql;
    static const QString dsEuSql;

    // The firm's own record (table "eu"), re-read on each call; an empty result when the table has no row.
    PgResult dsEu();

private:
    void applySettings(const DeploymentSettings& settings);

    SessionIdleRelease m_idleRelease;
};
