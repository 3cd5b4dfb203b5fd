/*
 * Exercises the courier client's token handling, request encoding, error messages and HTTP
 * transport against the local simulator. The token tests check that the first operation logs in
 * and later ones reuse the token, that a refused token is kept until the next login, and that any
 * failed login leaves the earlier token in place. Parameterized suites map login answers and 5xx
 * statuses to exact error texts. The transport tests cover busy answers and their wait, refused
 * connections, unparsable URLs, read and whole-request time-outs, dropped connections, redirects,
 * cookies, closed kept-alive connections, the body size limit and certificate checks.
 */
#include "CourierFixture.h"
#include "TestRunner.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

const QByteArray trackingUnknown =
    R"({"status":"success","data":[{"awbNumber":"1","message":"AWB-ul nu a fost gasit."}]})";

class CourierToken : public CourierTest
{
protected:
    // Runs the status call that takes loose credentials and out parameters, then discards the
    // results; the tests using it look only at the requests it causes.
    void track(const QString& baseUrl)
    {
        QString status, date, content;
        courier->procAwbFanCourierAWBStatus(baseUrl, user(), pass(), clientId(), QStringLiteral("1"), status, date,
                                            content);
    }
};

TEST_F(CourierToken, FirstOperationLogsInAndTheNextDoesNot)
{
    // The token is empty at start, so the first call must log in and the second must reuse that
    // token: three requests in all.
    track(base());
    track(base());

    const auto log = sim().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, QStringLiteral("POST"));
    EXPECT_EQ(log[0].path, QStringLiteral("/login"));
    EXPECT_EQ(log[0].body, QByteArray("username=clienttest&password=testing"));
    // The login is a form post and carries no bearer header.
    EXPECT_EQ(log[0].header(QStringLiteral("content-type")), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(log[0].header(QStringLiteral("authorization")), QString());
    ASSERT_FALSE(courier->vTokenFanCourier.isEmpty());
    // Every request after the login carries the stored token as a bearer header.
    for (std::size_t i = 1; i < log.size(); ++i) {
        EXPECT_EQ(log[i].method, QStringLiteral("GET"));
        EXPECT_EQ(log[i].path, QStringLiteral("/reports/awb/tracking"));
        EXPECT_EQ(log[i].header(QStringLiteral("authorization")),
                  QStringLiteral("Bearer ") + courier->vTokenFanCourier);
    }
    // The login, then both queries, on one kept-alive connection.
    EXPECT_EQ(sim().connections(), 1);
}

TEST_F(CourierToken, ExplicitLoginReplacesTheToken)
{
    // A token already present does not stop an explicit login from fetching a new one; tokens
    // issued by the simulator contain a pipe character.
    courier->vTokenFanCourier = QStringLiteral("old-token");
    courier->procAwbFanCourierLogin(base(), user(), pass());
    EXPECT_NE(courier->vTokenFanCourier, QStringLiteral("old-token"));
    EXPECT_TRUE(courier->vTokenFanCourier.contains(u'|'));

    // A numeric token is accepted and stored as its decimal text, 12345.
    sim().answer(QStringLiteral("POST"), QStringLiteral("/login"), 200, R"({"data":{"token":12345}})");
    courier->procAwbFanCourierLogin(base(), user(), pass());
    EXPECT_EQ(courier->vTokenFanCourier, QStringLiteral("12345"));
}

TEST_F(CourierToken, RejectedTokenStaysUntilTheNextLogin)
{
    courier->procAwbFanCourierLogin(base(), user(), pass());
    const QString token = courier->vTokenFanCourier;
    // From here the simulator refuses every token it issued earlier, so the next calls get 401.
    sim().expireTokens();

    QString status, date, content;
    const QString message = errorOf([&] {
        courier->procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), QStringLiteral("1"), status, date,
                                            content);
    });
    // A 401 on an operation becomes an error carrying status and body; the client neither clears
    // the token nor logs in again.
    EXPECT_TRUE(message.startsWith(QStringLiteral("(Eroare status AWB) - StatusCode = 401, content = {")))
        << message.toStdString();
    EXPECT_EQ(courier->vTokenFanCourier, token);

    // A scripted 401 on the create call behaves the same, with the full body quoted in its
    // message.
    sim().answer(QStringLiteral("POST"), QStringLiteral("intern-awb"), 401, R"({"message":"Unauthenticated."})");
    EXPECT_EQ(errorOf([&] { courier->procAwbFanCourierInternAWB(base(), user(), pass(), QStringLiteral("{}")); }),
              QStringLiteral("(Eroare AWB Intern) - StatusCode = 401, content = {\"message\":\"Unauthenticated.\"}"));
    EXPECT_EQ(courier->vTokenFanCourier, token);

    const auto log = sim().log();
    ASSERT_EQ(log.size(), 3u); // one login only
    // The third request, the create call, still sent the token from the single login.
    EXPECT_EQ(log[2].header(QStringLiteral("authorization")), QStringLiteral("Bearer ") + token);
}

TEST_F(CourierToken, FailedImplicitLoginStopsTheOperation)
{
    // The login is refused while an operation needs a token.
    sim().answer(QStringLiteral("POST"), QStringLiteral("/login"), 401,
                 R"({"status":"error","message":"These credentials do not match our records."})");
    // The operation stops with the token error and the status, sends nothing after the login, and
    // stores no token.
    EXPECT_EQ(errorOf([&] {
                  courier->procAwbFanCourierDeleteOrder(base(), user(), pass(), clientId(), QStringLiteral("5"));
              }),
              QStringLiteral("Eroare token, StatusCode = 401"));
    EXPECT_EQ(sim().log().size(), 1u);
    EXPECT_TRUE(courier->vTokenFanCourier.isEmpty());
}

TEST_F(CourierToken, BaseUrlWithOrWithoutTrailingSlashGivesTheSamePaths)
{
    // Three spellings of one base URL: bare, with a trailing slash, and padded with spaces around
    // a trailing slash. Each must yield the same request paths, with no doubled or lost slash.
    for (const QString& baseUrl : { base(), base() + u'/', QStringLiteral("  ") + base() + QStringLiteral("/ ") }) {
        sim().reset();
        // The token is cleared so each spelling's login is logged as well.
        courier->vTokenFanCourier.clear();
        track(baseUrl);
        // The label call needs a PDF answer scripted for it.
        sim().answer(QStringLiteral("GET"), QStringLiteral("awb/label"), 200, "%PDF-1.4");
        courier->procAwbFanCourierAWBPdf(baseUrl, user(), pass(), clientId(), QStringLiteral("1"));
        const auto log = sim().log();
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].path, QStringLiteral("/login")) << baseUrl.toStdString();
        EXPECT_EQ(log[1].path, QStringLiteral("/reports/awb/tracking")) << baseUrl.toStdString();
        EXPECT_EQ(log[2].path, QStringLiteral("/awb/label")) << baseUrl.toStdString();
    }
}

// One login answer and the exact error text expected from it.
struct LoginCase
{
    int status;
    const char* body;
    const char* expected;

    // Gives each parameter a readable name in the test output.
    friend void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.status << " " << c.body; }
};

class LoginFailure : public CourierTest, public ::testing::WithParamInterface<LoginCase>
{ };

TEST_P(LoginFailure, KeepsTheEarlierToken)
{
    // Whatever the failure, the token set before the login must survive it unchanged.
    courier->vTokenFanCourier = QStringLiteral("old-token");
    sim().answer(QStringLiteral("POST"), QStringLiteral("/login"), GetParam().status, GetParam().body);
    EXPECT_EQ(errorOf([&] { courier->procAwbFanCourierLogin(base(), user(), pass()); }),
              QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(courier->vTokenFanCourier, QStringLiteral("old-token"));
}

// Statuses 401, 422 and 201 give the token error with that status. A 200 whose data.token is
// missing, null, empty or an object gives the generic token error, and so does a 200 whose body is
// not a JSON object. A 503 gives the bare status line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailure,
    ::testing::Values(
        LoginCase { 401, R"({"status":"error","message":"These credentials do not match our records."})",
                    "Eroare token, StatusCode = 401" },
        LoginCase { 422, R"({"status":"fail"})", "Eroare token, StatusCode = 422" },
        LoginCase { 201, R"({"data":{"token":"1|x"}})", "Eroare token, StatusCode = 201" },
        LoginCase { 200, R"({"data":{}})", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, R"({"token":"1|x"})", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, "<html>maintenance</html>", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, R"({"data":{"token":null}})", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, R"({"data":{"token":""}})", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, R"({"data":{"token":{"a":1}}})", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        // JSON that is not an object: the body is not echoed, it can hold a token.
        LoginCase { 200, R"([{"data":{"token":"1|x"}}])", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, R"("1|x")", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, "[]", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 200, "42", "(procAwbFanCourierLogin) - Eroare obtinere token." },
        LoginCase { 503, "{}", "HTTP/1.1 503 Service Unavailable" }));

TEST(CourierEncoding, ValuesAreEncodedAndReachTheServerIntact)
{
    CourierSimOptions options;
    // The password holds characters that mean something in form encoding, plus a non-ASCII letter,
    // so each must be percent-encoded.
    options.pass = QStringLiteral("p&a=s+s% ș");
    CourierSim sim(options);
    // Built with default options; only the login and delete calls are made, so no label directory
    // is needed.
    TfProcAwbTerti courier;

    courier.procAwbFanCourierLogin(sim.baseUrl(), options.user, options.pass);
    EXPECT_FALSE(courier.vTokenFanCourier.isEmpty());

    ScriptedAnswer deleted;
    deleted.path = QStringLiteral("/awb");
    deleted.body = R"({"status":"success"})";
    sim.script(deleted);
    // The number contains & and =, which must arrive escaped inside the single awb value rather
    // than split into a second field.
    courier.procAwbFanCourierDeleteAwb(sim.baseUrl(), options.user, options.pass, QStringLiteral("7032158"),
                                       QStringLiteral("1&awb=2"));

    const auto log = sim.log();
    ASSERT_EQ(log.size(), 2u);
    // Space becomes + and the two-byte UTF-8 letter becomes two escapes; & = + % become %26 %3D
    // %2B %25.
    EXPECT_EQ(log[0].body, QByteArray("username=clienttest&password=p%26a%3Ds%2Bs%25+%C8%99"));
    EXPECT_EQ(log[1].method, QStringLiteral("DELETE"));
    // The client id comes first, then the number with & as %26 and = as %3D.
    EXPECT_EQ(log[1].query, QStringLiteral("clientId=7032158&awb=1%26awb%3D2"));
}

// A 5xx status and the status line expected as the whole error message.
struct ServerErrorCase
{
    int status;
    const char* statusLine;

    friend void PrintTo(const ServerErrorCase& c, std::ostream* os) { *os << c.status; }
};

class ServerError : public CourierTest, public ::testing::WithParamInterface<ServerErrorCase>
{ };

TEST_P(ServerError, FailsWithTheStatusLine)
{
    const QString expected = QString::fromUtf8(GetParam().statusLine);
    // A token is preset so no implicit login happens and each call makes exactly one request.
    courier->vTokenFanCourier = QStringLiteral("t");
    QString status, date, content;
    // One create, one tracking, one delete and one login call. All four must report a 5xx by the
    // status line alone, not by the operation's own error text.
    const std::vector<std::pair<QString, std::function<void()>>> operations {
        { QStringLiteral("/order"),
          [&] {
              courier->procAwbFanCourierOrder(base(), user(), pass(), QStringLiteral("{}"));
          } },
        { QStringLiteral("/reports/orders/tracking"),
          [&] {
              courier->procAwbFanCourierOrderStatus(base(), user(), pass(), clientId(), QStringLiteral("1"), status,
                                                    date, content);
          } },
        { QStringLiteral("/awb"),
          [&] {
              courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("1"));
          } },
        { QStringLiteral("/login"),
          [&] {
              courier->procAwbFanCourierLogin(base(), user(), pass());
          } },
    };
    for (const auto& [path, operation] : operations) {
        // The method is left empty while the paths are served to POST, GET and DELETE calls alike.
        sim().answer(QString(), path, GetParam().status, R"({"status":"error"})");
        EXPECT_EQ(errorOf(operation), expected) << path.toStdString();
        // After the throw, the client's last response still holds the status code.
        EXPECT_EQ(courier->RESTResponse1.statusCode, GetParam().status);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerError,
                         ::testing::Values(ServerErrorCase { 500, "HTTP/1.1 500 Internal Server Error" },
                                           ServerErrorCase { 502, "HTTP/1.1 502 Bad Gateway" },
                                           ServerErrorCase { 503, "HTTP/1.1 503 Service Unavailable" }));

class CourierTransport : public CourierTest
{ };

// 408 and 429 are "not done, ask again later", with the wait the courier asked for; a 5xx keeps its status.
TEST_F(CourierTransport, BusyAnswerCarriesItsStatusAndWait)
{
    // A token is preset so each case makes just the one scripted request.
    courier->vTokenFanCourier = QStringLiteral("t");
    const CourierAccount account { base(), user(), pass(), clientId() };
    const QByteArray tooMany = R"({"message":"Too Many Attempts."})";
    // A Retry-After given as an HTTP date one minute ahead; the expected wait for it below is 30
    // seconds.
    const QByteArray inAMinute =
        QLocale::c()
            .toString(QDateTime::currentDateTimeUtc().addSecs(60), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
            .toLatin1();
    struct Case
    {
        const char* name;
        QString path;
        int status;
        QByteArray retryAfter; // empty: not sent
        // Seconds the busy error must report.
        int wait;
        std::function<void()> operation;
        // The expected message; when it is empty the message is not checked.
        QString message;
    };
    // A seconds header gives that many seconds, and a 408 with no header gives 5. A header of 0
    // gives 0 and a delete message naming no time. Tracking calls keep their usual status-and-body
    // text.
    const Case cases[] = {
        { "AWBs tracked together", QStringLiteral("/reports/awb/tracking"), 429, "7", 7,
          [&] {
              courier->trackAwbs(account, { QStringLiteral("1"), QStringLiteral("2") });
          },
          QStringLiteral("(Eroare status AWB) - StatusCode = 429, content = ") + QString::fromUtf8(tooMany) },
        { "orders tracked together, as a date", QStringLiteral("/reports/orders/tracking"), 429, inAMinute, 30,
          [&] { courier->trackOrders(account, { QStringLiteral("1") }); }, QString() },
        { "one order's status",
          QStringLiteral("/reports/orders/tracking"),
          408,
          {},
          5,
          [&] { courier->procAwbFanCourierOrderStatus(account, QStringLiteral("1")); },
          QStringLiteral("(Eroare status Order) - StatusCode = 408, content = ") + QString::fromUtf8(tooMany) },
        { "AWB deleted", QStringLiteral("/awb"), 429, "2", 2,
          [&] { courier->procAwbFanCourierDeleteAwb(account, QStringLiteral("123")); },
          QStringLiteral("FanCourier a raspuns StatusCode = 429 la stergerea AWB-ului 123: stergerea nu a fost facuta; "
                         "se poate cere din nou peste 2 secunde.") },
        { "order deleted", QStringLiteral("/order"), 408, "0", 0,
          [&] { courier->procAwbFanCourierDeleteOrder(account, QStringLiteral("55")); },
          QStringLiteral("FanCourier a raspuns StatusCode = 408 la stergerea comenzii 55: stergerea nu a fost facuta; "
                         "se poate cere din nou.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswer busy;
        busy.path = c.path;
        busy.status = c.status;
        busy.body = tooMany;
        // Only a non-empty value is sent as the header, so the 408 case gets none.
        if (!c.retryAfter.isEmpty())
            busy.headers[QStringLiteral("Retry-After")] = QString::fromLatin1(c.retryAfter);
        sim().script(busy);
        try {
            c.operation();
            // Reaching here means nothing was thrown; an exception of any other type escapes and
            // fails the test.
            ADD_FAILURE() << "no failure";
        } catch (const CourierBusyError& e) {
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_EQ(e.wait().count(), c.wait);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }

    // A 502 on batch tracking is not a busy answer: it throws the server-error type, whose message
    // is the status line.
    sim().answer(QString(), QStringLiteral("/reports/awb/tracking"), 502, "{}");
    try {
        courier->trackAwbs(account, { QStringLiteral("1") });
        ADD_FAILURE() << "no failure";
    } catch (const ServerErrorStatus& e) {
        EXPECT_EQ(e.statusCode(), 502);
        EXPECT_EQ(e.message(), QStringLiteral("HTTP/1.1 502 Bad Gateway"));
    }
}

TEST_F(CourierTransport, RefusedConnectionNamesTheTransportError)
{
    int deadPort = 0;
    {
        CourierSim gone;
        deadPort = gone.port();
    }
    const QString deadUrl = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);
    // The transport error names the refused address, so the port number appears in it.
    const QString fromLogin = errorOf([&] { courier->procAwbFanCourierLogin(deadUrl, user(), pass()); });
    EXPECT_TRUE(fromLogin.startsWith(QStringLiteral("REST request failed: "))) << fromLogin.toStdString();
    EXPECT_TRUE(fromLogin.contains(QString::number(deadPort))) << fromLogin.toStdString();

    courier->vTokenFanCourier = QStringLiteral("t");
    const QString fromLabel =
        errorOf([&] { courier->procAwbFanCourierAWBPdf(deadUrl, user(), pass(), clientId(), QStringLiteral("1")); });
    // With a preset token the label download fails at the same point with the same text, and
    // leaves no label file behind.
    EXPECT_EQ(fromLabel, fromLogin);
    EXPECT_FALSE(QFileInfo::exists(courier->labelFilePath()));
}

TEST_F(CourierTransport, UnparsableBaseUrlFailsInTheTransport)
{
    // An empty URL, an unsupported scheme and a host with a space each fail inside the transport,
    // with an explained error.
    for (const QString& baseUrl : { QString(), QStringLiteral("ftp://127.0.0.1"), QStringLiteral("http://a b") }) {
        const QString message = errorOf([&] { courier->procAwbFanCourierLogin(baseUrl, user(), pass()); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << message.toStdString();
        // The prefix is 21 characters long, so the message must carry at least two characters of
        // reason after it.
        EXPECT_GT(message.size(), 22) << message.toStdString();
    }
}

TEST_F(CourierTransport, SilenceLongerThanTheReadTimeOutFails)
{
    CourierOptions options;
    // A read time-out far below the 5 s for which the answer is held back.
    options.http.readTimeoutMs = 500;
    TfProcAwbTerti impatient(options);
    impatient.vTokenFanCourier = QStringLiteral("t");

    ScriptedAnswer slow;
    slow.path = QStringLiteral("/awb");
    slow.body = R"({"status":"success"})";
    slow.delayMs = 5000;
    sim().script(slow);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(
        errorOf([&] { impatient.procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("1")); }),
        QStringLiteral("REST request failed: Read timed out: no data received for 500 milliseconds"));
    // A 4.5 s bound proves the request gave up at the read time-out, not when the delayed answer
    // came.
    EXPECT_LT(clock.elapsed(), 4500) << "gave up only when the answer was due";

    // A body that keeps coming, byte by byte, is not a silence, however long it takes in all.
    ScriptedAnswer trickle;
    trickle.path = QStringLiteral("/awb");
    trickle.body = R"({"status":"success"})";
    // The 20-byte body at 120 ms a byte takes about 2.4 s in all, yet no gap reaches the 500 ms
    // read time-out.
    trickle.byteDelayMs = 120;
    sim().script(trickle);
    clock.restart();
    EXPECT_EQ(impatient.procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("1")),
              QStringLiteral("OK"));
    // Over 1.5 s, so the trickle really outlasted three read time-outs and still succeeded.
    EXPECT_GT(clock.elapsed(), 1500);
}

TEST_F(CourierTransport, WholeRequestIsBoundedHoweverSteadilyTheAnswerTrickles)
{
    CourierOptions options;
    options.http.readTimeoutMs = 1000;
    // Gaps of 100 ms never reach the 1 s read time-out, so only the 2 s whole-request bound can
    // end the trickle.
    options.http.requestTimeoutMs = 2000;
    TfProcAwbTerti bounded(options);

    // Never a second of silence, six seconds in all.
    ScriptedAnswer trickle;
    // Padded to 60 bytes, so at 100 ms a byte the full answer would take 6 s.
    trickle.body = QByteArray(R"({"status":"success","data":[{"awbNumber":"1","message":""}]})").leftJustified(60);
    trickle.byteDelayMs = 100;
    struct Case
    {
        const char* path;
        const char* operation;
        std::function<void()> call;
    };
    const Case cases[] = {
        { "/login", "(procAwbFanCourierLogin)",
          [&] {
              bounded.procAwbFanCourierLogin(base(), user(), pass());
          } },
        { "/reports/awb/tracking", "(Eroare status AWB)",
          [&] {
              // A preset token keeps the tracking call from logging in, so only its own request
              // meets the trickle.
              bounded.vTokenFanCourier = QStringLiteral("t");
              QString status, date, content;
              bounded.procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), QStringLiteral("1"), status, date,
                                                 content);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        trickle.path = QString::fromLatin1(c.path);
        sim().script(trickle);
        QElapsedTimer clock;
        clock.start();
        try {
            c.call();
            ADD_FAILURE() << "no failure";
        } catch (const TransportError& e) {
            // The whole-request time-out is reported with the operation's prefix and the bound in
            // whole seconds, not as a raw transport error.
            EXPECT_EQ(e.message(),
                      QLatin1String(c.operation) + QStringLiteral(" - FanCourier nu a raspuns in 2 secunde."));
            // The error must record that the request was sent before the time-out struck.
            EXPECT_TRUE(e.requestSent());
        }
        // Well under the 6 s the trickle would need, so the bound cut it short.
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

TEST_F(CourierTransport, ConnectionClosedWithoutAnswer)
{
    courier->vTokenFanCourier = QStringLiteral("t");
    ScriptedAnswer drop;
    // The simulator closes the connection without sending any answer.
    drop.drop = true;
    sim().script(drop);
    EXPECT_EQ(errorOf([&] { courier->procAwbFanCourierInternAWB(base(), user(), pass(), QStringLiteral("{}")); }),
              QStringLiteral("REST request failed: Empty reply from server"));
}

TEST_F(CourierTransport, RedirectsAreFollowedAndTheLastStatusLineCounts)
{
    courier->vTokenFanCourier = QStringLiteral("t");
    ScriptedAnswer moved;
    moved.path = QStringLiteral("/awb");
    moved.status = 302;
    // A 302 pointing to another path on the same server.
    moved.headers = { { QStringLiteral("Location"), QStringLiteral("/elsewhere/awb") } };
    sim().script(moved);
    sim().answer(QString(), QStringLiteral("/elsewhere/awb"), 200, R"({"status":"success"})");
    EXPECT_EQ(courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("9")),
              QStringLiteral("OK"));
    const auto log = sim().log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].path, QStringLiteral("/elsewhere/awb"));
    // The redirected request still carries the bearer header.
    EXPECT_EQ(log[1].header(QStringLiteral("authorization")), QStringLiteral("Bearer t"));

    // Redirected to a 503: the error is the final status line, not the 302.
    sim().script(moved);
    sim().answer(QString(), QStringLiteral("/elsewhere/awb"), 503, "{}");
    EXPECT_EQ(
        errorOf([&] { courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("9")); }),
        QStringLiteral("HTTP/1.1 503 Service Unavailable"));
}

TEST_F(CourierTransport, CookiesAreKeptBetweenRequests)
{
    ScriptedAnswer login;
    login.path = QStringLiteral("/login");
    login.body = R"({"status":"success","data":{"token":"1|abc"}})";
    // The login answer sets a session cookie, which the following delete must send back.
    login.headers = { { QStringLiteral("Set-Cookie"), QStringLiteral("sid=s1; Path=/") } };
    sim().script(login);
    sim().answer(QString(), QStringLiteral("/awb"), 200, R"({"status":"success"})");
    courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("9"));
    const auto log = sim().log();
    ASSERT_EQ(log.size(), 2u);
    // The first request has no cookie yet; the second sends only the name and value, without the
    // Path attribute.
    EXPECT_EQ(log[0].header(QStringLiteral("cookie")), QString());
    EXPECT_EQ(log[1].header(QStringLiteral("cookie")), QStringLiteral("sid=s1"));
}

// A server closes an idle kept-alive connection now and then: the sixth time in one client's life too, a reading
// request still gets its answer (libcurl alone would give up after five such connections per handle).
TEST_F(CourierTransport, ReadingRequestsOutliveManyClosedKeptAliveConnections)
{
    // Drives the transport classes directly, with no courier client and no token.
    RestClient client { HttpOptions() };
    RestResponse response;
    RestRequest request(client, response);
    client.setBaseUrl(base());
    request.setResource(QStringLiteral("awb/label"));
    const QByteArray pdf = "%PDF-1.4 label";
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, pdf, QStringLiteral("application/pdf"));
    request.execute(); // opens the connection that the next requests reuse
    // Each round first drops the kept-alive connection on the request, then answers normally; the
    // request must still succeed and return the whole PDF every time.
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        ScriptedAnswer closed;
        closed.path = QStringLiteral("/awb/label");
        closed.drop = true;
        sim().script(closed);
        sim().answer(QString(), QStringLiteral("/awb/label"), 200, pdf, QStringLiteral("application/pdf"));
        // An empty error text means the call threw nothing.
        ASSERT_EQ(errorOf([&] { request.execute(); }), QString());
        EXPECT_EQ(response.rawBytes, pdf);
    }
}

TEST_F(CourierTransport, OversizedBodyIsRefused)
{
    HttpOptions options;
    // The limit is inclusive: a 1000-byte body passes and 1001 bytes fail.
    options.maxBodyBytes = 1000;
    RestClient client(options);
    RestResponse response;
    RestRequest request(client, response);
    client.setBaseUrl(base());
    request.setResource(QStringLiteral("awb/label"));
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, QByteArray(1000, 'x'),
                 QStringLiteral("application/pdf"));
    request.execute();
    EXPECT_EQ(response.rawBytes.size(), 1000);
    sim().answer(QString(), QStringLiteral("/awb/label"), 200, QByteArray(1001, 'x'),
                 QStringLiteral("application/pdf"));
    EXPECT_EQ(errorOf([&] { request.execute(); }),
              QStringLiteral("REST request failed: raspunsul serverului depaseste 1000 octeti"));
}

TEST(CourierTls, CertificatesAreVerified)
{
    // Certificate paths come from the environment; without all three the test is skipped unless
    // the run requires it.
    const QString ca = qEnvironmentVariable("WCOLVARIN_TEST_CA");
    CourierSimOptions options;
    options.certFile = qEnvironmentVariable("WCOLVARIN_TEST_SIM_CERT");
    options.keyFile = qEnvironmentVariable("WCOLVARIN_TEST_SIM_KEY");
    if (ca.isEmpty() || options.certFile.isEmpty() || options.keyFile.isEmpty())
        WC_SKIP_UNLESS_REQUIRED("no test certificates (run through scripts/test)");
    CourierSim sim(options);
    // Given a certificate, the simulator serves HTTPS.
    ASSERT_TRUE(sim.baseUrl().startsWith(QStringLiteral("https://")));

    CourierOptions trusting;
    // Pointing the client at the test CA lets the login succeed.
    trusting.http.caBundle = ca;
    TfProcAwbTerti trusted(trusting);
    trusted.procAwbFanCourierLogin(sim.baseUrl(), options.user, options.pass);
    EXPECT_FALSE(trusted.vTokenFanCourier.isEmpty());

    // A client with default options does not trust the test CA, so its handshake is refused.
    TfProcAwbTerti systemStore;
    const QString message =
        errorOf([&] { systemStore.procAwbFanCourierLogin(sim.baseUrl(), options.user, options.pass); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: SSL certificate problem")))
        << message.toStdString();
}

} // namespace
