#include "PgConnection.h"

#include "DbError.h"
#include "NamedParams.h"
#include "PgTypeOids.h"
#include "SocketWait.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <libpq-fe.h>

#include <vector>

namespace {

using namespace PgTypeOids;

QString clientMessage(const char* text)
{
    return QString::fromUtf8(text).trimmed();
}

const char* sslModeName(SslMode mode)
{
    switch (mode) {
    case SslMode::Disable:
        return "disable";
    case SslMode::Require:
        return "require";
    case SslMode::Prefer:
        break;
    }
    return "prefer";
}

struct BoundValue
{
    Oid type = 0;
    QByteArray text;
    bool null = true;
};

BoundValue bind(const QVariant& value)
{
    BoundValue out;
    if (!value.isValid() || value.isNull())
        return out;
    out.null = false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        out.type = kBool;
        out.text = value.toBool() ? "t" : "f";
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        out.type = kInt4;
        out.text = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        out.type = kInt8;
        out.text = QByteArray::number(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.type = kFloat8;
        out.text = QByteArray::number(value.toDouble(), 'g', 17);
        break;
    case QMetaType::QDate:
        out.type = kDate;
        out.text = value.toDate().toString(Qt::ISODate).toLatin1();
        break;
    case QMetaType::QDateTime:
        out.type = kTimestamp;
        out.text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        break;
    default:
        out.type = kText;
        out.text = value.toString().toUtf8();
        break;
    }
    return out;
}

// The server's own sentence, with its detail when that is short: a "Failing row contains (...)" detail would
// put a whole JSON document into the operator's message box.
QString serverMessage(const PGresult* result, const PGconn* conn)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary) {
        QString message = clientMessage(result ? PQresultErrorMessage(result) : "");
        return message.isEmpty() ? clientMessage(PQerrorMessage(conn)) : message;
    }
    QString message = QString::fromUtf8(primary);
    const QString detail = QString::fromUtf8(result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr);
    if (!detail.isEmpty() && detail.size() <= 200)
        message += u' ' + detail;
    return message;
}

QString sqlState(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

} // namespace

PgConnection::PgConnection(QString name)
    : m_name(std::move(name))
    , m_conn(nullptr, PQfinish)
{ }

PgConnection::~PgConnection() = default;

void PgConnection::setServer(const QString& host)
{
    if (host != m_host)
        disconnect();
    m_host = host;
}

void PgConnection::setPort(int port)
{
    if (port != m_port)
        disconnect();
    m_port = port;
}

void PgConnection::setDatabase(const QString& database)
{
    if (database != m_database)
        disconnect();
    m_database = database;
}

void PgConnection::setUser(const QString& user)
{
    if (user != m_user)
        disconnect();
    m_user = user;
}

void PgConnection::setPassword(const QString& password)
{
    if (password != m_password)
        disconnect();
    m_password = password;
}

void PgConnection::setSslMode(SslMode mode)
{
    if (mode != m_sslMode)
        disconnect();
    m_sslMode = mode;
}

void PgConnection::setSslRootCert(const QString& path)
{
    if (path != m_sslRootCert)
        disconnect();
    m_sslRootCert = path;
}

void PgConnection::setConnectTimeout(int seconds)
{
    m_connectTimeout = seconds;
}

bool PgConnection::isConnected() const
{
    return m_conn && PQstatus(m_conn.get()) == CONNECTION_OK;
}

bool PgConnection::usesSsl() const
{
    return m_conn && PQsslInUse(m_conn.get()) != 0;
}

void PgConnection::disconnect()
{
    m_inTransaction = false;
    m_conn.reset();
}

qint64 PgConnection::idleMs() const
{
    return m_conn ? m_lastUse.elapsed() : -1;
}

void PgConnection::begin()
{
    exec(QStringLiteral("begin"));
    m_inTransaction = true;
}

void PgConnection::commit()
{
    // Whatever the answer, the transaction is over.
    struct End
    {
        bool& open;
        ~End() { open = false; }
    } end { m_inTransaction };
    // A session lost before the commit went out took the transaction with it: that failure is certain.
    ensureConnected();
    try {
        exec(QStringLiteral("commit"));
    } catch (const DbError& e) {
        // A server that refused the commit still talks to us, and has rolled back.
        if (!e.sqlState().isEmpty() && isConnected())
            throw;
        throw CommitUnconfirmedError(e.message(), e.sqlState());
    }
}

void PgConnection::rollback() noexcept
{
    if (!m_inTransaction)
        return;
    try {
        // A lost session took its transaction with it: no new session is opened just to roll back.
        if (sessionAlive())
            exec(QStringLiteral("rollback"));
    } catch (const std::exception&) {
        // Lost while rolling back: the same.
    }
    m_inTransaction = false;
}

void PgConnection::connect()
{
    disconnect();
    const bool verify = !m_sslRootCert.isEmpty();
    const QByteArray host = m_host.toUtf8(), port = QByteArray::number(m_port), db = m_database.toUtf8(),
                     user = m_user.toUtf8(), password = m_password.toUtf8(),
                     timeout = QByteArray::number(m_connectTimeout), rootCert = m_sslRootCert.toUtf8();
    const char* keys[] = { "host",
                           "port",
                           "dbname",
                           "user",
                           "password",
                           "sslmode",
                           "connect_timeout",
                           "client_encoding",
                           "application_name",
                           verify ? "sslrootcert" : nullptr,
                           nullptr };
    const char* values[] = { host.constData(),
                             port.constData(),
                             db.constData(),
                             user.constData(),
                             password.constData(),
                             verify ? "verify-full" : sslModeName(m_sslMode),
                             timeout.constData(),
                             "UTF8",
                             "wcolvarin",
                             verify ? rootCert.constData() : nullptr,
                             nullptr };
    if (verify) {
        // libpq uses no SSL at all on a local socket, so sslmode=verify-full would verify nothing there.
        if (hostNamesLocalSocket(m_host)) {
            throw DbError(QStringLiteral("Certificatul serverului %1 nu a putut fi verificat: conexiunea nu trece prin "
                                         "retea.")
                              .arg(m_host.isEmpty() ? QStringLiteral("(gol)") : m_host),
                          QStringLiteral("08001"));
        }
        connectVerified(keys, values);
    } else {
        m_conn.reset(PQconnectdbParams(keys, values, 0));
        if (!m_conn)
            throw DbError(QStringLiteral("Nu se poate aloca conexiunea la baza de date."));
    }
    // Server notices (a session being ended, for one) are not for the operator's terminal.
    PQsetNoticeProcessor(
        m_conn.get(), [](void*, const char*) {}, nullptr);
    if (PQstatus(m_conn.get()) != CONNECTION_OK) {
        const QString message = clientMessage(PQerrorMessage(m_conn.get()));
        m_conn.reset();
        throw DbError(message, QStringLiteral("08001"));
    }
    m_lastUse.start();
}

// Steps through libpq's connection so that a failure during the SSL negotiation (a certificate that does not verify,
// a name that does not match, a server without SSL) is told from an unreachable server or a refused password: the
// operator must learn that this server cannot be trusted, not that it is down.
void PgConnection::connectVerified(const char* const* keys, const char* const* values)
{
    m_conn.reset(PQconnectStartParams(keys, values, 0));
    if (!m_conn)
        throw DbError(QStringLiteral("Nu se poate aloca conexiunea la baza de date."));
    PostgresPollingStatusType polling =
        PQstatus(m_conn.get()) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    int socket = -1;
    QDeadlineTimer deadline;
    while (polling != PGRES_POLLING_OK && polling != PGRES_POLLING_FAILED) {
        // Each address gets the whole time limit, as libpq gives it when it connects by itself.
        if (PQsocket(m_conn.get()) != socket) {
            socket = PQsocket(m_conn.get());
            deadline.setRemainingTime(qint64(m_connectTimeout) * 1000);
        }
        const int remaining = static_cast<int>(deadline.remainingTime());
        const SocketWaitResult ready =
            polling == PGRES_POLLING_READING ? waitReadable(socket, remaining) : waitWritable(socket, remaining);
        if (ready == SocketWaitResult::TimedOut) {
            m_conn.reset();
            throw DbError(QStringLiteral("Serverul %1 nu a raspuns la conectare in timpul permis (%2 s).")
                              .arg(m_host)
                              .arg(m_connectTimeout),
                          QStringLiteral("08001"));
        }
        const ConnStatusType stage = PQstatus(m_conn.get());
        polling = PQconnectPoll(m_conn.get());
        if (polling == PGRES_POLLING_FAILED && stage == CONNECTION_SSL_STARTUP) {
            // libpq names the server it tried before its reason; the message names it once.
            static const QRegularExpression where(QStringLiteral("^connection to server .*? failed: "),
                                                  QRegularExpression::DotMatchesEverythingOption);
            QString reason = clientMessage(PQerrorMessage(m_conn.get()));
            reason.remove(where);
            m_conn.reset();
            throw DbError(QStringLiteral("Certificatul serverului %1 nu a putut fi verificat: %2")
                              .arg(m_host, reason.simplified()),
                          QStringLiteral("08001"));
        }
    }
}

// The server only talks to an idle session to end it (a restart, an administrator, an idle time-out): its goodbye
// or EOF is then waiting on the socket. Seeing anything there means reconnecting before a statement is sent, so a
// statement is never sent into a dead session nor sent twice.
bool PgConnection::sessionAlive()
{
    if (!m_conn || PQstatus(m_conn.get()) != CONNECTION_OK)
        return false;
    return waitReadable(PQsocket(m_conn.get()), 0) == SocketWaitResult::TimedOut;
}

void PgConnection::ensureConnected()
{
    if (sessionAlive())
        return;
    if (m_inTransaction) {
        m_conn.reset();
        throw DbError(QStringLiteral("Conexiunea la baza de date s-a intrerupt in mijlocul tranzactiei; nimic din ea "
                                     "nu a fost salvat."),
                      QStringLiteral("08006"));
    }
    connect();
}

PgResult PgConnection::exec(const QString& sql, const SqlParams& params)
{
    ensureConnected();
    const NamedStatement statement = translateNamedParams(sql);
    const int count = static_cast<int>(statement.names.size());
    std::vector<BoundValue> bound;
    bound.reserve(count);
    std::vector<Oid> types(count);
    std::vector<const char*> values(count);
    std::vector<int> lengths(count);
    std::vector<int> formats(count, 0);
    for (int i = 0; i < count; ++i) {
        bound.push_back(bind(params.value(statement.names[i])));
        types[i] = bound[i].type;
        values[i] = bound[i].null ? nullptr : bound[i].text.constData();
        lengths[i] = static_cast<int>(bound[i].text.size());
    }
    const QByteArray text = statement.sql.toUtf8();
    PGresult* raw = PQexecParams(m_conn.get(), text.constData(), count, types.data(), values.data(), lengths.data(),
                                 formats.data(), 0);
    PgResult result(raw);
    m_lastUse.start();
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    DbError error(serverMessage(raw, m_conn.get()), sqlState(raw));
    // A transaction stays marked open after a lost session, so that its next statement fails too.
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        m_conn.reset();
    throw error;
}
