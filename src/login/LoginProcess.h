#pragma once

#include <QString>

class TdmCon;
struct DeploymentSettings;

// The login against the company directory and the company's own database. It leaves the connection module
// pointed at the company and, once every check passed, sets the login variables.
class LoginProcess
{
public:
    LoginProcess(TdmCon& dmCon, const DeploymentSettings& settings, QString applicationTitle);

    static const QString dsKorlinMobilSql;

    // Everything after the remembered-login file was written; a failed check raises its message.
    void login(const QString& company, const QString& user, const QString& password);

    static QString sha256Hex(const QString& text);

private:
    TdmCon& m_dmCon;
    const DeploymentSettings& m_settings;
    QString m_title;
};
