// The business server restarted or stopped under the program: the next action reconnects by itself; an action
// caught by the stop ends with the database's message and leaves consistent rows behind, and nothing at the
// courier without a row. These tests stop the cluster that every test uses, so ctest runs them alone.
#include "HardeningWorld.h"
#include "PgServer.h"

#include "login/LoginProcess.h"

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

TEST_F(PostgresFaults, BulkRefreshStoppedMidwayKeepsWhatItWroteAndGoesOnFromTheOpenRows)
{
    QStringList awbs;
    for (int i = 0; i < 5; ++i)
        awbs << world->bookShipment(addDoc(QStringLiteral("D%1").arg(i)), 5 - i);
    searchAndSelect(QStringLiteral("D0"));
    // The first two are delivered, so that they leave the open shipments once written.
    for (int i = 0; i < 2; ++i) {
        ScriptedAnswer delivered;
        delivered.method = QStringLiteral("GET");
        delivered.path = QStringLiteral("reports/awb/tracking");
        delivered.body = awbTrackingAnswer(awbs[i], QStringLiteral("S2"), QStringLiteral("Livrat"),
                                           QStringLiteral("2025-09-0%1 10:00:00").arg(i + 2));
        sim().script(delivered);
    }

    const QString message = errorOf([&] {
        actions->refreshAllStatuses([](int current, int) {
            if (current == 2)
                PgServer::stop();
            return true;
        });
    });
    EXPECT_TRUE(message.startsWith(kRefused)) << head(message);
    PgServer::start();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(world->column(awbs[i], QStringLiteral("status_awb")) == QStringLiteral("<null>"), i >= 2) << i;
    EXPECT_EQ(world->column(awbs[0], QStringLiteral("data_finalizare_awb")), QStringLiteral("2025-09-02 10:00:00"));

    const size_t asked = world->requests(QStringLiteral("/reports/awb/tracking")).size();
    EXPECT_EQ(actions->refreshAllStatuses(), ShipmentActions::statusesRefreshedMessage);
    const std::vector<ReceivedRequest> tracking = world->requests(QStringLiteral("/reports/awb/tracking"));
    ASSERT_EQ(tracking.size(), asked + 3) << "only the three open shipments are asked again";
    for (size_t i = asked; i < tracking.size(); ++i) {
        EXPECT_FALSE(tracking[i].query.contains(awbs[0]) || tracking[i].query.contains(awbs[1]))
            << tracking[i].query.toStdString();
    }
    for (int i = 2; i < 5; ++i)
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

    std::atomic<bool> stopped = false;
    // Booking the AWB above is in the log already: only the generation's own request stops the server.
    const size_t before = sim().log().size();
    std::thread stopper([&] {
        CourierSim& courierSim = sim();
        for (int i = 0; i < 600 && !stopped; ++i) {
            const std::vector<ReceivedRequest> log = courierSim.log();
            for (size_t r = before; r < log.size(); ++r) {
                if (log[r].path.endsWith(QStringLiteral("intern-awb")) && !stopped) {
                    PgServer::stop();
                    stopped = true;
                }
            }
            QThread::msleep(20);
        }
    });
    CourierOptions patient;
    patient.readTimeoutMs = 30000;
    TfProcAwbTerti courier(patient);
    const QString message = errorOf([&] { generateR3(data, courier); });
    stopper.join();
    ASSERT_TRUE(stopped);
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
