/*
 * Tests pickup generation against a simulated courier and a test database, driving
 * PickupGeneration::generate on one prepared service document. The fixture prepares document R3
 * once per test and points the courier URL at the simulator. The helpers read back the simulator's
 * request log and state. The tests show the sequence the code keeps: post the AWB, post the pickup
 * order with that AWB's number, then insert one awb_terti_fan row. A failure at any step undoes
 * what the courier already holds, in reverse order. Most tests also check that no advisory lock
 * outlives a generation.
 */
#include "PickupDbFixture.h"

#include "CourierSim.h"

#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <thread>

namespace {

// Method and path of every courier call after the login, in order.
std::vector<std::string> calls(CourierSim& sim)
{
    // Collects "METHOD path" strings from the simulator log, skipping any request whose path ends
    // in "login", so expectations do not depend on whether a token had to be fetched.
    std::vector<std::string> out;
    for (const ReceivedRequest& r : sim.log()) {
        if (!r.path.endsWith(QStringLiteral("login")))
            out.push_back((r.method + QLatin1Char(' ') + r.path).toStdString());
    }
    return out;
}

// Returns the body of the first POST whose path ends with the given suffix, or an empty array if
// there is none; "order" does not match "intern-awb", so the two posts stay apart.
QByteArray bodyOf(CourierSim& sim, const QString& path)
{
    for (const ReceivedRequest& r : sim.log()) {
        if (r.method == QLatin1String("POST") && r.path.endsWith(path))
            return r.body;
    }
    return {};
}

// One flag per order in the simulator state, in state order, telling whether that order was
// deleted.
std::vector<bool> ordersDeleted(CourierSim& sim)
{
    std::vector<bool> out;
    for (const QJsonValue& order : sim.state().value(QStringLiteral("orders")).toArray())
        out.push_back(order[QStringLiteral("deleted")].toBool());
    return out;
}

// The number of the last AWB the simulator created, or an empty string when it created none.
QString createdAwb(CourierSim& sim)
{
    const QJsonArray awbs = sim.state().value(QStringLiteral("awbs")).toArray();
    return awbs.isEmpty() ? QString() : awbs.last()[QStringLiteral("awbNumber")].toString();
}

// Fixture that shares one simulator, one courier processor and one prepared form across every
// generation in a test.
class PickupGenerate : public PickupDbTest
{
protected:
    void SetUp() override
    {
        PickupDbTest::SetUp();
        // Drops the check constraint that refuseInsert adds, so each test starts with the insert
        // accepted; "if exists" keeps this from failing when the constraint is absent.
        exec("alter table awb_terti_fan drop constraint if exists refuse_r3");
        addDoc("RepServ", "R3", "POPESCU ION (client fidel)");
        // Fills data before the test body runs; tests that need a broken form change data
        // afterwards.
        PickupPreparation(dmCon, dmColvarin).prepare(docKey, data);
    }

    // Sends the program's courier requests to this fixture's simulator instead of a real server.
    TestDb::World seedWorld() const override
    {
        TestDb::World world;
        world.courierBaseUrl = sim.baseUrl();
        return world;
    }

    // Runs one generation and returns the AppError text; a run that does not throw is recorded as
    // a test failure and yields an empty string, while other exception types propagate.
    QString generateError()
    {
        try {
            PickupGeneration(dmCon, dmColvarin, proc).generate(docKey, data);
        } catch (const AppError& e) {
            return e.message();
        }
        ADD_FAILURE() << "the generation succeeded";
        return {};
    }

    int rows() { return db.scalar(QStringLiteral("select count(*) from awb_terti_fan")).toInt(); }
    int advisoryLocks()
    {
        // Other test processes take their own locks on their own database copies.
        return db
            .scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and database = "
                                   "(select oid from pg_database where datname = current_database())"))
            .toInt();
    }

    // Generations' document locks: the two-key form (objsubid 2) in the generations' own class.
    int documentLocks()
    {
        // Narrows the advisory locks to the generation's lock class, so locks taken for other
        // purposes are not counted.
        return db
            .scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and objsubid = 2 and "
                                   "classid = %1 and database = (select oid from pg_database where datname = "
                                   "current_database())")
                        .arg(PickupGeneration::kGenerationLockClass))
            .toInt();
    }

    // Makes the insert of this document's row fail, as a constraint of the ERP would.
    void refuseInsert() { exec("alter table awb_terti_fan add constraint refuse_r3 check (nr_doc <> 'R3')"); }

    // Scripts the simulator to answer a request with this method and path with status 422 and the
    // given body.
    void failNext(const char* method, const char* path, const char* body)
    {
        ScriptedAnswer answer;
        answer.method = QString::fromLatin1(method);
        answer.path = QString::fromLatin1(path);
        answer.status = 422;
        answer.body = body;
        sim.script(answer);
    }

    // Member order matters: sim is constructed before SetUp calls seedWorld, which reads its base
    // URL.
    CourierSim sim;
    // Kept across generations within a test, so its courier token carries over from one run to the
    // next.
    TfProcAwbTerti proc;
    const DocumentKey docKey = key("RepServ", "R3");
    PickupFormData data;
};

TEST_F(PickupGenerate, StoresOneRowWithWhatWasSentAndReturned)
{
    // One second earlier, so data_ins_order, which may be stored with its sub-second part cut off,
    // still compares as not before the start.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const auto idleLimit = [&] {
        return dmCon.conKorlin.exec(QStringLiteral("show idle_in_transaction_session_timeout")).text(0, 0);
    };
    // Read before the generation so the last check can show any idle limit the generation sets
    // lasted only for its own transaction.
    const QString sessionIdleLimit = idleLimit();
    const GeneratedShipment shipment = PickupGeneration(dmCon, dmColvarin, proc).generate(docKey, data);

    // Exactly two courier calls: the AWB comes first because the order needs its number.
    EXPECT_EQ(calls(sim), (std::vector<std::string> { "POST /intern-awb", "POST /order" }));
    EXPECT_EQ(shipment.nrAwb, createdAwb(sim));
    EXPECT_EQ(shipment.jsonAwb.toUtf8(), bodyOf(sim, QStringLiteral("intern-awb")));
    EXPECT_EQ(shipment.jsonOrder.toUtf8(), bodyOf(sim, QStringLiteral("order")));
    // The order request carries the AWB number returned by the first call, quoted as a JSON
    // string.
    EXPECT_TRUE(shipment.jsonOrder.contains(QStringLiteral("\"awbNumber\":\"") + shipment.nrAwb + QLatin1Char('"')));

    const PgResult row = db.business().exec(QStringLiteral("select * from awb_terti_fan"));
    ASSERT_EQ(row.rowCount(), 1);
    const auto text = [&](const char* column) {
        return row.text(0, QString::fromLatin1(column)).toStdString();
    };
    const QDate dataAwb = row.value(0, QStringLiteral("data_awb")).toDate();
    // Either the start date or today's date is accepted, so a run that crosses midnight still
    // passes.
    EXPECT_TRUE(dataAwb == before.addSecs(1).date() || dataAwb == QDate::currentDate()) << text("data_awb");
    EXPECT_EQ(text("nr_awb"), shipment.nrAwb.toStdString());
    EXPECT_EQ(text("json_awb"), shipment.jsonAwb.toStdString());
    EXPECT_FALSE(row.isNull(0, QStringLiteral("data_ins_awb"))); // the table's default
    EXPECT_EQ(text("emitent_awb"), "ion");
    EXPECT_EQ(text("id_order"), shipment.idOrder.toStdString());
    EXPECT_FALSE(shipment.idOrder.isEmpty());
    EXPECT_EQ(text("json_order"), shipment.jsonOrder.toStdString());
    const QDateTime insOrder = row.value(0, QStringLiteral("data_ins_order")).toDateTime();
    EXPECT_TRUE(insOrder >= before && insOrder <= QDateTime::currentDateTime()) << text("data_ins_order");
    EXPECT_EQ(text("emitent_order"), "ion");
    EXPECT_EQ(text("json_api_version"), "v 2.0");
    EXPECT_EQ(text("data_doc"), "2025-09-01");
    EXPECT_EQ(text("tip_doc"), "RepServ");
    EXPECT_EQ(text("nr_doc"), "R3");
    // Right after generation, no status or completion date is stored for either the AWB or the
    // order.
    for (const char* column : { "status_awb", "status_order", "data_finalizare_awb", "data_finalizare_order" })
        EXPECT_TRUE(row.isNull(0, QString::fromLatin1(column))) << column;
    EXPECT_EQ(advisoryLocks(), 0);
    // The transaction's own idle limit ended with it: a pooler's next client on this server session keeps its own.
    EXPECT_EQ(idleLimit(), sessionIdleLimit);
}

// Validation runs before any courier call: an empty sender e-mail stops the generation with no
// request sent and no row stored.
TEST_F(PickupGenerate, InputErrorSendsNothing)
{
    data.dsMemAwbTerti->emailExp.clear();
    EXPECT_EQ(generateError().toStdString(), "Email expeditor incorect");
    EXPECT_TRUE(calls(sim).empty());
    EXPECT_EQ(rows(), 0);
}

// When the AWB post itself is refused, the courier holds nothing yet, so no DELETE follows. The
// message is the "(Eroare AWB Intern)" prefix, the status and the raw answer body.
TEST_F(PickupGenerate, AwbRefusedLeavesNothingToUndo)
{
    failNext("POST", "intern-awb", R"({"status":"fail","message":"The given data was invalid."})");
    EXPECT_EQ(generateError().toStdString(),
              "(Eroare AWB Intern) - StatusCode = 422, content = "
              R"({"status":"fail","message":"The given data was invalid."})");
    EXPECT_EQ(calls(sim), (std::vector<std::string> { "POST /intern-awb" }));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(advisoryLocks(), 0);
}

// A refused order leaves an AWB at the courier, so the undo deletes it and no row is written.
TEST_F(PickupGenerate, OrderRefusedDeletesTheAwb)
{
    failNext("POST", "order", R"({"status":"fail","message":"No courier"})");
    EXPECT_EQ(generateError().toStdString(),
              R"((Eroare Order) - StatusCode = 422, content = {"status":"fail","message":"No courier"})");
    EXPECT_EQ(calls(sim), (std::vector<std::string> { "POST /intern-awb", "POST /order", "DELETE /awb" }));
    EXPECT_EQ(sim.awbDeleted(createdAwb(sim)), true);
    EXPECT_EQ(rows(), 0);

    // The next click books a new AWB; the first one stays deleted.
    const QString first = createdAwb(sim);
    // The same form data can be generated again after a failure; the simulator issues a fresh AWB
    // number.
    const GeneratedShipment second = PickupGeneration(dmCon, dmColvarin, proc).generate(docKey, data);
    EXPECT_NE(second.nrAwb, first);
    EXPECT_EQ(rows(), 1);
}

// The database error from the insert is passed through unchanged. With both courier deletes
// succeeding, it gets no "Anularea" undo text.
TEST_F(PickupGenerate, InsertFailureDeletesOrderThenAwb)
{
    refuseInsert();
    const QString message = generateError();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("new row for relation \"awb_terti_fan\" violates check constraint \"refuse_r3\"")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Anularea"))) << message.toStdString();
    // Undo runs in reverse order of creation: the order first, then the AWB.
    EXPECT_EQ(calls(sim),
              (std::vector<std::string> { "POST /intern-awb", "POST /order", "DELETE /order", "DELETE /awb" }));
    EXPECT_EQ(ordersDeleted(sim), std::vector<bool> { true });
    EXPECT_EQ(sim.awbDeleted(createdAwb(sim)), true);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(advisoryLocks(), 0);
}

// Two failing generations in one test. Each message is the first failure, then one "Anularea ... a
// esuat" line per failed undo step, then a line naming what is left at the courier.
TEST_F(PickupGenerate, FailedUndoNamesBothFailuresAndWhatIsLeft)
{
    const char* deleteRefused = R"({"status":"fail","message":"The AWB was already deleted."})";

    // The order fails, then deleting the AWB fails too.
    failNext("POST", "order", R"({"status":"fail","message":"No courier"})");
    // Queued together with the order failure; the first generation's DELETE of the AWB receives
    // this answer.
    failNext("DELETE", "awb", deleteRefused);
    QString awb;
    const QString orderCase = generateError();
    awb = createdAwb(sim);
    EXPECT_EQ(
        orderCase.toStdString(),
        (QStringLiteral("(Eroare Order) - StatusCode = 422, content = "
                        "{\"status\":\"fail\",\"message\":\"No courier\"}\n"
                        "Anularea AWB %1 a esuat: (Eroare Delete AWB) - StatusCode = 422, content = ")
             .arg(awb)
         + QString::fromLatin1(deleteRefused)
         + QStringLiteral("\nAu ramas la FanCourier, neinregistrate in program: AWB %1. Stergeti-le manual.").arg(awb))
            .toStdString());
    EXPECT_EQ(sim.awbDeleted(awb), false);
    EXPECT_EQ(rows(), 0);

    // The insert fails, then deleting the order fails; the AWB itself is still deleted.
    refuseInsert();
    failNext("DELETE", "order", R"({"status":"fail","message":"Order already picked up"})");
    const QString insertCase = generateError();
    awb = createdAwb(sim);
    const QJsonArray orders = sim.state().value(QStringLiteral("orders")).toArray();
    // The first run's order was refused, so the simulator holds only the order from this second
    // run.
    ASSERT_EQ(orders.size(), 1);
    const QString order = orders.last()[QStringLiteral("id")].toString();
    EXPECT_TRUE(insertCase.startsWith(QStringLiteral("new row for relation"))) << insertCase.toStdString();
    EXPECT_TRUE(insertCase.endsWith(
        QStringLiteral("\nAnularea comenzii ridicare %1 a esuat: (Eroare Delete Order) - StatusCode = 422, content = "
                       "{\"status\":\"fail\",\"message\":\"Order already picked up\"}\n"
                       "Au ramas la FanCourier, neinregistrate in program: comanda ridicare %1 (AWB %2). "
                       "Stergeti-le manual.")
            .arg(order, awb)))
        << insertCase.toStdString();
    // The AWB delete still runs after the order delete failed, so a failed undo step does not stop
    // the steps after it.
    EXPECT_EQ(sim.awbDeleted(awb), true);
    // The single order was never deleted, which is why the message names it together with its AWB.
    EXPECT_EQ(ordersDeleted(sim), std::vector<bool> { false });
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(advisoryLocks(), 0);
}

// A busy courier did nothing: the undo waits what it asked and asks again, twice at most, before it reports the AWB.
TEST_F(PickupGenerate, UndoWaitsOutABusyCourier)
{
    const char* noCourier = R"({"status":"fail","message":"No courier"})";
    ScriptedAnswer busy;
    busy.method = QStringLiteral("DELETE");
    busy.path = QStringLiteral("awb");
    busy.status = 429;
    busy.body = R"({"message":"Too Many Attempts."})";
    // Asks the client to wait one second before retrying the delete.
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("1");

    // Busy once: one second later the AWB is deleted, and the message is the order's failure alone.
    failNext("POST", "order", noCourier);
    sim.script(busy);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(generateError().toStdString(), std::string("(Eroare Order) - StatusCode = 422, content = ") + noCourier);
    // At least 1000 ms passed, showing the undo honoured Retry-After before retrying.
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_EQ(calls(sim),
              (std::vector<std::string> { "POST /intern-awb", "POST /order", "DELETE /awb", "DELETE /awb" }));
    EXPECT_EQ(sim.awbDeleted(createdAwb(sim)), true);

    // Busy for good: three asks, then the AWB is named as left at the courier, with the status.
    sim.reset();
    proc.vTokenFanCourier.clear();
    failNext("POST", "order", noCourier);
    // A zero wait keeps the three retries quick.
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("0");
    // The simulator then answers busy to every DELETE of the AWB, as the three DELETE calls below
    // show.
    busy.times = -1;
    sim.script(busy);
    const QString message = generateError();
    const QString awb = createdAwb(sim);
    // A 429 gets its own wording, which says the delete was not done and can be asked again,
    // instead of the raw status-and-content text.
    EXPECT_TRUE(message.endsWith(
        QStringLiteral("\nAnularea AWB %1 a esuat: FanCourier a raspuns StatusCode = 429 la stergerea AWB-ului %1: "
                       "stergerea nu a fost facuta; se poate cere din nou.\n"
                       "Au ramas la FanCourier, neinregistrate in program: AWB %1. Stergeti-le manual.")
            .arg(awb)))
        << message.toStdString();
    EXPECT_EQ(
        calls(sim),
        (std::vector<std::string> { "POST /intern-awb", "POST /order", "DELETE /awb", "DELETE /awb", "DELETE /awb" }));
    EXPECT_EQ(sim.awbDeleted(awb), false);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(advisoryLocks(), 0);
}

// A row already stored for the document is found before anything is sent, so no second AWB or
// order is created.
TEST_F(PickupGenerate, DocumentThatGotItsShipmentMeanwhileIsRefused)
{
    exec("insert into awb_terti_fan(data_awb, nr_awb, data_doc, tip_doc, nr_doc) values (current_date, '111', "
         "'2025-09-01', 'RepServ', 'R3')");
    EXPECT_EQ(generateError().toStdString(), "Fisa de service are deja AWB si comanda ridicare generata");
    EXPECT_TRUE(calls(sim).empty());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(advisoryLocks(), 0);
}

TEST_F(PickupGenerate, SecondOperatorOnTheSameDocumentIsToldAtOnceAndSendsNothing)
{
    // The first operator's AWB takes a while to come back, so the other clicks arrive in the middle.
    ScriptedAnswer slow;
    // A five-second answer keeps the first generation inside its document lock while the second
    // operator tries.
    slow.method = QStringLiteral("POST");
    slow.path = QStringLiteral("intern-awb");
    slow.body = R"({"response":[{"awbNumber":7000099990001,"errors":null}]})";
    slow.delayMs = 5000; // room enough for the checks below on a loaded machine
    sim.script(slow);

    // Atomic because the main thread polls it while the worker thread sets it.
    std::atomic<bool> firstDone = false;
    QString firstError;
    // The first operator runs on its own connection and user "maria", so the stored emitent_awb
    // tells the two operators' rows apart.
    std::thread first([&] {
        try {
            TdmCon otherCon(TestCluster::get().settings());
            otherCon.glUser = QStringLiteral("maria");
            TdmColvarin otherColvarin(otherCon.conKorlin);
            otherColvarin.loadConfiguration();
            TfProcAwbTerti otherProc;
            PickupGeneration(otherCon, otherColvarin, otherProc).generate(docKey, data);
        } catch (const AppError& e) {
            // Written only on the worker thread and read only after join, which orders the write
            // before the read.
            firstError = e.message();
        }
        firstDone = true;
    });
    // Start only once the first generation holds the document and its AWB request has reached the courier.
    (void)QTest::qWaitFor([&] { return (documentLocks() != 0 && !calls(sim).empty()) || firstDone; }, 30000);
    EXPECT_EQ(documentLocks(), 1) << "one lock, in the generations' class";

    // The second attempt on the locked document gets the busy message at once instead of queueing
    // behind the lock.
    EXPECT_EQ(generateError().toStdString(), PickupGeneration::documentBusyMessage.toStdString());
    EXPECT_FALSE(firstDone) << "the second operator was answered without waiting for the first";
    EXPECT_EQ(calls(sim), (std::vector<std::string> { "POST /intern-awb" })) << "nothing sent for the second";

    // Another document is not held up by this one.
    addDoc("RepServ", "R4", "POPESCU ION (client fidel)");
    PickupFormData other;
    PickupPreparation(dmCon, dmColvarin).prepare(key("RepServ", "R4"), other);
    const GeneratedShipment r4 = PickupGeneration(dmCon, dmColvarin, proc).generate(key("RepServ", "R4"), other);
    EXPECT_FALSE(r4.nrAwb.isEmpty());

    // Waits for the slow AWB answer and the rest of the first operator's generation.
    first.join();
    EXPECT_TRUE(firstError.isEmpty()) << firstError.toStdString();
    // Once the first is done, the document has its shipment.
    EXPECT_EQ(generateError().toStdString(), "Fisa de service are deja AWB si comanda ridicare generata");
    // R3 was stored by the first operator and R4 by the fixture's own user.
    EXPECT_EQ(db.scalar(QStringLiteral("select string_agg(nr_doc || ':' || emitent_awb, ',' order by nr_doc) "
                                       "from awb_terti_fan"))
                  .toStdString(),
              "R3:maria,R4:ion");
    EXPECT_EQ(advisoryLocks(), 0);
}

// A form whose pickup-order part is missing is refused before any courier call.
TEST_F(PickupGenerate, UnpreparedFormCannotGenerate)
{
    data.dsMemOrder.reset();
    EXPECT_EQ(generateError().toStdString(),
              "Formularul nu a fost pregatit complet. Inchideti-l si deschideti-l "
              "din nou pentru a genera AWB si comanda ridicare");
    EXPECT_TRUE(calls(sim).empty());
}

} // namespace
