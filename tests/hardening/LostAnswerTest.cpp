// The courier carried a request out but its answer never arrived. The program cannot know the number it was
// given, so its message says what may exist and how to find it.
#include "AnswerLosingProxy.h"
#include "HardeningWorld.h"
#include "LoopbackListener.h"

#include <QJsonArray>
#include <QJsonObject>

#include <unistd.h>

#include <stdexcept>

namespace {

// A loopback port whose queue of waiting connections is full: a new connection to it never completes.
class UnansweredPort
{
public:
    // The listener's queue is filled by one connection nobody accepts; if even that one cannot be
    // made the constructor throws, rather than hand out a port that would answer.
    UnansweredPort()
        : m_listener(0)
    {
        // The one connection the queue holds; nothing ever accepts it.
        m_filler = connectLoopback(m_listener.port());
        if (m_filler < 0)
            throw std::runtime_error("UnansweredPort: cannot fill the queue");
    }
    // Closing the filler frees the queue; copying is deleted so that descriptor is closed only
    // once.
    ~UnansweredPort() { close(m_filler); }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    QString address() const { return m_listener.address(); }

private:
    LoopbackListener m_listener;
    int m_filler = -1;
};

// A courier client that gives one request two seconds in all.
CourierOptions boundedOptions()
{
    CourierOptions options;
    options.http.connectTimeoutMs = 30000;
    options.http.readTimeoutMs = 3000;
    options.http.requestTimeoutMs = 2000;
    return options;
}

// An answer that keeps coming, a byte every 100 ms, for far longer than two seconds.
ScriptedAnswer trickled(const char* method, const char* path, const QByteArray& body)
{
    ScriptedAnswer answer;
    answer.method = QString::fromLatin1(method);
    answer.path = QString::fromLatin1(path);
    // Padded to at least 80 bytes, the answer takes at least 8 s at 100 ms a byte, yet no gap
    // reaches the 3 s read limit.
    answer.body = body.leftJustified(80);
    answer.byteDelayMs = 100;
    return answer;
}

class LostAnswers : public HardeningTest
{
protected:
    // Array named what in the simulator's state, such as "awbs" or "orders".
    QJsonArray simulated(const char* what) { return sim().state().value(QLatin1String(what)).toArray(); }

    // The simulator carries the next `method` `path` out and closes the kept-alive connection without answering.
    void loseNextAnswer(const char* method, const char* path)
    {
        ScriptedAnswer lost;
        lost.method = QString::fromLatin1(method);
        lost.path = QString::fromLatin1(path);
        lost.loseAnswer = true;
        sim().script(lost);
    }

    // Counts logged requests whose method and path match exactly; each match adds the bool as 0 or
    // 1.
    int received(const char* method, const char* path)
    {
        int count = 0;
        for (const ReceivedRequest& request : sim().log())
            count += request.method == QLatin1String(method) && request.path == QLatin1String(path);
        return count;
    }
};

// The program talks on one kept-alive connection; the courier closes it after carrying a creation out. The
// creation must not go out a second time by itself: that would book a second AWB or pickup order.
TEST_F(LostAnswers, CreationLostOnAKeptAliveConnectionIsSentOnce)
{
    // Each pass starts from fresh(); the AWB pass loses the first creation, the order pass the
    // second.
    for (const char* path : { "/intern-awb", "/order" }) {
        SCOPED_TRACE(path);
        fresh();
        const PickupFormData data = preparedR3();
        loseNextAnswer("POST", path);
        const QString message = errorOf([&] { generateR3(data, world->courier); });

        // One request only: the creation was not sent again after the connection closed.
        EXPECT_EQ(received("POST", path), 1);
        EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << head(message);
        EXPECT_EQ(rows(), 0);
        const QJsonArray awbs = simulated("awbs");
        const QJsonArray orders = simulated("orders");
        ASSERT_EQ(awbs.size(), 1);
        const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
        // When the AWB answer is lost the order is never asked for; when the order answer is lost
        // the AWB is undone and the message names the order by that AWB.
        if (QByteArray(path) == "/intern-awb") {
            EXPECT_TRUE(message.contains(QStringLiteral("un AWB pentru RepServ R3 din 01.09.2025 poate sa fi fost")))
                << head(message);
            EXPECT_EQ(orphans(message), QStringList { QStringLiteral("AWB ") + awb });
            EXPECT_TRUE(orders.isEmpty());
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("o comanda pentru AWB %1 poate sa fi fost creata").arg(awb)))
                << head(message);
            EXPECT_TRUE(awbs[0][QStringLiteral("deleted")].toBool());
            EXPECT_EQ(orders.size(), 1);
        }
    }
}

// A deletion whose answer is lost leaves the row as it was; the next press finds the courier refusing (the thing
// is gone there) and ends the deletion: a cancelled order counts as deleted, an AWB is the operator's to confirm.
TEST_F(LostAnswers, DeletionLostOnAKeptAliveConnectionIsSentOnceAndFinishedByTheNextPress)
{
    for (const char* path : { "/order", "/awb" }) {
        SCOPED_TRACE(path);
        const bool order = QByteArray(path) == "/order";
        fresh();
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        const QString idOrder = world->column(awb, QStringLiteral("id_order"));
        searchAndSelect(QStringLiteral("D1"));
        QStringList asked;
        // Records each question as refusal and question joined by '|' and always answers yes.
        const auto prompt = [&](const QString& refusal, const QString& question) {
            asked << refusal + QLatin1Char('|') + question;
            return true;
        };
        loseNextAnswer("DELETE", path);
        const QString message = errorOf([&] { actions->deleteShipment(prompt); });

        EXPECT_EQ(received("DELETE", path), 1);
        const QString lost = order ? QStringLiteral("comenzii ") + idOrder : QStringLiteral("AWB-ului ") + awb;
        EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << head(message);
        EXPECT_TRUE(message.endsWith(QStringLiteral("\nRaspunsul FanCourier la stergerea %1 nu a ajuns: la FanCourier "
                                                    "poate fi deja sters. Apasati din nou butonul de stergere.")
                                         .arg(lost)))
            << head(message);
        // The lost answer leaves the row unchanged; in the AWB pass the order had already been
        // cancelled and its id cleared, so only the AWB step was lost.
        EXPECT_EQ(world->column(awb, QStringLiteral("nr_awb")), awb);
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order ? idOrder : QStringLiteral("<null>"));
        EXPECT_TRUE(asked.isEmpty());
        // The simulator did carry the deletion out, though the program never heard so.
        EXPECT_EQ(order ? sim().orderDeleted(idOrder) : sim().awbDeleted(awb), true);

        // The second press finishes the deletion with no error and removes the row.
        EXPECT_EQ(errorOf([&] { actions->deleteShipment(prompt); }), QString());
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(sim().awbDeleted(awb), true);
        if (order) {
            EXPECT_EQ(asked, QStringList()) << "the order's tracking shows it cancelled";
        } else {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].endsWith(QStringLiteral("|FanCourier refuza stergerea. Daca AWB-ul %1 nu mai exista "
                                                         "la FanCourier, stergeti doar inregistrarea din program?")
                                              .arg(awb)))
                << asked[0].toStdString();
        }
        EXPECT_EQ(orphans(message), QStringList());
    }
}

TEST_F(LostAnswers, AwbCreatedButNotHeardOfIsAnnouncedWithItsDocument)
{
    const PickupFormData data = preparedR3();
    // Here the answer is lost by a proxy between program and simulator, which counts the answers
    // it swallowed.
    const auto proxy = losing("POST", "/intern-awb");
    const QString message = errorOf([&] { generateR3(data, world->courier); });

    EXPECT_EQ(proxy->answersLost(), 1);
    EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << head(message);
    EXPECT_TRUE(message.contains(QStringLiteral("un AWB pentru RepServ R3 din 01.09.2025 poate sa fi fost creat")))
        << head(message);
    EXPECT_EQ(rows(), 0);
    // The one thing nobody can name: the AWB whose number never arrived. Nothing else is left.
    const QJsonArray awbs = simulated("awbs");
    ASSERT_EQ(awbs.size(), 1);
    EXPECT_EQ(orphans(message),
              QStringList { QStringLiteral("AWB ") + awbs[0][QStringLiteral("awbNumber")].toString() });
    EXPECT_TRUE(simulated("orders").isEmpty());
}

TEST_F(LostAnswers, OrderCreatedButNotHeardOfIsNamedByItsAwb)
{
    const PickupFormData data = preparedR3();
    const auto proxy = losing("POST", "/order");
    const QString message = errorOf([&] { generateR3(data, world->courier); });

    EXPECT_EQ(proxy->answersLost(), 1);
    const QJsonArray awbs = simulated("awbs");
    const QJsonArray orders = simulated("orders");
    ASSERT_EQ(awbs.size(), 1);
    ASSERT_EQ(orders.size(), 1);
    const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
    EXPECT_TRUE(awbs[0][QStringLiteral("deleted")].toBool()) << "the AWB is undone as after any failed order";
    EXPECT_TRUE(message.contains(QStringLiteral("o comanda pentru AWB %1 poate sa fi fost creata").arg(awb)))
        << head(message);
    EXPECT_EQ(orders[0][QStringLiteral("awbNumber")].toString(), awb);
    EXPECT_EQ(rows(), 0);
}

// A gateway's 5xx, or a pickup order answered with another success code than 201, may come after the courier acted:
// the generation says what may exist at the courier, the deletion keeps the row for the next press.
TEST_F(LostAnswers, ServerErrorAfterTheCourierActedCountsAsALostAnswer)
{
    struct Case
    {
        const char* method;
        const char* path;
        int status;
        const char* start;
    };
    // A 200 to a pickup order is a success code other than 201 and so counts as not the expected
    // answer; every case is carried out by the simulator before answering.
    const Case cases[] = {
        { "POST", "/intern-awb", 502, "HTTP/1.1 502 Bad Gateway" },
        { "POST", "/order", 503, "HTTP/1.1 503 Service Unavailable" },
        { "POST", "/order", 200, "(Eroare Order) - StatusCode = 200, content = " },
        { "DELETE", "/order", 504, "HTTP/1.1 504 Gateway Timeout" },
        { "DELETE", "/awb", 500, "HTTP/1.1 500 Internal Server Error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + std::to_string(c.status));
        fresh();
        ScriptedAnswer acted;
        acted.method = QString::fromLatin1(c.method);
        acted.path = QString::fromLatin1(c.path);
        acted.status = c.status;
        // A JSON success body for the 200, a gateway's HTML page for the 5xx codes.
        acted.body = c.status == 200 ? R"({"status":"success"})" : "<html><body>gateway</body></html>";
        acted.contentType = c.status == 200 ? QStringLiteral("application/json") : QStringLiteral("text/html");
        acted.carryOut = true;

        if (QByteArray(c.method) == "POST") {
            const PickupFormData data = preparedR3();
            sim().script(acted);
            const QString message = errorOf([&] { generateR3(data, world->courier); });
            EXPECT_TRUE(message.startsWith(QLatin1String(c.start))) << head(message);
            EXPECT_EQ(received(c.method, c.path), 1);
            EXPECT_EQ(rows(), 0);
            const QJsonArray awbs = simulated("awbs");
            const QJsonArray orders = simulated("orders");
            ASSERT_EQ(awbs.size(), 1);
            const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
            if (QByteArray(c.path) == "/intern-awb") {
                EXPECT_TRUE(
                    message.endsWith(QStringLiteral("\nRaspunsul FanCourier nu a ajuns: un AWB pentru RepServ R3 "
                                                    "din 01.09.2025 poate sa fi fost creat totusi. Verificati "
                                                    "in contul FanCourier inainte de a genera din nou.")))
                    << head(message);
                EXPECT_EQ(orphans(message), QStringList { QStringLiteral("AWB ") + awb });
                EXPECT_TRUE(orders.isEmpty());
                continue;
            }
            // A 200 says the answer was not the one expected; a 5xx says the answer did not
            // arrive.
            const QString answer =
                c.status == 200 ? QStringLiteral("nu este cel asteptat") : QStringLiteral("nu a ajuns");
            EXPECT_TRUE(message.contains(QStringLiteral("\nRaspunsul FanCourier la comanda de ridicare %1: o comanda "
                                                        "pentru AWB %2 poate sa fi fost creata totusi.")
                                             .arg(answer, awb)))
                << head(message);
            EXPECT_TRUE(awbs[0][QStringLiteral("deleted")].toBool());
            ASSERT_EQ(orders.size(), 1);
            const QString order = orders[0][QStringLiteral("id")].toString();
            // Here the order exists at the simulator, so what is left unnamed there is that order.
            EXPECT_EQ(orphans(message), QStringList { QStringLiteral("comanda ") + order });
            continue;
        }

        // Deletion cases: the whole message is the status line followed by the sentence about what
        // may already be deleted.
        const bool order = QByteArray(c.path) == "/order";
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        const QString idOrder = world->column(awb, QStringLiteral("id_order"));
        searchAndSelect(QStringLiteral("D1"));
        sim().script(acted);
        const QString message =
            errorOf([&] { actions->deleteShipment([](const QString&, const QString&) { return true; }); });
        const QString what = order ? QStringLiteral("comenzii ") + idOrder : QStringLiteral("AWB-ului ") + awb;
        EXPECT_EQ(message,
                  QLatin1String(c.start)
                      + QStringLiteral("\nRaspunsul FanCourier la stergerea %1 nu a ajuns: la "
                                       "FanCourier poate fi deja sters. Apasati din nou "
                                       "butonul de stergere.")
                            .arg(what));
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order ? idOrder : QStringLiteral("<null>"));
        EXPECT_EQ(order ? sim().orderDeleted(idOrder) : sim().awbDeleted(awb), true);
        EXPECT_EQ(errorOf([&] { actions->deleteShipment([](const QString&, const QString&) { return true; }); }),
                  QString());
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(orphans(message), QStringList());
    }
}

// Another success code than 200 to the AWB request may come after the courier booked one: like a lost answer, with
// the number when the answer names one, so that a second press does not book another unawares.
TEST_F(LostAnswers, AwbAnsweredWithAnotherSuccessCodeMayExist)
{
    struct Case
    {
        const char* name;
        int status;
        QByteArray body;
        bool carryOut;
        QString awb;
    };
    // The first case carries nothing out but names a number, and the message names that AWB; the
    // other two carry one out without a usable number and say only "an AWB".
    const Case cases[] = {
        { "201 naming the number", 201, R"({"response":[{"awbNumber":2150000000009,"errors":null}]})", false,
          QStringLiteral("AWB 2150000000009") },
        { "202 naming none, after booking one", 202, R"({"status":"accepted"})", true, QStringLiteral("un AWB") },
        { "201 with a null number, after booking one", 201, R"({"response":[{"awbNumber":null}]})", true,
          QStringLiteral("un AWB") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const PickupFormData data = preparedR3();
        ScriptedAnswer answer;
        answer.method = QStringLiteral("POST");
        answer.path = QStringLiteral("/intern-awb");
        answer.status = c.status;
        answer.body = c.body;
        answer.carryOut = c.carryOut;
        sim().script(answer);
        const QString message = errorOf([&] { generateR3(data, world->courier); });

        EXPECT_EQ(message,
                  QStringLiteral("(Eroare AWB Intern) - StatusCode = %1, content = %2\nRaspunsul FanCourier nu este "
                                 "cel asteptat: %3 pentru RepServ R3 din 01.09.2025 poate sa fi fost creat totusi. "
                                 "Verificati in contul FanCourier inainte de a genera din nou.")
                      .arg(QString::number(c.status), QString::fromUtf8(c.body), c.awb));
        EXPECT_EQ(received("POST", "/intern-awb"), 1);
        // After an unexpected AWB answer no pickup order is asked for.
        EXPECT_EQ(received("POST", "/order"), 0);
        EXPECT_EQ(rows(), 0);
        const QJsonArray awbs = simulated("awbs");
        // The simulator holds an AWB only in the cases that carried one out.
        ASSERT_EQ(awbs.size(), c.carryOut ? 1 : 0);
        if (c.carryOut) {
            EXPECT_EQ(orphans(message),
                      QStringList { QStringLiteral("AWB ") + awbs[0][QStringLiteral("awbNumber")].toString() });
        }
    }
}

// The implicit login failed, so the operation's own request never left: nothing may exist at the courier.
TEST_F(LostAnswers, LoginFailingInsideAnOperationWarnsOfNothing)
{
    struct Case
    {
        const char* name;
        int status;
        int delayMs;
        const char* start;
    };
    const Case cases[] = {
        { "login times out", 200, 6000, "REST request failed: Read timed out" },
        { "login answered 502", 502, 0, "HTTP/1.1 502 Bad Gateway" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswer login;
        login.method = QStringLiteral("POST");
        login.path = QStringLiteral("/login");
        login.status = c.status;
        // 6000 ms is twice the 3 s read limit, so the login times out before its late answer
        // comes.
        login.delayMs = c.delayMs; // the client gives up after 3 s of silence
        login.body = R"({"status":"success","data":{"token":"late"}})";

        fresh();
        const PickupFormData data = preparedR3();
        sim().script(login);
        const QString creation = errorOf([&] { generateR3(data, world->courier); });
        EXPECT_TRUE(creation.startsWith(QLatin1String(c.start))) << head(creation);
        EXPECT_FALSE(creation.contains(QStringLiteral("poate sa fi fost"))) << head(creation);
        EXPECT_EQ(received("POST", "/intern-awb"), 0);
        EXPECT_TRUE(simulated("awbs").isEmpty());
        EXPECT_EQ(rows(), 0);

        fresh();
        const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
        const QString idOrder = world->column(awb, QStringLiteral("id_order"));
        searchAndSelect(QStringLiteral("D1"));
        // Clearing the token makes the deletion log in first, meeting the scripted login answer.
        world->courier.vTokenFanCourier.clear();
        sim().script(login);
        const QString deletion = errorOf([&] { actions->deleteShipment(); });
        EXPECT_TRUE(deletion.startsWith(QLatin1String(c.start))) << head(deletion);
        EXPECT_FALSE(deletion.contains(QStringLiteral("poate fi deja sters"))) << head(deletion);
        EXPECT_EQ(received("DELETE", "/order"), 0);
        // The row still holds the order and the simulator never cancelled it: the DELETE never
        // left.
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), idOrder);
        EXPECT_EQ(sim().orderDeleted(idOrder), false);
    }
}

} // namespace

namespace {

// A courier that keeps the window waiting is cut off after the whole-request limit. Once the request had gone out,
// the courier may have carried it out: the limit's sentence comes first, then what may be left at the courier.
TEST_F(LostAnswers, RequestPastTheWholeRequestLimitEndsTheAction)
{
    // A separate client carrying the 2 s limit; the world's own courier client is left with its
    // options.
    TfProcAwbTerti bounded(boundedOptions());
    const QString limit = QStringLiteral(" - FanCourier nu a raspuns in 2 secunde.");

    const PickupFormData data = preparedR3();
    // The trickled answer names an AWB number, but the client gives up at 2 s and never reads it.
    sim().script(trickled("POST", "/intern-awb", R"({"response":[{"awbNumber":2150000000001,"errors":null}]})"));
    const QString creation = errorOf([&] { generateR3(data, bounded); });
    EXPECT_TRUE(creation.startsWith(QStringLiteral("(Eroare AWB Intern)") + limit
                                    + QStringLiteral("\nRaspunsul FanCourier nu a ajuns: un AWB pentru RepServ R3")))
        << head(creation);
    EXPECT_EQ(rows(), 0);

    const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
    // With no order id the deletion has no order to cancel first and goes to the AWB DELETE
    // scripted to trickle.
    world->exec(QStringLiteral("update awb_terti_fan set id_order = null"));
    searchAndSelect(QStringLiteral("D1"));
    sim().script(trickled("DELETE", "/awb", R"({"status":"success","message":"sters"})"));
    // Actions built on the bounded client; the fixture's own actions use the unbounded one.
    ShipmentActions boundedActions(*lists, world->dmCon.conKorlin, world->dmColvarin, bounded);
    const QString deletion = errorOf([&] { boundedActions.deleteShipment(); });
    EXPECT_EQ(deletion,
              QStringLiteral("(Eroare Delete AWB)") + limit
                  + QStringLiteral("\nRaspunsul FanCourier la stergerea AWB-ului %1 nu a ajuns: la FanCourier poate "
                                   "fi deja sters. Apasati din nou butonul de stergere.")
                        .arg(awb));
    EXPECT_EQ(world->column(awb, QStringLiteral("nr_awb")), awb);

    // Never connected, nothing sent: the sentence alone.
    const UnansweredPort unanswered;
    // Points the courier address at the port whose connections never complete and reloads the
    // configuration so the next generation uses it.
    world->exec(QStringLiteral("update firma_servicii_web set adresa_ip = :a"),
                { { QStringLiteral("a"), unanswered.address() } });
    world->dmColvarin.loadConfiguration();
    const QString unsent = errorOf([&] { generateR3(data, bounded); });
    // The connection never completed, so nothing can exist at the courier and the limit's sentence
    // stands alone.
    EXPECT_EQ(unsent, QStringLiteral("(Eroare AWB Intern)") + limit);
    // The one row is D1's shipment booked above; the failed generations added none.
    EXPECT_EQ(rows(), 1) << "only D1's shipment";
}

} // namespace
