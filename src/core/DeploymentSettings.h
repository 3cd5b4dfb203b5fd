#pragma once

#include <QString>

// Where the databases are and what the program needs to reach them, from wColvarin.ini. The file is looked for
// beside the executable, then in the user's configuration folder, then in the system's.
struct DeploymentSettings
{
    QString directoryHost;
    int directoryPort = 5432;
    QString directoryDatabase = QStringLiteral("korlin_mob");
    QString referenceDatabase = QStringLiteral("korlin_gen");
    QString businessHost;
    int businessPort = 5432;
    QString businessDatabase = QStringLiteral("korlin1");
    QString databasePassword;
    // Business and reference sessions are closed after this long without a statement; 0 keeps them open.
    qint64 idleReleaseMs = 300000;
    // Root certificate of the firm's database servers, as an absolute path. Set, every database connection verifies
    // the server's certificate and host name against it; empty, the connections keep their own SSL modes.
    QString databaseSslRootCert;
    // PEM bundle of the authorities trusted for the courier's TLS; empty: the system's store.
    QString courierCaBundle;
    // The longest one courier request may take as a whole, in seconds.
    int courierRequestTimeoutSec = 120;

    // Set when the file was missing or unreadable; the login shows it instead of trying.
    QString loadError;
    QString sourcePath;

    // Why databaseSslRootCert cannot be used (a missing or unreadable file); empty when it can, or is not set.
    QString sslRootCertProblem() const;

    static DeploymentSettings load();
    static DeploymentSettings loadFrom(const QString& path);
};
