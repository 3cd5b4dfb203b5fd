// Sessions closed after a quiet spell, with the event loop running as in the program.
#include "TestDb.h"
#include "core/UserAction.h"
#include "db/TdmCon.h"
#include "pickup/PickupGeneration.h"

#include <QTest>

#include <optional>

// Each test builds a TdmCon with a chosen idle time and watches its two connections through the
// server's own session list.
class IdleReleaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releasedAfterTheIdleTimeAndReopenedByTheNextStatement();
    void keptWhileAnActionOrATransactionHoldsIt_data();
    void keptWhileAnActionOrATransactionHoldsIt();
    void zeroKeepsTheSessions();

private:
    // Short enough for quick tests; the waits below run until four times this has passed.
    static constexpr qint64 kIdleMs = 300;

    // Cluster settings with only the idle release time changed; 0 turns the release off.
    static DeploymentSettings settings(qint64 idleMs)
    {
        DeploymentSettings s = TestCluster::get().settings();
        s.idleReleaseMs = idleMs;
        return s;
    }
    // The server-side process id names a session, so a changed id after reconnecting proves a new
    // session.
    static int backendPid(PgConnection& connection)
    {
        return connection.exec(QStringLiteral("select pg_backend_pid()")).text(0, 0).toInt();
    }
    // Whether the server still has that session, seen from a session of the test's own.
    bool serverHas(int pid)
    {
        return m_db.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid))
            == QStringLiteral("1");
    }

    TestDb m_db;
};

void IdleReleaseTest::releasedAfterTheIdleTimeAndReopenedByTheNextStatement()
{
    TdmCon dmCon(settings(kIdleMs));
    const int business = backendPid(dmCon.conKorlin);
    const int reference = backendPid(dmCon.conKorlinGen);
    QVERIFY(serverHas(business) && serverHas(reference));

    // QTRY polls while running the event loop, which the release needs; first both client sides
    // close, then the server drops both sessions.
    QTRY_VERIFY_WITH_TIMEOUT(!dmCon.conKorlin.isConnected() && !dmCon.conKorlinGen.isConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!serverHas(business) && !serverHas(reference), 10000);

    // The next statement opens a new session through the usual path.
    QCOMPARE(dmCon.conKorlin.exec(QStringLiteral("select count(*) from emitent")).rowCount(), 1);
    QVERIFY(dmCon.conKorlin.isConnected());
    // A different pid shows a fresh session rather than the old one.
    QVERIFY(backendPid(dmCon.conKorlin) != business);
}

void IdleReleaseTest::keptWhileAnActionOrATransactionHoldsIt_data()
{
    QTest::addColumn<bool>("inAction");
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("an operator's action (a modal form open)") << true << false;
    QTest::newRow("the generation's transaction with its document lock") << false << true;
}

void IdleReleaseTest::keptWhileAnActionOrATransactionHoldsIt()
{
    QFETCH(bool, inAction);
    QFETCH(bool, inTransaction);
    TdmCon dmCon(settings(kIdleMs));
    PgConnection& db = dmCon.conKorlin;
    const int pid = backendPid(db);
    std::optional<UserAction> action;
    // A live UserAction stands for an operator's action in progress.
    if (inAction)
        action.emplace();
    if (inTransaction) {
        db.begin();
        // Takes the generation's document lock inside the transaction; the lock call must return
        // true.
        QVERIFY(db.exec(PickupGeneration::lockDocumentSql,
                        { { QStringLiteral("pClass"), PickupGeneration::kGenerationLockClass },
                          { QStringLiteral("pDocKey"), QStringLiteral("2025-09-01|RepServ|R3") } })
                    .toBool(0, 0)
                    .value_or(false));
    }

    // Several idle times pass with the event loop running, as while the operator types in a form.
    QTRY_VERIFY_WITH_TIMEOUT(db.idleMs() > 4 * kIdleMs, 10000);
    QVERIFY(db.isConnected());
    QCOMPARE(backendPid(db), pid);
    if (inTransaction) {
        // The server must show exactly one advisory lock held by this session.
        QCOMPARE(m_db.scalar(
                     QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = %1").arg(pid)),
                 QStringLiteral("1"));
        // Rollback ends the transaction and frees the lock; the action ends next, so nothing holds
        // the session any more.
        db.rollback();
    }
    action.reset();

    // Released once the action or the transaction is over.
    QTRY_VERIFY_WITH_TIMEOUT(!db.isConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!serverHas(pid), 10000);
}

void IdleReleaseTest::zeroKeepsTheSessions()
{
    // With idle time 0 the session must outlast four idle times and stay on the server.
    TdmCon dmCon(settings(0));
    const int pid = backendPid(dmCon.conKorlin);
    QTRY_VERIFY_WITH_TIMEOUT(dmCon.conKorlin.idleMs() > 4 * kIdleMs, 10000);
    QVERIFY(dmCon.conKorlin.isConnected());
    QVERIFY(serverHas(pid));
}

QTEST_MAIN(IdleReleaseTest)
#include "IdleReleaseTest.moc"
