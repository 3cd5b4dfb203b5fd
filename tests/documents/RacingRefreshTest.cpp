// Bulk refreshes that meet other writers of the same rows: another pass, or any session holding the rows.
#include "ActionsTestBase.h"

#include "db/DbError.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <future>

namespace {

const QString kPending = QStringLiteral("In asteptare");

class RacingRefresh : public ActionsTest
{
protected:
    // `count` open shipments of one document, booked yesterday, in growing AWB numbers.
    void book(int count)
    {
        world.reset();
        const DocumentKey key = addDoc("S1");
        awbs.clear();
        for (int i = 0; i < count; ++i)
            awbs << world.bookShipment(key, 1);
        searchAndSelect(QStringLiteral("S1"));
    }

    QStringList columnOfAll(const QString& column)
    {
        QStringList values;
        for (const QString& nrAwb : awbs)
            values << world.column(nrAwb, column);
        return values;
    }

    QStringList awbs;
};

// Another pass saw the shipment end while this one was asking the courier with the older open list.
TEST_F(RacingRefresh, CompletedStatusIsNotReplacedByAnAnswerWithoutCompletion)
{
    struct Case
    {
        const char* name;
        const char* completed; // what the other pass wrote for the first shipment
        QStringList statusAwb;
        QStringList statusOrder;
    };
    const QString delivered = QStringLiteral("Livrat");
    const QString pickedUp = QStringLiteral("Ridicata");
    const Case cases[] = {
        { "AWB completed",
          "status_awb = 'Livrat', data_finalizare_awb = '2025-09-03 14:05:09'",
          { delivered, kRegistered },
          { kPending, kPending } },
        { "order completed",
          "status_order = 'Ridicata', data_finalizare_order = '2025-09-02 10:00:00'",
          { kRegistered, kRegistered },
          { pickedUp, kPending } },
        { "both completed",
          "status_awb = 'Livrat', data_finalizare_awb = '2025-09-03 14:05:09', status_order = 'Ridicata', "
          "data_finalizare_order = '2025-09-02 10:00:00'",
          { delivered, kRegistered },
          { pickedUp, kPending } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(2);
        EXPECT_EQ(actions.refreshAllStatuses([&](int current, int) {
            // Announced once the open list is read, before the courier is asked.
            if (current == 0)
                world.exec(QStringLiteral("update awb_terti_fan set ") + QString::fromUtf8(c.completed)
                               + QStringLiteral(" where nr_awb = :n"),
                           { { QStringLiteral("n"), awbs[0] } });
            return true;
        }),
                  ShipmentActions::statusesRefreshedMessage);
        EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), c.statusAwb);
        EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), c.statusOrder);
        EXPECT_EQ(world.column(awbs[0], QStringLiteral("data_finalizare_awb")),
                  c.statusAwb[0] == delivered ? QStringLiteral("2025-09-03 14:05:09") : QStringLiteral("<null>"));
        EXPECT_EQ(world.column(awbs[0], QStringLiteral("data_finalizare_order")),
                  c.statusOrder[0] == pickedUp ? QStringLiteral("2025-09-02 10:00:00") : QStringLiteral("<null>"));
    }
}

// The server aborts the batch's statement the way it aborts the loser of a deadlock; a trigger stands in for the
// other pass, so that the abort comes exactly when and as often as the case says.
TEST_F(RacingRefresh, BatchAbortedForADeadlockOrASerializationFailureIsWrittenOnceMore)
{
    struct Case
    {
        const char* name;
        const char* sqlState;
        int aborts;
        bool written;
    };
    const Case cases[] = {
        { "deadlock", "40P01", 1, true },
        { "serialization failure", "40001", 1, true },
        { "deadlock twice", "40P01", 2, false },
        { "other failure", "23514", 1, false },
    };
    const auto dropTrigger = [&] {
        world.exec(QStringLiteral("drop trigger if exists test_abort_batch on awb_terti_fan"));
        world.exec(QStringLiteral("drop function if exists test_abort_batch()"));
        world.exec(QStringLiteral("drop sequence if exists test_batch_aborts"));
    };
    const auto cleanup = qScopeGuard(dropTrigger);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(3);
        dropTrigger();
        world.exec(QStringLiteral("create sequence test_batch_aborts"));
        // DDL takes no parameters; both values are the test's own literals.
        world.exec(QStringLiteral("create function test_abort_batch() returns trigger language plpgsql as $$ begin "
                                  "if nextval('test_batch_aborts') <= %1 then "
                                  "raise exception 'batch aborted by the test' using errcode = '%2'; end if; "
                                  "return null; end $$")
                       .arg(c.aborts)
                       .arg(QString::fromLatin1(c.sqlState)));
        world.exec(QStringLiteral("create trigger test_abort_batch before update on awb_terti_fan "
                                  "for each statement execute function test_abort_batch()"));

        const QString message = errorOf([&] { actions.refreshAllStatuses(); });
        EXPECT_EQ(world.db.scalar(QStringLiteral("select last_value from test_batch_aborts")),
                  QString::number(c.written ? 2 : std::min(c.aborts, 2)))
            << "statements run: at most one more after an abort of the retried kinds";
        if (c.written) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(3, kRegistered));
            EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(3, kPending));
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("batch aborted by the test"))) << message;
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(3, QStringLiteral("<null>")));
        }
    }
}

// Two passes deadlocked when each locked part of the other's rows first. The batch takes its rows in nr_awb order
// whatever order the list and the table hold them in: waiting for the higher number, it already holds the lower.
TEST_F(RacingRefresh, BatchTakesItsRowsInAwbNumberOrder)
{
    book(2);
    // The lower number later in the list and later in the table's storage.
    world.exec(QStringLiteral("update awb_terti_fan set data_awb = data_awb + 1 where nr_awb = :n"),
               { { QStringLiteral("n"), awbs[0] } });

    TestDb other;
    other.business().begin();
    other.business().exec(QStringLiteral("select 1 from awb_terti_fan where nr_awb = :n for update"),
                          { { QStringLiteral("n"), awbs[1] } });
    auto release = qScopeGuard([&] { other.business().rollback(); });

    std::future<QString> pass = std::async(std::launch::async, [&] { return actions.refreshAllStatuses(); });
    TestDb probe;
    // Bounded only so that a broken pass cannot hang the suite; the pass is expected to wait on the held row.
    const QDeadlineTimer deadline(std::chrono::minutes(3));
    bool waiting = false;
    while (!waiting && !deadline.hasExpired() && pass.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        waiting = probe.scalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                              "and datname = current_database()"))
            != QStringLiteral("0");
        if (!waiting)
            QThread::msleep(20);
    }
    ASSERT_TRUE(waiting) << "the pass did not wait for the held row";

    const QString lowerHeld = errorOf([&] {
        probe.business().exec(QStringLiteral("select 1 from awb_terti_fan where nr_awb = :n for update nowait"),
                              { { QStringLiteral("n"), awbs[0] } });
    });
    EXPECT_TRUE(lowerHeld.contains(QStringLiteral("could not obtain lock"))) << "lower number not yet locked";

    release.dismiss();
    other.business().commit();
    EXPECT_EQ(pass.get(), ShipmentActions::statusesRefreshedMessage);
    EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(2, kRegistered));
}

} // namespace
