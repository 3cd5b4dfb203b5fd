// The generation's COMMIT reached the server, or did not, and its answer never came back. The row decides: a saved
// shipment keeps its AWB and pickup order, an unsaved one is undone at the courier, and when nobody can tell, nothing
// is undone and the message names both numbers.
#include "CommitLosingProxy.h"
#include "HardeningWorld.h"

#include <QJsonArray>
#include <QJsonObject>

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
};

TEST_F(LostCommit, TheRowLookedUpOnANewSessionDecides)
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
            EXPECT_EQ(message,
                      QStringLiteral("Nu se stie daca AWB %1 si comanda %2 au fost salvate: legatura cu baza de "
                                     "date s-a pierdut la salvare. Verificati in \"Verificare FanCourier\".")
                          .arg(awb, order));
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
