/*
 * Checks the courier client's tracking and label calls against a simulated courier service reached
 * through sim(). The Tracking fixture's check() programs one canned tracking answer, calls the AWB
 * or the order status method, and compares the error text and the three out-parameters with a
 * TrackCase; the parameterised AwbTracking and OrderTracking suites feed it tables of answers. The
 * CourierFollowUp tests chain booking, tracking and label calls, read the simulator's request log
 * and inspect the label file written under m_labels. The batch trackers, the default label folder
 * and labelPathIn get tests of their own.
 */
#include "CourierFixture.h"
#include "SmallBookings.h"
#include "courier/FanTypes.h"

#include <QDir>
#include <QFile>

namespace {

// One canned tracking answer and what the status call must make of it.
struct TrackCase
{
    // HTTP status the simulator answers with, such as 200, 401 or 503.
    int status;
    // Raw answer body; on success it must come back unchanged as the content out-parameter, and
    // any "$C" in statusText is replaced by it.
    const char* body;
    const char* statusText; // expected status output, or the whole error message ("$C": the content)
    // Date expected on success; empty where the last event's date is not reported, as for an
    // undelivered AWB.
    const char* date;
    // True when the call must raise an error and clear all three out-parameters.
    bool fails;

    // GoogleTest prints parameters through this, so a failing case shows its status and body.
    friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.status << " " << c.body; }
};

// Shared driver for both tracking suites; the order flag picks both the endpoint and the status
// method.
class Tracking : public CourierTest
{
protected:
    void check(const TrackCase& c, bool order)
    {
        courier->vTokenFanCourier = QStringLiteral("t");
        // Only the tracking path of the chosen kind gets the case's answer, with status and body
        // taken unchanged from the case.
        sim().answer(QStringLiteral("GET"),
                     order ? QStringLiteral("/reports/orders/tracking") : QStringLiteral("/reports/awb/tracking"),
                     c.status, c.body);
        // Out-parameters start as "x" so the checks prove that a failure clears each one and a
        // success overwrites each one, rather than passing because nothing touched them.
        QString status = QStringLiteral("x"), date = QStringLiteral("x"), content = QStringLiteral("x");
        // errorOf runs the call and yields the text of the error it raised; on success the test
        // expects it empty.
        const QString message = errorOf([&] {
            if (order)
                courier->procAwbFanCourierOrderStatus(base(), user(), pass(), clientId(), QStringLiteral("18601914"),
                                                      status, date, content);
            else
                courier->procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), QStringLiteral("2332300120218"),
                                                    status, date, content);
        });
        const QString body = QString::fromUtf8(c.body);
        // Example: for body "Bad gateway" and "(Eroare status AWB) - Content = $C" the expected
        // message is "(Eroare status AWB) - Content = Bad gateway".
        const QString expected = QString::fromUtf8(c.statusText).replace(QStringLiteral("$C"), body);
        if (c.fails) {
            EXPECT_EQ(message, expected);
            EXPECT_EQ(status, QString());
            EXPECT_EQ(date, QString());
            EXPECT_EQ(content, QString());
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(status, expected);
            EXPECT_EQ(date, QString::fromUtf8(c.date));
            // On success the raw body is handed back whole as content, whatever part of it gave
            // the status.
            EXPECT_EQ(content, body);
        }
    }
};

// AWB tracking cases: the status is the last event's name, and its date comes back only for some
// event ids.
class AwbTracking : public Tracking, public ::testing::WithParamInterface<TrackCase>
{ };

TEST_P(AwbTracking, ReducesTheHistoryToItsLastEvent)
{
    check(GetParam(), false);
}

// Builds one event; the id is spliced in raw, so callers quote string ids such as "\"S2\"" and
// pass numbers bare, which lets the tables cover both JSON forms.
#define EV(id, name, date) "{\"id\":" id ",\"name\":\"" name "\",\"location\":\"Iasi\",\"date\":\"" date "\"}"
// Wraps the events in a success answer with a single data entry for the AWB that check() asks
// about.
#define AWB_OK(events) "{\"status\":\"success\",\"data\":[{\"awbNumber\":2332300120218,\"events\":[" events "]}]}"

// Traced examples: events C0 then S2 give "Livrat" with S2's date, S6 then S43 give "Retur" with
// its date, and a last S12, a lowercase "s2" or a dateless S1 give the name with an empty date. An
// entry with only "message" yields that message, even beside null events. Errors cover a
// non-success status, empty data, plain text, a top-level array, empty events, a last event
// without name, id or (for S2) date, and an entry with neither events nor message; 401 reports its
// code and 503 comes back as the bare status line.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwbTracking,
    ::testing::Values(
        TrackCase { 200,
                    AWB_OK(EV("\"C0\"", "Expeditie ridicata", "2023-11-28 18:58:00") "," EV("\"S2\"", "Livrat",
                                                                                            "2023-11-29 10:15:00")),
                    "Livrat", "2023-11-29 10:15:00", false },
        TrackCase { 200,
                    AWB_OK(EV("\"S6\"", "Refuz primire", "2023-11-29 10:15:00") "," EV("\"S43\"", "Retur",
                                                                                       "2023-11-30 08:00:00")),
                    "Retur", "2023-11-30 08:00:00", false },
        TrackCase { 200,
                    AWB_OK(EV("\"S2\"", "Livrat", "2023-11-29 10:15:00") "," EV(
                        "\"S12\"", "Contactat; livrare ulterioara", "2023-11-29 11:00:00")),
                    "Contactat; livrare ulterioara", "", false },
        TrackCase { 200, AWB_OK(EV("\"s2\"", "Livrat", "2023-11-29 10:15:00")), "Livrat", "", false },
        TrackCase { 200, AWB_OK("{\"id\":\"S1\",\"name\":\"Expeditie in livrare\"}"), "Expeditie in livrare", "",
                    false },
        TrackCase { 200,
                    R"({"status":"success","data":[{"content":"","awbNumber":"2000000000000",)"
                    R"("message":"AWB-ul a fost inregistrat de catre clientul expeditor"}]})",
                    "AWB-ul a fost inregistrat de catre clientul expeditor", "", false },
        TrackCase { 200, R"({"status":"success","data":[{"events":null,"message":"AWB-ul nu a fost gasit."}]})",
                    "AWB-ul nu a fost gasit.", "", false },
        TrackCase { 200, R"({"status":"fail","message":"x"})", "(Eroare status AWB) - Content = $C", "", true },
        TrackCase { 200, R"({"data":[]})", "(Eroare status AWB) - Content = $C", "", true },
        TrackCase { 200, "Bad gateway", "(Eroare status AWB) - Content = $C", "", true },
        TrackCase { 200, R"([{"status":"success"}])",
                    "(Eroare status AWB) - Raspunsul nu este un obiect JSON. Content = $C", "", true },
        TrackCase { 200, AWB_OK(""), "(Eroare status AWB) - Lista \"events\" este goala. Content = $C", "", true },
        TrackCase { 200, AWB_OK("{\"id\":\"S1\",\"date\":\"2023-11-29 10:15:00\"}"),
                    "(Eroare status AWB) - Ultimul eveniment nu contine \"name\". Content = $C", "", true },
        TrackCase { 200, AWB_OK("{\"name\":\"Livrat\"}"),
                    "(Eroare status AWB) - Ultimul eveniment nu contine \"id\". Content = $C", "", true },
        TrackCase { 200, AWB_OK("{\"id\":\"S2\",\"name\":\"Livrat\"}"),
                    "(Eroare status AWB) - Ultimul eveniment nu contine \"date\". Content = $C", "", true },
        TrackCase { 200, R"({"status":"success","data":[{"awbNumber":1}]})",
                    "(Eroare status AWB) - In Content nu se gaseste \"events\" sau \"message\". Content = $C", "",
                    true },
        TrackCase { 401, R"({"message":"These credentials do not match our records."})",
                    "(Eroare status AWB) - StatusCode = 401, content = $C", "", true },
        TrackCase { 503, "{}", "HTTP/1.1 503 Service Unavailable", "", true }));

// Order tracking cases; unlike AWBs, an entry with only a message is an error, and some texts
// differ from the AWB ones in spacing, such as "Content=$C".
class OrderTracking : public Tracking, public ::testing::WithParamInterface<TrackCase>
{ };

TEST_P(OrderTracking, ReducesTheHistoryToItsLastEvent)
{
    check(GetParam(), true);
}

// Same as AWB_OK but keyed by orderId, the id check() asks about.
#define ORDER_OK(events) "{\"status\":\"success\",\"data\":[{\"orderId\":18601914,\"events\":[" events "]}]}"

// Traced examples: last ids 2, 4 and 12, as number or as string, return their event's date, while
// 0 and the string "02" give an empty date, so ids are compared as text. A list whose last event
// is 0 reports "In asteptare" even after an earlier 2. An events object instead of a list, an
// empty list, a last event 4 without date, a non-success status, an empty body and a 403 all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderTracking,
    ::testing::Values(
        TrackCase {
            200,
            ORDER_OK(EV("0", "In asteptare", "2025-11-25 09:00:00") "," EV("2", "Ridicata", "2025-11-25 11:30:00")),
            "Ridicata", "2025-11-25 11:30:00", false },
        TrackCase { 200, ORDER_OK(EV("\"12\"", "Ridicata pe borderou", "2025-11-25 12:00:00")), "Ridicata pe borderou",
                    "2025-11-25 12:00:00", false },
        TrackCase { 200, ORDER_OK(EV("12", "Ridicata pe borderou", "2025-11-25 12:00:00")), "Ridicata pe borderou",
                    "2025-11-25 12:00:00", false },
        TrackCase { 200, ORDER_OK(EV("4", "Anulata", "2025-11-25 13:00:00")), "Anulata", "2025-11-25 13:00:00", false },
        TrackCase {
            200,
            ORDER_OK(EV("2", "Ridicata", "2025-11-25 11:30:00") "," EV("0", "In asteptare", "2025-11-26 09:00:00")),
            "In asteptare", "", false },
        TrackCase { 200, ORDER_OK(EV("\"02\"", "Ridicata", "2025-11-25 11:30:00")), "Ridicata", "", false },
        TrackCase { 200, R"({"status":"success","data":[{"orderId":1,"message":"Comanda nu a fost gasita."}]})",
                    "(Eroare status Order) - In Content nu se gaseste \"events\". Content=$C", "", true },
        TrackCase { 200, R"({"status":"success","data":[]})",
                    "(Eroare status Order) - In Content nu se gaseste \"events\". Content=$C", "", true },
        TrackCase { 200, R"({"status":"success","data":[{"events":{"id":2}}]})",
                    "(Eroare status Order) - \"events\" nu este o lista. Content = $C", "", true },
        TrackCase { 200, ORDER_OK(""), "(Eroare status Order) - Lista \"events\" este goala. Content = $C", "", true },
        TrackCase { 200, ORDER_OK("{\"id\":4,\"name\":\"Anulata\"}"),
                    "(Eroare status Order) - Ultimul eveniment nu contine \"date\". Content = $C", "", true },
        TrackCase { 200, R"({"status":"error","message":"x"})", "(Eroare status Order) - Content = $C", "", true },
        TrackCase { 200, "", "(Eroare status Order) - Content = $C", "", true },
        TrackCase { 403, R"({"status":"error"})", "(Eroare status Order) - StatusCode = 403, content = $C", "",
                    true }));

// Tests that chain several calls and then check the request log and the label file on disk.
class CourierFollowUp : public CourierTest
{
protected:
    // Reads a whole file; when it can't be opened the result is "<missing>", so a comparison with
    // expected bytes, even empty ones, fails visibly instead of matching.
    QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(CourierFollowUp, TrackingAndLabelOfABookedShipment)
{
    // Books an AWB first so its number can be tracked and printed in the same test.
    const QString number = courier->procAwbFanCourierInternAWB(base(), user(), pass(), smallAwbJson(clientId()));

    QString status, date, content;
    // The simulator gets an event history for the number; the third step is expected to report a
    // transit status with no date, and the seventh, with "delivery", "Livrat" with a 19-character
    // date such as "2023-11-29 10:15:00".
    sim().setAwbEvents(number, 3);
    courier->procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), number, status, date, content);
    EXPECT_EQ(status, QStringLiteral("Expeditie in tranzit spre depozitul de destinatie"));
    EXPECT_EQ(date, QString());
    sim().setAwbEvents(number, 7, QStringLiteral("delivery"));
    courier->procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), number, status, date, content);
    EXPECT_EQ(status, QStringLiteral("Livrat"));
    EXPECT_EQ(date.size(), 19) << date.toStdString();
    // content must equal the raw body the client kept in RESTResponse1.
    EXPECT_EQ(content, courier->RESTResponse1.content);

    const QString path = courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), number);
    // The returned path must hold bytes starting with the PDF marker.
    EXPECT_TRUE(fileBytes(path).startsWith("%PDF-"));

    const auto log = sim().log();
    // Five requests in all; index 2 is the first tracking call and index 4 the label call, whose
    // queries carry the client id, the number under the percent-encoded array key ("awb[]" becomes
    // "awb%5B%5D") and the language.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2].method, QStringLiteral("GET"));
    EXPECT_EQ(log[2].path, QStringLiteral("/reports/awb/tracking"));
    EXPECT_EQ(log[2].query, QStringLiteral("clientId=7032158&awb%5B%5D=") + number + QStringLiteral("&language=ro"));
    EXPECT_EQ(log[4].method, QStringLiteral("GET"));
    EXPECT_EQ(log[4].path, QStringLiteral("/awb/label"));
    EXPECT_EQ(log[4].query,
              QStringLiteral("clientId=7032158&awbs%5B%5D=") + number + QStringLiteral("&pdf=1&language=ro"));
}

TEST_F(CourierFollowUp, OrderTrackingQueryAndCompletion)
{
    // The simulator answers with order ids as strings; with the token cleared the test expects
    // three requests in all, the tracking one last.
    sim().setOrderIdsAsStrings(true);
    courier->vTokenFanCourier.clear();
    const QString id =
        courier->procAwbFanCourierOrder(base(), user(), pass(), smallOrderJson(clientId(), QDate(2030, 1, 15)));

    QString status, date, content;
    sim().setOrderEvents(id, 3);
    courier->procAwbFanCourierOrderStatus(base(), user(), pass(), clientId(), id, status, date, content);
    // Third step of the order history is expected to be "Ridicata" with a full 19-character date.
    EXPECT_EQ(status, QStringLiteral("Ridicata"));
    EXPECT_EQ(date.size(), 19) << date.toStdString();

    const auto log = sim().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].path, QStringLiteral("/reports/orders/tracking"));
    EXPECT_EQ(log[2].query, QStringLiteral("clientId=7032158&orderId%5B%5D=") + id + QStringLiteral("&language=ro"));
}

// What the follow-up list reads: the last event's id, whether the courier wrote it as a number or a string, and its
// date, for every event and not only a final one.
TEST_F(CourierFollowUp, BatchTrackingKeepsTheLastEventsIdAndDate)
{
    // Account fields travel as one value for the batch trackers.
    const CourierAccount account { base(), user(), pass(), clientId() };
    // One answer holds both orders: 101 with a numeric id and events 0 then 3, and 102 with a
    // string id and the string event id "8".
    sim().answer(
        QStringLiteral("GET"), QStringLiteral("/reports/orders/tracking"), 200,
        R"({"status":"success","data":[)"
        R"({"orderId":101,"events":[{"id":0,"name":"In asteptare","date":"2025-09-01 09:00:00"},)"
        R"({"id":3,"name":"Neridicata","date":"2025-09-02 18:00:00"}]},)"
        R"({"orderId":"102","events":[{"id":"8","name":"Expeditor negasit","date":"2025-09-03 10:00:00"}]}]})");
    // Results are keyed by the requested id text, so "101" finds the entry the answer gave as a
    // number.
    const std::optional<TrackedRows> orders =
        courier->trackOrders(account, { QStringLiteral("101"), QStringLiteral("102") });
    ASSERT_TRUE(orders);
    const TrackedStatus& missed = *orders->at(QStringLiteral("101")).tracked;
    EXPECT_EQ(missed.eventId, QStringLiteral("3"));
    EXPECT_EQ(missed.eventDate, QStringLiteral("2025-09-02 18:00:00"));
    // dataFinalizare stays empty when the last event has id 3.
    EXPECT_EQ(missed.dataFinalizare, QString());
    EXPECT_EQ(orders->at(QStringLiteral("102")).tracked->eventId, QStringLiteral("8"));

    // AWB batch: 201 has an event with a date, 202 only a message, 203 an event without a date.
    sim().answer(QStringLiteral("GET"), QStringLiteral("/reports/awb/tracking"), 200,
                 R"({"status":"success","data":[)"
                 R"({"awbNumber":201,"events":[{"id":"S6","name":"Refuz primire","date":"2025-09-04 12:00:00"}]},)"
                 R"({"awbNumber":"202","message":"AWB-ul a fost inregistrat de catre clientul expeditor"},)"
                 R"({"awbNumber":"203","events":[{"id":"S1","name":"Expeditie in livrare"}]}]})");
    const std::optional<TrackedRows> awbs =
        courier->trackAwbs(account, { QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("203") });
    ASSERT_TRUE(awbs);
    EXPECT_EQ(awbs->at(QStringLiteral("201")).tracked->eventId, QStringLiteral("S6"));
    EXPECT_EQ(awbs->at(QStringLiteral("201")).tracked->eventDate, QStringLiteral("2025-09-04 12:00:00"));
    // A message-only entry still gets a row, with an empty event id.
    EXPECT_EQ(awbs->at(QStringLiteral("202")).tracked->eventId, QString());
    EXPECT_EQ(awbs->at(QStringLiteral("203")).tracked->eventId, QStringLiteral("S1"));
    EXPECT_EQ(awbs->at(QStringLiteral("203")).tracked->eventDate, QString());
}

// The label is written byte for byte, a later smaller label replaces it completely, and a refused
// request leaves the file and folder as they were.
TEST_F(CourierFollowUp, LabelIsWrittenWholeAndReplaced)
{
    courier->vTokenFanCourier = QStringLiteral("t");
    const QString expectedPath = m_labels.path() + QStringLiteral("/awb.pdf");
    // The explicit length 20 takes the literal's 19 characters and its terminating NUL, so the
    // bytes after the embedded NUL stay in the array; the 10 MiB tail makes the label large.
    QByteArray first("%PDF-1.4\n\0\x01\xff binary", 20);
    first.append(QByteArray(10 * 1024 * 1024, 'L'));
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, first, QStringLiteral("application/pdf"));
    EXPECT_EQ(courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("1")), expectedPath);
    // Byte-for-byte equality shows nothing in the binary prefix was altered or cut short.
    EXPECT_TRUE(fileBytes(expectedPath) == first);

    const QByteArray second = "%PDF-1.7\n%%EOF\n";
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, second, QStringLiteral("application/pdf"));
    EXPECT_EQ(courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("2")), expectedPath);
    // Exact equality with the shorter label shows no tail of the 10 MiB one is left behind.
    EXPECT_EQ(fileBytes(expectedPath), second);

    const QByteArray refused = R"({"status":"fail","message":"AWB inexistent"})";
    // A 404 must raise the status error and keep the earlier file.
    sim().answer(QString(), QStringLiteral("/awb/label"), 404, refused);
    QString path = QStringLiteral("untouched");
    EXPECT_EQ(errorOf([&] {
                  path = courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("3"));
              }),
              QStringLiteral("(Eroare print AWB) - StatusCode = 404, content = ") + QString::fromUtf8(refused));
    // The error stops the call before the assignment, so path keeps its sentinel.
    EXPECT_EQ(path, QStringLiteral("untouched"));
    EXPECT_EQ(fileBytes(expectedPath), second);
    // Hidden entries are listed too, so any leftover file beside awb.pdf would show.
    EXPECT_EQ(QDir(m_labels.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("awb.pdf") });
}

// A 200 answer that is not a PDF is the courier saying why there is no label: it is neither saved nor returned.
TEST_F(CourierFollowUp, AnswerThatIsNotAPdfIsNoLabel)
{
    const QByteArray earlier = "%PDF-1.4 earlier label";
    // long301 is 6 + 295 = 301 characters, so the HTML body is 308 long and its expected reason is
    // the first 300, cut inside the run of x.
    const QString long301 = QStringLiteral("<html>") + QString(295, u'x');
    const struct
    {
        const char* name;
        QByteArray body;
        QString contentType;
        QString reason; // what follows "Eticheta AWB 7000170290031 nu a fost primita."
    } cases[] = {
        { "JSON with a message", R"({"status":"fail","message":"AWB-ul 7000170290031 nu a fost gasit."})",
          QStringLiteral("application/json"), QStringLiteral(" AWB-ul 7000170290031 nu a fost gasit.") },
        { "JSON with a numeric message", R"({"status":"fail","message":42})", QStringLiteral("application/json"),
          QStringLiteral(" 42") },
        { "JSON without a message", R"({"status":"fail","data":[]})", QStringLiteral("application/json"),
          QStringLiteral(" {\"status\":\"fail\",\"data\":[]}") },
        { "JSON with a null message", R"({"status":"error","message":null})", QStringLiteral("application/json"),
          QStringLiteral(" {\"status\":\"error\",\"message\":null}") },
        { "a few bytes", "%PD", QStringLiteral("application/pdf"), QStringLiteral(" %PD") },
        { "an empty body", "", QStringLiteral("application/pdf"), QString() },
        { "a page of HTML", (long301 + QStringLiteral("</html>")).toUtf8(), QStringLiteral("text/html"),
          u' ' + long301.left(300) },
        { "the PDF marker later on", "\n%PDF-1.4", QStringLiteral("application/pdf"), QStringLiteral(" \n%PDF-1.4") },
    };
    courier->vTokenFanCourier = QStringLiteral("t");
    const QString target = m_labels.path() + QStringLiteral("/awb.pdf");
    // A valid label is stored first; every later case must leave exactly these bytes in place.
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, earlier, QStringLiteral("application/pdf"));
    ASSERT_EQ(courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("1")), target);
    // Each 200 answer whose body does not start with "%PDF-" must fail. The reason is the JSON
    // message (a number printed as "42"), otherwise the body after a space; an empty body gives no
    // reason, and a marker after a newline does not count.
    for (const auto& c : cases) {
        // Names the case in any failure from this iteration.
        SCOPED_TRACE(c.name);
        sim().answer(QString(), QStringLiteral("/awb/label"), 200, c.body, c.contentType);
        QString path = QStringLiteral("untouched");
        EXPECT_EQ(errorOf([&] {
                      path = courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(),
                                                              QStringLiteral("7000170290031"));
                  }),
                  QStringLiteral("Eticheta AWB 7000170290031 nu a fost primita.") + c.reason);
        EXPECT_EQ(path, QStringLiteral("untouched"));
        EXPECT_EQ(fileBytes(target), earlier);
        EXPECT_EQ(QDir(m_labels.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList { QStringLiteral("awb.pdf") });
    }
}

TEST_F(CourierFollowUp, UnwritableLabelFailsWithTheFileError)
{
    // A directory named awb.pdf takes the label's place, so the write must fail.
    ASSERT_TRUE(QDir(m_labels.path()).mkdir(QStringLiteral("awb.pdf")));
    courier->vTokenFanCourier = QStringLiteral("t");
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, "%PDF-1.4", QStringLiteral("application/pdf"));
    QString path = QStringLiteral("untouched");
    const QString message = errorOf(
        [&] { path = courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("1")); });
    const QString prefix =
        QStringLiteral("Nu s-a putut scrie fisierul ") + m_labels.path() + QStringLiteral("/awb.pdf: ");
    // The message starts with the file path and goes on with the system's reason, so only the
    // prefix and that something follows it are checked.
    EXPECT_TRUE(message.startsWith(prefix)) << message.toStdString();
    EXPECT_GT(message.size(), prefix.size());
    EXPECT_EQ(path, QStringLiteral("untouched"));
    // The blocking directory is left in place.
    EXPECT_TRUE(QFileInfo(m_labels.path() + QStringLiteral("/awb.pdf")).isDir());
}

TEST_F(CourierFollowUp, DefaultLabelDirectoryIsPrivateToTheUser)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    // The previous value is kept so the environment can be restored, unset again if it was unset.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // A default-constructed client is expected to place its label under <XDG_DATA_HOME>/wColvarin.
    TfProcAwbTerti defaults;
    const QString expected = dataHome.path() + QStringLiteral("/wColvarin/awb.pdf");
    EXPECT_EQ(defaults.labelFilePath(), expected);

    defaults.vTokenFanCourier = QStringLiteral("t");
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, "%PDF-1.4", QStringLiteral("application/pdf"));
    const QString path = defaults.procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("1"));
    // Restored right after the call and before the checks, so the override does not reach later
    // tests.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(path, expected);
    EXPECT_EQ(fileBytes(path), QByteArray("%PDF-1.4"));
    // 0x0077 masks Qt's group and other permission bits; none may be set on the label's folder.
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
}

} // namespace

TEST(LabelPath, FileNameJoinsTheFolderOrStandsAlone)
{
    const struct
    {
        const char* folder;
        const char* path;
    } cases[] = {
        { "", "awb.pdf" }, // no folder could be determined: the working directory's file
        { "/var/lib/wColvarin", "/var/lib/wColvarin/awb.pdf" },
        { "/var/lib/wColvarin/", "/var/lib/wColvarin/awb.pdf" },
        { "/", "/awb.pdf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfProcAwbTerti::labelPathIn(QString::fromUtf8(c.folder)), QString::fromUtf8(c.path)) << c.folder;
}
