/*
 * Runs PgConnection against the test cluster's business database with SSL required. The tests
 * cover connecting on first use, binding named parameters and reading typed values, errors that
 * carry SQLSTATE, recovery after the server ends the session or the target changes, and failures
 * from an unreachable server, a server that refuses SSL and one that never answers. The last two
 * use local sockets: NoSslServer refuses the SSL request on a background thread, and a bare
 * listener lets the system accept connections nobody reads.
 */
#include "db/PgConnection.h"
#include "TestDb.h"
#include "db/DbError.h"

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

class PgConnectionTest : public ::testing::Test
{
protected:
    // Every test starts from the cluster's credentials; some then point server and port elsewhere.
    void SetUp() override
    {
        const TestCluster& c = TestCluster::get();
        con.setServer(c.host);
        con.setPort(c.port);
        con.setUser(c.user);
        con.setPassword(c.password);
        con.setDatabase(c.dbBusiness);
        con.setSslMode(SslMode::Require);
    }

    PgConnection con { QStringLiteral("test") };
};

TEST_F(PgConnectionTest, ConnectsLazilyOverSsl)
{
    // Nothing is opened until the first statement.
    EXPECT_FALSE(con.isConnected());
    const PgResult r = con.exec(QStringLiteral("select 1"));
    EXPECT_TRUE(con.isConnected());
    EXPECT_TRUE(con.usesSsl());
    EXPECT_EQ(r.text(0, 0), QStringLiteral("1"));
}

TEST_F(PgConnectionTest, ParametersAndTypedReadsRoundTrip)
{
    const QDate date(2025, 2, 28);
    // Milliseconds are included so the round trip checks sub-second precision.
    const QDateTime stamp(QDate(2025, 9, 1), QTime(14, 5, 9, 120));
    // Each placeholder carries a cast so the server knows its type; :n is bound to an empty
    // QVariant and :missing to nothing, and both must read back as NULL.
    const PgResult r =
        con.exec(QStringLiteral("select :s::text as s, :i::int as i, :f::float8 as f, :b::bool as b, :d::date as d, "
                                ":t::timestamp as t, :n::text as n, :missing::text as m, 'ăîșțâ'::text as ro"),
                 { { QStringLiteral("s"), QStringLiteral("it's \"quoted\" -- not a comment") },
                   { QStringLiteral("I"), 2147483647 },
                   { QStringLiteral("f"), 0.1 },
                   { QStringLiteral("b"), true },
                   { QStringLiteral("d"), date },
                   { QStringLiteral("t"), stamp },
                   { QStringLiteral("n"), QVariant() } });
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.text(0, QStringLiteral("s")), QStringLiteral("it's \"quoted\" -- not a comment"));
    EXPECT_EQ(r.value(0, QStringLiteral("i")).toInt(), 2147483647);
    EXPECT_EQ(r.columnType(r.columnIndex(QStringLiteral("i"))), ColumnType::Integer);
    EXPECT_DOUBLE_EQ(r.value(0, QStringLiteral("f")).toDouble(), 0.1);
    EXPECT_TRUE(r.value(0, QStringLiteral("b")).toBool());
    EXPECT_EQ(r.value(0, QStringLiteral("d")).toDate(), date);
    EXPECT_EQ(r.value(0, QStringLiteral("t")).toDateTime(), stamp);
    EXPECT_TRUE(r.isNull(0, QStringLiteral("n")));
    EXPECT_FALSE(r.value(0, QStringLiteral("n")).isValid());
    EXPECT_TRUE(r.isNull(0, QStringLiteral("m"))) << "a parameter never set is NULL";
    EXPECT_EQ(r.text(0, QStringLiteral("ro")), QStringLiteral("ăîșțâ"));
}

TEST_F(PgConnectionTest, ErrorsCarryMessageAndSqlState)
{
    try {
        con.exec(QStringLiteral("select * from no_such_table"));
        FAIL() << "expected a DbError";
    } catch (const DbError& e) {
        // 42P01 is PostgreSQL's code for an undefined table.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }
    // The session is still usable after a failed statement.
    EXPECT_EQ(con.exec(QStringLiteral("select 2")).text(0, 0), QStringLiteral("2"));
    // requireColumn on a missing name throws too.
    EXPECT_THROW(con.exec(QStringLiteral("select 1")).requireColumn(QStringLiteral("absent")), DbError);
}

TEST_F(PgConnectionTest, ReconnectsAfterTheServerDroppedTheSession)
{
    const QString pid = con.exec(QStringLiteral("select pg_backend_pid()")).text(0, 0);
    // A separate session ends this connection's backend from the server side.
    TestDb db;
    db.business().exec(QStringLiteral("select pg_terminate_backend(:pid::int)"), { { QStringLiteral("pid"), pid } });
    // The backend sends its goodbye before it leaves pg_stat_activity; wait for that, however loaded the machine.
    const QString gone = QStringLiteral("select count(*) from pg_stat_activity where pid = ") + pid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return db.scalar(gone) == QStringLiteral("0"); }, 30000))
        << "the server did not end the session within 30 s";
    // The next statement reconnects on its own, so the pid differs.
    const QString newPid = con.exec(QStringLiteral("select pg_backend_pid()")).text(0, 0);
    EXPECT_NE(newPid, pid);
}

TEST_F(PgConnectionTest, ChangingTheTargetClosesTheSession)
{
    con.exec(QStringLiteral("select 1"));
    // Changing the database drops the session at once; the next statement connects to the new
    // target.
    con.setDatabase(TestCluster::get().dbMob);
    EXPECT_FALSE(con.isConnected());
    EXPECT_EQ(con.exec(QStringLiteral("select current_database()")).text(0, 0), TestCluster::get().dbMob);
}

TEST_F(PgConnectionTest, UnreachableServerIsADbError)
{
    // Port 1 on loopback is expected to have no listener, so connecting fails and the connection
    // must stay closed.
    con.setServer(QStringLiteral("127.0.0.1"));
    con.setPort(1);
    EXPECT_THROW(con.exec(QStringLiteral("select 1")), DbError);
    EXPECT_FALSE(con.isConnected());
}

// A listener that answers the SSL request with "N", as a server without SSL does.
class NoSslServer
{
public:
    NoSslServer()
    {
        // The port is left 0 so the system picks a free one, read back with getsockname.
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        listen(m_fd, 4);
        m_thread = std::thread([this] {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            char request[8];
            // The SSL request is exactly eight bytes; all of them are read before answering "N",
            // so the reply follows the whole request.
            if (recv(client, request, sizeof request, MSG_WAITALL) == 8)
                (void)!send(client, "N", 1, 0);
            char rest[256];
            // Drains until the client closes, so it sees the refusal rather than a reset.
            while (recv(client, rest, sizeof rest, 0) > 0) { }
            close(client);
        });
    }
    ~NoSslServer()
    {
        // shutdown wakes a thread still blocked in accept, so join returns even when no client
        // came.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(PgConnectionTest, RequireRefusesAServerWithoutSsl)
{
    NoSslServer server;
    con.setServer(QStringLiteral("127.0.0.1"));
    con.setPort(server.port());
    try {
        con.exec(QStringLiteral("select 1"));
        FAIL() << "expected a DbError";
    } catch (const DbError& e) {
        // The error must name SSL as the cause.
        EXPECT_TRUE(e.message().contains(QStringLiteral("SSL"))) << e.message().toStdString();
    }
}

// A verifying connection steps through the connection itself, so the time limit is its own to keep: a server that
// takes the connection and never answers must not hold the operator's window for good.
TEST_F(PgConnectionTest, AVerifyingConnectionGivesUpOnAServerThatNeverAnswers)
{
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(silent, reinterpret_cast<sockaddr*>(&addr), &len);
    // The system completes the connection from its backlog; nobody ever reads from it.
    ASSERT_EQ(listen(silent, 4), 0);
    con.setServer(QStringLiteral("127.0.0.1"));
    con.setPort(ntohs(addr.sin_port));
    con.setSslRootCert(QStringLiteral("/nonexistent/root.crt"));
    // One-second limit, echoed in the expected message as "(1 s)".
    con.setConnectTimeout(1);
    try {
        con.exec(QStringLiteral("select 1"));
        // ADD_FAILURE rather than FAIL, so the test goes on to close the socket.
        ADD_FAILURE() << "expected a DbError";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Serverul 127.0.0.1 nu a raspuns la conectare in timpul permis (1 s)."));
    }
    EXPECT_FALSE(con.isConnected());
    close(silent);
}

} // namespace
