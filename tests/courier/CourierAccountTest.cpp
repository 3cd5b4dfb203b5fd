/*
 * Checks that each courier operation taking an account first logs in, then sends one request to
 * that account's base URL. The login carries the account's user and password. The request carries
 * the token just issued, plus either the account's client id as the first query field or the JSON
 * the caller passed as body. Each table row scripts one answer on the simulator and runs its call,
 * then the loop reads the simulator's log. A second test checks that an operation's login follows
 * that operation's address after a failed login to a dead one.
 */
#include "CourierFixture.h"

#include <QDate>

namespace {

// One row of the table: the request the simulator must receive, the answer it gives back, and the
// call that triggers it. The name serves only as the trace label when a check fails.
struct AccountCase
{
    const char* name;
    const char* method;
    const char* path;
    int status;
    QByteArray answer;
    // Calls the operation on the shared client with the shared account and checks the operation's
    // own result. The loop checks only what reached the server.
    std::function<void(TfProcAwbTerti&, const CourierAccount&)> run;
    // When false, the loop instead expects the request body to be exactly the JSON the case passed
    // in.
    bool asksForTheClient; // the account's client id is the request's first field
};

// A tracking answer with one event for number 9. The status cases expect the event's name and
// date, and the raw body kept as text byte for byte.
const QByteArray awbTracked = R"({"status":"success","data":[{"awbNumber":"9","events":)"
                              R"([{"id":"S2","name":"Livrat","date":"2025-03-04 10:05:00"}]}]})";
// The same shape keyed by orderId, used by both order tracking cases.
const QByteArray orderTracked = R"({"status":"success","data":[{"orderId":"9","events":)"
                                R"([{"id":"2","name":"Ridicata","date":"2025-03-03 12:00:00"}]}]})";

// Every operation that takes the account, with a token to get first: the login carries the account's user and
// password, the request the account's client id, both go to the account's base URL. The simulator knows only this
// account, so a value taken from anywhere else is refused.
TEST(CourierAccountForms, EveryOperationLogsInAndAsksWithTheAccount)
{
    // The simulator gets its own user, password and client id, so only requests built from these
    // exact values pass its login and client-id checks.
    CourierSimOptions simOptions;
    simOptions.user = QStringLiteral("cont-firma");
    simOptions.pass = QStringLiteral("parola-firma");
    simOptions.clientId = QStringLiteral("4242");
    CourierSim sim(simOptions);
    // A temporary label directory, so the label case writes its PDF somewhere that is removed
    // afterwards.
    QTemporaryDir labels;
    ASSERT_TRUE(labels.isValid());
    CourierOptions options;
    options.labelDirectory = labels.path();
    TfProcAwbTerti courier(options);
    const CourierAccount account { sim.baseUrl(), simOptions.user, simOptions.pass, simOptions.clientId };
    // Every scripted answer names 9 as the created or tracked number, so each case can compare
    // against this one string.
    const QString nr = QStringLiteral("9");

    // The two creating cases read the new number from different shapes: a response array holding a
    // numeric awbNumber at status 200, and a data object holding a numeric id at status 201. Both
    // are expected back as the string 9.
    const AccountCase cases[] = {
        { "intern AWB", "POST", "/intern-awb", 200, R"({"response":[{"awbNumber":9}]})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              EXPECT_EQ(c.procAwbFanCourierInternAWB(a, QStringLiteral("{\"x\":1}")), nr);
          },
          false },
        { "order", "POST", "/order", 201, R"({"data":{"id":9}})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              EXPECT_EQ(c.procAwbFanCourierOrder(a, QStringLiteral("{\"x\":1}")), nr);
          },
          false },
        { "delete AWB", "DELETE", "/awb", 200, R"({"status":"success"})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) { c.procAwbFanCourierDeleteAwb(a, nr); }, true },
        { "delete order", "DELETE", "/order", 200, R"({"status":"success"})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) { c.procAwbFanCourierDeleteOrder(a, nr); }, true },
        { "label", "GET", "/awb/label", 200, "%PDF-1.4",
          [&](TfProcAwbTerti& c, const CourierAccount& a) { c.procAwbFanCourierAWBPdf(a, nr); }, true },
        { "AWB status", "GET", "/reports/awb/tracking", 200, awbTracked,
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              // The single call returns the event's name, its date and the untouched body
              // together.
              const TrackingAnswer answer = c.procAwbFanCourierAWBStatus(a, nr);
              EXPECT_EQ(answer.status, QStringLiteral("Livrat"));
              EXPECT_EQ(answer.dataFinalizare, QStringLiteral("2025-03-04 10:05:00"));
              EXPECT_EQ(answer.raspunsFan, QString::fromUtf8(awbTracked));
          },
          true },
        { "order status", "GET", "/reports/orders/tracking", 200, orderTracked,
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              const TrackingAnswer answer = c.procAwbFanCourierOrderStatus(a, nr);
              EXPECT_EQ(answer.status, QStringLiteral("Ridicata"));
              EXPECT_EQ(answer.dataFinalizare, QStringLiteral("2025-03-03 12:00:00"));
              EXPECT_EQ(answer.raspunsFan, QString::fromUtf8(orderTracked));
          },
          true },
        { "AWBs tracked together", "GET", "/reports/awb/tracking", 200, awbTracked,
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              // Batch tracking gives an empty optional on failure; here it must hold a row keyed
              // by the asked number, carrying the parsed event.
              const std::optional<TrackedRows> rows = c.trackAwbs(a, { nr });
              ASSERT_TRUE(rows && rows->contains(nr));
              EXPECT_EQ(rows->at(nr).tracked->status, QStringLiteral("Livrat"));
          },
          true },
        { "orders tracked together", "GET", "/reports/orders/tracking", 200, orderTracked,
          [&](TfProcAwbTerti& c, const CourierAccount& a) {
              const std::optional<TrackedRows> rows = c.trackOrders(a, { nr });
              ASSERT_TRUE(rows && rows->contains(nr));
              EXPECT_EQ(rows->at(nr).tracked->status, QStringLiteral("Ridicata"));
          },
          true },
        { "AWBs of a day", "GET", "/reports/awb", 200, R"({"status":"success","data":[]})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) { EXPECT_TRUE(c.awbsOfDay(a, QDate(2025, 3, 4)).empty()); },
          true },
        { "orders of a day", "GET", "/reports/orders", 200, R"({"status":"success","data":[]})",
          [&](TfProcAwbTerti& c, const CourierAccount& a) { EXPECT_TRUE(c.ordersOfDay(a, QDate(2025, 3, 4)).empty()); },
          true },
    };
    for (const AccountCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both the simulator and the token makes every case start without a token, so
        // each must log in on its own and the log holds exactly two entries.
        sim.reset();
        courier.vTokenFanCourier.clear();
        ScriptedAnswer scripted;
        scripted.method = QString::fromLatin1(c.method);
        scripted.path = QString::fromLatin1(c.path);
        scripted.status = c.status;
        scripted.body = c.answer;
        // The label case answers with PDF bytes, so its content type is picked from the leading
        // marker; every other case answers JSON.
        scripted.contentType =
            c.answer.startsWith("%PDF") ? QStringLiteral("application/pdf") : QStringLiteral("application/json");
        sim.script(scripted);

        // An exception here ends the whole test, not just this case, since the log checks after it
        // would mean nothing.
        ASSERT_NO_THROW(c.run(courier, account));

        const auto log = sim.log();
        // One login plus the one operation request; a second login or a repeated request would
        // make it three.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].path, QStringLiteral("/login"));
        // The login is form-encoded with user first, then password.
        EXPECT_EQ(log[0].body, QByteArray("username=cont-firma&password=parola-firma"));
        EXPECT_EQ(log[1].method, QString::fromLatin1(c.method));
        EXPECT_EQ(log[1].path, QString::fromLatin1(c.path));
        // The token compared is the one the client stored after this login, so the header must
        // carry exactly what the simulator issued.
        EXPECT_EQ(log[1].header(QStringLiteral("authorization")), QStringLiteral("Bearer ") + courier.vTokenFanCourier);
        // Cases without the client id are the two creating calls, whose body must be forwarded
        // unchanged.
        if (c.asksForTheClient)
            EXPECT_TRUE(log[1].query.startsWith(QStringLiteral("clientId=4242&"))) << log[1].query.toStdString();
        else
            EXPECT_EQ(log[1].body, QByteArray("{\"x\":1}"));
    }
}

// The base URL is set once per operation, before its login: a login needed by an operation goes where the
// operation goes, not where the last request went.
TEST_F(CourierTest, LoginGoesWhereTheOperationGoes)
{
    // The port of a simulator destroyed at once, so any connection to it is refused.
    int deadPort = 0;
    {
        CourierSim gone;
        deadPort = gone.port();
    }
    const CourierAccount live { base(), user(), pass(), clientId() };
    CourierAccount gone = live;
    gone.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);

    // The login to the dead address fails in the transport and must store no token, so the next
    // operation has to log in by itself.
    EXPECT_THROW(courier->procAwbFanCourierLogin(gone), TransportError);
    ASSERT_TRUE(courier->vTokenFanCourier.isEmpty());
    sim().answer(QStringLiteral("GET"), QStringLiteral("reports/awb/tracking"), 200, awbTracked);
    // This operation logs in again before tracking and must reach the live simulator for both
    // requests.
    EXPECT_EQ(courier->procAwbFanCourierAWBStatus(live, QStringLiteral("9")).status, QStringLiteral("Livrat"));
    const auto log = sim().log();
    // Only two entries: the failed login never reached this simulator.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, QStringLiteral("/login"));
    EXPECT_EQ(log[1].path, QStringLiteral("/reports/awb/tracking"));

    // An explicit login goes to its own account's address too, whatever the last operation used.
    EXPECT_THROW(courier->procAwbFanCourierLogin(gone), TransportError);
    // The count stays at two, so the second failing login went to the dead port and not to the
    // live address used last.
    EXPECT_EQ(sim().log().size(), 2u);
}

} // namespace
