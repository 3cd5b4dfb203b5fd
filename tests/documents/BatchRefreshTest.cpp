// The bulk refresh asks the courier about many shipments per request and writes them in one statement.
#include "ActionsTestBase.h"

#include <QElapsedTimer>

#include <chrono>

namespace {

// The order status a refresh writes for a newly booked shipment when no order events are scripted;
// status_order is compared against it.
const QString kPending = QStringLiteral("In asteptare");
// How world.column renders a NULL column, so shipments the pass never wrote, and completion dates
// never set, read back as this text.
const QString kNull = QStringLiteral("<null>");

// Splits ids into one-id lists, the shape askedIds returns for requests that each ask one id
// alone, e.g. {a, b} gives {{a}, {b}}.
std::vector<QStringList> singles(const QStringList& ids)
{
    std::vector<QStringList> each;
    for (const QString& id : ids)
        each.push_back({ id });
    return each;
}

// Builds one row of an AWB tracking answer with a single event. nrAwb is inserted without quotes,
// so awbNumber is a JSON number here, unlike the hand-written row in
// FailureQuotesTheShipmentsOwnRow, which quotes it.
QString awbRow(const QString& nrAwb, const QString& id, const QString& name, const QString& date)
{
    return QStringLiteral("{\"awbNumber\":%1,\"events\":[{\"id\":\"%2\",\"name\":\"%3\",\"location\":\"Iasi\","
                          "\"date\":\"%4\"}]}")
        .arg(nrAwb, id, name, date);
}

// Wraps rows in the success envelope the tracking endpoints answer with; an empty list gives an
// empty data array.
QByteArray trackingAnswer(const QStringList& rows)
{
    return (QStringLiteral("{\"status\":\"success\",\"data\":[") + rows.join(u',') + QStringLiteral("]}")).toUtf8();
}

// Tests here loop over several cases inside one test, so book() resets the world for each case
// rather than relying on SetUp, which runs once per test.
class BatchRefresh : public ActionsTest
{
protected:
    // `count` open shipments of one document, in the pass's order (same day, growing AWB numbers).
    void book(int count)
    {
        // Needed because book() is called once per case: without it, shipments and recorded
        // requests from the previous case would leak into this one.
        world.reset();
        const DocumentKey key = addDoc("S1");
        awbs.clear();
        orders.clear();
        for (int i = 0; i < count; ++i) {
            // awbs and orders stay index-aligned: orders[i] is the order id booked with awbs[i],
            // which every comparison of requests and columns below relies on.
            awbs << world.bookShipment(key, 5);
            orders << world.column(awbs.back(), QStringLiteral("id_order"));
        }
        // Makes the new document current after its shipments exist, so the lists see all `count`
        // shipments before any pass runs.
        searchAndSelect(QStringLiteral("S1"));
    }

    // Reads one column for each booked shipment in awbs order, so expected lists are written index
    // by index against awbs.
    QStringList columnOfAll(const QString& column)
    {
        QStringList values;
        for (const QString& nrAwb : awbs)
            values << world.column(nrAwb, column);
        return values;
    }

    QStringList awbs;
    QStringList orders;
};

// Booking order is kept across batches, and both the AWB and the order endpoint are split the same
// way, at most kBatchSize ids per request.
TEST_F(BatchRefresh, AsksFiftyShipmentsPerRequestAndWritesEveryOne)
{
    struct Case
    {
        int shipments;
        std::vector<int> batches;
    };
    // Worked cases: 51 shipments give one request of 50 then one of 1; 120 give 50, 50 and 20.
    const Case cases[] = { { 1, { 1 } }, { 50, { 50 } }, { 51, { 50, 1 } }, { 120, { 50, 50, 20 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shipments);
        book(c.shipments);
        EXPECT_EQ(actions.refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);

        // Each endpoint must carry its own ids: AWB numbers to the AWB path, order ids to the
        // order path, concatenated in booking order with none dropped or repeated.
        for (const auto& [path, ids] : { std::pair { kAwbTracking, awbs }, std::pair { kOrderTracking, orders } }) {
            const std::vector<QStringList> asked = askedIds(world.requests(path));
            std::vector<int> sizes;
            QStringList all;
            for (const QStringList& batch : asked) {
                sizes.push_back(int(batch.size()));
                all << batch;
            }
            EXPECT_EQ(sizes, c.batches) << path;
            EXPECT_EQ(all, ids) << path;
        }
        // With nothing scripted, the simulator's default answers give every AWB kRegistered and
        // every order kPending.
        EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(c.shipments, kRegistered));
        EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(c.shipments, kPending));
    }
}

TEST_F(BatchRefresh, WhatTheBatchDoesNotAnswerIsAskedAlone)
{
    const int five = 5;
    struct Case
    {
        const char* name;
        int status;
        bool partial; // the answer carries rows for the second and the fourth AWB only, in reverse
    };
    // A 200 answer that omits rows and a 422 refusal of the whole batch must both end with the
    // missing ids asked alone, and neither is reported as an error.
    const Case cases[] = { { "answer missing rows", 200, true }, { "batch refused", 422, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(five);
        // The partial answer lists awbs[3] before awbs[1], with different events, so a pass that
        // matched rows by position would write the wrong status.
        const QByteArray body = c.partial
            ? trackingAnswer({ awbRow(awbs[3], QStringLiteral("S1"), QStringLiteral("Expeditie in livrare"),
                                      QStringLiteral("2025-09-02 08:00:00")),
                               awbRow(awbs[1], QStringLiteral("S2"), QStringLiteral("Livrat"),
                                      QStringLiteral("2025-09-03 14:05:09")) })
            : QByteArray(R"({"status":"fail","message":"The given data was invalid."})");
        // Only the batch request gets this answer; the one-id requests that follow are answered by
        // the simulator's defaults, which is why those shipments read kRegistered.
        s_sim->answer(QStringLiteral("GET"), kAwbTracking, c.status, body);

        EXPECT_EQ(actions.refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
        // Expected sequence: the batch of all five first, then one request per id the batch left
        // unanswered, namely awbs 0, 2 and 4 when partial, or all five when refused.
        std::vector<QStringList> expected { awbs };
        for (const QStringList& single : singles(c.partial ? QStringList { awbs[0], awbs[2], awbs[4] } : awbs))
            expected.push_back(single);
        EXPECT_EQ(askedIds(world.requests(kAwbTracking)), expected);
        if (c.partial) {
            // Rows are applied by AWB number: index 1 gets the delivered status and index 3 the
            // in-delivery one, each from its own row.
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")),
                      (QStringList { kRegistered, QStringLiteral("Livrat"), kRegistered,
                                     QStringLiteral("Expeditie in livrare"), kRegistered }));
            // Only the delivered row fills data_finalizare_awb; the in-delivery shipment and the
            // three answered alone keep kNull.
            EXPECT_EQ(columnOfAll(QStringLiteral("data_finalizare_awb")),
                      (QStringList { kNull, QStringLiteral("2025-09-03 14:05:09"), kNull, kNull, kNull }));
        } else {
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(five, kRegistered));
        }
        // The orders' batch was not touched by the AWBs' trouble.
        EXPECT_EQ(askedIds(world.requests(kOrderTracking)), std::vector<QStringList> { orders });
    }
}

// Before, the courier refusing one id alone stopped every pass at that shipment, day after day.
TEST_F(BatchRefresh, IdRefusedAloneJoinsTheErrorsAndThePassGoesOn)
{
    // The same refusal body serves the batch and the single id, so the expected message quotes it
    // verbatim.
    const QByteArray refusal = R"({"status":"fail","message":"The given data was invalid."})";
    struct Case
    {
        const char* name;
        QString path;
        int status;
        QString word; // empty: the pass stops with the refusal
    };
    // 404, 422 and 403 on one id become that shipment's error while the pass continues; 401 stops
    // the pass at that id.
    const Case cases[] = {
        { "AWB not found", kAwbTracking, 404, QStringLiteral("status AWB") },
        { "order invalid", kOrderTracking, 422, QStringLiteral("status Order") },
        { "AWB forbidden", kAwbTracking, 403, QStringLiteral("status AWB") },
        // The account itself refused: no later request would fare better.
        { "AWB unauthorised", kAwbTracking, 401, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(3);
        // The batch is refused, then the first shipment's id alone; the other two are answered as usual.
        s_sim->answer(QStringLiteral("GET"), c.path, 422, refusal);
        // Scripted answers are consumed in order: the first (422) hits the batch, this one hits
        // the first id asked alone.
        s_sim->answer(QStringLiteral("GET"), c.path, c.status, refusal);
        // Expected text for the refused single id. The unauthorised case has an empty word and is
        // on the AWB path, so it falls back to status AWB, e.g. 401 gives the status AWB label,
        // StatusCode = 401, then the refusal.
        const QString singleMessage = QStringLiteral("(Eroare %1) - StatusCode = %2, content = ")
                                          .arg(c.word.isEmpty() ? QStringLiteral("status AWB") : c.word)
                                          .arg(c.status)
            + QString::fromUtf8(refusal);

        // errorOf returns the message the call reports as an error, or an empty string when it
        // reports none.
        const QString message = errorOf([&] { actions.refreshAllStatuses(); });
        const bool awbRefused = c.path == kAwbTracking;
        // The whole batch, then each of the three ids alone: refusing the first id does not stop
        // the second and third from being asked.
        const std::vector<QStringList> batchThenSingles { awbRefused ? awbs : orders,
                                                          { (awbRefused ? awbs : orders)[0] },
                                                          { (awbRefused ? awbs : orders)[1] },
                                                          { (awbRefused ? awbs : orders)[2] } };
        // Unauthorised: exactly two requests (batch, then first id), and neither status column is
        // written for any shipment, not even the order side.
        if (c.word.isEmpty()) {
            EXPECT_EQ(message, singleMessage);
            EXPECT_EQ(askedIds(world.requests(c.path)).size(), 2u) << "nothing asked after the refusal";
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(3, kNull));
            EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(3, kNull));
            continue;
        }
        // The error names the shipment by its AWB number even when its order id was the one
        // refused.
        EXPECT_EQ(message,
                  QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:\nAWB ") + awbs[0]
                      + QStringLiteral(": ") + singleMessage);
        EXPECT_EQ(askedIds(world.requests(c.path)), batchThenSingles);
        // Only the refused part keeps what it had; the shipment's other part and the others are written.
        EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")),
                  (QStringList { awbRefused ? kNull : kRegistered, kRegistered, kRegistered }));
        EXPECT_EQ(columnOfAll(QStringLiteral("status_order")),
                  (QStringList { awbRefused ? kPending : kNull, kPending, kPending }));
    }
}

// With maxTrack at 3 the batch of eight still goes out whole; ids from the fourth on are
// unanswered and asked alone, five singles per endpoint.
TEST_F(BatchRefresh, CappedCourierAnswersTheRestOneByOne)
{
    book(8);
    world.sim.config({ { QStringLiteral("maxTrack"), 3 } });

    EXPECT_EQ(actions.refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
    for (const auto& [path, ids] : { std::pair { kAwbTracking, awbs }, std::pair { kOrderTracking, orders } }) {
        std::vector<QStringList> expected { ids };
        for (const QStringList& single : singles(ids.mid(3)))
            expected.push_back(single);
        EXPECT_EQ(askedIds(world.requests(path)), expected) << path;
    }
    EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(8, kRegistered));
    EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(8, kPending));
}

// Each shipment is at a different step, so a row applied to the wrong shipment shows.
TEST_F(BatchRefresh, RowsAreMatchedByNumberInAnyOrderAndSpelling)
{
    // Six distinct AWB steps; shipment i gets i + 1 events below, so its expected status is
    // awbSteps[i].
    const QStringList awbSteps { QStringLiteral("Expeditie ridicata"),
                                 QStringLiteral("Expeditie sortata pe banda"),
                                 QStringLiteral("Expeditie in tranzit spre depozitul de destinatie"),
                                 QStringLiteral("Expeditie descarcata in depozitulul de destinatie"),
                                 QStringLiteral("Expeditie preluate spre livrare"),
                                 QStringLiteral("Expeditie in livrare") };
    // Orders cycle through three steps by i % 3, so orders 0 and 3, 1 and 4, and 2 and 5 share a
    // status.
    const QStringList orderSteps { kPending, QStringLiteral("Comanda confirmata"), QStringLiteral("Ridicata") };
    struct Case
    {
        const char* rowOrder;
        bool asStrings;
    };
    // Row order (reversed, shuffled) crossed with ids sent as JSON numbers or as strings; matching
    // must survive every combination.
    const Case cases[] = { { "reversed", false }, { "reversed", true }, { "shuffled", false }, { "shuffled", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rowOrder) + (c.asStrings ? ", numbers as strings" : ", numbers as numbers"));
        book(6);
        world.sim.config({ { QStringLiteral("trackRowOrder"), QString::fromLatin1(c.rowOrder) },
                           { QStringLiteral("awbNumberAsString"), c.asStrings },
                           { QStringLiteral("orderIdsAsStrings"), c.asStrings } });
        QStringList expectedOrders;
        for (int i = 0; i < 6; ++i) {
            world.sim.setAwbEvents(awbs[i], i + 1, QStringLiteral("delivery"));
            world.sim.setOrderEvents(orders[i], i % 3 + 1);
            expectedOrders << orderSteps[i % 3];
        }

        EXPECT_EQ(actions.refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
        // One request per endpoint means every row was matched to a shipment and nothing had to be
        // asked alone.
        EXPECT_EQ(world.requests(kAwbTracking).size(), 1u);
        EXPECT_EQ(world.requests(kOrderTracking).size(), 1u);
        EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), awbSteps);
        EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), expectedOrders);
        // Only the picked-up orders are complete.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(world.column(awbs[i], QStringLiteral("data_finalizare_order")) != kNull, i % 3 == 2) << i;
    }
}

// The courier stops the pass at the second batch: a server error at once, a busy courier once it stayed busy after
// two waits. The first batch stays written; the numbers of the message are kept for whoever counts the unread.
TEST_F(BatchRefresh, CourierStopsThePassAndTheBatchesWrittenBeforeStay)
{
    struct Case
    {
        const char* name;
        QString path;
        int status;
        std::size_t awbAsks; // of the pass, both batches
        std::size_t orderAsks;
    };
    // Worked counts: 429 for good to the AWBs gives batch 1, then batch 2 three times (first ask
    // plus two asks again), so 4 AWB asks and only batch 1's order ask.
    const Case cases[] = {
        { "503 to the AWBs", kAwbTracking, 503, 2, 1 },
        { "503 to the orders", kOrderTracking, 503, 2, 2 },
        { "429 to the AWBs for good", kAwbTracking, 429, 4, 1 },
        { "408 to the orders for good", kOrderTracking, 408, 2, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(120);
        ScriptedAnswer failing;
        failing.method = QStringLiteral("GET");
        failing.path = c.path;
        failing.status = c.status;
        // Negative times keeps the failure answering every later request, so asking again can
        // never succeed.
        failing.times = -1;
        // Server errors get an HTML body; busy statuses get Retry-After 1, which the wait callback
        // checks.
        if (c.status >= 500) {
            failing.body = "<html><body>Service Unavailable</body></html>";
            failing.contentType = QStringLiteral("text/html");
        } else {
            failing.body = R"({"message":"Too Many Attempts."})";
            failing.headers[QStringLiteral("Retry-After")] = QStringLiteral("1");
        }
        std::vector<int> waits;
        // StatusRefresh is driven directly rather than through actions, so the Outcome counts can
        // be checked, not only the message built from them.
        StatusRefresh refresh(world.dmCon.conKorlin, world.dmColvarin, world.courier);
        // The progress callback fires with current == kBatchSize before batch 2 is sent, so the
        // failure is scripted only after batch 1 has been answered and written.
        const StatusRefresh::Outcome outcome = refresh.refreshOpenShipments(
            [&](int current, int) {
                // Announced before the second batch's requests.
                if (current == StatusRefresh::kBatchSize)
                    world.sim.script(failing);
                return true;
            },
            [&](int status, std::chrono::seconds wait) {
                // Records one entry per wait; server errors stop at once and never reach here.
                waits.push_back(status);
                EXPECT_EQ(wait.count(), 1);
                return true;
            });
        EXPECT_EQ(outcome.stopStatus, c.status);
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.total, 120);
        EXPECT_EQ(outcome.refreshed, 50);
        // unread is total minus refreshed: 120 - 50 = 70, as quoted in stopReport.
        EXPECT_EQ(outcome.unread, 70);
        EXPECT_EQ(StatusRefresh::stopReport(outcome),
                  QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = %1. Au fost "
                                 "preluate statusurile pentru 50 din 120 AWB-uri; 70 nu au fost citite.")
                      .arg(c.status));
        // Busy statuses are waited twice before the pass gives up; 5xx not at all.
        EXPECT_EQ(waits, c.status >= 500 ? std::vector<int>() : std::vector<int>(2, c.status));
        const QStringList statuses = columnOfAll(QStringLiteral("status_awb"));
        EXPECT_EQ(statuses.mid(0, 50), QStringList(50, kRegistered));
        EXPECT_EQ(statuses.mid(50), QStringList(70, kNull));
        // The second batch's orders stay kNull even when only the AWB path failed: nothing of a
        // stopped batch is written.
        EXPECT_EQ(columnOfAll(QStringLiteral("status_order")).mid(50), QStringList(70, kNull));
        // Only whole batches were asked: never an id alone.
        const QStringList secondBatch = awbs.mid(50, 50);
        const std::vector<QStringList> awbAsked = askedIds(world.requests(kAwbTracking));
        EXPECT_EQ(awbAsked.size(), c.awbAsks);
        // Every AWB request after the first carries exactly batch 2: retries repeat the batch and
        // never fall back to single ids.
        for (std::size_t i = 1; i < awbAsked.size(); ++i)
            EXPECT_EQ(awbAsked[i], secondBatch) << i;
        EXPECT_EQ(world.requests(kOrderTracking).size(), c.orderAsks);
    }
}

// Before, a busy courier cost 1 + 50 requests per batch: every id was asked alone. Now the same batch is asked again
// after the courier's wait, at most twice, and the pass goes on when it is answered.
TEST_F(BatchRefresh, BusyCourierIsAskedTheSameBatchAgainAtMostTwice)
{
    struct Case
    {
        const char* name;
        QString path;
        int status;
        int times; // below 0: for good
        const char* retryAfter; // empty: not sent
        std::vector<int> waits; // seconds, as the pass was told
        std::size_t awbAsks;
        std::size_t orderAsks;
    };
    // 408 without Retry-After is waited 5 seconds; 429 for good stops after two waits with 3 AWB
    // asks and no order ask; 503 stops after one ask and no wait.
    const Case cases[] = {
        { "429 twice, then answered", kAwbTracking, 429, 2, "1", { 1, 1 }, 3, 1 },
        { "408 without Retry-After", kAwbTracking, 408, 1, "", { 5 }, 2, 1 },
        { "429 to the orders, Retry-After 0", kOrderTracking, 429, 1, "0", { 0 }, 1, 2 },
        { "429 for good", kAwbTracking, 429, -1, "1", { 1, 1 }, 3, 0 },
        { "408 to the orders for good", kOrderTracking, 408, -1, "1", { 1, 1 }, 1, 3 },
        { "503", kAwbTracking, 503, 1, "", {}, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        book(5);
        ScriptedAnswer busy;
        busy.method = QStringLiteral("GET");
        busy.path = c.path;
        busy.status = c.status;
        busy.times = c.times;
        busy.body = R"({"message":"Too Many Attempts."})";
        // An empty retryAfter is detected by its first character, and then the header is left out.
        if (*c.retryAfter)
            busy.headers[QStringLiteral("Retry-After")] = QString::fromLatin1(c.retryAfter);
        world.sim.script(busy);
        std::vector<int> waits;
        // Returning true lets the pass wait and ask the same batch again; the seconds passed are
        // those the pass chose, so they are recorded for comparison.
        const StatusRefresh::BusyWait wait = [&](int status, std::chrono::seconds seconds) {
            EXPECT_EQ(status, c.status);
            waits.push_back(int(seconds.count()));
            return true;
        };

        QString message;
        // message is assigned only when the call completes; on a stop, error holds the report
        // instead.
        const QString error = errorOf([&] { message = actions.refreshAllStatuses({}, {}, wait); });
        // The pass stops when the busy answer never ends or the status is a server error.
        const bool stopped = c.times < 0 || c.status >= 500;
        EXPECT_EQ(waits, c.waits);
        // Every request on either path asks the whole batch, so asking again repeats the same ids.
        for (const QStringList& asked : askedIds(world.requests(kAwbTracking)))
            EXPECT_EQ(asked, awbs);
        for (const QStringList& asked : askedIds(world.requests(kOrderTracking)))
            EXPECT_EQ(asked, orders);
        EXPECT_EQ(world.requests(kAwbTracking).size(), c.awbAsks);
        EXPECT_EQ(world.requests(kOrderTracking).size(), c.orderAsks);
        // A stop during the only batch leaves 0 of 5 refreshed and nothing written to either
        // column.
        if (stopped) {
            EXPECT_EQ(error,
                      QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = %1. Au fost "
                                     "preluate statusurile pentru 0 din 5 AWB-uri; 5 nu au fost citite.")
                          .arg(c.status));
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(5, kNull));
            EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(5, kNull));
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(message, ShipmentActions::statusesRefreshedMessage);
            EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(5, kRegistered));
            EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(5, kPending));
        }
    }
}

// Two asks again per batch, whichever of its requests the courier keeps busy; the next batch starts afresh.
TEST_F(BatchRefresh, AsksAgainAreCountedPerBatch)
{
    // Retry-After 0 keeps the test fast while still going through the wait callback.
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = kAwbTracking;
    busy.status = 429;
    busy.times = 2;
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("0");
    const StatusRefresh::BusyWait wait = [](int, std::chrono::seconds) {
        return true;
    };

    book(120);
    // The condition also holds at current 0, so batches 1, 2 and 3 each get two busy AWB answers:
    // 3 x 3 = 9 AWB requests and 3 order requests.
    const QString message = actions.refreshAllStatuses(
        [&](int current, int total) {
            if (current % StatusRefresh::kBatchSize == 0 && current < total)
                world.sim.script(busy);
            return true;
        },
        {}, wait);
    EXPECT_EQ(message, ShipmentActions::statusesRefreshedMessage);
    EXPECT_EQ(world.requests(kAwbTracking).size(), 9u);
    EXPECT_EQ(world.requests(kOrderTracking).size(), 3u);
    EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")), QStringList(120, kRegistered));

    // Once busy to the AWBs, then twice to the orders of the same batch: the third wait is one too many.
    book(3);
    // One busy answer to the AWBs and two to the orders fall in the same batch: three waits exceed
    // its two asks again, so the pass stops with 429.
    busy.times = 1;
    world.sim.script(busy);
    busy.path = kOrderTracking;
    busy.times = 2;
    world.sim.script(busy);
    EXPECT_EQ(
        errorOf([&] { actions.refreshAllStatuses({}, {}, wait); }),
        QStringLiteral("Preluarea statusurilor s-a oprit: FanCourier a raspuns StatusCode = 429. Au fost preluate "
                       "statusurile pentru 0 din 3 AWB-uri; 3 nu au fost citite."));
    // AWB: first ask busy, second answered; orders: first busy, second busy again, then stop, so
    // two requests each.
    EXPECT_EQ(world.requests(kAwbTracking).size(), 2u);
    EXPECT_EQ(world.requests(kOrderTracking).size(), 2u);
}

// What a batch's answer lacks is asked alone; a busy answer to that is asked again, not taken as the id's error.
TEST_F(BatchRefresh, IdAskedAloneIsAskedAgainWhenTheCourierIsBusy)
{
    // The batch answer leaves out awbs[1], so that id is asked alone next.
    book(3);
    s_sim->answer(QStringLiteral("GET"), kAwbTracking, 200,
                  trackingAnswer({ awbRow(awbs[0], QStringLiteral("C0"), QStringLiteral("Expeditie ridicata"),
                                          QStringLiteral("2025-09-01 09:00:00")),
                                   awbRow(awbs[2], QStringLiteral("C0"), QStringLiteral("Expeditie ridicata"),
                                          QStringLiteral("2025-09-01 09:00:00")) }));
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = kAwbTracking;
    busy.status = 429;
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("1");
    // times is left unset; the expectations show exactly one busy answer, to the single request
    // for awbs[1].
    world.sim.script(busy);
    int waits = 0;

    EXPECT_EQ(actions.refreshAllStatuses({}, {},
                                         [&](int, std::chrono::seconds) {
                                             ++waits;
                                             return true;
                                         }),
              ShipmentActions::statusesRefreshedMessage);
    EXPECT_EQ(waits, 1);
    // Batch, then awbs[1] alone busy, then awbs[1] alone again after one wait, rather than being
    // recorded as its error.
    EXPECT_EQ(askedIds(world.requests(kAwbTracking)), (std::vector<QStringList> { awbs, { awbs[1] }, { awbs[1] } }));
    EXPECT_EQ(
        columnOfAll(QStringLiteral("status_awb")),
        (QStringList { QStringLiteral("Expeditie ridicata"), kRegistered, QStringLiteral("Expeditie ridicata") }));
}

TEST_F(BatchRefresh, StoppedDuringTheWaitTheBatchIsNotAskedAgain)
{
    book(5);
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = kAwbTracking;
    busy.status = 429;
    busy.times = -1;
    world.sim.script(busy);

    // The wait callback returns false, so the pass stops during the wait: the result is a stopped
    // message, not an error, and the batch is not asked again.
    const QString message = actions.refreshAllStatuses({}, {}, [](int, std::chrono::seconds) { return false; });
    EXPECT_EQ(message,
              QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru 0 din 5 "
                             "AWB-uri."));
    EXPECT_EQ(world.requests(kAwbTracking).size(), 1u);
    // No order request at all: the pass stopped inside the AWB phase of the first batch.
    EXPECT_EQ(world.requests(kOrderTracking).size(), 0u);
}

// Without a window to show it, the pass still waits what the courier asked, and no longer.
TEST_F(BatchRefresh, PassWaitsTheRetryAfterByItself)
{
    // With default arguments there is no wait callback, so the pass must sleep the one-second
    // Retry-After itself; the upper bound catches over-long waits.
    book(2);
    ScriptedAnswer busy;
    busy.method = QStringLiteral("GET");
    busy.path = kAwbTracking;
    busy.status = 429;
    busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("1");
    world.sim.script(busy);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(actions.refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
    EXPECT_GE(elapsed.elapsed(), 1000);
    EXPECT_LT(elapsed.elapsed(), 4000);
    EXPECT_EQ(world.requests(kAwbTracking).size(), 2u);
}

// A shipment's failure quotes its own row of the batch's answer, not the whole answer.
TEST_F(BatchRefresh, FailureQuotesTheShipmentsOwnRow)
{
    book(3);
    // A date the pass cannot parse, so this row fails when applied even though the request
    // succeeded.
    const QString badRow = awbRow(awbs[1], QStringLiteral("S2"), QStringLiteral("Livrat"), QStringLiteral("ieri"));
    s_sim->answer(QStringLiteral("GET"), kAwbTracking, 200,
                  trackingAnswer({ awbRow(awbs[0], QStringLiteral("C0"), QStringLiteral("Expeditie ridicata"),
                                          QStringLiteral("2025-09-01 09:00:00")),
                                   QStringLiteral("{\"awbNumber\":\"%1\",\"content\":\"\"}").arg(awbs[2]), badRow }));

    // The rows arrive as awbs[0], awbs[2], awbs[1], yet the message lists the failures as awbs[1]
    // then awbs[2], in booking order; each quotes only its own row, and the quoted awbNumber of
    // awbs[2] is still matched.
    const QString message = errorOf([&] { actions.refreshAllStatuses(); });
    EXPECT_EQ(message,
              QStringLiteral("Statusurile au fost preluate, cu erori la 2 AWB-uri:\nAWB ") + awbs[1]
                  + QStringLiteral(": Data de finalizare \"ieri\" primita pentru AWB ") + awbs[1]
                  + QStringLiteral(" nu este o data si ora valida (yyyy-mm-dd hh:mm:ss)\nAWB ") + awbs[2]
                  + QStringLiteral(": (Eroare status AWB) - In Content nu se gaseste \"events\" sau \"message\". "
                                   "Content = {\"awbNumber\":\"")
                  + awbs[2] + QStringLiteral("\",\"content\":\"\"}"));
    EXPECT_EQ(columnOfAll(QStringLiteral("status_awb")),
              (QStringList { QStringLiteral("Expeditie ridicata"), kNull, kNull }));
    // Failing AWB rows leave the order side untouched, and failed rows are not asked alone: one
    // AWB request only.
    EXPECT_EQ(columnOfAll(QStringLiteral("status_order")), QStringList(3, kPending));
    EXPECT_EQ(world.requests(kAwbTracking).size(), 1u);
}

} // namespace
