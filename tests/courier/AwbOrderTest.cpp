/*
 * Checks how the courier client reads answers to AWB creation, pickup orders and their deletion.
 * Parameterised cases script one simulator answer per operation and compare either the returned
 * value or the error message reported through errorOf. CourierBooking then runs a full book,
 * order, cancel and delete sequence against the simulator's default behaviour. It checks each
 * request as the server received it: method, path, query, headers and body.
 */
#include "CourierFixture.h"
#include "courier/FanTypes.h"

#include <QDate>

namespace {

enum class Op { InternAwb, Order, DeleteAwb, DeleteOrder };

// One scripted answer and what the client must make of it. The operation decides the HTTP method
// and path that get scripted.
struct OpCase
{
    Op op;
    int status;
    const char* body;
    const char* expected; // the result, or the whole error message; "$C" stands for the content
    // When true, the client must report `expected` as an error and return an empty string; when
    // false, it must return `expected` with no error.
    bool fails;

    // Lets gtest print a failing parameter as its status and body instead of raw bytes.
    friend void PrintTo(const OpCase& c, std::ostream* os) { *os << c.status << " " << c.body; }
};

class AwbOrderOperation : public CourierTest, public ::testing::WithParamInterface<OpCase>
{
protected:
    // Only the answer to the request is checked, so creations send an empty JSON object and
    // deletions use id "1" with the fixture's client id.
    QString run(Op op)
    {
        switch (op) {
        case Op::InternAwb:
            return courier->procAwbFanCourierInternAWB(base(), user(), pass(), QStringLiteral("{}"));
        case Op::Order:
            return courier->procAwbFanCourierOrder(base(), user(), pass(), QStringLiteral("{}"));
        case Op::DeleteAwb:
            return courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("1"));
        case Op::DeleteOrder:
            return courier->procAwbFanCourierDeleteOrder(base(), user(), pass(), clientId(), QStringLiteral("1"));
        }
        // Reached only for a value outside the enum.
        return QString();
    }
};

TEST_P(AwbOrderOperation, ReadsTheAnswer)
{
    const OpCase& c = GetParam();
    const bool creates = c.op == Op::InternAwb || c.op == Op::Order;
    // InternAwb is scripted on /intern-awb and DeleteAwb on /awb; Order and DeleteOrder share
    // /order, told apart by POST versus DELETE.
    const QString path = c.op == Op::InternAwb ? QStringLiteral("/intern-awb")
        : c.op == Op::DeleteAwb                ? QStringLiteral("/awb")
                                               : QStringLiteral("/order");
    // With a token already set, the scripted request is the only one logged, which the size check
    // at the end requires.
    courier->vTokenFanCourier = QStringLiteral("t");
    sim().answer(creates ? QStringLiteral("POST") : QStringLiteral("DELETE"), path, c.status, c.body);

    // Puts the raw body in place of $C, so "Content = $C" is compared against the exact content
    // the client must quote back.
    const QString expected = QString::fromUtf8(c.expected).replace(QStringLiteral("$C"), QString::fromUtf8(c.body));
    QString result;
    const QString message = errorOf([&] { result = run(c.op); });
    if (c.fails) {
        EXPECT_EQ(message, expected);
        EXPECT_EQ(result, QString());
    } else {
        EXPECT_EQ(message, QString());
        EXPECT_EQ(result, expected);
    }
    EXPECT_EQ(sim().log().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    InternAwb, AwbOrderOperation,
    ::testing::Values(
        OpCase { Op::InternAwb, 200, R"({"response":[{"awbNumber":2332300120218,"tariff":30.50}]})", "2332300120218",
                 false },
        OpCase { Op::InternAwb, 200, R"({"response":[{"awbNumber":"7000170297615"},{"awbNumber":1}]})", "7000170297615",
                 false },
        OpCase { Op::InternAwb, 200,
                 R"({"response":[{"awbNumber":null,"success":false,"errors":{"info.parcels":"x"}}]})",
                 "(Eroare AWB Intern), AWB este null. Content = $C", true },
        OpCase { Op::InternAwb, 200, R"({"response":[{"awbNumber":"null"}]})",
                 "(Eroare AWB Intern), AWB este null. Content = $C", true },
        OpCase { Op::InternAwb, 200, R"({"status":"success"})", "(Eroare AWB Intern) Content =$C", true },
        OpCase { Op::InternAwb, 200, "<html>Oops</html>", "(Eroare AWB Intern) Content =$C", true },
        OpCase { Op::InternAwb, 200, R"({"response":[{"success":false}]})",
                 "(Eroare AWB Intern) - content nu contine \"awbNumber\". Content = $C", true },
        OpCase { Op::InternAwb, 200, R"({"response":[{"awbNumber":[1]}]})",
                 "(Eroare AWB Intern) - content nu contine \"awbNumber\". Content = $C", true },
        OpCase { Op::InternAwb, 200, R"({"response":[]})",
                 "(Eroare AWB Intern) - \"response\" nu este o lista cu cel putin un element. Content = $C", true },
        OpCase { Op::InternAwb, 200, R"({"response":{"awbNumber":1}})",
                 "(Eroare AWB Intern) - \"response\" nu este o lista cu cel putin un element. Content = $C", true },
        OpCase { Op::InternAwb, 200, R"([{"awbNumber":1}])",
                 "(Eroare AWB Intern) - Raspunsul nu este un obiect JSON. Content = $C", true },
        OpCase { Op::InternAwb, 201, R"({"response":[{"awbNumber":1}]})",
                 "(Eroare AWB Intern) - StatusCode = 201, content = $C", true },
        OpCase { Op::InternAwb, 422, R"({"status":"fail","message":"The given data was invalid."})",
                 "(Eroare AWB Intern) - StatusCode = 422, content = $C", true }));

INSTANTIATE_TEST_SUITE_P(
    Order, AwbOrderOperation,
    ::testing::Values(OpCase { Op::Order, 201, R"({"status":"success","data":{"id":18601914}})", "18601914", false },
                      OpCase { Op::Order, 201, R"({"status":"success","data":{"id":"18601915"}})", "18601915", false },
                      OpCase { Op::Order, 200, R"({"status":"success","data":{"id":18601914}})",
                               "(Eroare Order) - StatusCode = 200, content = $C", true },
                      OpCase { Op::Order, 201, R"({"status":"success","data":{}})",
                               "(Eroare Order) Eroare la parsare Json, nu s-a gasit id. Content = $C", true },
                      OpCase { Op::Order, 201, R"({"status":"success","id":5})",
                               "(Eroare Order) Eroare la parsare Json, nu s-a gasit id. Content = $C", true },
                      OpCase { Op::Order, 201, R"({"status":"success","data":{"id":null}})",
                               "(Eroare Order) Eroare la parsare Json, nu s-a gasit id. Content = $C", true },
                      OpCase { Op::Order, 201, "created",
                               "(Eroare Order) Eroare la parsare Json, nu s-a gasit id. Content = $C", true },
                      OpCase { Op::Order, 201, R"("18601914")",
                               "(Eroare Order) - Raspunsul nu este un obiect JSON. Content = $C", true }));

INSTANTIATE_TEST_SUITE_P(
    Delete, AwbOrderOperation,
    ::testing::Values(OpCase { Op::DeleteAwb, 200, R"({"status":"success","message":"The AWB was deleted.","data":[]})",
                               "OK", false },
                      OpCase { Op::DeleteAwb, 200, R"(note: {"x":{"status":"success"}} done)", "OK", false },
                      OpCase { Op::DeleteAwb, 200, R"({"status": "success"})",
                               "Eroare la stergere intern-awb. Raspuns FanCourier = $C", true },
                      OpCase { Op::DeleteAwb, 200, R"({"status":"SUCCESS"})",
                               "Eroare la stergere intern-awb. Raspuns FanCourier = $C", true },
                      OpCase { Op::DeleteAwb, 422, R"({"status":"fail","message":"The AWB was already deleted."})",
                               "(Eroare Delete AWB) - StatusCode = 422, content = $C", true },
                      OpCase { Op::DeleteOrder, 200,
                               R"({"status":"success","message":"The order was cancelled.","data":[]})", "OK", false },
                      OpCase { Op::DeleteOrder, 200, R"({"status":"fail","message":"x"})",
                               "Eroare la stergere comanda ridicare. Raspuns FanCourier = $C", true },
                      OpCase { Op::DeleteOrder, 200, R"({"status": "success"})",
                               "Eroare la stergere comanda ridicare. Raspuns FanCourier = $C", true },
                      OpCase { Op::DeleteOrder, 404, R"({"message":"Not found"})",
                               "(Eroare Delete Order) - StatusCode = 404, content = $C", true }));

// The content and sender name carry non-ASCII letters, so the body comparison below also checks
// that UTF-8 text reaches the server unchanged.
TFanAwb bookableAwb()
{
    TFanAwb awb;
    awb.clientId = QStringLiteral("7032158");
    TFanInfo& info = awb.shipments[0].info;
    info.service = QStringLiteral("Standard");
    info.packages.parcel = 1;
    info.weight = 2.5;
    info.payment = QStringLiteral("expeditor");
    info.content = QStringLiteral("Piese de schimb, ștanțe");
    info.dimensions = { 30, 20, 10 };
    info.options = { TFanOptions { QStringLiteral("X") } };
    TFanPerson& from = awb.shipments[0].sender;
    from.name = QStringLiteral("Ion Țăranu");
    from.phone = QStringLiteral("0722000111");
    from.address.county = QStringLiteral("Iasi");
    from.address.locality = QStringLiteral("Targu Frumos");
    TFanPerson& to = awb.shipments[0].recipient;
    to.name = QStringLiteral("Service Colvarin");
    to.phone = QStringLiteral("0744000222");
    to.address.county = QStringLiteral("Bucuresti");
    to.address.locality = QStringLiteral("Bucuresti");
    to.address.streetNo = QStringLiteral("11C");
    return awb;
}

class CourierBooking : public CourierTest
{ };

TEST_F(CourierBooking, RequestsAsTheServerReceivedThem)
{
    const QString awbJson = serializeFanAwb(bookableAwb());
    const QString awb = courier->procAwbFanCourierInternAWB(base(), user(), pass(), awbJson);
    // The simulator hands out 13-character AWB numbers; any other length means the client misread
    // the answer.
    EXPECT_EQ(awb.size(), 13) << awb.toStdString();

    TFanOrder order;
    order.info.awbNumber = awb;
    order.info.packages.parcel = 1;
    order.info.weight = 2.5;
    order.info.orderType = QStringLiteral("Standard");
    // Tomorrow in yyyy-MM-dd form, with a pickup window from 09:00 to 16:30.
    order.info.pickupDate = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    order.info.pickupHours = { QStringLiteral("09:00"), QStringLiteral("16:30") };
    order.clientId = QStringLiteral("7032158");
    order.sender = bookableAwb().shipments[0].sender;
    order.recipient = bookableAwb().shipments[0].recipient;
    const QString orderJson = serializeFanOrder(order);
    const QString orderId = courier->procAwbFanCourierOrder(base(), user(), pass(), orderJson);
    EXPECT_FALSE(orderId.isEmpty());

    EXPECT_EQ(courier->procAwbFanCourierDeleteOrder(base(), user(), pass(), clientId(), orderId), QStringLiteral("OK"));
    EXPECT_EQ(courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), awb), QStringLiteral("OK"));
    // Deleting the same AWB a second time must fail with status 422, and the message quotes the
    // JSON content.
    const QString again =
        errorOf([&] { courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), awb); });
    EXPECT_TRUE(again.startsWith(QStringLiteral("(Eroare Delete AWB) - StatusCode = 422, content = {")))
        << again.toStdString();

    const auto log = sim().log();
    // Six requests are logged: one before the booking, which is not checked here, then the AWB,
    // the order, its cancellation, the AWB deletion and the failed second deletion.
    ASSERT_EQ(log.size(), 6u);
    const QString bearer = QStringLiteral("Bearer ") + courier->vTokenFanCourier;
    EXPECT_EQ(log[1].method, QStringLiteral("POST"));
    EXPECT_EQ(log[1].path, QStringLiteral("/intern-awb"));
    EXPECT_EQ(log[1].query, QString());
    EXPECT_EQ(log[1].header(QStringLiteral("content-type")), QStringLiteral("application/json"));
    EXPECT_EQ(log[1].header(QStringLiteral("authorization")), bearer);
    EXPECT_EQ(log[1].body, awbJson.toUtf8());
    EXPECT_EQ(log[2].method, QStringLiteral("POST"));
    EXPECT_EQ(log[2].path, QStringLiteral("/order"));
    EXPECT_EQ(log[2].header(QStringLiteral("content-type")), QStringLiteral("application/json"));
    EXPECT_EQ(log[2].body, orderJson.toUtf8());
    EXPECT_EQ(log[3].method, QStringLiteral("DELETE"));
    EXPECT_EQ(log[3].path, QStringLiteral("/order"));
    // Deletions carry no body; the client id and then the order id or AWB go in the query, in that
    // order.
    EXPECT_EQ(log[3].query, QStringLiteral("clientId=7032158&id=") + orderId);
    EXPECT_EQ(log[3].body, QByteArray());
    EXPECT_EQ(log[4].method, QStringLiteral("DELETE"));
    EXPECT_EQ(log[4].path, QStringLiteral("/awb"));
    EXPECT_EQ(log[4].query, QStringLiteral("clientId=7032158&awb=") + awb);
    EXPECT_EQ(log[4].header(QStringLiteral("authorization")), bearer);
}

TEST_F(CourierBooking, AwbNumberAsStringComesBackWithoutQuotes)
{
    // The simulator answers awbNumber as a quoted string; the raw content still shows the quotes,
    // while the returned number must not.
    sim().setAwbNumberAsString(true);
    const QString awb = courier->procAwbFanCourierInternAWB(base(), user(), pass(), serializeFanAwb(bookableAwb()));
    EXPECT_EQ(awb.size(), 13) << awb.toStdString();
    EXPECT_FALSE(awb.contains(u'"'));
    EXPECT_TRUE(courier->RESTResponse1.content.contains(QStringLiteral("\"awbNumber\":\"") + awb + u'"'));
}

} // namespace
