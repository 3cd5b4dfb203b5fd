/*
 * Drives the courier simulator end to end over HTTP: login in several body encodings, AWB and
 * order creation, step-by-step tracking courses, event names, batch tracking, validation failures,
 * token checks, PDF labels, scripted faults and TLS. The SimTest fixture starts a fresh CourierSim
 * per test with a SimHttp pointed at it, and most tests log in first because the routes need a
 * bearer token. Helpers build request bodies shaped like the program's own and pull the first row
 * or last event id out of answers. Tracking moves each AWB and order one step per request, so the
 * number and order of GETs in a test are part of what it checks. Knobs set through sim.config
 * change the answers until reset.
 */
#include "CourierSim.h"
#include "SimHttp.h"
#include "TestRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

// The client id sent with every request; the listing tests show another id, such as 1, being
// refused.
const QString kClientId = QStringLiteral("7032158");

// The defaults make a shipment the simulator accepts; tests change one field to spoil it or set
// the recipient name to choose a tracking course.
struct ShipmentFields
{
    QString service = QStringLiteral("Standard");
    int parcel = 1;
    int envelope = 0;
    double weight = 2.5;
    QString recipient = QStringLiteral("Ion Popescu");
    QString phone = QStringLiteral("0723000001");
    QString county = QStringLiteral("Cluj");
    QString locality = QStringLiteral("Cluj-Napoca");
};

// Shaped like the program's own AWB request: every value a text except numbers and counts.
QJsonObject shipment(const ShipmentFields& f)
{
    // Sender addresses are always Arad/Arad and recipient addresses come from the fields; zipCode
    // and pickupLocation go out as empty strings.
    const auto address = [](const QString& county, const QString& locality) {
        return QJsonObject { { QStringLiteral("county"), county },
                             { QStringLiteral("locality"), locality },
                             { QStringLiteral("street"), QStringLiteral("Lunga") },
                             { QStringLiteral("streetNo"), QStringLiteral("1") },
                             { QStringLiteral("zipCode"), QString() },
                             { QStringLiteral("pickupLocation"), QString() } };
    };
    const QJsonObject info {
        { QStringLiteral("service"), f.service },
        { QStringLiteral("packages"),
          QJsonObject { { QStringLiteral("parcel"), f.parcel }, { QStringLiteral("envelope"), f.envelope } } },
        { QStringLiteral("weight"), f.weight },
        { QStringLiteral("cod"), QString() },
        { QStringLiteral("payment"), QStringLiteral("destinatar") },
        { QStringLiteral("content"), QStringLiteral("Piese") },
        { QStringLiteral("options"), QJsonArray() },
    };
    return { { QStringLiteral("info"), info },
             { QStringLiteral("sender"),
               QJsonObject { { QStringLiteral("name"), QStringLiteral("Firma SRL") },
                             { QStringLiteral("phone"), QStringLiteral("0723000000") },
                             { QStringLiteral("address"), address(QStringLiteral("Arad"), QStringLiteral("Arad")) } } },
             { QStringLiteral("recipient"),
               QJsonObject { { QStringLiteral("name"), f.recipient },
                             { QStringLiteral("contactPerson"), QStringLiteral("Ion") },
                             { QStringLiteral("phone"), f.phone },
                             { QStringLiteral("address"), address(f.county, f.locality) } } } };
}

// An empty shipments array is allowed here; the token test sends one, since it expects a refusal
// before any shipment is looked at.
QByteArray awbRequest(const QJsonArray& shipments)
{
    return QJsonDocument(
               QJsonObject { { QStringLiteral("clientId"), kClientId }, { QStringLiteral("shipments"), shipments } })
        .toJson(QJsonDocument::Compact);
}

// pickupDate and the first hour pass through unchecked, so a test can send "15.01.2030" and "9" to
// get both errors.
QByteArray orderRequest(const QString& awbNumber, const QString& pickupDate, const QString& first)
{
    const QJsonObject info {
        { QStringLiteral("awbNumber"), awbNumber },
        { QStringLiteral("packages"),
          QJsonObject { { QStringLiteral("parcel"), 1 }, { QStringLiteral("envelope"), 0 } } },
        { QStringLiteral("weight"), 2.5 },
        { QStringLiteral("orderType"), QStringLiteral("Standard") },
        { QStringLiteral("pickupDate"), pickupDate },
        { QStringLiteral("pickupHours"),
          QJsonObject { { QStringLiteral("first"), first }, { QStringLiteral("second"), QStringLiteral("16:00") } } },
        { QStringLiteral("observations"), QString() },
    };
    return QJsonDocument(QJsonObject { { QStringLiteral("info"), info },
                                       { QStringLiteral("clientId"), kClientId },
                                       { QStringLiteral("sender"),
                                         QJsonObject { { QStringLiteral("name"), QStringLiteral("X") } } } })
        .toJson(QJsonDocument::Compact);
}

QJsonObject object(const HttpAnswer& answer)
{
    return QJsonDocument::fromJson(answer.body).object();
}

QJsonObject firstRow(const HttpAnswer& answer)
{
    return object(answer).value(QStringLiteral("data")).toArray().first().toObject();
}

// Returns an empty string when there are no events. toVariant().toString() reads text ids like
// "S2" and numeric order statuses like 2 alike, giving "2".
QString lastEventId(const QJsonObject& row)
{
    const QJsonArray events = row.value(QStringLiteral("events")).toArray();
    return events.isEmpty() ? QString() : events.last().toObject().value(QStringLiteral("id")).toVariant().toString();
}

// %5B%5D is the percent-encoded "[]" of an array parameter.
QString awbTracking(const QString& awb)
{
    return QStringLiteral("/reports/awb/tracking?clientId=7032158&awb%5B%5D=") + awb + QStringLiteral("&language=ro");
}

QString orderTracking(const QString& id)
{
    return QStringLiteral("/reports/orders/tracking?clientId=7032158&orderId%5B%5D=") + id
        + QStringLiteral("&language=ro");
}

class SimTest : public ::testing::Test
{
protected:
    // Creates one AWB and returns its number as text.
    QString createAwb(const ShipmentFields& fields = {})
    {
        // A single shipment per request; in the default configuration its number must be a JSON
        // number, and going through qint64 turns a 13-digit double into plain digits.
        const HttpAnswer answer = http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment(fields) }));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const QJsonValue number = object(answer)
                                      .value(QStringLiteral("response"))
                                      .toArray()
                                      .first()
                                      .toObject()
                                      .value(QStringLiteral("awbNumber"));
        EXPECT_TRUE(number.isDouble()) << answer.body.toStdString();
        return QString::number(static_cast<qint64>(number.toDouble()));
    }

    // sim comes before http so the client is built from a running simulator's URL.
    CourierSim sim;
    SimHttp http { sim.baseUrl() };
};

TEST(SimLoginTest, AcceptsEveryEncodingOfTheFieldsAndDecodesThem)
{
    CourierSimOptions options;
    // The password holds "&", "=", "+", "%" and a space, so any encoding that is decoded wrongly
    // yields a mismatch and a non-200 answer.
    options.pass = QStringLiteral("a&b=c+d%e f");
    CourierSim sim(options);
    SimHttp http(sim.baseUrl());
    const QByteArray user = formEncoded(options.user);
    const QByteArray pass = formEncoded(options.pass);
    // Multipart parts carry raw bytes, so this body uses the unencoded values, separated by the
    // XyZ boundary named in the content type.
    const QByteArray multipart = "--XyZ\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\n"
        + options.user.toUtf8() + "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\n"
        + options.pass.toUtf8() + "\r\n--XyZ--\r\n";
    const QJsonObject json { { QStringLiteral("username"), options.user },
                             { QStringLiteral("password"), options.pass } };
    const struct
    {
        const char* name;
        QString path;
        QByteArray body;
        QByteArray contentType;
    } cases[] {
        { "form body", QStringLiteral("/login"), "username=" + user + "&password=" + pass,
          "application/x-www-form-urlencoded" },
        { "query string",
          QStringLiteral("/login?username=") + QString::fromLatin1(user) + QStringLiteral("&password=")
              + QString::fromLatin1(pass),
          {},
          {} },
        { "multipart", QStringLiteral("/login"), multipart, "multipart/form-data; boundary=XyZ" },
        { "json", QStringLiteral("/login"), QJsonDocument(json).toJson(), "application/json" },
    };
    // A token must be digits, "|", then exactly 40 letters or digits; expiresAt must be a
    // "yyyy-MM-dd hh:mm:ss" date-time.
    const QRegularExpression tokenShape(QStringLiteral("^\\d+\\|[A-Za-z0-9]{40}$"));
    const QRegularExpression dateShape(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = http.send("POST", c.path, c.body, c.contentType);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const QJsonObject data = object(answer).value(QStringLiteral("data")).toObject();
        EXPECT_TRUE(tokenShape.match(data.value(QStringLiteral("token")).toString()).hasMatch());
        EXPECT_TRUE(dateShape.match(data.value(QStringLiteral("expiresAt")).toString()).hasMatch());
    }

    // A wrong password gets 401 with this exact body; a missing one gets 422 naming the password
    // field.
    const HttpAnswer wrong = http.send("POST", QStringLiteral("/login"), "username=" + user + "&password=a",
                                       "application/x-www-form-urlencoded");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body, R"({"status":"error","message":"These credentials do not match our records."})");
    const HttpAnswer missing =
        http.send("POST", QStringLiteral("/login"), "username=" + user, "application/x-www-form-urlencoded");
    EXPECT_EQ(missing.status, 422);
    EXPECT_TRUE(object(missing)
                    .value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("errors"))
                    .toObject()
                    .contains(QStringLiteral("password")));
}

TEST_F(SimTest, ShipmentGoesFromRegistrationToDeliveryAndDeletesOnce)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const QString awb = createAwb();
    // AWB numbers have exactly 13 digits; order ids, read with toInteger, have 8.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{13}$")).match(awb).hasMatch()) << awb.toStdString();

    const HttpAnswer order = http.postJson(QStringLiteral("/order"),
                                           orderRequest(awb, QStringLiteral("2030-01-15"), QStringLiteral("09:00")));
    ASSERT_EQ(order.status, 201) << order.body.toStdString();
    const QJsonValue orderId = object(order).value(QStringLiteral("data")).toObject().value(QStringLiteral("id"));
    ASSERT_TRUE(orderId.isDouble());
    const QString id = QString::number(orderId.toInteger());
    EXPECT_EQ(id.size(), 8);

    // The first tracking request after creation carries the registration message. Each of the next
    // eight advances the course one event; the repeated last "S2" shows it stops at its end, so
    // the next row holds the 7 events C0 to S2.
    EXPECT_EQ(firstRow(http.get(awbTracking(awb))).value(QStringLiteral("message")).toString(),
              QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));
    QStringList seen;
    for (int i = 0; i < 8; ++i)
        seen << lastEventId(firstRow(http.get(awbTracking(awb))));
    EXPECT_EQ(seen.join(u' '), QStringLiteral("C0 H4 H10 H1 C1 S1 S2 S2"));
    const QJsonObject delivered = firstRow(http.get(awbTracking(awb)));
    EXPECT_EQ(delivered.value(QStringLiteral("events")).toArray().size(), 7);
    EXPECT_EQ(delivered.value(QStringLiteral("events")).toArray().last().toObject().value(QStringLiteral("name")),
              QStringLiteral("Livrat"));

    // Order tracking steps 0, 1, 2 and then holds at 2; once the order is deleted its last event
    // becomes "4".
    QStringList orderSeen;
    for (int i = 0; i < 4; ++i)
        orderSeen << lastEventId(firstRow(http.get(orderTracking(id))));
    EXPECT_EQ(orderSeen.join(u' '), QStringLiteral("0 1 2 2"));
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/order?clientId=7032158&id=") + id).status, 200);
    EXPECT_EQ(lastEventId(firstRow(http.get(orderTracking(id)))), QStringLiteral("4"));

    // An AWB deletes once: the second attempt and an unknown number both get 422. The deleted AWB
    // still answers tracking, and the state keeps it, flagged deleted, rather than removing it.
    const QString deleteAwb = QStringLiteral("/awb?clientId=7032158&awb=") + awb;
    const HttpAnswer deleted = http.send("DELETE", deleteAwb);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_TRUE(deleted.body.contains(R"("status":"success")")) << deleted.body.toStdString();
    const HttpAnswer again = http.send("DELETE", deleteAwb);
    EXPECT_EQ(again.status, 422);
    EXPECT_EQ(object(again).value(QStringLiteral("message")).toString(),
              QStringLiteral("The AWB was already deleted."));
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/awb?clientId=7032158&awb=1234567890123")).status, 422);
    EXPECT_EQ(firstRow(http.get(awbTracking(awb))).value(QStringLiteral("message")).toString(),
              QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));
    EXPECT_EQ(firstRow(http.get(awbTracking(QStringLiteral("1234567890123")))).value(QStringLiteral("message")),
              QStringLiteral("AWB-ul nu a fost gasit."));

    const QJsonArray awbs = sim.state().value(QStringLiteral("awbs")).toArray();
    ASSERT_EQ(awbs.size(), 1);
    EXPECT_TRUE(awbs.first().toObject().value(QStringLiteral("deleted")).toBool());
}

TEST_F(SimTest, ReturnPathAndControlledProgress)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    ShipmentFields refused;
    refused.recipient = QStringLiteral("CLIENT RETUR SRL");
    // The recipient name "CLIENT RETUR SRL" selects a different course; setAwbEvents jumps
    // straight to 8 events, whose 7th and 8th ids are S6 and S43.
    const QString awb = createAwb(refused);
    sim.setAwbEvents(awb, 8);
    const QJsonArray events = firstRow(http.get(awbTracking(awb))).value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 8);
    EXPECT_EQ(events.at(6).toObject().value(QStringLiteral("id")), QStringLiteral("S6"));
    EXPECT_EQ(events.at(7).toObject().value(QStringLiteral("id")), QStringLiteral("S43"));

    // A forced path wins over the recipient's name, and the knobs change the JSON types.
    sim.config({ { QStringLiteral("trackingPath"), QStringLiteral("delivery") },
                 { QStringLiteral("awbNumberAsString"), true },
                 { QStringLiteral("orderIdsAsStrings"), true } });
    const HttpAnswer created = http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment(refused) }));
    const QJsonValue number = object(created)
                                  .value(QStringLiteral("response"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value(QStringLiteral("awbNumber"));
    ASSERT_TRUE(number.isString()) << created.body.toStdString();
    // With the forced delivery path, seven events end at S2, the end of the course seen in the
    // first course test, although the recipient name is the same as above.
    sim.setAwbEvents(number.toString(), 7);
    EXPECT_EQ(lastEventId(firstRow(http.get(awbTracking(number.toString())))), QStringLiteral("S2"));
    const HttpAnswer order =
        http.postJson(QStringLiteral("/order"),
                      orderRequest(number.toString(), QStringLiteral("2030-01-15"), QStringLiteral("09:00")));
    EXPECT_TRUE(object(order).value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).isString());
}

// The courses that leave a shipment for the operator to follow up, asked for by the recipient's name.
TEST_F(SimTest, FollowUpCoursesEndWhereTheOperatorMustAct)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const struct
    {
        const char* recipient;
        // The number of ids in this string also sets how many AWB tracking requests are made, e.g.
        // "- S38 S38" makes three.
        const char* awbIds; // the last event id after each tracking request; "-" for none yet
        const char* orderIds;
    } cases[] = {
        { "SERVICE NEEXPEDIAT", "- S38 S38", "0 1 2" },
        { "SERVICE ADRESA INCOMPLETA", "- C0 H4 H10 H1 C1 S1 S4 S4", "0 1 2" },
        { "SERVICE FARA MISCARE", "- - -", "0 1 2" },
        // A parcel the courier did not come for stays registered...
        { "SERVICE NERIDICAT", "- - -", "0 3 3" },
        { "SERVICE EXPEDITOR NEGASIT", "- - -", "0 8 8" },
        { "SERVICE COMANDA IN ASTEPTARE", "- - -", "0 1 1" },
        // ... unless the courier took it without the order: the order stays missed while the AWB moves on.
        { "SERVICE NERIDICAT DAR EXPEDIAT", "- C0 H4", "0 3 3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipient);
        ShipmentFields fields;
        fields.recipient = QLatin1String(c.recipient);
        const QString awb = createAwb(fields);
        const HttpAnswer order = http.postJson(
            QStringLiteral("/order"), orderRequest(awb, QStringLiteral("2030-01-15"), QStringLiteral("09:00")));
        ASSERT_EQ(order.status, 201) << order.body.toStdString();
        const QString id = QString::number(
            object(order).value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger());
        QStringList awbSeen;
        for (qsizetype i = 0; i < QString::fromLatin1(c.awbIds).split(u' ').size(); ++i) {
            const QJsonObject row = firstRow(http.get(awbTracking(awb)));
            // "-" stands for a row with no events key, which is what every first request after
            // creation returns here.
            awbSeen << (row.contains(QStringLiteral("events")) ? lastEventId(row) : QStringLiteral("-"));
        }
        EXPECT_EQ(awbSeen.join(u' '), QLatin1String(c.awbIds));
        QStringList orderSeen;
        // Each order is tracked three times, matching the three ids in every orderIds string.
        for (int i = 0; i < 3; ++i)
            orderSeen << lastEventId(firstRow(http.get(orderTracking(id))));
        EXPECT_EQ(orderSeen.join(u' '), QLatin1String(c.orderIds));
    }
}

// The courier's own list of AWB events, and a courier that names an event otherwise: the list and the tracking
// rows say the same name, old events included.
TEST_F(SimTest, AwbEventListNamesEventsAsTrackingDoes)
{
    // The event list needs a token as well: before login it answers 401.
    EXPECT_EQ(http.get(QStringLiteral("/reports/awb-events?language=ro")).status, 401);
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    // Fetches the list again on each call, so it reflects the knobs set since; rows are keyed by
    // id, a later duplicate id overwriting an earlier one.
    auto names = [&] {
        const HttpAnswer answer = http.get(QStringLiteral("/reports/awb-events?language=ro"));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        EXPECT_EQ(object(answer).value(QStringLiteral("status")), QStringLiteral("success"));
        std::map<QString, QString> byId;
        for (const QJsonValue& row : object(answer).value(QStringLiteral("data")).toArray())
            byId[row.toObject().value(QStringLiteral("id")).toString()] =
                row.toObject().value(QStringLiteral("name")).toString();
        return byId;
    };
    std::map<QString, QString> listed = names();
    // 50 distinct ids are listed.
    EXPECT_EQ(listed.size(), std::size_t(50));
    EXPECT_EQ(listed[QStringLiteral("S43")], QStringLiteral("Retur"));
    EXPECT_EQ(listed[QStringLiteral("S2")], QStringLiteral("Livrat"));
    EXPECT_EQ(listed[QStringLiteral("S38")], QStringLiteral("AWB neexpediat"));

    ShipmentFields returned;
    returned.recipient = QStringLiteral("CLIENT RETUR SRL");
    const QString awb = createAwb(returned);
    sim.setAwbEvents(awb, 8);
    QJsonArray events = firstRow(http.get(awbTracking(awb))).value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 8);
    // Every event of a course carries the name the list gives its id.
    for (const QJsonValue& event : events)
        EXPECT_EQ(event.toObject().value(QStringLiteral("name")).toString(),
                  listed[event.toObject().value(QStringLiteral("id")).toString()]);

    // config returns the knobs as they stand after the change. Renaming S43 changes both the list
    // and the already recorded events, while other names such as S6 stay as they were.
    const QJsonObject knobs =
        sim.config({ { QStringLiteral("awbEventNames"),
                       QJsonObject { { QStringLiteral("S43"), QStringLiteral("Returnat la expeditor") } } } });
    EXPECT_EQ(knobs.value(QStringLiteral("awbEventNames")).toObject().value(QStringLiteral("S43")),
              QStringLiteral("Returnat la expeditor"));
    listed = names();
    EXPECT_EQ(listed[QStringLiteral("S43")], QStringLiteral("Returnat la expeditor"));
    EXPECT_EQ(listed[QStringLiteral("S6")], QStringLiteral("Refuz primire"));
    events = firstRow(http.get(awbTracking(awb))).value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 8);
    EXPECT_EQ(events.last().toObject().value(QStringLiteral("name")), QStringLiteral("Returnat la expeditor"));

    // An empty set gives the names back; a name must not be empty.
    sim.config({ { QStringLiteral("awbEventNames"), QJsonObject() } });
    EXPECT_EQ(names()[QStringLiteral("S43")], QStringLiteral("Retur"));
    EXPECT_THROW(
        sim.config({ { QStringLiteral("awbEventNames"), QJsonObject { { QStringLiteral("S43"), QString() } } } }),
        std::runtime_error);
}

// Many AWBs in one tracking request, as the real service answers them: one row each, unknown ones with their
// message; a cap and another order of the rows on demand, and a latency before every answer.
TEST_F(SimTest, TracksManyIdsPerRequestWithCapOrderAndLatency)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const QStringList known { createAwb(), createAwb(), createAwb() };
    // The unknown "77" sits third, so the check also shows unknown numbers keep their place among
    // known ones.
    const QStringList asked { known[0], known[1], QStringLiteral("77"), known[2] };
    QString query = QStringLiteral("/reports/awb/tracking?clientId=7032158");
    for (const QString& awb : asked)
        query += QStringLiteral("&awb%5B%5D=") + awb;
    // Returns each row's awbNumber as text, whether sent as number or string, together with its
    // message, in row order.
    auto rows = [&] {
        QStringList numbers;
        QStringList messages;
        for (const QJsonValue row : object(http.get(query)).value(QStringLiteral("data")).toArray()) {
            numbers << row[QStringLiteral("awbNumber")].toVariant().toString();
            messages << row[QStringLiteral("message")].toString();
        }
        return std::pair { numbers, messages };
    };

    const auto [all, messages] = rows();
    EXPECT_EQ(all, asked);
    EXPECT_EQ(messages[2], QStringLiteral("AWB-ul nu a fost gasit."));
    // maxTrack 2 keeps the first two rows; 0 lifts the cap, as the default after reset shows.
    // reversed mirrors the asked order, and shuffled is checked only as the same set, by sorting
    // both.
    sim.config({ { QStringLiteral("maxTrack"), 2 } });
    EXPECT_EQ(rows().first, asked.mid(0, 2));
    sim.config({ { QStringLiteral("maxTrack"), 0 }, { QStringLiteral("trackRowOrder"), QStringLiteral("reversed") } });
    EXPECT_EQ(rows().first, (QStringList { asked[3], asked[2], asked[1], asked[0] }));
    sim.config({ { QStringLiteral("trackRowOrder"), QStringLiteral("shuffled") } });
    QStringList shuffled = rows().first;
    shuffled.sort();
    QStringList sorted = asked;
    sorted.sort();
    EXPECT_EQ(shuffled, sorted);

    // Unknown order ids 5 and 6 still get one row each, each with a not-found message.
    const HttpAnswer orders =
        http.get(QStringLiteral("/reports/orders/tracking?clientId=7032158&orderId%5B%5D=5&orderId%5B%5D=6"));
    const QJsonArray orderRows = object(orders).value(QStringLiteral("data")).toArray();
    ASSERT_EQ(orderRows.size(), 2);
    EXPECT_EQ(orderRows[0][QStringLiteral("message")].toString(), QStringLiteral("Comanda nu a fost gasita."));

    // With latencyMs 300 every answer is held at least that long, measured here around one
    // tracking request.
    EXPECT_EQ(sim.config({ { QStringLiteral("latencyMs"), 300 } }).value(QStringLiteral("latencyMs")).toInt(), 300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(http.get(awbTracking(known[0])).status, 200);
    EXPECT_GE(timer.elapsed(), 300);
    // An unknown row order is refused by throwing std::runtime_error.
    EXPECT_THROW(sim.config({ { QStringLiteral("trackRowOrder"), QStringLiteral("sideways") } }), std::runtime_error);
    // reset puts the knobs back to their defaults, and config({}) reads them without changing any.
    sim.reset();
    const QJsonObject knobs = sim.config({});
    EXPECT_EQ(knobs.value(QStringLiteral("latencyMs")).toInt(), 0);
    EXPECT_EQ(knobs.value(QStringLiteral("maxTrack")).toInt(), 0);
    EXPECT_EQ(knobs.value(QStringLiteral("trackRowOrder")).toString(), QStringLiteral("asked"));
}

TEST_F(SimTest, RefusesBadShipmentsOneByOneAndBadRequestsAsAWhole)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const struct
    {
        const char* errorKey;
        std::function<void(ShipmentFields&)> spoil;
    } cases[] {
        { "info.parcels",
          [](ShipmentFields& f) {
              f.parcel = 0;
          } },
        { "info.weight",
          [](ShipmentFields& f) {
              f.weight = 0;
          } },
        { "info.weight",
          [](ShipmentFields& f) {
              f.weight = -1;
          } },
        { "info.service",
          [](ShipmentFields& f) {
              f.service = QStringLiteral("Teleportare");
          } },
        { "recipient.address.locality",
          [](ShipmentFields& f) {
              f.locality.clear();
          } },
        { "recipient.address.county",
          [](ShipmentFields& f) {
              f.county.clear();
          } },
        { "recipient.phone",
          [](ShipmentFields& f) {
              f.phone.clear();
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorKey);
        ShipmentFields bad;
        c.spoil(bad);
        // A good shipment beside the bad one is still created: results come back in request order.
        const HttpAnswer answer =
            http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment(bad), shipment(ShipmentFields {}) }));
        ASSERT_EQ(answer.status, 200);
        const QJsonArray rows = object(answer).value(QStringLiteral("response")).toArray();
        ASSERT_EQ(rows.size(), 2);
        const QJsonObject refused = rows.at(0).toObject();
        EXPECT_TRUE(refused.value(QStringLiteral("awbNumber")).isNull());
        EXPECT_EQ(refused.value(QStringLiteral("success")), false);
        EXPECT_TRUE(refused.value(QStringLiteral("errors")).toObject().contains(QLatin1String(c.errorKey)))
            << answer.body.toStdString();
        EXPECT_TRUE(rows.at(1).toObject().value(QStringLiteral("awbNumber")).isDouble());
    }

    // Truncated JSON is refused as a whole: 422, status "fail" and a non-empty errors object
    // instead of per-shipment rows.
    const HttpAnswer malformed = http.postJson(QStringLiteral("/intern-awb"), "{\"clientId\":");
    EXPECT_EQ(malformed.status, 422);
    EXPECT_EQ(object(malformed).value(QStringLiteral("status")), QStringLiteral("fail"));
    EXPECT_FALSE(object(malformed)
                     .value(QStringLiteral("data"))
                     .toObject()
                     .value(QStringLiteral("errors"))
                     .toObject()
                     .isEmpty());

    // One order with a dotted date and a bare "9" hour gets both errors in the same answer.
    const HttpAnswer badDate = http.postJson(
        QStringLiteral("/order"), orderRequest(QString(), QStringLiteral("15.01.2030"), QStringLiteral("9")));
    EXPECT_EQ(badDate.status, 422);
    const QJsonObject errors =
        object(badDate).value(QStringLiteral("data")).toObject().value(QStringLiteral("errors")).toObject();
    EXPECT_TRUE(errors.contains(QStringLiteral("info.pickupDate")));
    EXPECT_TRUE(errors.contains(QStringLiteral("info.pickupHours.first")));
}

TEST_F(SimTest, RoutesRefuseMissingWrongAndExpiredTokens)
{
    // The two routes word their 401 differently: AWB creation adds "status":"error", tracking
    // gives the message alone.
    const QByteArray plain = R"({"message":"These credentials do not match our records."})";
    const QByteArray withStatus = R"({"status":"error","message":"These credentials do not match our records."})";
    const QString token = http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    ASSERT_FALSE(token.isEmpty());
    const struct
    {
        const char* name;
        QString token;
        QString suffix;
    } tokens[] {
        { "no token", QString(), QString() },
        { "unknown token", QStringLiteral("1|abc"), QString() },
        { "token in the query", QString(), QStringLiteral("&token=") + QString::fromLatin1(formEncoded(token)) },
    };
    for (const auto& t : tokens) {
        SCOPED_TRACE(t.name);
        http.setToken(t.token);
        // "?x=1" lets a suffix starting with "&" join an existing query.
        const HttpAnswer created = http.postJson(QStringLiteral("/intern-awb?x=1") + t.suffix, awbRequest({}));
        EXPECT_EQ(created.status, 401);
        EXPECT_EQ(created.body, withStatus);
        const HttpAnswer tracked = http.get(awbTracking(QStringLiteral("1")) + t.suffix);
        EXPECT_EQ(tracked.status, 401);
        EXPECT_EQ(tracked.body, plain);
    }

    // The real token works until sim.expireTokens(), after which the same request gets 401.
    http.setToken(token);
    EXPECT_EQ(http.get(awbTracking(QStringLiteral("1"))).status, 200);
    sim.expireTokens();
    EXPECT_EQ(http.get(awbTracking(QStringLiteral("1"))).status, 401);

    // An unknown route answers 404 with a JSON body.
    const HttpAnswer unknown = http.get(QStringLiteral("/reports/awb/label"));
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, R"({"message":"Not found"})");
}

TEST_F(SimTest, LabelIsARealPdfShowingTheAwbNumber)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const QString awb = createAwb();
    // Both spellings of the array parameter reach the same AWB.
    for (const QString& name : { QStringLiteral("awbs%5B%5D"), QStringLiteral("awbs[]") }) {
        SCOPED_TRACE(name.toStdString());
        const HttpAnswer label = http.get(QStringLiteral("/awb/label?clientId=7032158&") + name + u'=' + awb
                                          + QStringLiteral("&pdf=1&language=ro"));
        ASSERT_EQ(label.status, 200);
        EXPECT_EQ(label.contentType, "application/pdf");
        EXPECT_TRUE(label.body.startsWith("%PDF-1.4"));
        EXPECT_TRUE(label.body.trimmed().endsWith("%%EOF"));
    }
    // An unknown number gets a JSON answer with status "fail" instead of a PDF.
    const HttpAnswer unknown = http.get(QStringLiteral("/awb/label?clientId=7032158&awbs%5B%5D=42&pdf=1&language=ro"));
    EXPECT_EQ(object(unknown).value(QStringLiteral("status")), QStringLiteral("fail"));

    // Without pdftotext the text inside the PDF cannot be checked, so the test stops here.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        WC_SKIP_UNLESS_REQUIRED("pdftotext is not installed: the PDF text was not checked");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("awb.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        http.get(QStringLiteral("/awb/label?clientId=7032158&awbs%5B%5D=") + awb + QStringLiteral("&pdf=1")).body);
    file.close();
    QProcess reader;
    // The "-" argument makes pdftotext write the extracted text to standard output, which must
    // contain the AWB number.
    reader.start(pdftotext, { path, QStringLiteral("-") });
    ASSERT_TRUE(reader.waitForFinished(10000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_TRUE(reader.readAllStandardOutput().contains(awb.toUtf8()));
}

// The AWB number each page of a label PDF shows, page by page.
static QStringList labelPageAwbs(const QByteArray& bytes)
{
    // qpdf parses the label from memory; each page's content is piped into a buffer and scanned as
    // Latin-1 text.
    QPDF pdf;
    pdf.processMemoryFile("label", bytes.constData(), size_t(bytes.size()));
    QStringList awbs;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        Pl_Buffer content("content");
        page.pipeContents(&content);
        // Pl_Buffer::getBuffer hands over a new Buffer that the caller must free, hence the
        // unique_ptr.
        std::unique_ptr<Buffer> buffer(content.getBuffer());
        const QString text =
            QString::fromLatin1(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        // The number is the text between this marker and the next ")"; 17 is the marker's length.
        // A page without the marker yields "?".
        const qsizetype at = text.indexOf(QStringLiteral("22 Tf 20 355 Td ("));
        awbs << (at < 0 ? QStringLiteral("?") : text.mid(at + 17).section(u')', 0, 0));
    }
    return awbs;
}

TEST_F(SimTest, SeveralAwbsGetOnePdfWithAPageEachOrOneRefusal)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const QStringList awbs { createAwb(), createAwb(), createAwb() };
    const QString query = QStringLiteral("/awb/label?clientId=7032158&awbs%5B%5D=") + awbs[2]
        + QStringLiteral("&awbs%5B%5D=") + awbs[0] + QStringLiteral("&awbs%5B%5D=") + awbs[1];
    const HttpAnswer labels = http.get(query + QStringLiteral("&pdf=1&language=ro"));
    ASSERT_EQ(labels.status, 200);
    EXPECT_EQ(labels.contentType, "application/pdf");
    // Pages follow the order the numbers were asked in (third, first, second), not their creation
    // order.
    EXPECT_EQ(labelPageAwbs(labels.body), (QStringList { awbs[2], awbs[0], awbs[1] }));

    // One AWB it does not know, anywhere in the call, and the whole call gets the courier's JSON failure.
    const HttpAnswer refused = http.get(query + QStringLiteral("&awbs%5B%5D=42&pdf=1&language=ro"));
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(object(refused).value(QStringLiteral("status")), QStringLiteral("fail"));
    EXPECT_EQ(object(refused).value(QStringLiteral("message")), QStringLiteral("AWB-ul 42 nu a fost gasit."));
}

TEST_F(SimTest, ScriptedAnswersReplaceTheRouteAndEveryRequestIsLogged)
{
    const QString token = http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    ScriptedAnswer unavailable;
    unavailable.method = QStringLiteral("POST");
    unavailable.path = QStringLiteral("/intern-awb");
    unavailable.status = 503;
    unavailable.body = "busy";
    unavailable.contentType = QStringLiteral("text/plain");
    // The scripted 503 replaces the route's answer for two requests only; the third reaches the
    // real route, and only that one creates an AWB.
    unavailable.times = 2;
    sim.script(unavailable);
    for (int i = 0; i < 2; ++i) {
        const HttpAnswer answer = http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment({}) }));
        EXPECT_EQ(answer.statusLine, "HTTP/1.1 503 Service Unavailable");
        EXPECT_EQ(answer.body, "busy");
    }
    EXPECT_EQ(http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment({}) })).status, 200);
    EXPECT_TRUE(sim.state().value(QStringLiteral("awbs")).toArray().size() == 1);

    const std::vector<ReceivedRequest> log = sim.log();
    // The log holds all four requests, the two scripted ones included. Header names are looked up
    // in lower case through the map, while header() takes them as sent.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].path, QStringLiteral("/login"));
    EXPECT_EQ(log[0].header(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(log[1].method, QStringLiteral("POST"));
    EXPECT_EQ(log[1].headers.at(QStringLiteral("authorization")), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(log[1].body, awbRequest({ shipment({}) }));

    // reset empties the log too, so after a new login and one tracking request it holds two
    // entries; the single connection shows the handle reused it.
    sim.reset();
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    http.get(awbTracking(QStringLiteral("77")));
    const std::vector<ReceivedRequest> afterReset = sim.log();
    ASSERT_EQ(afterReset.size(), 2u);
    EXPECT_EQ(afterReset[1].query, QStringLiteral("clientId=7032158&awb%5B%5D=77&language=ro"));
    EXPECT_EQ(sim.connections(), 1) << "one reused connection";

    ScriptedAnswer dropped;
    dropped.drop = true;
    // libcurl silently resends a request once when a reused connection closes before any answer.
    dropped.times = 2;
    sim.script(dropped);
    // Both attempts are dropped, so libcurl gives up with CURLE_GOT_NOTHING.
    EXPECT_EQ(http.get(awbTracking(QStringLiteral("77"))).error, CURLE_GOT_NOTHING);

    ScriptedAnswer slow;
    slow.path = QStringLiteral("reports/awb/tracking/");
    slow.delayMs = 3000;
    sim.script(slow);
    // A 300 ms client timeout against a 3000 ms scripted delay ends in CURLE_OPERATION_TIMEDOUT.
    EXPECT_EQ(http.send("GET", awbTracking(QStringLiteral("77")), {}, {}, 300).error, CURLE_OPERATION_TIMEDOUT);

    ScriptedAnswer trickle;
    trickle.body = R"({"status":"success","data":[]})";
    // A chunked body sent with 5 ms between bytes must still arrive whole and unchanged.
    trickle.chunked = true;
    trickle.byteDelayMs = 5;
    sim.script(trickle);
    const HttpAnswer joined = http.get(awbTracking(QStringLiteral("77")));
    EXPECT_EQ(joined.error, CURLE_OK);
    EXPECT_EQ(joined.body, trickle.body);
    EXPECT_GE(sim.connections(), 2) << "the dropped connection forced a new one";
}

// A gateway error or a late answer after the work is done: the courier holds what was asked all the same.
TEST_F(SimTest, ScriptedAnswersAfterActingCarryTheRequestOut)
{
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    ScriptedAnswer gateway;
    gateway.method = QStringLiteral("POST");
    gateway.path = QStringLiteral("/intern-awb");
    // carryOut lets the route act before the scripted answer goes out, so the AWB is created
    // although the client sees 504 "gateway".
    gateway.carryOut = true;
    gateway.status = 504;
    gateway.body = "gateway";
    gateway.contentType = QStringLiteral("text/plain");
    sim.script(gateway);
    const HttpAnswer failed = http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment({}) }));
    EXPECT_EQ(failed.status, 504);
    EXPECT_EQ(failed.body, "gateway");
    ASSERT_EQ(sim.state().value(QStringLiteral("awbs")).toArray().size(), 1) << "created although 504";

    ScriptedAnswer late;
    late.path = QStringLiteral("/intern-awb");
    late.carryOut = true;
    // With keepAnswer the route's own answer is sent after the delay. At 3000 ms the client gives
    // up after 300 ms, yet the AWB is created; at 200 ms, under send's default 5000 ms, the real
    // answer arrives.
    late.keepAnswer = true;
    late.delayMs = 3000;
    sim.script(late);
    EXPECT_EQ(
        http.send("POST", QStringLiteral("/intern-awb"), awbRequest({ shipment({}) }), "application/json", 300).error,
        CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(sim.state().value(QStringLiteral("awbs")).toArray().size(), 2) << "created although never answered";

    late.delayMs = 200;
    sim.script(late);
    const HttpAnswer real = http.postJson(QStringLiteral("/intern-awb"), awbRequest({ shipment({}) }));
    EXPECT_EQ(real.status, 200);
    EXPECT_TRUE(real.body.contains("awbNumber")) << real.body.toStdString();
    EXPECT_EQ(sim.state().value(QStringLiteral("awbs")).toArray().size(), 3);
}

TEST(SimHttpsTest, ServesTlsWithTheGivenCertificate)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        WC_SKIP_UNLESS_REQUIRED("openssl is not installed");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess make;
    make.start(openssl,
               { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
                 cert });
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    CourierSimOptions options;
    options.certFile = cert;
    options.keyFile = key;
    CourierSim sim(options);
    EXPECT_TRUE(sim.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    SimHttp verified(sim.baseUrl(), cert);
    EXPECT_FALSE(verified.login(QStringLiteral("clienttest"), QStringLiteral("testing")).isEmpty());
    // Plain HTTP to the TLS port fails on the client side, and the log holds only the verified
    // login.
    SimHttp plain(QStringLiteral("http://127.0.0.1:%1").arg(sim.port()));
    EXPECT_NE(plain.get(QStringLiteral("/login")).error, CURLE_OK);
    EXPECT_EQ(sim.log().size(), 1u);
}

TEST(SimStartTest, FailsClearlyWhenTheSimulatorCannotStart)
{
    CourierSimOptions options;
    options.certFile = QStringLiteral("/nonexistent/cert.pem");
    options.keyFile = QStringLiteral("/nonexistent/key.pem");
    // Certificate and key files that do not exist make the CourierSim constructor throw
    // std::runtime_error.
    EXPECT_THROW(CourierSim { options }, std::runtime_error);
}

} // namespace
