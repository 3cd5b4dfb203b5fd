/*
 * Checks two things: how each courier request, given by method and URL, maps to an operation name
 * and an abandon rule, and that courier calls and pauses pass through whichever CourierWait is
 * installed. RecordingWait is installed by the fixture in SetUp and removed in TearDown, so each
 * test starts with an empty list of names. It runs every transfer on the calling thread and
 * records the operation name first. It can raise the abandon flag from a second thread after a set
 * delay, which lets the tests show that a slow answer or a long pause ends early.
 */
#include "courier/CourierWait.h"
#include "CourierFixture.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

// Only the path after the base URL's own path counts: a query or a trailing slash does not change
// the name, and the method matters too, since POST and GET on reports/awb differ. An unrecognised
// path is named by that path, and only a GET of one is abandonable.
TEST(CourierOperationName, FromMethodAndPath)
{
    struct Case
    {
        const char* method;
        const char* url;
        const char* name;
        bool abandonable;
    };
    const Case cases[] = {
        { "POST", "https://api.example.ro/login", "autentificare", true },
        { "POST", "https://api.example.ro/intern-awb", "generare AWB", false },
        { "POST", "https://api.example.ro/order", "comanda ridicare", false },
        { "DELETE", "https://api.example.ro/awb?clientId=1&awb=2", "stergere AWB", false },
        { "DELETE", "https://api.example.ro/order?clientId=1&id=2", "stergere comanda", false },
        { "GET", "https://api.example.ro/reports/awb/tracking?awb%5B%5D=1", "status AWB", true },
        { "GET", "https://api.example.ro/reports/orders/tracking?orderId%5B%5D=1", "status comanda", true },
        { "GET", "https://api.example.ro/reports/awb-events?language=ro", "lista evenimente AWB", true },
        { "GET", "https://api.example.ro/awb/label?awbs%5B%5D=1&pdf=1", "eticheta AWB", true },
        { "GET", "https://api.example.ro/reports/awb?date=2026-01-02", "lista zilei", true },
        { "GET", "https://api.example.ro/reports/orders", "lista zilei", true },
        // A base URL with a path of its own, and a trailing "/".
        { "GET", "http://127.0.0.1:8099/api/v2/reports/awb/tracking/", "status AWB", true },
        { "POST", "http://127.0.0.1:8099/api/v2/intern-awb", "generare AWB", false },
        // Not known: named by the path; only a GET may be given up.
        { "GET", "https://api.example.ro/reports/services", "reports/services", true },
        { "PUT", "https://api.example.ro/awb", "awb", false },
        { "POST", "https://api.example.ro/reports/awb", "reports/awb", false },
    };
    // SCOPED_TRACE adds method and URL to any failure, so a broken row can be told apart from the
    // others.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.url);
        const CourierOperation operation = courierOperation(c.method, c.url);
        EXPECT_EQ(operation.name, QString::fromLatin1(c.name));
        EXPECT_EQ(operation.abandonable, c.abandonable);
    }
}

// Runs every transfer inline and notes what it was told about it; `abandonAfterMs` >= 0 gives the transfer up
// from another thread that long after it started.
class RecordingWait : public CourierWait
{
public:
    // The name is appended before the transfer runs, so an operation that throws is still
    // recorded.
    void run(const CourierOperation& operation, const Transfer& transfer) override
    {
        names.append(operation.name);
        // The transfer reads this flag at its own progress checks, so setting it only ends the
        // transfer at the next check.
        std::atomic_bool abandon { false };
        std::thread giver;
        // With abandonAfterMs = 300, the flag turns true about 300 ms after the transfer starts,
        // whether or not it has finished.
        if (abandonAfterMs >= 0)
            giver = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(abandonAfterMs));
                abandon = true;
            });
        // The thread holds `abandon` by reference, so it must be joined on both exits; a joinable
        // std::thread being destroyed calls std::terminate.
        try {
            transfer(abandon);
        } catch (...) {
            if (giver.joinable())
                giver.join();
            throw;
        }
        if (giver.joinable())
            giver.join();
    }

    // Names in call order, compared whole by the tests.
    QStringList names;
    // Negative means no thread is started and the transfer is never given up.
    int abandonAfterMs = -1;
};

class CourierWaitTest : public CourierTest
{
protected:
    void SetUp() override
    {
        CourierTest::SetUp();
        // `wait` is a fixture member, so it is uninstalled in TearDown before the fixture is
        // destroyed.
        CourierWait::install(&wait);
    }
    void TearDown() override { CourierWait::install(nullptr); }

    RecordingWait wait;
};

// The first call also records the login, hence "autentificare" before "generare AWB". The status,
// label and delete calls have no scripted answer here, so errorOf absorbs their failures; only the
// recorded names are checked.
TEST_F(CourierWaitTest, EveryOperationRunsThroughTheInstalledWait)
{
    sim().answer(QStringLiteral("POST"), QStringLiteral("/intern-awb"), 200, R"({"response":[{"awbNumber":"7"}]})");
    sim().answer(QStringLiteral("POST"), QStringLiteral("/order"), 201, R"({"data":{"id":5}})");
    QString status, date, content;
    EXPECT_EQ(courier->procAwbFanCourierInternAWB(base(), user(), pass(), QStringLiteral("{}")), QStringLiteral("7"));
    EXPECT_EQ(courier->procAwbFanCourierOrder(base(), user(), pass(), QStringLiteral("{}")), QStringLiteral("5"));
    errorOf([&] {
        courier->procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), QStringLiteral("7"), status, date,
                                            content);
    });
    errorOf([&] {
        courier->procAwbFanCourierOrderStatus(base(), user(), pass(), clientId(), QStringLiteral("5"), status, date,
                                              content);
    });
    errorOf([&] { courier->procAwbFanCourierAWBPdf(base(), user(), pass(), clientId(), QStringLiteral("7")); });
    errorOf([&] { courier->procAwbFanCourierDeleteOrder(base(), user(), pass(), clientId(), QStringLiteral("5")); });
    errorOf([&] { courier->procAwbFanCourierDeleteAwb(base(), user(), pass(), clientId(), QStringLiteral("7")); });

    EXPECT_EQ(wait.names,
              QStringList({ QStringLiteral("autentificare"), QStringLiteral("generare AWB"),
                            QStringLiteral("comanda ridicare"), QStringLiteral("status AWB"),
                            QStringLiteral("status comanda"), QStringLiteral("eticheta AWB"),
                            QStringLiteral("stergere comanda"), QStringLiteral("stergere AWB") }));
}

// The 60 s read timeout rules out a timeout as the reason the 6 s answer is cut short, so only
// abandonment can end it.
TEST_F(CourierWaitTest, AbandonStopsATransferThatWaitsForItsAnswer)
{
    CourierOptions options;
    options.http.readTimeoutMs = 60000;
    TfProcAwbTerti patient(options);
    // Logging in before abandonAfterMs is set keeps the login from being given up; the only
    // abandoned transfer is the status request.
    patient.procAwbFanCourierLogin(base(), user(), pass());
    ScriptedAnswer slow;
    slow.path = QStringLiteral("/reports/awb/tracking");
    slow.delayMs = 6000;
    slow.body = R"({"status":"success","data":[{"message":"prea tarziu"}]})";
    sim().script(slow);

    // The flag rises at 300 ms. The 4500 ms bound leaves room for the progress-check interval and
    // stays below the 6000 ms delay of the answer.
    wait.abandonAfterMs = 300;
    QElapsedTimer elapsed;
    elapsed.start();
    QString status, date, content;
    const QString error = errorOf([&] {
        patient.procAwbFanCourierAWBStatus(base(), user(), pass(), clientId(), QStringLiteral("7"), status, date,
                                           content);
    });
    EXPECT_FALSE(error.isEmpty());
    // `status` stays empty because the slow answer's message is never read.
    EXPECT_TRUE(status.isEmpty());
    // Given up at the transfer's next progress check, long before the answer would have come.
    EXPECT_LT(elapsed.elapsed(), 4500);
}

// The courier's requested pause keeps a graphical program painting as a transfer does, and ends when given up.
TEST_F(CourierWaitTest, PauseRunsThroughTheInstalledWait)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The operation is not abandonable and no thread is started, so the pause lasts its full 300
    // ms and is recorded as "pauza".
    pauseForCourier({ QStringLiteral("pauza"), false, QString() }, std::chrono::milliseconds(300));
    EXPECT_GE(elapsed.elapsed(), 300);
    EXPECT_EQ(wait.names, QStringList { QStringLiteral("pauza") });

    // The flag rises after 100 ms; a 30 s abandonable pause must stop well under 2 s.
    wait.abandonAfterMs = 100;
    elapsed.start();
    pauseForCourier({ QStringLiteral("pauza"), true, QString() }, std::chrono::seconds(30));
    EXPECT_LT(elapsed.elapsed(), 2000);
}

} // namespace
