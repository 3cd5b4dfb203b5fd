// The generation's COMMIT reached the server, or did not, and its answer never came back. The transaction's own
// fate decides: a committed shipment keeps its AWB and pickup order, an aborted one is undone at the courier, a
// commit still running is waited for, and when nobody can tell, nothing is undone and the message names both
// numbers.
#include "CommitLosingProxy.h"
#include "HardeningWorld.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtCore/qtestsupport_core.h>

#include <utility>

namespace {

class LostCommit : public HardeningTest
{
protected:
    // The generation's business session goes through `proxy`, in the clear so that the proxy can read it; seeding
    // and inspection keep their own sessions.
    void through(const CommitLosingProxy& proxy)
    {
        world->dmCon.conKorlin.setSslMode(SslMode::Prefer);
        world->dmCon.conKorlin.setServer(QStringLiteral("127.0.0.1"));
        world->dmCon.conKorlin.setPort(proxy.port());
    }

    QJsonArray simulated(const char* what) { return sim().state().value(QLatin1String(what)).toArray(); }

    // A deferred constraint trigger on awb_terti_fan running `body` at the commit; dropped with the object.
    struct CommitTrigger
    {
        CommitTrigger(ShipmentWorld& on, const QString& body)
            : world(on)
        {
            world.exec(QStringLiteral("create function at_commit() returns trigger language plpgsql as $$ begin ")
                       + body + QStringLiteral(" return null; end $$"));
            world.exec(QStringLiteral("create constraint trigger at_commit after insert on awb_terti_fan deferrable "
                                      "initially deferred for each row execute function at_commit()"));
        }
        ~CommitTrigger()
        {
            world.exec(QStringLiteral("drop trigger at_commit on awb_terti_fan"));
            world.exec(QStringLiteral("drop function at_commit()"));
        }
        CommitTrigger(const CommitTrigger&) = delete;
        CommitTrigger& operator=(const CommitTrigger&) = delete;
        ShipmentWorld& world;
    };

    // The AWB and the order the simulator holds, one of each.
    std::pair<QString, QString> booked()
    {
        const QJsonArray awbs = simulated("awbs");
        const QJsonArray orders = simulated("orders");
        EXPECT_EQ(awbs.size(), 1);
        EXPECT_EQ(orders.size(), 1);
        if (awbs.size() != 1 || orders.size() != 1)
            return {};
        return { awbs[0][QStringLiteral("awbNumber")].toString(), orders[0][QStringLiteral("id")].toString() };
    }

    static QString unknownMessage(const QString& awb, const QString& order)
    {
        return QStringLiteral("Nu se stie daca AWB %1 si comanda %2 au fost salvate: legatura cu baza de date s-a "
                              "pierdut la salvare. Verificati in \"Verificare FanCourier\".")
            .arg(awb, order);
    }
};

TEST_F(LostCommit, TheTransactionsFateDecides)
{
    using Mode = CommitLosingProxy::Mode;
    struct Case
    {
        const char* name;
        Mode mode;
        bool refuseLookUp;
        bool committed;
    };
    const Case cases[] = {
        { "committed, found", Mode::LoseAnswer, false, true },
        { "rolled back, absent", Mode::Swallow, false, false },
        { "committed, look-up fails", Mode::LoseAnswer, true, true },
        { "rolled back, look-up fails", Mode::Swallow, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const PickupFormData data = preparedR3();
        CommitLosingProxy proxy(TestCluster::get().programPort, c.mode, c.refuseLookUp);
        through(proxy);
        const QString message = errorOf([&] { generateR3(data, world->courier); });

        ASSERT_TRUE(proxy.commitSeen()) << head(message);
        EXPECT_EQ(proxy.commitAnswered(), c.mode == Mode::LoseAnswer);
        const QJsonArray awbs = simulated("awbs");
        const QJsonArray orders = simulated("orders");
        ASSERT_EQ(awbs.size(), 1);
        ASSERT_EQ(orders.size(), 1);
        const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
        const QString order = orders[0][QStringLiteral("id")].toString();
        EXPECT_EQ(rows(), c.committed ? 1 : 0);
        if (c.committed) {
            EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order);
        }

        if (c.refuseLookUp) {
            EXPECT_EQ(message, unknownMessage(awb, order));
        } else if (c.committed) {
            EXPECT_EQ(message, QString()) << "the form closes as after any generation: " << head(message);
        } else {
            EXPECT_NE(message, QString());
            EXPECT_FALSE(message.contains(QStringLiteral("Nu se stie"))) << head(message);
        }
        // Undone at the courier only when the row is known to be absent.
        const bool undone = !c.committed && !c.refuseLookUp;
        EXPECT_EQ(sim().awbDeleted(awb), undone);
        EXPECT_EQ(sim().orderDeleted(order), undone);
        EXPECT_EQ(orphans(message), QStringList());
    }
}

// A server that answers the COMMIT with a refusal has rolled back: the courier side is undone as after any failure.
TEST_F(LostCommit, CommitRefusedByTheServerIsUndone)
{
    world->exec(QStringLiteral("create function refuse_at_commit() returns trigger language plpgsql as "
                               "$$ begin raise exception 'refuzat la commit'; end $$"));
    world->exec(QStringLiteral("create constraint trigger refuse_at_commit after insert on awb_terti_fan deferrable "
                               "initially deferred for each row execute function refuse_at_commit()"));
    struct Dropped
    {
        ShipmentWorld& world;
        ~Dropped()
        {
            world.exec(QStringLiteral("drop trigger refuse_at_commit on awb_terti_fan"));
            world.exec(QStringLiteral("drop function refuse_at_commit()"));
        }
    } dropped { *world };

    const QString message = errorOf([&] { generateR3(preparedR3(), world->courier); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("refuzat la commit"))) << head(message);
    EXPECT_EQ(rows(), 0);
    const QJsonArray awbs = simulated("awbs");
    const QJsonArray orders = simulated("orders");
    ASSERT_EQ(awbs.size(), 1);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_TRUE(awbs[0][QStringLiteral("deleted")].toBool());
    EXPECT_TRUE(orders[0][QStringLiteral("deleted")].toBool());
    EXPECT_FALSE(message.contains(QStringLiteral("Au ramas"))) << head(message);
}

} // namespace

namespace {

// The COMMIT reaches the server and the program's side is cut at once, while the commit runs a deferred trigger: a
// look for the row would not find it yet. The generation waits for the transaction, whose fate then decides.
TEST_F(LostCommit, CommitStillRunningIsWaitedFor)
{
    struct Case
    {
        const char* name;
        const char* trigger;
        bool committed;
    };
    const Case cases[] = {
        { "commits after 3 s", "perform pg_sleep(3);", true },
        { "refused after 3 s", "perform pg_sleep(3); raise exception 'refuzat la commit';", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        world->exec(QStringLiteral("drop table if exists idle_limit_seen"));
        world->exec(QStringLiteral("create table idle_limit_seen(ms bigint)"));
        // What the generation's transaction allows itself to sit idle on the server, seen from inside it.
        const CommitTrigger trigger(
            *world,
            QStringLiteral("insert into idle_limit_seen select setting::bigint from pg_settings "
                           "where name = 'idle_in_transaction_session_timeout'; ")
                + QLatin1String(c.trigger));
        const PickupFormData data = preparedR3();
        CommitLosingProxy proxy(TestCluster::get().programPort, CommitLosingProxy::Mode::CutClient, false);
        through(proxy);
        QElapsedTimer elapsed;
        elapsed.start();
        const QString message = errorOf([&] { generateR3(data, world->courier); });

        ASSERT_TRUE(proxy.commitSeen()) << head(message);
        const auto [awb, order] = booked();
        if (c.committed) {
            EXPECT_EQ(message, QString()) << "the form closes as after any generation: " << head(message);
            EXPECT_GE(elapsed.elapsed(), 2500) << "the commit's end was awaited";
            EXPECT_EQ(rows(), 1);
            EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order);
            // Above the longest wait for the courier inside the transaction (a login, the AWB, the order).
            const qint64 courierWait = 3 * qint64(world->courier.options().http.requestTimeoutMs);
            const qint64 limit = world->db.scalar(QStringLiteral("select ms from idle_limit_seen")).toLongLong();
            EXPECT_GT(limit, courierWait);
            EXPECT_LE(limit, courierWait + 60000);
        } else {
            EXPECT_NE(message, QString());
            EXPECT_FALSE(message.contains(QStringLiteral("Nu se stie"))) << head(message);
            EXPECT_EQ(rows(), 0);
        }
        EXPECT_EQ(sim().awbDeleted(awb), !c.committed);
        EXPECT_EQ(sim().orderDeleted(order), !c.committed);
        EXPECT_EQ(orphans(message), QStringList());
        world->exec(QStringLiteral("drop table idle_limit_seen"));
    }
}

// A commit that is still running when the wait's limit is reached: nothing is undone, and the row it saves later
// keeps its AWB and order.
TEST_F(LostCommit, CommitRunningPastTheWaitUndoesNothing)
{
    // The commit waits on a lock this test holds until the generation has given up; the lock goes before the
    // trigger, whose drop waits for the commit.
    const CommitTrigger trigger(*world, QStringLiteral("perform pg_advisory_xact_lock(424242);"));
    world->exec(QStringLiteral("select pg_advisory_lock(424242)"));
    struct Unlock
    {
        ShipmentWorld& world;
        bool held = true;
        void operator()()
        {
            if (std::exchange(held, false))
                world.exec(QStringLiteral("select pg_advisory_unlock(424242)"));
        }
        ~Unlock() { (*this)(); }
    } unlock { *world };
    const PickupFormData data = preparedR3();
    CommitLosingProxy proxy(TestCluster::get().programPort, CommitLosingProxy::Mode::CutClient, false);
    through(proxy);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString message = errorOf([&] { generateR3(data, world->courier); });
    const qint64 waited = elapsed.elapsed();
    unlock();

    const auto [awb, order] = booked();
    EXPECT_EQ(message, unknownMessage(awb, order));
    EXPECT_GE(waited, PickupGeneration::kCommitWaitMs - 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == 1; }, 30000)) << "the commit ends once the lock is free";
    EXPECT_EQ(sim().awbDeleted(awb), false);
    EXPECT_EQ(sim().orderDeleted(order), false);
}

// The COMMIT never reaches the server, whose side of the session stays open: the server ends the session once it has
// sat idle past the transaction's own limit, and the generation, still waiting, learns that it rolled back.
TEST_F(LostCommit, SessionWhoseCommitNeverArrivedIsEndedByTheServer)
{
    CourierOptions options;
    options.http.connectTimeoutMs = 3000;
    options.http.readTimeoutMs = 3000;
    options.http.requestTimeoutMs = 2000; // the session may sit idle a little above three of these
    TfProcAwbTerti bounded(options);
    const PickupFormData data = preparedR3();
    CommitLosingProxy proxy(TestCluster::get().programPort, CommitLosingProxy::Mode::Hold, false);
    through(proxy);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString message = errorOf([&] { generateR3(data, bounded); });

    ASSERT_TRUE(proxy.commitSeen()) << head(message);
    EXPECT_GE(elapsed.elapsed(), 3 * options.http.requestTimeoutMs);
    EXPECT_LT(elapsed.elapsed(), PickupGeneration::kCommitWaitMs);
    EXPECT_NE(message, QString());
    EXPECT_FALSE(message.contains(QStringLiteral("Nu se stie"))) << head(message);
    const auto [awb, order] = booked();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(sim().awbDeleted(awb), true);
    EXPECT_EQ(sim().orderDeleted(order), true);
}

} // namespace
