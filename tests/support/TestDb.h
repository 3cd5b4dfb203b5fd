#pragma once

#include "core/DeploymentSettings.h"
#include "db/PgConnection.h"

#include <QString>
#include <memory>

// The private PostgreSQL cluster that scripts/test starts, described by WCOLVARIN_TEST_* variables.
struct TestCluster
{
    QString host;
    int port = 0;
    // Where the program's own connections go: the server itself, or the PgBouncer in front of it when the test runs
    // with WCOLVARIN_TEST_THROUGH_POOLER=1. Seeding and inspection always go to the server.
    int programPort = 0;
    bool throughPooler = false;
    QString user;
    QString password;
    QString dbMob;
    QString dbGen;
    QString dbBusiness;
    QString erpDir;

    // Fails the calling test run (std::runtime_error) when the variables are missing: run through scripts/test.
    static const TestCluster& get();
    // Settings that point the program's connections at this cluster (directory and business), at programPort.
    DeploymentSettings settings() const;
};

// Seeds and inspects the test databases over connections of its own.
class TestDb
{
public:
    TestDb();

    PgConnection& mob() { return m_mob; }
    PgConnection& business() { return m_business; }

    // Empties every table of the business database and of the company directory (not the localities).
    void resetAll();

    // A consistent minimal world: company `company` (m_firma row pointing at the business test database,
    // pw_hash_type NULL), operator `user` with password `password` and role `role` (no aplicatie_mob_emitent row
    // when role is empty), the application `appTitle` active, the firm's record and working point "SEDIU", a
    // courier configuration pointing at `courierBaseUrl` (protocol and address split at "://").
    struct World
    {
        QString company = QStringLiteral("TEST SRL");
        QString user = QStringLiteral("ion");
        QString password = QStringLiteral("parola");
        QString role = QStringLiteral("AWB");
        QString appTitle;
        QString courierBaseUrl = QStringLiteral("http://127.0.0.1:1");
        QString courierUser = QStringLiteral("clienttest");
        QString courierPass = QStringLiteral("testing");
        QString courierClientId = QStringLiteral("7032158");
    };
    void seedWorld(const World& world);

    // Runs a statement on the business database and returns the first column of the first row as text.
    QString scalar(const QString& sql);

private:
    PgConnection m_mob;
    PgConnection m_business;
};
