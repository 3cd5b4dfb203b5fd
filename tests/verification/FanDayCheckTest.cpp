// The courier's day beside awb_terti_fan, against the simulator and the test database.
#include "AnswerLosingProxy.h"
#include "HardeningWorld.h"

#include "courier/FanTypes.h"
#include "verification/FanDayCheck.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <thread>

namespace {

// One line of the check's result, copied into plain fields so that assertions compare values
// rather than cells.
struct Line
{
    QString tip;
    QString numar;
    QString stare;
    QString document; // "RepServ R3 2025-09-01", empty when no row records it
    QString numeFan;
    // True when the line's data_fan is not NULL. The tests expect that only for numbers the
    // courier listed on the searched day.
    bool dataFan = false;
};

// Fixture for FanDayCheck on the hardening world. Each test gets a new check built on the world's
// connection, courier configuration and courier client.
class VerificationTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        // Built after the base SetUp, so the world and its connections already exist.
        check = std::make_unique<FanDayCheck>(world->dmCon.conKorlin, world->dmColvarin, world->courier);
    }

    static QDate today() { return QDate::currentDate(); }

    // Reads the check's current result on each call, so a search or a deletion between two calls
    // shows up in the second one. The document joins type, number and date with spaces, and stays
    // empty when nr_doc is NULL.
    std::vector<Line> lines() const
    {
        const PgResult& r = check->dsVerificareFan();
        std::vector<Line> out;
        for (int row = 0; row < r.rowCount(); ++row) {
            const QString document = r.isNull(row, QStringLiteral("nr_doc"))
                ? QString()
                : QStringList { r.text(row, QStringLiteral("tip_doc")), r.text(row, QStringLiteral("nr_doc")),
                                r.text(row, QStringLiteral("data_doc")) }
                      .join(u' ');
            out.push_back({ r.text(row, QStringLiteral("tip")), r.text(row, QStringLiteral("numar")),
                            r.text(row, QStringLiteral("stare")), document, r.text(row, QStringLiteral("nume_fan")),
                            !r.isNull(row, QStringLiteral("data_fan")) });
        }
        return out;
    }

    // Returns the first row with this type and number, or -1. Tests check the result with
    // ASSERT_GE before indexing lines() with it.
    int rowOf(const QString& tip, const QString& numar) const
    {
        const PgResult& r = check->dsVerificareFan();
        for (int row = 0; row < r.rowCount(); ++row) {
            if (r.text(row, QStringLiteral("tip")) == tip && r.text(row, QStringLiteral("numar")) == numar)
                return row;
        }
        return -1;
    }

    // Differs from the smallest booking only in the sender's name, which the check shows as the
    // courier-side name of the line.
    static TFanAwb awbRequest(const QString& clientId, const QString& sender)
    {
        TFanAwb awb;
        awb.clientId = clientId;
        TFanShipments& shipment = awb.shipments[0];
        shipment.info.service = QStringLiteral("Standard");
        shipment.info.packages.parcel = 1;
        shipment.info.weight = 1;
        shipment.sender.name = sender;
        shipment.recipient.name = QStringLiteral("Service Colvarin");
        shipment.recipient.phone = QStringLiteral("0744000222");
        shipment.recipient.address.county = QStringLiteral("Bucuresti");
        shipment.recipient.address.locality = QStringLiteral("Bucuresti");
        return awb;
    }

    // AWBs booked at the courier in one request, as someone at the courier's own site would; their numbers.
    QStringList bookAwbs(int count, const QString& sender = QStringLiteral("ALFA SRL"))
    {
        // The number of AWBs the simulator held before this call marks where this call's own AWBs
        // start in its state.
        const int before = sim().state().value(QStringLiteral("awbs")).toArray().size();
        QJsonObject request =
            QJsonDocument::fromJson(serializeFanAwb(awbRequest(world->dmColvarin.glClientIdOcazional, sender)).toUtf8())
                .object();
        QJsonArray shipments;
        // The one shipment is repeated count times, so a single request books count AWBs, as a
        // bulk booking would.
        for (int i = 0; i < count; ++i)
            shipments.append(request.value(QStringLiteral("shipments")).toArray().at(0));
        request.insert(QStringLiteral("shipments"), shipments);
        const TdmColvarin& c = world->dmColvarin;
        world->courier.procAwbFanCourierInternAWB(
            c.glBaseUrl, c.glUserFan, c.glPassFan,
            QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
        QStringList numbers;
        const QJsonArray awbs = sim().state().value(QStringLiteral("awbs")).toArray();
        // The new numbers are read from the simulator's state from the old count on, in the order
        // it stored them.
        for (int i = before; i < awbs.size(); ++i)
            numbers << awbs[i][QStringLiteral("awbNumber")].toString();
        return numbers;
    }

    QString bookOrder(const QString& awb, const QString& sender = QStringLiteral("ALFA SRL"))
    {
        TFanOrder order;
        order.clientId = world->dmColvarin.glClientIdOcazional;
        order.info.awbNumber = awb;
        order.info.packages.parcel = 1;
        order.info.weight = 1;
        order.info.orderType = QStringLiteral("Standard");
        order.info.pickupDate = today().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        order.info.pickupHours = { QStringLiteral("09:00"), QStringLiteral("16:00") };
        order.sender.name = sender;
        const TdmColvarin& c = world->dmColvarin;
        return world->courier.procAwbFanCourierOrder(c.glBaseUrl, c.glUserFan, c.glPassFan, serializeFanOrder(order));
    }

    // Moves everything the courier holds far enough into the past that no generation can still own it.
    void ageBeyondGenerations() { sim().age(int(check->generationWindowMs() / 1000) + 60); }

    // Collects every DELETE the simulator received, as path and query, in arrival order. Tests
    // compare it with the expected deletions or check that it is empty.
    std::vector<QString> deletions()
    {
        std::vector<QString> out;
        for (const ReceivedRequest& request : sim().log()) {
            if (request.method == QStringLiteral("DELETE"))
                out.push_back(request.path + QStringLiteral("?") + request.query);
        }
        return out;
    }

    // Another program's generation for R3, with its own sessions and courier client, on a thread of its own;
    // `data` outlives it.
    class OtherProgram
    {
    public:
        // The thread starts in the initializer list, so the generation runs as soon as the object
        // exists. It builds its own connection module from the cluster settings, logs in as a
        // different user, loads the courier configuration and generates R3 to the end.
        explicit OtherProgram(const PickupFormData& data)
            : m_thread([this, &data] {
                try {
                    TdmCon dmCon(TestCluster::get().settings());
                    dmCon.glUser = QStringLiteral("maria");
                    TdmColvarin dmColvarin(dmCon.conKorlin);
                    dmColvarin.loadConfiguration();
                    TfProcAwbTerti courier;
                    PickupGeneration(dmCon, dmColvarin, courier).generate(keyR3(), data);
                } catch (const std::exception& e) {
                    // An exception is kept as its message. An uncaught one would end the process
                    // from the thread, and this way finish reports it to the test.
                    m_error = messageOf(e);
                }
                // Set whether the generation succeeded or failed, so done() also ends a wait on a
                // failed generation.
                m_done = true;
            })
        { }
        // Joining in the destructor keeps the thread from outliving the data it refers to. It also
        // avoids destroying a joinable std::thread, which would terminate the process.
        ~OtherProgram() { finish(); }
        OtherProgram(const OtherProgram&) = delete;
        OtherProgram& operator=(const OtherProgram&) = delete;

        bool done() const { return m_done; }
        // Waits for the generation; its failure's message, empty when it stored its shipment.
        QString finish()
        {
            // The thread is joinable only on the first call, so later calls return the kept
            // message without waiting.
            if (m_thread.joinable())
                m_thread.join();
            return m_error;
        }

    private:
        std::atomic<bool> m_done = false;
        QString m_error;
        // Declared last, so m_done and m_error are constructed before the thread that writes them
        // starts.
        std::thread m_thread;
    };

    // The AWB and the pickup order the other program booked, once the simulator holds both.
    std::pair<QString, QString> bookedByTheOther(const OtherProgram& other)
    {
        QJsonObject state;
        (void)QTest::qWaitFor(
            [&] {
                state = sim().state();
                return !state.value(QStringLiteral("orders")).toArray().isEmpty() || other.done();
            },
            30000);
        const QJsonArray awbs = state.value(QStringLiteral("awbs")).toArray();
        const QJsonArray orders = state.value(QStringLiteral("orders")).toArray();
        // An empty pair tells the caller that the other program did not book both, for example
        // when it failed before its order.
        if (awbs.isEmpty() || orders.isEmpty())
            return {};
        // Takes the first AWB and the first order. The case started from a fresh world, so the
        // other program's bookings are the only ones.
        return { awbs[0][QStringLiteral("awbNumber")].toString(), orders[0][QStringLiteral("id")].toString() };
    }

    std::unique_ptr<FanDayCheck> check;
};

TEST_F(VerificationTest, GeneratedShipmentIsRecordedWhateverTheRowsDate)
{
    // One generation writes one row that records both an AWB and its order, which yields the two
    // lines checked below.
    const GeneratedShipment shipment = generateR3(preparedR3(), world->courier);
    // The sender's name stored in the AWB's JSON is the name the courier's listing is expected to
    // show for both lines.
    const QString sender =
        QJsonDocument::fromJson(world->column(shipment.nrAwb, QStringLiteral("json_awb")).toUtf8())
            .object()[QStringLiteral("shipments")][0][QStringLiteral("sender")][QStringLiteral("name")]
            .toString();
    ASSERT_FALSE(sender.isEmpty());
    // The row says another day: it still records what the courier lists today.
    world->exec(QStringLiteral("update awb_terti_fan set data_awb = current_date - 3"));

    check->search(today());
    const QString doc = QStringLiteral("RepServ R3 2025-09-01");
    ASSERT_EQ(lines().size(), 2u);
    // Both lines are checked the same way, and SCOPED_TRACE names the line whose check failed.
    for (const auto& [tip, numar] : { std::pair { FanDayCheck::tipAwb, shipment.nrAwb },
                                      std::pair { FanDayCheck::tipComanda, shipment.idOrder } }) {
        SCOPED_TRACE(tip.toStdString());
        const int row = rowOf(tip, numar);
        ASSERT_GE(row, 0);
        const Line line = lines()[static_cast<std::size_t>(row)];
        EXPECT_EQ(line.stare, FanDayCheck::stareInregistrat);
        EXPECT_EQ(line.document, doc);
        EXPECT_EQ(line.numeFan, sender);
        EXPECT_TRUE(line.dataFan);
        EXPECT_EQ(check->dsVerificareFan().value(row, QStringLiteral("data_fan")).toDateTime().date(), today());
    }
    // Both listings are asked for the day, each in its own date format, a hundred rows a page.
    const QString clientId = world->dmColvarin.glClientIdOcazional;
    ASSERT_EQ(world->requests(QStringLiteral("/reports/awb")).size(), 1u);
    // The AWB listing is asked with the date as year-month-day, while the order listing is asked
    // with day-month-year.
    EXPECT_EQ(world->requests(QStringLiteral("/reports/awb"))[0].query,
              QStringLiteral("clientId=%1&date=%2&page=1&perPage=100")
                  .arg(clientId, today().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_EQ(world->requests(QStringLiteral("/reports/orders")).size(), 1u);
    EXPECT_EQ(world->requests(QStringLiteral("/reports/orders"))[0].query,
              QStringLiteral("clientId=%1&date=%2&page=1&perPage=100")
                  .arg(clientId, today().toString(QStringLiteral("dd-MM-yyyy"))));

    // On the row's own day the courier lists neither.
    check->search(today().addDays(-3));
    // Three days back the courier lists neither number. Both lines turn to only-in-the-program and
    // still show their document.
    ASSERT_EQ(lines().size(), 2u);
    for (const Line& line : lines()) {
        EXPECT_EQ(line.stare, FanDayCheck::stareDoarInProgram) << line.tip.toStdString();
        EXPECT_EQ(line.document, doc);
        EXPECT_FALSE(line.dataFan);
    }
}

TEST_F(VerificationTest, AwbOfALostAnswerIsOnlyAtTheCourierUntilItIsDeletedThere)
{
    const PickupFormData data = preparedR3();
    // The proxy loses the answer to the AWB booking. The courier holds the AWB, but the generation
    // gets an error and saves no row.
    const auto proxy = losing("POST", "/intern-awb");
    EXPECT_FALSE(errorOf([&] { generateR3(data, world->courier); }).isEmpty());
    const QJsonArray awbs = sim().state().value(QStringLiteral("awbs")).toArray();
    ASSERT_EQ(awbs.size(), 1);
    const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();

    // Aged beyond the generation window, so the line can be deleted instead of being refused as
    // too recent.
    ageBeyondGenerations();
    check->search(today());
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].tip, FanDayCheck::tipAwb);
    EXPECT_EQ(lines()[0].numar, awb);
    EXPECT_EQ(lines()[0].stare, FanDayCheck::stareDoarLaFan);
    // No row records the AWB, so the line has no document.
    EXPECT_EQ(lines()[0].document, QString());
    EXPECT_EQ(lines()[0].numeFan, data.dsMemAwbTerti->numeExp);

    EXPECT_EQ(check->deletionQuestion(0), QStringLiteral("Stergeti la FanCourier AWB-ul %1?").arg(awb));
    // deleteAtCourier searches the day again after deleting. That is why the AWB listing was
    // requested twice and the list is now empty.
    check->deleteAtCourier(0);
    EXPECT_EQ(sim().awbDeleted(awb), true);
    EXPECT_TRUE(lines().empty()) << "searched again after the deletion";
    EXPECT_EQ(world->requests(QStringLiteral("/reports/awb")).size(), 2u);
    EXPECT_EQ(rows(), 0);
}

TEST_F(VerificationTest, OrderOfALostAnswerIsOnlyAtTheCourierUntilItIsDeletedThere)
{
    const PickupFormData data = preparedR3();
    // Here the answer to the order is lost. The generation undoes the AWB it booked, so only the
    // order stays at the courier.
    const auto proxy = losing("POST", "/order");
    EXPECT_FALSE(errorOf([&] { generateR3(data, world->courier); }).isEmpty());
    const QJsonArray orders = sim().state().value(QStringLiteral("orders")).toArray();
    ASSERT_EQ(orders.size(), 1);
    const QString id = orders[0][QStringLiteral("id")].toString();

    // The AWB was undone by the generation: the courier no longer lists it.
    ageBeyondGenerations();
    check->search(today());
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0].tip, FanDayCheck::tipComanda);
    EXPECT_EQ(lines()[0].numar, id);
    EXPECT_EQ(lines()[0].stare, FanDayCheck::stareDoarLaFan);
    EXPECT_EQ(lines()[0].numeFan, data.dsMemAwbTerti->numeExp);

    EXPECT_EQ(check->deletionQuestion(0), QStringLiteral("Stergeti la FanCourier comanda %1?").arg(id));
    check->deleteAtCourier(0);
    EXPECT_EQ(sim().orderDeleted(id), true);
    EXPECT_TRUE(lines().empty());
}

TEST_F(VerificationTest, AwbGoesAfterTheUnrecordedOrdersPlacedForIt)
{
    const QString awb = bookAwbs(1).at(0);
    const QString unrecorded = bookOrder(awb);
    // The AWB gets two orders. The second is stored below in a row for another AWB, so only the
    // first belongs to no row.
    const QString recorded = bookOrder(awb);
    const QString otherAwb = bookAwbs(1).at(0);
    // daysAgo 0 dates the row on today, the day that is searched.
    world->addShipment(otherAwb, recorded, addDoc(QStringLiteral("R9")), 0);
    ageBeyondGenerations();
    check->search(today());
    // Four lines: the two AWBs and the two orders.
    ASSERT_EQ(lines().size(), 4u);

    check->deleteAtCourier(rowOf(FanDayCheck::tipAwb, awb));
    const QString clientId = world->dmColvarin.glClientIdOcazional;
    // Deleting the AWB first deletes its unrecorded order and then the AWB, each DELETE carrying
    // the client id in its query.
    EXPECT_EQ(deletions(),
              (std::vector<QString> { QStringLiteral("/order?clientId=%1&id=%2").arg(clientId, unrecorded),
                                      QStringLiteral("/awb?clientId=%1&awb=%2").arg(clientId, awb) }));
    EXPECT_EQ(sim().orderDeleted(recorded), false) << "an order a row records is not touched";
    EXPECT_EQ(rowOf(FanDayCheck::tipComanda, unrecorded), -1);
    // After the deletion and the new search, the other AWB and the recorded order remain.
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(VerificationTest, RecordedShipmentTheCourierForgotIsOnlyInTheProgram)
{
    const GeneratedShipment shipment = generateR3(preparedR3(), world->courier);
    // Resetting the simulator makes the courier forget both numbers while the row stays. The token
    // is cleared so that the next call logs in to the reset simulator.
    sim().reset();
    world->courier.vTokenFanCourier.clear();

    check->search(today());
    ASSERT_EQ(lines().size(), 2u);
    for (const Line& line : lines()) {
        EXPECT_EQ(line.stare, FanDayCheck::stareDoarInProgram) << line.tip.toStdString();
        EXPECT_EQ(line.document, QStringLiteral("RepServ R3 2025-09-01"));
        // Numbers the courier does not list have no courier-side name.
        EXPECT_EQ(line.numeFan, QString());
        EXPECT_FALSE(line.dataFan);
    }
    EXPECT_EQ(lines()[static_cast<std::size_t>(rowOf(FanDayCheck::tipComanda, shipment.idOrder))].numar,
              shipment.idOrder);
    // The refusal names the searched day in day.month.year form.
    EXPECT_EQ(errorOf([&] { check->deletionQuestion(rowOf(FanDayCheck::tipAwb, shipment.nrAwb)); }),
              QStringLiteral("AWB-ul %1 nu apare la FanCourier in %2; nu este nimic de sters la FanCourier")
                  .arg(shipment.nrAwb, today().toString(QStringLiteral("dd.MM.yyyy"))));
}

TEST_F(VerificationTest, LinesThatAreNotOnlyAtTheCourierAreNotDeleted)
{
    const GeneratedShipment shipment = generateR3(preparedR3(), world->courier);
    // An order number that only the scripted page lists, with the courier's cancelled status.
    const QString cancelled = QStringLiteral("12345678");
    // The courier cancelled an order of its own: the simulator only lists what it holds, so the page is scripted.
    ScriptedAnswer orders;
    orders.method = QStringLiteral("GET");
    orders.path = QStringLiteral("/reports/orders");
    orders.body = QStringLiteral("{\"status\":\"success\",\"data\":[{\"info\":{\"id\":%1,\"status\":{\"id\":4,\"name\":"
                                 "\"Anulata\"},\"date\":\"%2\",\"hour\":\"10:15\",\"awbs\":[]},\"sender\":{\"name\":"
                                 "\"BETA SRL\"}}],\"total\":1,\"perPage\":100,\"currentPage\":1}")
                      .arg(cancelled, today().toString(QStringLiteral("yyyy-MM-dd")))
                      .toUtf8();
    // The scripted page takes the place of the simulator's own orders listing for that request.
    sim().script(orders);
    check->search(today());
    // The recorded order is not listed by that scripted page: it is only in the program.
    const struct
    {
        QString tip;
        QString numar;
        QString stare;
        QString message;
    } cases[] = {
        { FanDayCheck::tipAwb, shipment.nrAwb, FanDayCheck::stareInregistrat,
          QStringLiteral("AWB-ul %1 este inregistrat in program (RepServ R3 din 01.09.2025); se sterge din fereastra "
                         "documentelor, cu butonul \"Sterge AWB si comanda ridicare\"")
              .arg(shipment.nrAwb) },
        { FanDayCheck::tipComanda, cancelled, FanDayCheck::stareAnulata,
          QStringLiteral("Comanda %1 este deja anulata la FanCourier").arg(cancelled) },
        { FanDayCheck::tipComanda, shipment.idOrder, FanDayCheck::stareDoarInProgram,
          QStringLiteral("Comanda %1 nu apare la FanCourier in %2; nu este nimic de sters la FanCourier")
              .arg(shipment.idOrder, today().toString(QStringLiteral("dd.MM.yyyy"))) },
    };
    // Three lines: the recorded AWB, the cancelled order, and the recorded order that the scripted
    // page left only in the program.
    ASSERT_EQ(lines().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numar.toStdString());
        const int row = rowOf(c.tip, c.numar);
        ASSERT_GE(row, 0);
        EXPECT_EQ(lines()[static_cast<std::size_t>(row)].stare, c.stare);
        // For every state other than only-at-the-courier, the question and the deletion refuse
        // with the same message.
        EXPECT_EQ(errorOf([&] { check->deletionQuestion(row); }), c.message);
        EXPECT_EQ(errorOf([&] { check->deleteAtCourier(row); }), c.message);
    }
    EXPECT_EQ(lines()[static_cast<std::size_t>(rowOf(FanDayCheck::tipComanda, cancelled))].numeFan,
              QStringLiteral("BETA SRL"));
    EXPECT_TRUE(deletions().empty());
    // A row index of -1 is refused with the message that asks for a search first.
    EXPECT_EQ(errorOf([&] { check->deletionQuestion(-1); }),
              QStringLiteral("Nu aveti inregistrari, apasati butonul \"Cauta\""));
}

// A generation books the AWB and the order at the courier before its row is saved: for a while a number of its
// own shows as "doar la FanCourier" though its row is coming.
TEST_F(VerificationTest, LineCreatedTooRecentlyIsNotDeleted)
{
    const QString oldAwb = bookAwbs(1).at(0);
    // The old AWB is aged before its new order is placed, so the AWB on its own would already be
    // old enough to delete.
    ageBeyondGenerations();
    // An order placed just now for an AWB booked long ago.
    const QString youngOrderOfOldAwb = bookOrder(oldAwb);
    const QString youngAwb = bookAwbs(1).at(0);
    const QString youngOrder = bookOrder(youngAwb);
    check->search(today());
    // Four lines, all unrecorded: two AWBs and two orders.
    ASSERT_EQ(lines().size(), 4u);

    const struct
    {
        QString tip;
        QString numar;
        QString refusal; // the start of the message, which names the young number
    } cases[] = {
        { FanDayCheck::tipAwb, youngAwb, QStringLiteral("AWB-ul %1 a fost creat la FanCourier la ").arg(youngAwb) },
        { FanDayCheck::tipComanda, youngOrder,
          QStringLiteral("Comanda %1 a fost creata la FanCourier la ").arg(youngOrder) },
        // The AWB is old enough, the order that would go with it is not.
        { FanDayCheck::tipAwb, oldAwb,
          QStringLiteral("Comanda %1 a fost creata la FanCourier la ").arg(youngOrderOfOldAwb) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numar.toStdString());
        const int row = rowOf(c.tip, c.numar);
        ASSERT_GE(row, 0);
        EXPECT_EQ(lines()[static_cast<std::size_t>(row)].stare, FanDayCheck::stareDoarLaFan);
        const QString asked = errorOf([&] { check->deletionQuestion(row); });
        // Only the start of the message and its fixed middle are compared, because the times
        // inside it depend on the clock.
        EXPECT_TRUE(asked.startsWith(c.refusal)) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral(". Se poate sterge dupa "))) << asked.toStdString();
        // The deletion refuses with exactly the message the question gave, and sends nothing to
        // the courier.
        EXPECT_EQ(errorOf([&] { check->deleteAtCourier(row); }), asked);
    }
    EXPECT_TRUE(deletions().empty());

    // Once the window has passed, the same lines go.
    ageBeyondGenerations();
    // Searched again after the aging, the young AWB is deleted together with its order.
    check->search(today());
    check->deleteAtCourier(rowOf(FanDayCheck::tipAwb, youngAwb));
    EXPECT_EQ(sim().orderDeleted(youngOrder), true);
    EXPECT_EQ(sim().awbDeleted(youngAwb), true);
}

// Another operator's generation saves its row after the day was listed: the number is looked up again right before
// each deletion, and the list read again.
TEST_F(VerificationTest, NumberRecordedAfterTheSearchIsNotDeleted)
{
    // R7 is added once, and every case records its row against this document.
    const DocumentKey r7 = addDoc(QStringLiteral("R7"));
    const QString document =
        QStringLiteral(" (RepServ R7 din %1)").arg(r7.dataDoc.toString(QStringLiteral("dd.MM.yyyy")));
    const QString tail = QStringLiteral("; se sterge din fereastra documentelor, cu butonul \"Sterge AWB si comanda "
                                        "ridicare\"");
    struct Case
    {
        const char* name;
        bool deleteAwb; // the AWB's line, else the order's
        bool recordAwb; // the row saved meanwhile records the AWB and its order, else only the order
    };
    const Case cases[] = {
        { "AWB recorded, its line deleted", true, true },
        { "order recorded, its line deleted", false, false },
        { "order recorded, its AWB's line deleted", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no rows, a reset simulator and no cached token, so its own AWB and
        // order are the only lines.
        world->exec(QStringLiteral("delete from awb_terti_fan"));
        sim().reset();
        world->courier.vTokenFanCourier.clear();
        const QString awb = bookAwbs(1).at(0);
        const QString order = bookOrder(awb);
        ageBeyondGenerations();
        check->search(today());
        ASSERT_EQ(lines().size(), 2u);
        const int row = c.deleteAwb ? rowOf(FanDayCheck::tipAwb, awb) : rowOf(FanDayCheck::tipComanda, order);
        // Asked before the row exists, the question is the ordinary one. Only the later deletion
        // can see the row saved meanwhile.
        ASSERT_EQ(check->deletionQuestion(row),
                  c.deleteAwb ? QStringLiteral("Stergeti la FanCourier AWB-ul %1?").arg(awb)
                              : QStringLiteral("Stergeti la FanCourier comanda %1?").arg(order));

        // When only the order is recorded, the row pairs it with a newly booked AWB, which leaves
        // the listed AWB itself unrecorded.
        world->addShipment(c.recordAwb ? awb : bookAwbs(1).at(0), order, r7, 0);
        // In the third case the AWB's line is refused because of its recorded order, hence the
        // message about the order.
        const QString expected = c.recordAwb
            ? QStringLiteral("AWB-ul %1 este inregistrat in program").arg(awb) + document + tail
            : QStringLiteral("Comanda %1 este inregistrata in program").arg(order) + document + tail;
        EXPECT_EQ(errorOf([&] { check->deleteAtCourier(row); }), expected);
        // The refusal comes before any DELETE reaches the courier.
        EXPECT_TRUE(deletions().empty());
        EXPECT_EQ(sim().awbDeleted(awb), false);
        EXPECT_EQ(sim().orderDeleted(order), false);
        // Read again: the line now shows as recorded.
        const int now = rowOf(FanDayCheck::tipComanda, order);
        // The order's line is found as recorded, because the refusal read the day again.
        ASSERT_GE(now, 0);
        EXPECT_EQ(lines()[static_cast<std::size_t>(now)].stare, FanDayCheck::stareInregistrat);
    }
}

TEST_F(VerificationTest, RefusalOfAnAlreadyDeletedAwbIsShownAsItCame)
{
    const QString awb = bookAwbs(1).at(0);
    ageBeyondGenerations();
    check->search(today());
    ASSERT_EQ(lines().size(), 1u);
    // Deleted at the courier's own site after the search.
    const TdmColvarin& c = world->dmColvarin;
    // The courier client deletes the AWB directly, leaving the check's list as it was at the
    // search.
    world->courier.procAwbFanCourierDeleteAwb(c.glBaseUrl, c.glUserFan, c.glPassFan, c.glClientIdOcazional, awb);

    const QString message = errorOf([&] { check->deleteAtCourier(0); });
    // The courier's 422 answer and its body are passed through in the message, with no
    // translation.
    EXPECT_TRUE(message.startsWith(QStringLiteral("(Eroare Delete AWB) - StatusCode = 422, content = {")));
    EXPECT_TRUE(message.contains(QStringLiteral("The AWB was already deleted."))) << head(message);
    EXPECT_TRUE(lines().empty()) << "the day was read again: the AWB is gone";
}

// A busy courier is no refusal: nothing was deleted, the line stays, and the status is named; pressed again, it goes.
TEST_F(VerificationTest, BusyCourierDeletesNothingAndSaysToTryAgain)
{
    // Deleting an order is answered busy with 408 and deleting an AWB with 429. Both answers carry
    // a Retry-After of two seconds.
    for (const auto& [path, status] :
         { std::pair { QStringLiteral("/order"), 408 }, std::pair { QStringLiteral("/awb"), 429 } }) {
        SCOPED_TRACE(path.toStdString());
        sim().reset();
        world->courier.vTokenFanCourier.clear();
        const bool order = path == QLatin1String("/order");
        const QString awb = bookAwbs(1).at(0);
        // In the AWB case no order is booked, so deleting the AWB sends only its own DELETE.
        const QString id = order ? bookOrder(awb) : QString();
        ageBeyondGenerations();
        check->search(today());
        const QString tip = order ? FanDayCheck::tipComanda : FanDayCheck::tipAwb;
        const QString numar = order ? id : awb;
        ScriptedAnswer busy;
        busy.method = QStringLiteral("DELETE");
        busy.path = path;
        busy.status = status;
        busy.body = R"({"message":"Too Many Attempts."})";
        // The message below repeats these two seconds.
        busy.headers[QStringLiteral("Retry-After")] = QStringLiteral("2");
        sim().script(busy);

        EXPECT_EQ(
            errorOf([&] { check->deleteAtCourier(rowOf(tip, numar)); }),
            QStringLiteral("FanCourier a raspuns StatusCode = %1 la stergerea %2 %3: stergerea nu a fost facuta; "
                           "se poate cere din nou peste 2 secunde.")
                .arg(QString::number(status), order ? QStringLiteral("comenzii") : QStringLiteral("AWB-ului"), numar));
        // Exactly one DELETE went out, and the simulator deleted nothing.
        EXPECT_EQ(deletions().size(), 1u);
        EXPECT_EQ(order ? sim().orderDeleted(id) : sim().awbDeleted(awb), false);
        const int row = rowOf(tip, numar);
        ASSERT_GE(row, 0);
        EXPECT_EQ(lines()[static_cast<std::size_t>(row)].stare, FanDayCheck::stareDoarLaFan);

        // Pressed again, the deletion reaches the simulator and goes through.
        check->deleteAtCourier(row);
        EXPECT_EQ(order ? sim().orderDeleted(id) : sim().awbDeleted(awb), true);
    }
}

TEST_F(VerificationTest, DayOfTwoHundredFiftyAwbsIsReadInThreePages)
{
    // One request books 250 AWBs, which at 100 a page takes three pages to list.
    const QStringList numbers = bookAwbs(250);
    ASSERT_EQ(numbers.size(), 250);
    world->addShipment(numbers[10], QVariant(), addDoc(QStringLiteral("R10")), 0);
    world->addShipment(numbers[200], QVariant(), addDoc(QStringLiteral("R200")), 0);
    // This row records a number the courier does not list on the day.
    world->addShipment(QStringLiteral("1000000000001"), QVariant(), addDoc(QStringLiteral("R1")), 0);

    check->search(today());
    const std::vector<ReceivedRequest> pages = world->requests(QStringLiteral("/reports/awb"));
    // Pages of 100, 100 and 50 rows take three requests to the AWB listing, with the page number
    // counting from 1.
    ASSERT_EQ(pages.size(), 3u);
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(
            pages[static_cast<std::size_t>(page - 1)].query.endsWith(QStringLiteral("&page=%1&perPage=100").arg(page)));
    EXPECT_EQ(world->requests(QStringLiteral("/reports/orders")).size(), 1u);

    // Mismatches first (the unlisted row has the shortest... the smallest number), then by number.
    const std::vector<Line> all = lines();
    // The 250 listed AWBs plus the one row the courier does not list.
    ASSERT_EQ(all.size(), 251u);
    EXPECT_EQ(all[0].numar, QStringLiteral("1000000000001"));
    EXPECT_EQ(all[0].stare, FanDayCheck::stareDoarInProgram);
    QStringList unrecorded = numbers;
    unrecorded.removeAt(200);
    unrecorded.removeAt(10);
    // The 248 unrecorded AWBs follow, in the order the courier numbered them.
    for (int i = 0; i < 248; ++i) {
        EXPECT_EQ(all[static_cast<std::size_t>(i + 1)].numar, unrecorded[i]);
        EXPECT_EQ(all[static_cast<std::size_t>(i + 1)].stare, FanDayCheck::stareDoarLaFan);
    }
    // The two recorded AWBs come last.
    EXPECT_EQ(all[249].numar, numbers[10]);
    EXPECT_EQ(all[250].numar, numbers[200]);
    EXPECT_EQ(all[250].stare, FanDayCheck::stareInregistrat);
}

// A page of AWBs numbered from `first`, as the courier would answer it; a negative total or page size is left out.
QByteArray awbPage(int first, int rows, int total = 250, const QJsonValue& perPage = 100)
{
    QJsonArray data;
    for (int i = first; i < first + rows; ++i)
        data.append(QJsonObject {
            { QStringLiteral("info"),
              QJsonObject { { QStringLiteral("awbNumber"), 7100000000000.0 + i },
                            { QStringLiteral("date"), QStringLiteral("2026-01-05 10:00:00") } } },
            { QStringLiteral("sender"), QJsonObject { { QStringLiteral("name"), QStringLiteral("ALFA SRL") } } } });
    QJsonObject page { { QStringLiteral("status"), QStringLiteral("success") }, { QStringLiteral("data"), data } };
    // A negative total and a null page size each leave their field out of the page.
    if (total >= 0)
        page.insert(QStringLiteral("total"), total);
    if (!perPage.isNull())
        page.insert(QStringLiteral("perPage"), perPage);
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

QByteArray firstOfThreePages()
{
    // The first of three pages: 100 rows of an announced total of 250.
    return awbPage(0, 100);
}

TEST_F(VerificationTest, PagesFollowTheCouriersOwnCount)
{
    // Each case scripts exactly the pages the check should ask for, so the request count shows
    // where the reading stopped.
    const struct
    {
        const char* name;
        std::vector<QByteArray> pages;
        int lines;
    } cases[] = {
        // Fewer rows a page than asked for: its own page size counts.
        { "fifty a page", { awbPage(0, 50, 120, 50), awbPage(50, 50, 120, 50), awbPage(100, 20, 120, 50) }, 120 },
        { "numbers as text",
          { awbPage(0, 50, 60, QStringLiteral("50")), awbPage(50, 10, 60, QStringLiteral("50")) },
          60 },
        // Without a total, a full page means there may be another.
        { "no total", { awbPage(0, 100, -1, QJsonValue()), awbPage(100, 3, -1, QJsonValue()) }, 103 },
        // A row that moved to the next page while the pages were read is listed once.
        { "row seen twice", { awbPage(0, 100, 150), awbPage(99, 51, 150) }, 150 },
        // Rows deleted meanwhile: an empty page ends the reading.
        { "fewer than announced", { awbPage(0, 100, 300), awbPage(100, 0, 300) }, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().reset();
        world->courier.vTokenFanCourier.clear();
        for (const QByteArray& body : c.pages) {
            ScriptedAnswer page;
            page.method = QStringLiteral("GET");
            page.path = QStringLiteral("/reports/awb");
            page.body = body;
            sim().script(page);
        }
        check->search(today());
        EXPECT_EQ(lines().size(), static_cast<std::size_t>(c.lines));
        EXPECT_EQ(world->requests(QStringLiteral("/reports/awb")).size(), c.pages.size());
    }
}

// A failure on page two of a search for yesterday leaves today's list and today's day in place.
TEST_F(VerificationTest, FailureOnTheSecondPageKeepsTheLastGoodList)
{
    const QString awb = bookAwbs(1).at(0);
    check->search(today());
    ASSERT_EQ(lines().size(), 1u);

    const struct
    {
        const char* name;
        int status;
        QByteArray body;
        bool drop;
        QString messageStart;
    } cases[] = {
        { "refused", 422, R"({"status":"fail","message":"The page is invalid."})", false,
          QStringLiteral("(Eroare lista AWB pagina 2) - StatusCode = 422, content = {\"status\":\"fail\"") },
        { "failure in a 200", 200, R"({"status":"fail","message":"Eroare interna"})", false,
          QStringLiteral("(Eroare lista AWB pagina 2) - Raspunsul nu contine lista \"data\". Content = {") },
        { "row without a number", 200, R"({"status":"success","data":[{"info":{}}],"total":250,"perPage":100})", false,
          QStringLiteral("(Eroare lista AWB pagina 2) - Un rand nu contine numarul. Content = {") },
        { "server error", 503, "", false, QStringLiteral("HTTP/1.1 503") },
        { "connection dropped", 200, "", true, QStringLiteral("REST request failed: ") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswer first;
        first.method = QStringLiteral("GET");
        first.path = QStringLiteral("/reports/awb");
        // The first page announces 250 rows, so the check asks for a second page.
        first.body = firstOfThreePages();
        sim().script(first);
        ScriptedAnswer second = first;
        second.status = c.status;
        second.body = c.body;
        second.drop = c.drop;
        // A connection that dies under a request on a kept connection is tried once more on a new one.
        second.times = c.drop ? 2 : 1;
        sim().script(second);

        // Another day is searched, so a kept list still shows today's day instead of looking like
        // a fresh read.
        const QString message = errorOf([&] { check->search(today().addDays(-1)); });
        EXPECT_TRUE(message.startsWith(c.messageStart)) << head(message);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_EQ(lines()[0].numar, awb);
        // day() still reports the day of the last good search.
        EXPECT_EQ(check->day(), today());
    }
}

TEST_F(VerificationTest, DatabaseFailureKeepsTheLastGoodList)
{
    bookAwbs(1);
    check->search(today());
    ASSERT_EQ(lines().size(), 1u);
    // The connection is pointed at port 1 so that the next search's database work fails.
    world->dmCon.conKorlin.setPort(1);
    const QString message = errorOf([&] { check->search(today().addDays(-1)); });
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(lines().size(), 1u);
    EXPECT_EQ(check->day(), today());
}

} // namespace

namespace {

// A generation in flight in another program holds the lock of its class from before its AWB exists until its row is
// committed: its AWB and order, listed at the courier and already old by the courier's clock, are not deleted.
TEST_F(VerificationTest, GenerationInFlightElsewhereIsNotRobbed)
{
    struct Case
    {
        const char* name;
        bool heldAtTheCourier; // else its insert waits for a lock on the table
    };
    // The generation is held in two ways: at the courier, by delaying the answer to its order, or
    // in the database, by making its insert wait behind a share lock.
    for (const Case c : { Case { "held at the courier", true }, Case { "insert held by a lock", false } }) {
        SCOPED_TRACE(c.name);
        fresh();
        // The check is built again on the world that fresh() gave this case.
        check = std::make_unique<FanDayCheck>(world->dmCon.conKorlin, world->dmColvarin, world->courier);
        const PickupFormData data = preparedR3();
        if (c.heldAtTheCourier) {
            // The order is made, its answer comes late.
            ScriptedAnswer late;
            late.method = QStringLiteral("POST");
            late.path = QStringLiteral("/order");
            late.carryOut = true;
            late.keepAnswer = true;
            late.delayMs = 8000;
            sim().script(late);
        } else {
            // A share-mode lock taken in an open transaction blocks the other program's insert
            // into awb_terti_fan until the rollback.
            world->db.business().begin();
            world->exec(QStringLiteral("lock table awb_terti_fan in share mode"));
        }
        OtherProgram other(data);
        // Before the other program is waited for, whatever fails here.
        struct Released
        {
            PgConnection& holder;
            // released is declared after other, so it is destroyed first. The lock goes before
            // other's destructor joins, even when an ASSERT returns early.
            ~Released() { holder.rollback(); }
        } released { world->db.business() };
        const auto [awb, order] = bookedByTheOther(other);
        // finish joins the other program and shows its error when it booked nothing.
        ASSERT_FALSE(awb.isEmpty()) << other.finish().toStdString();
        if (!c.heldAtTheCourier) {
            // Exactly one ungranted lock request on awb_terti_fan shows that the other program's
            // insert is waiting.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return world->db.scalar(QStringLiteral("select count(*) from pg_locks where not granted and "
                                                           "relation = 'awb_terti_fan'::regclass"))
                        == QStringLiteral("1");
                },
                30000))
                << "the insert waits";
        }
        ageBeyondGenerations();
        check->search(today());
        ASSERT_EQ(lines().size(), 2u);

        for (const int row : { rowOf(FanDayCheck::tipAwb, awb), rowOf(FanDayCheck::tipComanda, order) }) {
            ASSERT_GE(row, 0);
            ASSERT_EQ(lines()[static_cast<std::size_t>(row)].stare, FanDayCheck::stareDoarLaFan);
            // Both lines are refused with the same in-flight message, while the other program is
            // still running.
            EXPECT_EQ(errorOf([&] { check->deleteAtCourier(row); }), FanDayCheck::generationInFlightMessage);
        }
        EXPECT_FALSE(other.done()) << "refused at once, not after waiting for the generation";
        EXPECT_TRUE(deletions().empty());

        // Rolling back releases the share lock, so the waiting insert can go on in the database
        // case.
        world->db.business().rollback();
        // The other program then ends without error, and its row pairs its AWB with its order.
        EXPECT_EQ(other.finish(), QString());
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order);
        EXPECT_EQ(sim().awbDeleted(awb), false);
        EXPECT_EQ(sim().orderDeleted(order), false);
        check->search(today());
        for (const Line& line : lines())
            EXPECT_EQ(line.stare, FanDayCheck::stareInregistrat) << line.numar.toStdString();
    }
}

// Only a granted lock of the generations' class, in the two-key form, held by another session of this company's
// database counts.
TEST_F(VerificationTest, OnlyAGenerationsLockInThisDatabaseRefusesTheDeletion)
{
    struct Case
    {
        const char* name;
        bool directory; // held on the company directory's database, else on the business database
        QString lockSql;
        bool refused;
    };
    // The two-key advisory lock the generations take has this value as its first key.
    const qint64 generationClass = PickupGeneration::kGenerationLockClass;
    const Case cases[] = {
        { "a generation's lock", false, QStringLiteral("select pg_advisory_lock(%1, 12345)").arg(generationClass),
          true },
        { "another class", false, QStringLiteral("select pg_advisory_lock(%1, 12345)").arg(generationClass + 1),
          false },
        // One 64-bit key whose upper half reads as the class.
        { "the one-key form", false, QStringLiteral("select pg_advisory_lock(%1)").arg((generationClass << 32) | 5),
          false },
        { "another company's database", true, QStringLiteral("select pg_advisory_lock(%1, 12345)").arg(generationClass),
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().reset();
        world->courier.vTokenFanCourier.clear();
        const QString awb = bookAwbs(1).at(0);
        ageBeyondGenerations();
        check->search(today());
        ASSERT_EQ(lines().size(), 1u);
        // The lock is taken on one of the fixture's own connections, which is a session other than
        // the check's.
        PgConnection& holder = c.directory ? world->db.mob() : world->db.business();
        holder.exec(c.lockSql);
        const QString message = errorOf([&] { check->deleteAtCourier(0); });
        // Releasing every advisory lock of the holder before the assertions keeps a failed case
        // from carrying the lock into the next one.
        holder.exec(QStringLiteral("select pg_advisory_unlock_all()"));

        EXPECT_EQ(message, c.refused ? FanDayCheck::generationInFlightMessage : QString());
        // A refused deletion leaves the AWB at the courier, while an allowed one deletes it.
        EXPECT_EQ(sim().awbDeleted(awb), !c.refused);
    }
}

// The courier may list a line with its day alone: it counts as created at the end of that day, not at midnight.
TEST_F(VerificationTest, LineWithoutATimeOfDayCountsAsCreatedAtTheDaysEnd)
{
    const QString yyyyMMdd = QStringLiteral("yyyy-MM-dd");
    struct Case
    {
        const char* name;
        bool awb;
        QDate day;
        bool refused;
    };
    const Case cases[] = {
        { "AWB of today", true, today(), true },
        { "order of today", false, today(), true },
        { "AWB of yesterday", true, today().addDays(-1), false },
        { "order of yesterday", false, today().addDays(-1), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().reset();
        world->courier.vTokenFanCourier.clear();
        const QString numar = c.awb ? QStringLiteral("7100000000001") : QStringLiteral("81000001");
        ScriptedAnswer page;
        page.method = QStringLiteral("GET");
        if (c.awb) {
            page.path = QStringLiteral("/reports/awb");
            // The listed date has no time of day.
            page.body = QStringLiteral("{\"status\":\"success\",\"data\":[{\"info\":{\"awbNumber\":%1,\"date\":\"%2\"},"
                                       "\"sender\":{\"name\":\"ALFA SRL\"}}],\"total\":1,\"perPage\":100}")
                            .arg(numar, c.day.toString(yyyyMMdd))
                            .toUtf8();
        } else {
            page.path = QStringLiteral("/reports/orders");
            page.body = QStringLiteral("{\"status\":\"success\",\"data\":[{\"info\":{\"id\":%1,\"status\":{\"id\":1},"
                                       "\"date\":\"%2\",\"awbs\":[]},\"sender\":{\"name\":\"ALFA SRL\"}}],"
                                       "\"total\":1,\"perPage\":100}")
                            .arg(numar, c.day.toString(yyyyMMdd))
                            .toUtf8();
        }
        sim().script(page);
        // The search is for the case's own day, the day named by the scripted page.
        check->search(c.day);
        ASSERT_EQ(lines().size(), 1u);
        EXPECT_EQ(lines()[0].stare, FanDayCheck::stareDoarLaFan);

        const QString asked = errorOf([&] { check->deletionQuestion(0); });
        // The test expects a line from yesterday to be deletable with no refusal.
        if (!c.refused) {
            EXPECT_EQ(asked, QString());
            continue;
        }
        // The expected time is the day's last second plus the generation window, printed as a
        // date. For a window of ten minutes, today's 23:59:59 gives tomorrow's date.
        const QString deletable =
            QDateTime(c.day, QTime(23, 59, 59)).addMSecs(check->generationWindowMs()).toString(yyyyMMdd);
        EXPECT_TRUE(asked.startsWith(
            (c.awb ? QStringLiteral("AWB-ul %1 a fost creat") : QStringLiteral("Comanda %1 a fost creata")).arg(numar)
            + QStringLiteral(" la FanCourier la %1;").arg(c.day.toString(yyyyMMdd))))
            << head(asked);
        EXPECT_TRUE(asked.contains(QStringLiteral(". Se poate sterge dupa %1 ").arg(deletable))) << head(asked);
    }
}

} // namespace
