/*
 * Tests searchPeriodStart's date arithmetic and searchDocuments, which runs the document search
 * and renews the courier token. The courier side runs against a CourierSim started once for the
 * whole suite and reset before each test. SetUp logs in to a world whose courier base URL points
 * at the simulator, seeds March, and builds a TfProcAwbTerti with two-second timeouts plus a
 * DocumentLists on the login's connection. The tests count login requests in the simulator log and
 * check the token and the listed rows after each search.
 */
#include "documents/DocumentSearch.h"
#include "CourierSim.h"
#include "DocumentSeed.h"
#include "LoggedIn.h"
#include "core/AppError.h"
#include "courier/TfProcAwbTerti.h"
#include "documents/DocumentLists.h"

#include <gtest/gtest.h>

namespace {

struct MonthBackCase
{
    QDate today;
    QDate start;
};

void PrintTo(const MonthBackCase& c, std::ostream* os)
{
    *os << c.today.toString(Qt::ISODate).toStdString();
}

class SearchPeriodStartTest : public ::testing::TestWithParam<MonthBackCase>
{ };

// The start is one month back on the same day, or the last day of a shorter month. For example, 31
// March 2025 gives 28 February, 31 March 2024 gives 29 February, and 31 January 2025 gives 31
// December 2024.
TEST_P(SearchPeriodStartTest, OneMonthBackOrTheLastDayOfAShorterMonth)
{
    EXPECT_EQ(searchPeriodStart(GetParam().today), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(Days, SearchPeriodStartTest,
                         ::testing::Values(MonthBackCase { QDate(2025, 3, 15), QDate(2025, 2, 15) },
                                           MonthBackCase { QDate(2025, 3, 31), QDate(2025, 2, 28) },
                                           MonthBackCase { QDate(2024, 3, 31), QDate(2024, 2, 29) },
                                           MonthBackCase { QDate(2024, 3, 29), QDate(2024, 2, 29) },
                                           MonthBackCase { QDate(2025, 3, 29), QDate(2025, 2, 28) },
                                           MonthBackCase { QDate(2025, 5, 31), QDate(2025, 4, 30) },
                                           MonthBackCase { QDate(2025, 1, 31), QDate(2024, 12, 31) },
                                           MonthBackCase { QDate(2025, 3, 1), QDate(2025, 2, 1) },
                                           MonthBackCase { QDate(2024, 2, 29), QDate(2024, 1, 29) }));

// The search with the courier token renewal, against the simulator.
class DocumentSearchTest : public ::testing::Test, protected LoggedIn
{
public:
    // One simulator serves every test in the suite. SetUp clears its log and scripts through
    // reset().
    static void SetUpTestSuite() { s_sim = std::make_unique<CourierSim>(); }
    static void TearDownTestSuite() { s_sim.reset(); }

protected:
    void SetUp() override
    {
        s_sim->reset();
        TestDb::World world;
        world.appTitle = QStringLiteral("wcolvarin");
        world.courierBaseUrl = s_sim->baseUrl();
        logIn(world);
        seed::march(db.business());
        CourierOptions options;
        // Bounds how long the unreachable-courier case in
        // FailingCourierLeavesTheResultAndTheTokenAlone can wait.
        options.http.connectTimeoutMs = 2000;
        options.http.readTimeoutMs = 2000;
        courier = std::make_unique<TfProcAwbTerti>(options);
        lists = std::make_unique<DocumentLists>(dmCon.conKorlin);
    }

    void search() { searchDocuments(*lists, dmCon, dmColvarin, *courier, QDate(2025, 3, 1), QDate(2025, 3, 31)); }

    // Counts the requests whose path ends in "login", across everything the simulator received
    // since its last reset.
    static int logins()
    {
        int count = 0;
        for (const ReceivedRequest& request : s_sim->log())
            count += request.path.endsWith(QStringLiteral("login")) ? 1 : 0;
        return count;
    }

    std::unique_ptr<TfProcAwbTerti> courier;
    std::unique_ptr<DocumentLists> lists;
    static inline std::unique_ptr<CourierSim> s_sim;
};

// The token is not reused: the second search logs in again. The log holds exactly two requests, so
// each search sent nothing to the courier besides the login, and the last request is a POST.
TEST_F(DocumentSearchTest, EverySearchRenewsTheTokenWithOneLogin)
{
    ASSERT_EQ(dmColvarin.glBaseUrl, s_sim->baseUrl());
    search();
    EXPECT_EQ(lists->dsRepServ().rowCount(), 4);
    EXPECT_EQ(logins(), 1);
    const QString first = courier->vTokenFanCourier;
    EXPECT_FALSE(first.isEmpty());

    search();
    EXPECT_EQ(logins(), 2);
    EXPECT_FALSE(courier->vTokenFanCourier.isEmpty());
    const std::vector<ReceivedRequest> log = s_sim->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.back().method, QStringLiteral("POST"));
}

// RS7 is inserted after the first search. With /login scripted to answer 401, the search still
// succeeds, lists five rows and keeps the earlier token. A base URL on port 1 leaves no courier to
// reach, and the outcome is the same.
TEST_F(DocumentSearchTest, FailingCourierLeavesTheResultAndTheTokenAlone)
{
    search();
    const QString token = courier->vTokenFanCourier;
    db.business().exec(
        QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc) values('2025-03-20', 'RepServ', 'RS7')"));

    ScriptedAnswer refused;
    refused.path = QStringLiteral("/login");
    refused.status = 401;
    refused.body = QByteArrayLiteral("{\"status\":\"error\",\"message\":\"Unauthorized\"}");
    s_sim->script(refused);
    ASSERT_NO_THROW(search());
    EXPECT_EQ(lists->dsRepServ().rowCount(), 5);
    EXPECT_EQ(courier->vTokenFanCourier, token);

    // No courier at all: nothing to report either.
    dmColvarin.glBaseUrl = QStringLiteral("http://127.0.0.1:1");
    ASSERT_NO_THROW(search());
    EXPECT_EQ(lists->dsRepServ().rowCount(), 5);
    EXPECT_EQ(courier->vTokenFanCourier, token);
}

// An empty role throws before any login is sent, and the list stays closed. The role "Vizualizare"
// opens an empty list but still sends one login.
TEST_F(DocumentSearchTest, EmptyRoleSendsNoLogin)
{
    dmCon.glUserRol.clear();
    EXPECT_THROW(search(), AppError);
    EXPECT_EQ(logins(), 0);
    EXPECT_FALSE(lists->isOpen());

    // Any other role lists nothing but still renews the token.
    dmCon.glUserRol = QStringLiteral("Vizualizare");
    search();
    EXPECT_TRUE(lists->isOpen());
    EXPECT_EQ(lists->dsRepServ().rowCount(), 0);
    EXPECT_EQ(logins(), 1);
}

} // namespace
