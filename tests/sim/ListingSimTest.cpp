// The simulator's listings of one day: GET /reports/awb and GET /reports/orders, page by page.
#include "CourierSim.h"
#include "SimHttp.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Builds one /intern-awb body holding `shipments` copies of the same shipment, only the sender
// name varying; zero gives an empty array. Every shipment declares 2 parcels and weight 3, which
// the listing checks read back.
QByteArray awbRequest(int shipments, const QString& sender)
{
    // One address object serves both sender and recipient.
    const QJsonObject address { { QStringLiteral("county"), QStringLiteral("Cluj") },
                                { QStringLiteral("locality"), QStringLiteral("Cluj-Napoca") },
                                { QStringLiteral("streetNo"), QStringLiteral("1") } };
    const QJsonObject shipment {
        { QStringLiteral("info"),
          QJsonObject { { QStringLiteral("service"), QStringLiteral("Standard") },
                        { QStringLiteral("packages"), QJsonObject { { QStringLiteral("parcel"), 2 } } },
                        { QStringLiteral("weight"), 3 },
                        { QStringLiteral("content"), QStringLiteral("Piese") } } },
        { QStringLiteral("sender"),
          QJsonObject { { QStringLiteral("name"), sender }, { QStringLiteral("address"), address } } },
        { QStringLiteral("recipient"),
          QJsonObject { { QStringLiteral("name"), QStringLiteral("Service Colvarin") },
                        { QStringLiteral("phone"), QStringLiteral("0723000001") },
                        { QStringLiteral("address"), address } } }
    };
    QJsonArray all;
    for (int i = 0; i < shipments; ++i)
        all.append(shipment);
    return QJsonDocument(QJsonObject { { QStringLiteral("clientId"), QStringLiteral("7032158") },
                                       { QStringLiteral("shipments"), all } })
        .toJson(QJsonDocument::Compact);
}

// Builds an /order body for the test client. An empty awb is still sent, as an empty string; the
// sender key is added only when the object is non-empty, so an order without one shows the
// simulator's default sender in the listing.
QByteArray orderRequest(const QString& awb, const QJsonObject& sender)
{
    QJsonObject body { { QStringLiteral("clientId"), QStringLiteral("7032158") },
                       { QStringLiteral("info"),
                         QJsonObject { { QStringLiteral("awbNumber"), awb },
                                       { QStringLiteral("packages"), QJsonObject { { QStringLiteral("parcel"), 1 } } },
                                       { QStringLiteral("weight"), 1 },
                                       { QStringLiteral("pickupDate"), QStringLiteral("2030-01-02") },
                                       { QStringLiteral("pickupHours"),
                                         QJsonObject { { QStringLiteral("first"), QStringLiteral("09:00") },
                                                       { QStringLiteral("second"), QStringLiteral("16:00") } } } } } };
    if (!sender.isEmpty())
        body.insert(QStringLiteral("sender"), sender);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object gives an empty QJsonObject, so later lookups yield undefined
// values and the expectations fail instead of crashing.
QJsonObject object(const HttpAnswer& answer)
{
    return QJsonDocument::fromJson(answer.body).object();
}

// AWB numbers and order ids may come as JSON numbers or strings; both become the same text, e.g.
// 1234567890123.0 goes through qint64 to "1234567890123". An undefined value gives an empty
// string.
QString numberText(const QJsonValue& value)
{
    return value.isDouble() ? QString::number(static_cast<qint64>(value.toDouble())) : value.toString();
}

class ListingSimTest : public ::testing::Test
{
protected:
    // Every test in this fixture runs logged in: login stores the token in http, which then sends
    // it on each request.
    void SetUp() override { http.login(QStringLiteral("clienttest"), QStringLiteral("testing")); }

    // Posts all `count` shipments in one request and returns their numbers in the order of the
    // response array. A non-200 answer is only reported, so callers check the size of what comes
    // back.
    QStringList createAwbs(int count, const QString& sender)
    {
        const HttpAnswer answer = http.postJson(QStringLiteral("/intern-awb"), awbRequest(count, sender));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        QStringList numbers;
        for (const QJsonValue& item : object(answer).value(QStringLiteral("response")).toArray())
            numbers << numberText(item[QStringLiteral("awbNumber")]);
        return numbers;
    }

    // Expects 201 and returns data.id as text, or an empty string if the answer lacks it.
    QString createOrder(const QString& awb, const QJsonObject& sender)
    {
        const HttpAnswer answer = http.postJson(QStringLiteral("/order"), orderRequest(awb, sender));
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return numberText(object(answer)[QStringLiteral("data")][QStringLiteral("id")]);
    }

    // paging is appended unchanged, so it must be empty or start with "&": list("awb",
    // "2030-01-02", "&page=2&perPage=3") asks
    // /reports/awb?clientId=7032158&date=2030-01-02&page=2&perPage=3. The date format differs per
    // report, as the refusal test shows.
    HttpAnswer list(const char* what, const QString& date, const QString& paging)
    {
        return http.get(
            QStringLiteral("/reports/%1?clientId=7032158&date=%2%3").arg(QLatin1String(what), date, paging));
    }

    static QString today(const char* format) { return QDate::currentDate().toString(QLatin1String(format)); }

    // sim is declared before http so it is already started when http is built from sim.baseUrl();
    // reversing the members would read the URL of an unstarted simulator.
    CourierSim sim;
    SimHttp http { sim.baseUrl() };
};

TEST_F(ListingSimTest, AwbsOfTheDayComePageByPageWithoutTheDeletedOnes)
{
    // Five AWBs are created, then the second is deleted, leaving four live ones for today: numbers
    // 0, 2, 3 and 4.
    const QStringList numbers = createAwbs(5, QStringLiteral("POPESCU ION"));
    ASSERT_EQ(numbers.size(), 5);
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/awb?clientId=7032158&awb=") + numbers[1]).status, 200);

    const QString day = today("yyyy-MM-dd");
    // Each case pairs a paging suffix with the perPage and currentPage the answer must echo and
    // the rows it must hold, in creation order without the deleted one. With 3 per page the four
    // rows split 3 + 1, so page 3 is empty.
    const struct
    {
        QString paging;
        int perPage;
        int currentPage;
        QStringList rows;
    } cases[] = {
        { QStringLiteral("&page=1&perPage=3"), 3, 1, { numbers[0], numbers[2], numbers[3] } },
        { QStringLiteral("&page=2&perPage=3"), 3, 2, { numbers[4] } },
        { QStringLiteral("&page=3&perPage=3"), 3, 3, {} },
        // Asking for more than a hundred a page gets a hundred; no paging at all gets the first page.
        { QStringLiteral("&page=1&perPage=1000"), 100, 1, { numbers[0], numbers[2], numbers[3], numbers[4] } },
        { QString(), 100, 1, { numbers[0], numbers[2], numbers[3], numbers[4] } },
    };
    // total stays 4 on every page, past the end included, since it counts the day's undeleted AWBs
    // and not the rows returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paging.toStdString());
        const HttpAnswer answer = list("awb", day, c.paging);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const QJsonObject body = object(answer);
        EXPECT_EQ(body[QStringLiteral("status")].toString(), QStringLiteral("success"));
        EXPECT_EQ(body[QStringLiteral("total")].toInt(), 4);
        EXPECT_EQ(body[QStringLiteral("perPage")].toInt(), c.perPage);
        EXPECT_EQ(body[QStringLiteral("currentPage")].toInt(), c.currentPage);
        QStringList rows;
        for (const QJsonValue& row : body[QStringLiteral("data")].toArray())
            rows << numberText(row[QStringLiteral("info")][QStringLiteral("awbNumber")]);
        EXPECT_EQ(rows, c.rows);
    }

    // The first row of the unpaged listing, i.e. numbers[0], is kept and checked field by field
    // below.
    const QJsonObject row = object(list("awb", day, {}))[QStringLiteral("data")].toArray().at(0).toObject();
    EXPECT_TRUE(row[QStringLiteral("info")][QStringLiteral("awbNumber")].isDouble());
    // A full date-time is "yyyy-MM-dd hh:mm:ss": 10 + 1 + 8 = 19 characters, starting with today
    // and a space.
    EXPECT_TRUE(row[QStringLiteral("info")][QStringLiteral("date")].toString().startsWith(day + u' '));
    EXPECT_EQ(row[QStringLiteral("info")][QStringLiteral("date")].toString().size(), 19);
    // Some of the courier's answers carry the day alone.
    sim.config({ { QStringLiteral("listingWithoutTime"), true } });
    EXPECT_EQ(object(list("awb", day, {}))[QStringLiteral("data")]
                  .toArray()
                  .at(0)[QStringLiteral("info")][QStringLiteral("date")]
                  .toString(),
              day);
    sim.config({ { QStringLiteral("listingWithoutTime"), false } });
    // parcel 2 and the sender name come straight from awbRequest, showing the listing echoes what
    // was posted.
    EXPECT_EQ(row[QStringLiteral("info")][QStringLiteral("packages")][QStringLiteral("parcel")].toInt(), 2);
    EXPECT_EQ(row[QStringLiteral("sender")][QStringLiteral("name")].toString(), QStringLiteral("POPESCU ION"));
    EXPECT_EQ(row[QStringLiteral("recipient")][QStringLiteral("name")].toString(), QStringLiteral("Service Colvarin"));
    // What the courier bills, as the published row writes it: the tariff quoted at creation (3 kg, no cash on
    // delivery), a number, in lei.
    EXPECT_TRUE(row[QStringLiteral("info")][QStringLiteral("cost")].isDouble());
    EXPECT_DOUBLE_EQ(row[QStringLiteral("info")][QStringLiteral("cost")].toDouble(), 21.55);
    EXPECT_EQ(row[QStringLiteral("info")][QStringLiteral("currency")].toString(), QStringLiteral("LEI"));

    // The same listing for yesterday finds nothing, since rows are selected by the day they were
    // created.
    EXPECT_EQ(object(list("awb", QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd")),
                          {}))[QStringLiteral("total")]
                  .toInt(),
              0);
}

TEST_F(ListingSimTest, OrdersOfTheDayShowTheirSenderStatusAndAwb)
{
    // One AWB and three orders: one naming a sender and the AWB, one with neither, and one on the
    // same AWB that is deleted at once.
    const QString awb = createAwbs(1, QStringLiteral("ALFA SRL")).at(0);
    const QString withSender = createOrder(awb, { { QStringLiteral("name"), QStringLiteral("ALFA SRL") } });
    const QString withoutSender = createOrder(QString(), {});
    const QString deleted = createOrder(awb, {});
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/order?clientId=7032158&id=") + deleted).status, 200);
    // Tracking moved the first order on; the listing shows where it is.
    EXPECT_EQ(http.get(QStringLiteral("/reports/orders/tracking?clientId=7032158&orderId[]=") + withSender).status,
              200);
    EXPECT_EQ(http.get(QStringLiteral("/reports/orders/tracking?clientId=7032158&orderId[]=") + withSender).status,
              200);

    // The orders report takes its date as dd-MM-yyyy, while the AWB report takes yyyy-MM-dd.
    const HttpAnswer answer = list("orders", today("dd-MM-yyyy"), QStringLiteral("&page=1&perPage=100"));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject body = object(answer);
    // total is 2 because the deleted order is left out; rows come in creation order.
    EXPECT_EQ(body[QStringLiteral("total")].toInt(), 2);
    const QJsonArray rows = body[QStringLiteral("data")].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0][QStringLiteral("info")].toObject();
    EXPECT_EQ(numberText(first[QStringLiteral("id")]), withSender);
    EXPECT_EQ(first[QStringLiteral("status")][QStringLiteral("id")].toInt(), 1);
    EXPECT_EQ(first[QStringLiteral("date")].toString(), today("yyyy-MM-dd"));
    // The hour is written hh:mm, five characters, while the date is given in yyyy-MM-dd although
    // the request used dd-MM-yyyy.
    EXPECT_EQ(first[QStringLiteral("hour")].toString().size(), 5);
    EXPECT_EQ(first[QStringLiteral("pickupHours")][QStringLiteral("firstHour")].toString(), QStringLiteral("09:00"));
    EXPECT_EQ(first[QStringLiteral("awbs")].toArray().size(), 1);
    EXPECT_EQ(numberText(first[QStringLiteral("awbs")].toArray().at(0)), awb);
    EXPECT_EQ(rows[0][QStringLiteral("sender")][QStringLiteral("name")].toString(), QStringLiteral("ALFA SRL"));
    // With the day-only knob on, the date keeps its form and the hour becomes an empty string.
    sim.config({ { QStringLiteral("listingWithoutTime"), true } });
    const QJsonObject dayOnly = object(list("orders", today("dd-MM-yyyy"), {}))[QStringLiteral("data")]
                                    .toArray()
                                    .at(0)[QStringLiteral("info")]
                                    .toObject();
    EXPECT_EQ(dayOnly[QStringLiteral("date")].toString(), today("yyyy-MM-dd"));
    EXPECT_EQ(dayOnly[QStringLiteral("hour")].toString(), QString());
    sim.config({ { QStringLiteral("listingWithoutTime"), false } });

    // The order posted with an empty AWB and no sender was never tracked, so it keeps status 0,
    // lists no AWBs and carries the simulator's default sender name.
    const QJsonObject second = rows[1][QStringLiteral("info")].toObject();
    EXPECT_EQ(numberText(second[QStringLiteral("id")]), withoutSender);
    EXPECT_EQ(second[QStringLiteral("status")][QStringLiteral("id")].toInt(), 0);
    EXPECT_TRUE(second[QStringLiteral("awbs")].toArray().isEmpty());
    EXPECT_EQ(rows[1][QStringLiteral("sender")][QStringLiteral("name")].toString(),
              QStringLiteral("FAN Courier - cont test"));
}

TEST_F(ListingSimTest, ListingsRefuseWhatTheCourierRefuses)
{
    // The two reports expect different date formats, so each case below swaps them to provoke a
    // refusal.
    const QString awbDay = today("yyyy-MM-dd");
    const QString orderDay = today("dd-MM-yyyy");
    // Each case breaks one rule: wrong date format, missing or unknown clientId, page 0 or a
    // non-numeric perPage. Every one must give 422 with an errors entry named after the offending
    // field.
    const struct
    {
        const char* what;
        QString query;
        int status;
        const char* field;
    } cases[] = {
        { "awb", QStringLiteral("clientId=7032158&date=") + orderDay, 422, "date" },
        { "orders", QStringLiteral("clientId=7032158&date=") + awbDay, 422, "date" },
        { "awb", QStringLiteral("date=") + awbDay, 422, "clientId" },
        { "orders", QStringLiteral("clientId=1&date=") + orderDay, 422, "clientId" },
        { "awb", QStringLiteral("clientId=7032158&page=0&date=") + awbDay, 422, "page" },
        { "orders", QStringLiteral("clientId=7032158&perPage=x&date=") + orderDay, 422, "perPage" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const HttpAnswer answer = http.get(QStringLiteral("/reports/%1?%2").arg(QLatin1String(c.what), c.query));
        EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
        EXPECT_TRUE(object(answer)[QStringLiteral("data")][QStringLiteral("errors")].toObject().contains(
            QLatin1String(c.field)))
            << answer.body.toStdString();
    }
    // A token the simulator never issued makes the listing answer 401.
    http.setToken(QStringLiteral("1|nope"));
    EXPECT_EQ(list("awb", awbDay, {}).status, 401);
}

} // namespace
