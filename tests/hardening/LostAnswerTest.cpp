// The courier carried a request out but its answer never arrived. The program cannot know the number it was
// given, so its message says what may exist and how to find it.
#include "AnswerLosingProxy.h"
#include "HardeningWorld.h"

#include <QJsonArray>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A loopback port whose queue of waiting connections is full: a new connection to it never completes.
class UnansweredPort
{
public:
    UnansweredPort()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 0) != 0
            || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("UnansweredPort: no loopback port");
        m_port = ntohs(address.sin_port);
        // The one connection the queue holds; nothing ever accepts it.
        m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("UnansweredPort: cannot fill the queue");
    }
    ~UnansweredPort()
    {
        close(m_filler);
        close(m_listener);
    }
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

// A courier client that gives one request two seconds in all.
CourierOptions boundedOptions()
{
    CourierOptions options;
    options.connectTimeoutMs = 30000;
    options.readTimeoutMs = 3000;
    options.requestTimeoutMs = 2000;
    return options;
}

// An answer that keeps coming, a byte every 100 ms, for far longer than two seconds.
ScriptedAnswer trickled(const char* method, const char* path, const QByteArray& body)
{
    ScriptedAnswer answer;
    answer.method = QString::fromLatin1(method);
    answer.path = QString::fromLatin1(path);
    answer.body = body.leftJustified(80);
    answer.byteDelayMs = 100;
    return answer;
}

class LostAnswers : public HardeningTest
{
protected:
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
    for (const char* path : { "/intern-awb", "/order" }) {
        SCOPED_TRACE(path);
        fresh();
        const PickupFormData data = preparedR3();
        loseNextAnswer("POST", path);
        const QString message = errorOf([&] { generateR3(data, world->courier); });

        EXPECT_EQ(received("POST", path), 1);
        EXPECT_TRUE(message.startsWith(QStringLiteral("REST request failed: "))) << head(message);
        EXPECT_EQ(rows(), 0);
        const QJsonArray awbs = simulated("awbs");
        const QJsonArray orders = simulated("orders");
        ASSERT_EQ(awbs.size(), 1);
        const QString awb = awbs[0][QStringLiteral("awbNumber")].toString();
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
        EXPECT_EQ(world->column(awb, QStringLiteral("nr_awb")), awb);
        EXPECT_EQ(world->column(awb, QStringLiteral("id_order")), order ? idOrder : QStringLiteral("<null>"));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(order ? sim().orderDeleted(idOrder) : sim().awbDeleted(awb), true);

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

} // namespace

namespace {

// A courier that keeps the window waiting is cut off after the whole-request limit. Once the request had gone out,
// the courier may have carried it out: the limit's sentence comes first, then what may be left at the courier.
TEST_F(LostAnswers, RequestPastTheWholeRequestLimitEndsTheAction)
{
    TfProcAwbTerti bounded(boundedOptions());
    const QString limit = QStringLiteral(" - FanCourier nu a raspuns in 2 secunde.");

    const PickupFormData data = preparedR3();
    sim().script(trickled("POST", "/intern-awb", R"({"response":[{"awbNumber":2150000000001,"errors":null}]})"));
    const QString creation = errorOf([&] { generateR3(data, bounded); });
    EXPECT_TRUE(creation.startsWith(QStringLiteral("(Eroare AWB Intern)") + limit
                                    + QStringLiteral("\nRaspunsul FanCourier nu a ajuns: un AWB pentru RepServ R3")))
        << head(creation);
    EXPECT_EQ(rows(), 0);

    const QString awb = world->bookShipment(addDoc(QStringLiteral("D1")));
    world->exec(QStringLiteral("update awb_terti_fan set id_order = null"));
    searchAndSelect(QStringLiteral("D1"));
    sim().script(trickled("DELETE", "/awb", R"({"status":"success","message":"sters"})"));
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
    world->exec(QStringLiteral("update firma_servicii_web set adresa_ip = :a"),
                { { QStringLiteral("a"), unanswered.address() } });
    world->dmColvarin.loadConfiguration();
    const QString unsent = errorOf([&] { generateR3(data, bounded); });
    EXPECT_EQ(unsent, QStringLiteral("(Eroare AWB Intern)") + limit);
    EXPECT_EQ(rows(), 1) << "only D1's shipment";
}

} // namespace
