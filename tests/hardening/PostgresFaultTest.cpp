// The business server restarted or stopped under the program: the next action reconnects by itself; an action
// caught by the stop ends with the database's message and leaves consistent rows behind, and nothing at the
// courier without a row. These tests stop the cluster that every test uses, so ctest runs them alone.
#include "HardeningWorld.h"
#include "PgServer.h"

#include "login/LoginProcess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

const QString kRefused = QStringLiteral("connection to server");

class PostgresFaults : public HardeningTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PgServer::controllable()) << "WCOLVARIN_TEST_PGCTL / _PGDATA not set: run through scripts/test";
        PgServer::ensureRunning();
        HardeningTest::SetUp();
    }
    void TearDown() override { PgServer::ensureRunning(); }

    int backendPid()
    {
        return world->dmCon.conKorlin.exec(QStringLiteral("select pg_backend_pid()")).text(0, 0).toInt();
    }
};

TEST_F(PostgresFaults, EveryConnectionReconnectsAfterARestart)
{
    const DeploymentSettings settings = TestCluster::get().settings();
    world->bookShipment(addDoc(QStringLiteral("D1")));
    struct Action
    {
        const char* name;
        std::function<void()> run;
    };
    const Action steps[] = {
        { "login (directory and business)",
          [&] {
              LoginProcess(world->dmCon, settings, QStringLiteral("wcolvarin"))
                  .login(QStringLiteral("TEST SRL"), QStringLiteral("ion"), QStringLiteral("parola"));
          } },
        { "document search",
          [&] {
              searchAndSelect(QStringLiteral("D1"));
          } },
        { "current status view",
          [&] {
              actions->refreshCurrentStatus();
          } },
        { "localities (reference database)",
          [&] {
              world->dmCon.conKorlinGen.exec(QStringLiteral("select count(*) from localitate_fan"));
          } },
    };
    int lastSession = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const Action& step : steps)
            EXPECT_EQ(errorOf(step.run), QString()) << step.name;
        const int session = backendPid();
        EXPECT_NE(session, lastSession) << "the session from before the restart cannot be alive";
        lastSession = session;
        PgServer::restart();
    }
    EXPECT_TRUE(lists->hasDocuments());
    EXPECT_NE(world->db.scalar(QStringLiteral("select status_awb from awb_terti_fan")), QString());
}

// Shipments are written a batch at a time, in one statement each: a stop keeps every batch written before it, and
// of the batch it catches, no row at all.
TEST_F(PostgresFaults, BulkRefreshStoppedMidwayKeepsWholeBatchesAndGoesOnFromTheOpenRows)
{
    const int shipments = StatusRefresh::kBatchSize + 10;
    const DocumentKey key = addDoc(QStringLiteral("D0"));
    QStringList awbs;
    for (int i = 0; i < shipments; ++i)
        awbs << world->bookShipment(key, 5);
    searchAndSelect(QStringLiteral("D0"));
    // The first two are delivered, so that they leave the open shipments once written.
    for (int i = 0; i < 2; ++i)
        sim().setAwbEvents(awbs[i], 7, QStringLiteral("delivery"));

    const QString message = errorOf([&] {
        actions->refreshAllStatuses([](int current, int) {
            if (current == StatusRefresh::kBatchSize + 5)
                PgServer::stop();
            return true;
        });
    });
    EXPECT_TRUE(message.startsWith(kRefused)) << head(message);
    PgServer::start();

    for (int i = 0; i < shipments; ++i) {
        const bool written = i < StatusRefresh::kBatchSize;
        EXPECT_EQ(world->column(awbs[i], QStringLiteral("status_awb")) != QStringLiteral("<null>"), written) << i;
        EXPECT_EQ(world->column(awbs[i], QStringLiteral("status_order")) != QStringLiteral("<null>"), written) << i;
    }
    EXPECT_EQ(world->column(awbs[0], QStringLiteral("status_awb")), QStringLiteral("Livrat"));
    EXPECT_NE(world->column(awbs[0], QStringLiteral("data_finalizare_awb")), QStringLiteral("<null>"));

    const size_t asked = world->requests(QStringLiteral("/reports/awb/tracking")).size();
    EXPECT_EQ(actions->refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
    const std::vector<ReceivedRequest> tracking = world->requests(QStringLiteral("/reports/awb/tracking"));
    ASSERT_EQ(tracking.size(), asked + 2) << "the open shipments, in a batch of 50 and one of 8";
    for (size_t i = asked; i < tracking.size(); ++i) {
        EXPECT_FALSE(tracking[i].query.contains(awbs[0]) || tracking[i].query.contains(awbs[1]))
            << tracking[i].query.toStdString();
    }
    for (int i = 2; i < shipments; ++i)
        EXPECT_NE(world->column(awbs[i], QStringLiteral("status_awb")), QStringLiteral("<null>")) << i;
}

TEST_F(PostgresFaults, GenerationUndoesTheCourierSideWhenItsRowCannotBeWritten)
{
    const PickupFormData data = preparedR3();
    const QString awb = world->bookAwb();
    // The courier takes its time over the AWB; meanwhile the server goes down.
    ScriptedAnswer slow;
    slow.method = QStringLiteral("POST");
    slow.path = QStringLiteral("/intern-awb");
    slow.delayMs = 8000;
    slow.body = QStringLiteral(R"({"response":[{"awbNumber":%1}]})").arg(awb).toUtf8();
    sim().script(slow);

    // Only the generation's own request counts: bookAwb() above went through /intern-awb too.
    const std::size_t earlier = sim().log().size();
    std::atomic<bool> stopped = false;
    std::atomic<bool> finished = false;
    std::thread stopper([&] {
        CourierSim& courierSim = sim();
        const QDeadlineTimer deadline(60000);
        while (!stopped && !finished && !deadline.hasExpired()) {
            const std::vector<ReceivedRequest> log = courierSim.log();
            for (std::size_t i = earlier; i < log.size() && !stopped; ++i) {
                if (log[i].path.endsWith(QStringLiteral("intern-awb"))) {
                    PgServer::stop();
                    stopped = true;
                }
            }
            QThread::msleep(20);
        }
    });
    CourierOptions patient;
    patient.http.readTimeoutMs = 30000;
    TfProcAwbTerti courier(patient);
    const QString message = errorOf([&] { generateR3(data, courier); });
    finished = true;
    stopper.join();
    ASSERT_TRUE(stopped) << head(message);
    PgServer::start();

    // The session that held the generation's transaction is gone: the insert is not run on a new one.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Conexiunea la baza de date s-a intrerupt in mijlocul tranzactiei")))
        << head(message);
    EXPECT_EQ(rows(), 0);
    // The pickup order made for the AWB and the AWB itself are deleted again.
    const QJsonObject state = sim().state();
    EXPECT_EQ(state.value(QStringLiteral("orders")).toArray().size(), 1);
    EXPECT_EQ(orphans(message), QStringList());
    EXPECT_FALSE(message.contains(QStringLiteral("Au ramas"))) << head(message);
}

} // namespace
