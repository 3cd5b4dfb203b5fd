#pragma once

#include "PgResult.h"
#include "SqlParams.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

struct pg_conn;

enum class SslMode { Disable, Prefer, Require };

// One PostgreSQL connection. It connects when a statement needs it, and a session that the server dropped (a
// restart, an idle time-out) is noticed before the next statement and opened again instead of failing for good.
class PgConnection
{
public:
    explicit PgConnection(QString name = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& name() const { return m_name; }

    // Changing the target closes an open session; the next statement connects to the new one.
    void setServer(const QString& host);
    void setPort(int port);
    void setDatabase(const QString& database);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setSslMode(SslMode mode);
    void setConnectTimeout(int seconds);
    // A root certificate (PEM file) makes every session verify the server's certificate chain and host name against
    // it, whatever the SSL mode says, and refuses a server that fails or offers no SSL; empty: the SSL mode alone.
    void setSslRootCert(const QString& path);

    const QString& server() const { return m_host; }
    int port() const { return m_port; }
    const QString& database() const { return m_database; }
    const QString& user() const { return m_user; }
    SslMode sslMode() const { return m_sslMode; }
    const QString& sslRootCert() const { return m_sslRootCert; }

    // Runs one statement with ":name" parameters; failures are DbError with libpq's message and the SQLSTATE.
    PgResult exec(const QString& sql, const SqlParams& params = {});

    void connect();
    void disconnect();
    bool isConnected() const;

    // Statements between begin() and commit() or rollback() run on one session: a session lost in between fails the
    // next statement instead of being replaced, since a new session would run it outside the transaction.
    void begin();
    // A commit sent whose answer was lost (the session ended, or no SQLSTATE came) fails with
    // CommitUnconfirmedError: only a look on a new session tells whether it took effect.
    void commit();
    // Never fails: a lost session has rolled back already.
    void rollback() noexcept;
    bool inTransaction() const { return m_inTransaction; }
    // Milliseconds since the last statement ended (or the session opened); -1 without a session.
    qint64 idleMs() const;
    // Whether the server encrypted the session.
    bool usesSsl() const;

private:
    void ensureConnected();
    void connectVerified(const char* const* keys, const char* const* values);
    bool sessionAlive();

    QString m_name;
    QString m_host;
    int m_port = 5432;
    QString m_database;
    QString m_user;
    QString m_password;
    SslMode m_sslMode = SslMode::Prefer;
    QString m_sslRootCert;
    int m_connectTimeout = 15;
    bool m_inTransaction = false;
    QElapsedTimer m_lastUse;
    std::unique_ptr<pg_conn, void (*)(pg_conn*)> m_conn;
};
