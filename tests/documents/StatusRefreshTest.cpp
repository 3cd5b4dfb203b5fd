/*
 * Checks the refresh of courier statuses, both the bulk pass over open shipments and the refresh
 * of the current shipment, against the simulated courier and database of ActionsTest. Two
 * standalone tests cover completionDate's reading of completion dates and failureReport's wording.
 * The bulk tests book shipments a number of days back, search so the lists hold documents, run
 * refreshAllStatuses with an optional progress callback, then read back columns, the lists and the
 * requests the simulator received; FiveOpenShipments shares five open shipments for this. The
 * CurrentStatus tests run refreshCurrentStatus on the selected shipment and check both the
 * database and the JSON view it returns.
 */
#include "ActionsTestBase.h"

#include <QTimeZone>

namespace {

// The AWB numbers or order ids the tracking requests asked for, all requests together.
QStringList askedFor(const std::vector<ReceivedRequest>& requests)
{
    // askedIds gives one list of ids per request; they are joined in request order, so a single
    // request with three ids and three requests with one id each give the same list.
    QStringList values;
    for (const QStringList& ids : askedIds(requests))
        values << ids;
    return values;
}

struct DateCase
{
    const char* text;
    // Left default-constructed, hence invalid, for the texts that must be refused.
    QDateTime expected; // invalid: the text is refused
};

TEST(CourierDateTime, ReadsTheCourierFormatAndRefusesAnythingElse)
{
    // Every expected value is in UTC, so the comparison does not depend on the machine's time
    // zone.
    const QTimeZone utc = QTimeZone::utc();
    // Accepted: surrounding spaces, one-digit month, day or hour, no seconds, and a date alone
    // read as midnight. Refused: day-first order, month 13, 30 February, minute 60, hour 25, a 'T'
    // separator, a non-digit second and a word.
    const DateCase cases[] = {
        { "2025-09-03 14:05:09", QDateTime(QDate(2025, 9, 3), QTime(14, 5, 9), utc) },
        { " 2025-09-03 14:05:09 ", QDateTime(QDate(2025, 9, 3), QTime(14, 5, 9), utc) },
        { "2025-9-3 4:05:09", QDateTime(QDate(2025, 9, 3), QTime(4, 5, 9), utc) },
        { "2025-09-03 14:05", QDateTime(QDate(2025, 9, 3), QTime(14, 5), utc) },
        { "2025-09-03", QDateTime(QDate(2025, 9, 3), QTime(0, 0), utc) },
        // A local daylight-saving gap does not exist for the column, which has no time zone.
        { "2025-03-30 03:30:00", QDateTime(QDate(2025, 3, 30), QTime(3, 30), utc) },
        { "03.09.2025 14:05:09", {} },
        { "2025-13-01 10:00:00", {} },
        { "2025-02-30 10:00:00", {} },
        { "2025-09-03 14:60:00", {} },
        { "2025-09-03 14:05:0x", {} },
        { "2025-09-03 25:00:00", {} },
        { "2025-09-03T14:05:09", {} },
        { "azi", {} },
    };
    for (const DateCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QDateTime parsed;
        // completionDate reports a refusal by throwing; errorOf turns it into the message, which
        // names the "AWB 7" label passed here.
        const QString message = errorOf([&] { parsed = completionDate(text, QStringLiteral("AWB 7")); });
        if (c.expected.isValid()) {
            EXPECT_EQ(message, QString()) << c.text;
            EXPECT_EQ(parsed, c.expected) << c.text;
        } else {
            EXPECT_EQ(message,
                      QStringLiteral("Data de finalizare \"") + text
                          + QStringLiteral("\" primita pentru AWB 7 nu este o data si ora valida "
                                           "(yyyy-mm-dd hh:mm:ss)"));
        }
    }
}

TEST(StatusFailureReport, ListsTwentyLinesAtMostAndCountsShipments)
{
    // With nothing failed the report is empty, which tells the caller there is nothing to show.
    StatusRefresh::Outcome outcome;
    outcome.total = 30;
    outcome.refreshed = 30;
    EXPECT_EQ(StatusRefresh::failureReport(outcome), QString());
    // Eleven shipments, ten of them failed in both parts: 21 lines.
    for (int i = 0; i < 11; ++i) {
        const QString nrAwb = QString::number(1000 + i);
        outcome.failures.append({ nrAwb, QStringLiteral("awb %1").arg(i) });
        if (i < 10)
            outcome.failures.append({ nrAwb, QStringLiteral("order %1").arg(i) });
    }
    // Set by hand; the header counts failed shipments from this field, 11, not from the 21 failure
    // lines.
    outcome.failedShipments = 11;
    const QStringList lines = StatusRefresh::failureReport(outcome).split(u'\n');
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[0], QStringLiteral("Statusurile au fost preluate, cu erori la 11 AWB-uri:"));
    EXPECT_EQ(lines[1], QStringLiteral("AWB 1000: awb 0"));
    EXPECT_EQ(lines[2], QStringLiteral("AWB 1000: order 0"));
    EXPECT_EQ(lines[20], QStringLiteral("AWB 1009: order 9"));
    EXPECT_EQ(lines[21], QStringLiteral("... si inca 1"));

    // A stopped pass changes only the header, which then names how many of the total were
    // refreshed, here 12 of 30.
    outcome.cancelled = true;
    outcome.refreshed = 12;
    EXPECT_EQ(StatusRefresh::failureReport(outcome).section(u'\n', 0, 0),
              QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru 12 din 30 "
                             "AWB-uri, cu erori la 11 AWB-uri:"));
}

using BulkRefresh = ActionsTest;

// Shipment 1001 is 101 days back and 1002 already has an AWB completion date, so neither is open
// for a pass.
TEST_F(BulkRefresh, NeedsASearchAndPassesOverNothingWhenNoShipmentIsOpen)
{
    const DocumentKey key = addDoc("S1");
    world.addShipment(QStringLiteral("1001"), QStringLiteral("5001"), key, 101);
    world.addShipment(QStringLiteral("1002"), QStringLiteral("5002"), key, 3);
    world.exec(QStringLiteral("update awb_terti_fan set data_finalizare_awb = '2025-09-01 10:00' where nr_awb = "
                              "'1002'"));

    // No search has run yet, so the pass refuses before doing anything.
    EXPECT_EQ(errorOf([&] { actions.refreshAllStatuses(); }), ShipmentActions::noDocumentsMessage);
    // After a search that lists no documents the refusal is the same.
    world.exec(QStringLiteral("delete from doc"));
    searchAndSelect();
    EXPECT_EQ(errorOf([&] { actions.refreshAllStatuses(); }), ShipmentActions::noDocumentsMessage);
    addDoc("S2");
    searchAndSelect();

    // With nothing open the callback is still called once, with 0 of 0, and the pass ends with the
    // plain success message.
    int calls = 0;
    EXPECT_EQ(actions.refreshAllStatuses([&](int current, int total) {
        EXPECT_EQ(current, 0);
        EXPECT_EQ(total, 0);
        // Always true, so this callback never stops the pass.
        return ++calls > 0;
    }),
              QStringLiteral("Statusurile au fost preluate"));
    EXPECT_EQ(calls, 1);
    // No request of any kind reached the courier.
    EXPECT_TRUE(world.sim.log().empty());
}

TEST_F(BulkRefresh, DeliveredAwbGetsItsCompletionDateAndLeavesLaterPasses)
{
    const DocumentKey key = addDoc("S1");
    const QString nrAwb = world.bookShipment(key);
    searchAndSelect(QStringLiteral("S1"));
    // The scripted answer carries a completion date, which the pass writes together with the
    // status.
    s_sim->answer(QStringLiteral("GET"), kAwbTracking, 200,
                  awbTrackingAnswer(nrAwb, QStringLiteral("S2"), QStringLiteral("Livrat"),
                                    QStringLiteral("2025-09-03 14:05:09")));

    EXPECT_EQ(actions.refreshAllStatuses(), QStringLiteral("Statusurile au fost preluate"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("Livrat"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_awb")), QStringLiteral("2025-09-03 14:05:09"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("In asteptare"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_order")), QStringLiteral("<null>"));
    // The lists show what was written.
    EXPECT_EQ(lists.document(QStringLiteral("status_awb")).toString(), QStringLiteral("Livrat"));
    EXPECT_EQ(lists.shipment(QStringLiteral("status_awb")).toString(), QStringLiteral("Livrat"));

    // Once its AWB completion date is stored the shipment is no longer open: the second pass sends
    // no AWB tracking request and leaves the order status as it was.
    const std::size_t asked = world.requests(kAwbTracking).size();
    EXPECT_EQ(actions.refreshAllStatuses(), QStringLiteral("Statusurile au fost preluate"));
    EXPECT_EQ(world.requests(kAwbTracking).size(), asked);
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("In asteptare"));
}

TEST_F(BulkRefresh, FinalOrderIsNotAskedAgainWhileTheAwbStillIs)
{
    const DocumentKey key = addDoc("S1");
    const QString nrAwb = world.bookShipment(key);
    world.exec(QStringLiteral("update awb_terti_fan set status_order = 'Ridicata', "
                              "data_finalizare_order = '2025-09-02 11:30:00'"));
    // The order is already final, so only the AWB part stays open for the pass.
    world.sim.setAwbEvents(nrAwb, 3, QStringLiteral("delivery"));
    searchAndSelect();

    actions.refreshAllStatuses();
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")),
              QStringLiteral("Expeditie in tranzit spre depozitul de destinatie"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_awb")), QStringLiteral("<null>"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("Ridicata"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_order")), QStringLiteral("2025-09-02 11:30:00"));
    EXPECT_EQ(world.requests(kAwbTracking).size(), 1u);
    EXPECT_TRUE(world.requests(kOrderTracking).empty());
}

TEST_F(BulkRefresh, VisitsTheLastHundredDaysByTheServersDate)
{
    const DocumentKey key = addDoc("S1");
    // 100 days back is the oldest day still visited; 101 days back is left out and never asked
    // for.
    const QString inside = world.bookShipment(key, 100);
    const QString outside = world.bookShipment(key, 101);
    searchAndSelect();

    actions.refreshAllStatuses();
    EXPECT_NE(world.column(inside, QStringLiteral("status_awb")), QStringLiteral("<null>"));
    EXPECT_EQ(world.column(outside, QStringLiteral("status_awb")), QStringLiteral("<null>"));
    EXPECT_EQ(askedFor(world.requests(kAwbTracking)), QStringList { inside });
}

TEST_F(BulkRefresh, ShipmentsOfDocumentsNotListedAreRefreshedAllTheSame)
{
    // Under role "AWB RepServ" only RepServ documents are listed, so the invoice and the
    // two-year-old document are not among them.
    world.reset(QStringLiteral("AWB RepServ"));
    const DocumentKey listed = addDoc("S1");
    const DocumentKey invoice = addDoc("F1", "FactCI");
    const DocumentKey old = addDoc("S0", "RepServ", QDate::currentDate().addYears(-2));
    const QString a = world.bookShipment(invoice, 5);
    const QString b = world.bookShipment(old, 4);
    const QString c = world.bookShipment(listed, 3);
    searchAndSelect(QStringLiteral("S1"));
    ASSERT_EQ(lists.dsRepServ().rowCount(), 1);

    actions.refreshAllStatuses();
    for (const QString& nrAwb : { a, b, c }) {
        EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")), kRegistered) << nrAwb;
        EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("In asteptare")) << nrAwb;
    }
    // All three go out in one AWB tracking request, in the order they were booked, listed or not.
    EXPECT_EQ(askedFor(world.requests(kAwbTracking)), (QStringList { a, b, c }));
    EXPECT_EQ(world.requests(kAwbTracking).size(), 1u);
}

// Before, a shipment whose pickup order had been deleted was asked for the order with an empty id; the courier's
// refusal stopped every pass at that shipment, so those after it were never refreshed again.
TEST_F(BulkRefresh, ShipmentWithoutOrderIsAskedOnlyForItsAwb)
{
    const DocumentKey key = addDoc("S1");
    // The AWB exists without a pickup order: the shipment row gets a null order id.
    const QString withoutOrder = world.bookAwb();
    world.addShipment(withoutOrder, QVariant(), key, 5);
    // Only the order-less shipment exists at this point, so only it gets an order status; the pass
    // must keep it, as nothing is asked for it.
    world.exec(QStringLiteral("update awb_terti_fan set status_order = 'In asteptare'"));
    const QString after = world.bookShipment(key, 2);
    searchAndSelect();

    EXPECT_EQ(actions.refreshAllStatuses(), QStringLiteral("Statusurile au fost preluate"));
    EXPECT_EQ(world.column(withoutOrder, QStringLiteral("status_awb")), kRegistered);
    EXPECT_EQ(world.column(withoutOrder, QStringLiteral("status_order")), QStringLiteral("In asteptare"));
    EXPECT_EQ(world.column(after, QStringLiteral("status_awb")), kRegistered);
    EXPECT_EQ(world.column(after, QStringLiteral("status_order")), QStringLiteral("In asteptare"));
    // The order tracking request holds only the order id of the later shipment.
    EXPECT_EQ(askedFor(world.requests(kOrderTracking)),
              QStringList { world.column(after, QStringLiteral("id_order")) });
}

class FiveOpenShipments : public ActionsTest
{
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        const DocumentKey key = addDoc("S1");
        // Five open shipments of one document, booked 10 down to 6 days back.
        for (int i = 0; i < 5; ++i)
            awbs << world.bookShipment(key, 10 - i);
        searchAndSelect();
    }

    QStringList statuses()
    {
        QStringList found;
        for (const QString& nrAwb : awbs)
            found << world.column(nrAwb, QStringLiteral("status_awb"));
        return found;
    }

    QStringList awbs;
};

// Before, an order the courier no longer knew stopped every pass at its shipment, day after day.
TEST_F(FiveOpenShipments, UnknownOrderInTheMiddleIsListedAndThePassGoesOn)
{
    // The middle shipment gets an order id the simulator does not know, and a final order status
    // that must survive the pass.
    world.exec(QStringLiteral("update awb_terti_fan set id_order = '99999999', status_order = 'Ridicata' "
                              "where nr_awb = :n"),
               { { QStringLiteral("n"), awbs[2] } });

    const QString message = errorOf([&] { actions.refreshAllStatuses(); });
    const QStringList lines = message.split(u'\n');
    // One header and one failure line: only the middle shipment failed.
    ASSERT_EQ(lines.size(), 2) << message;
    EXPECT_EQ(lines[0], QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:"));
    // Its own row of the batch's answer, not the whole answer.
    EXPECT_EQ(lines[1],
              QStringLiteral("AWB ") + awbs[2]
                  + QStringLiteral(": (Eroare status Order) - In Content nu se gaseste \"events\". Content="
                                   "{\"orderId\":\"99999999\",\"orderNumber\":\"\",\"message\":\"Comanda nu a fost "
                                   "gasita.\"}"));
    // Every AWB status is written, the unknown order keeps what it had, the others get theirs.
    EXPECT_EQ(statuses(), QStringList(5, kRegistered));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(world.column(awbs[i], QStringLiteral("status_order")),
                  i == 2 ? QStringLiteral("Ridicata") : QStringLiteral("In asteptare"))
            << i;
    // The lists were re-read before the error was shown.
    EXPECT_EQ(lists.shipment(QStringLiteral("status_awb")).toString(), kRegistered);
}

TEST_F(FiveOpenShipments, CompletionDateThatDoesNotConvertLeavesOnlyThatAwbAsItWas)
{
    // Every shipment starts from this status, so the one whose answer is refused can be seen to
    // keep it.
    world.exec(QStringLiteral("update awb_terti_fan set status_awb = 'Expeditie in livrare'"));
    // A day-first completion date, which completionDate refuses, for the first shipment only.
    s_sim->answer(
        QStringLiteral("GET"), kAwbTracking, 200,
        awbTrackingAnswer(awbs[0], QStringLiteral("S2"), QStringLiteral("Livrat"), QStringLiteral("29/11/2023 10:15")));

    const QString message = errorOf([&] { actions.refreshAllStatuses(); });
    EXPECT_EQ(message,
              QStringLiteral("Statusurile au fost preluate, cu erori la 1 AWB-uri:\nAWB ") + awbs[0]
                  + QStringLiteral(": Data de finalizare \"29/11/2023 10:15\" primita pentru AWB ") + awbs[0]
                  + QStringLiteral(" nu este o data si ora valida (yyyy-mm-dd hh:mm:ss)"));
    EXPECT_EQ(
        statuses(),
        (QStringList { QStringLiteral("Expeditie in livrare"), kRegistered, kRegistered, kRegistered, kRegistered }));
    EXPECT_EQ(world.column(awbs[0], QStringLiteral("data_finalizare_awb")), QStringLiteral("<null>"));
    // The order part of that shipment was read all the same.
    EXPECT_EQ(world.column(awbs[0], QStringLiteral("status_order")), QStringLiteral("In asteptare"));
}

// The five are one batch: a failed request stops the pass before any of them is written (earlier batches stay,
// see the batch tests).
TEST_F(FiveOpenShipments, FailedRequestStillStopsThePass)
{
    ScriptedAnswer dropped;
    dropped.method = QStringLiteral("GET");
    dropped.path = kOrderTracking;
    dropped.drop = true;
    dropped.times = 2; // a reading request may be sent once more on a fresh connection
    world.sim.script(dropped);
    // The dropped order request makes the whole pass fail with the REST error instead of a report.
    const QString message = errorOf([&] { actions.refreshAllStatuses(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << message;
    const QString none = QStringLiteral("<null>");
    EXPECT_EQ(statuses(), QStringList(5, none));
    EXPECT_EQ(world.column(awbs[2], QStringLiteral("status_order")), none);
}

TEST_F(FiveOpenShipments, StoppingKeepsWhatWasWrittenAndSaysHowMuch)
{
    std::vector<std::pair<int, int>> calls;
    // Called before each shipment is written; returning false at current 2 stops the pass after
    // two shipments, so the calls are (0,5), (1,5) and (2,5).
    const QString message = actions.refreshAllStatuses([&](int current, int total) {
        calls.emplace_back(current, total);
        return current < 2;
    });
    EXPECT_EQ(message,
              QStringLiteral("Preluarea statusurilor a fost oprita. Au fost preluate statusurile pentru 2 "
                             "din 5 AWB-uri."));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>> { { 0, 5 }, { 1, 5 }, { 2, 5 } }));
    const QString none = QStringLiteral("<null>");
    EXPECT_EQ(statuses(), (QStringList { kRegistered, kRegistered, none, none, none }));
    // The lists were re-read all the same.
    const PgResult& shown = lists.dsAwbTertiFan();
    for (int row = 0; row < shown.rowCount(); ++row) {
        // Rows are matched to shipments by AWB number, since the list may order them differently
        // from awbs.
        const int index = awbs.indexOf(shown.text(row, QStringLiteral("nr_awb")));
        // The two written shipments show their status, the three unwritten ones an empty text for
        // their null status.
        EXPECT_EQ(shown.text(row, QStringLiteral("status_awb")), index < 2 ? kRegistered : QString()) << index;
    }
    EXPECT_EQ(shown.rowCount(), 5);
}

using CurrentStatus = ActionsTest;

TEST_F(CurrentStatus, NeedsADocumentWithAShipment)
{
    addDoc("S1");
    // Without a search there is no current document.
    EXPECT_EQ(errorOf([&] { actions.refreshCurrentStatus(); }), ShipmentActions::noDocumentsMessage);
    searchAndSelect(QStringLiteral("S1"));
    // The listed document has no shipment, so there is nothing current to refresh, and no request
    // is sent.
    EXPECT_EQ(errorOf([&] { actions.refreshCurrentStatus(); }), QStringLiteral("Nu aveti inregistrari."));
    EXPECT_TRUE(world.sim.log().empty());
}

TEST_F(CurrentStatus, RefreshesAnyShipmentAndAnswersWithTheAwbTracking)
{
    const DocumentKey key = addDoc("S1");
    // 101 days back, outside the bulk window, and already completed on both parts, yet the current
    // refresh still asks for it.
    const QString nrAwb = world.bookShipment(key, 101);
    world.exec(QStringLiteral("update awb_terti_fan set data_finalizare_awb = '2025-01-01 08:00:00', "
                              "status_order = 'Ridicata', data_finalizare_order = '2025-01-01 09:00:00'"));
    world.sim.setAwbEvents(nrAwb, 3, QStringLiteral("delivery"));
    searchAndSelect(QStringLiteral("S1"));

    const JsonView view = actions.refreshCurrentStatus();
    EXPECT_EQ(view.label, QStringLiteral("Status AWB ") + nrAwb);
    EXPECT_TRUE(view.text.contains(QStringLiteral("\"name\":\"Expeditie in tranzit spre depozitul de "
                                                  "destinatie\"")))
        << view.text;
    // The view shows the AWB tracking answer only, with no order fields.
    EXPECT_FALSE(view.text.contains(QStringLiteral("orderId")));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")),
              QStringLiteral("Expeditie in tranzit spre depozitul de destinatie"));
    // No completion in the answer: the stored dates stay. The order is asked although it is final.
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_awb")), QStringLiteral("2025-01-01 08:00:00"));
    // The order was final yet is asked and overwritten; its stored completion date stays because
    // the answer has none.
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("In asteptare"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_order")), QStringLiteral("2025-01-01 09:00:00"));
    EXPECT_EQ(lists.document(QStringLiteral("status_order")).toString(), QStringLiteral("In asteptare"));

    // This answer carries a completion date, which replaces the stored one.
    s_sim->answer(QStringLiteral("GET"), kAwbTracking, 200,
                  awbTrackingAnswer(nrAwb, QStringLiteral("S43"), QStringLiteral("Retur"),
                                    QStringLiteral("2025-09-04 16:20:00")));
    actions.refreshCurrentStatus();
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("Retur"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("data_finalizare_awb")), QStringLiteral("2025-09-04 16:20:00"));
}

TEST_F(CurrentStatus, ShipmentWithoutOrderIsAskedOnlyForItsAwb)
{
    const DocumentKey key = addDoc("S1");
    const QString nrAwb = world.bookAwb();
    // A null order id: the order status stays null and no order request is made.
    world.addShipment(nrAwb, QVariant(), key);
    searchAndSelect(QStringLiteral("S1"));

    EXPECT_EQ(actions.refreshCurrentStatus().label, QStringLiteral("Status AWB ") + nrAwb);
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")), kRegistered);
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("<null>"));
    EXPECT_TRUE(world.requests(kOrderTracking).empty());
}

TEST_F(CurrentStatus, FailedOrderTrackingWritesNothing)
{
    const DocumentKey key = addDoc("S1");
    const QString nrAwb = world.bookShipment(key);
    searchAndSelect(QStringLiteral("S1"));
    // A 200 answer whose content refuses the order; the error quotes that content whole.
    const QByteArray refused = R"({"status":"fail","message":"Comanda nu exista"})";
    s_sim->answer(QStringLiteral("GET"), kOrderTracking, 200, refused);

    EXPECT_EQ(errorOf([&] { actions.refreshCurrentStatus(); }),
              QStringLiteral("(Eroare status Order) - Content = ") + QString::fromUtf8(refused));
    // The AWB status is not written either: both answers must succeed before anything is stored.
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_awb")), QStringLiteral("<null>"));
    EXPECT_EQ(world.column(nrAwb, QStringLiteral("status_order")), QStringLiteral("<null>"));
}

} // namespace
