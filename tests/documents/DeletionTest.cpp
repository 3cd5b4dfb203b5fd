// "Sterge AWB si comanda ridicare" against a courier that asks to be asked later, and against a row that another
// operator removed while the deletion ran.
#include "ActionsTestBase.h"

#include "courier/CourierJournal.h"

namespace {

class Deletion : public ActionsTest
{
protected:
    // The refusal prompt, which none of these cases may reach.
    ShipmentActions::RefusalPrompt prompt()
    {
        return [this](const QString&, const QString&) {
            ++questions;
            return true;
        };
    }

    std::vector<QString> deletions()
    {
        std::vector<QString> paths;
        for (const ReceivedRequest& request : world.sim.log()) {
            if (request.method == QLatin1String("DELETE"))
                paths.push_back(request.path);
        }
        return paths;
    }

    int questions = 0;
};

// A 408 or 429 is "not done, try again": no question about dropping the record, the row as it was, the status named.
TEST_F(Deletion, BusyCourierDeletesNothingAndAsksNothing)
{
    struct Case
    {
        const char* name;
        QString path;
        int status;
        const char* retryAfter; // empty: not sent
        QString what; // "comenzii %1" or "AWB-ului %1"
        QString advice;
    };
    const Case cases[] = {
        { "429 to the order", QStringLiteral("/order"), 429, "3", QStringLiteral("comenzii %1"),
          QStringLiteral("; se poate cere din nou peste 3 secunde.") },
        { "408 to the AWB", QStringLiteral("/awb"), 408, "", QStringLiteral("AWB-ului %1"),
          QStringLiteral("; se poate cere din nou peste 5 secunde.") },
        { "429 to the AWB, Retry-After 0", QStringLiteral("/awb"), 429, "0", QStringLiteral("AWB-ului %1"),
          QStringLiteral("; se poate cere din nou.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.reset();
        questions = 0;
        const QString nrAwb = world.bookShipment(addDoc("S1"));
        const QString idOrder = world.column(nrAwb, QStringLiteral("id_order"));
        const bool atOrder = c.path == QLatin1String("/order");
        searchAndSelect(QStringLiteral("S1"));
        ScriptedAnswer busy;
        busy.method = QStringLiteral("DELETE");
        busy.path = c.path;
        busy.status = c.status;
        busy.body = R"({"message":"Too Many Attempts."})";
        if (*c.retryAfter)
            busy.headers[QStringLiteral("Retry-After")] = QString::fromLatin1(c.retryAfter);
        world.sim.script(busy);

        EXPECT_EQ(errorOf([&] { actions.deleteShipment(prompt()); }),
                  QStringLiteral("FanCourier a raspuns StatusCode = %1 la stergerea ").arg(c.status)
                      + c.what.arg(atOrder ? idOrder : nrAwb) + QStringLiteral(": stergerea nu a fost facuta")
                      + c.advice);
        EXPECT_EQ(questions, 0);
        // Asked once: the operator presses again.
        EXPECT_EQ(deletions(),
                  atOrder ? std::vector<QString> { QStringLiteral("/order") }
                          : (std::vector<QString> { QStringLiteral("/order"), QStringLiteral("/awb") }));
        EXPECT_EQ(world.column(nrAwb, QStringLiteral("nr_awb")), nrAwb);
        EXPECT_EQ(world.column(nrAwb, QStringLiteral("id_order")), atOrder ? idOrder : QStringLiteral("<null>"));
        EXPECT_EQ(world.sim.orderDeleted(idOrder), !atOrder);
        EXPECT_EQ(world.sim.awbDeleted(nrAwb), false);

        actions.deleteShipment(prompt());
        EXPECT_EQ(world.column(nrAwb, QStringLiteral("nr_awb")), QStringLiteral("<none>"));
        EXPECT_EQ(world.sim.awbDeleted(nrAwb), true);
        EXPECT_EQ(questions, 0);
    }
}

// Removes the shipment's row, on another session, as soon as the courier has answered the order's deletion.
class RowRemover : public CourierJournal
{
public:
    RowRemover(ShipmentWorld& world, QString nrAwb)
        : m_world(world)
        , m_nrAwb(std::move(nrAwb))
    { }

    void record(CourierExchange exchange) override
    {
        if (exchange.operation == QLatin1String("Delete Order"))
            m_world.exec(QStringLiteral("delete from awb_terti_fan where nr_awb = :n"),
                         { { QStringLiteral("n"), m_nrAwb } });
    }

private:
    ShipmentWorld& m_world;
    QString m_nrAwb;
};

// Another operator removed the row after the courier deleted the order: the message says what was done, and that
// the AWB's deletion was not sent, nothing about the AWB at the courier.
TEST_F(Deletion, RowGoneAfterTheOrderWasDeletedSaysWhatWasDone)
{
    const QString nrAwb = world.bookShipment(addDoc("S1"));
    const QString idOrder = world.column(nrAwb, QStringLiteral("id_order"));
    searchAndSelect(QStringLiteral("S1"));
    RowRemover remover(world, nrAwb);
    world.courier.setJournal(&remover);

    const QString message = errorOf([&] { actions.deleteShipment(prompt()); });
    world.courier.setJournal(nullptr);
    EXPECT_EQ(message,
              QStringLiteral("Comanda %1 a fost stearsa la FanCourier; AWB %2 nu mai este inregistrat in program, asa "
                             "ca stergerea lui nu a mai fost trimisa.")
                  .arg(idOrder, nrAwb));
    EXPECT_EQ(deletions(), std::vector<QString> { QStringLiteral("/order") });
    EXPECT_EQ(world.sim.orderDeleted(idOrder), true);
    EXPECT_EQ(world.sim.awbDeleted(nrAwb), false);
}

} // namespace
