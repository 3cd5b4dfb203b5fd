/*
 * Uses GoogleTest to check two text rules and the loading of the courier account from a seeded
 * database. The title cases expect a title built from the executable's file name cut at its first
 * dot, with the first letter kept and the rest lowercased. The error cases expect a full stop only
 * after a last character above the full stop itself. The fixture seeds one configuration row and
 * one web-service row. The tests then change either table and check which variables stay filled.
 */
#include "TestDb.h"
#include "app/AppTitle.h"
#include "app/TdmColvarin.h"
#include "db/TdmCon.h"

#include <gtest/gtest.h>

namespace {

// The directory part is ignored, so the dot in "/a.b/" does not cut the title. A name that begins
// with a dot leaves nothing before it, which gives an empty title.
TEST(ApplicationTitle, FromTheExecutableName)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/usr/bin/wColvarin", "wcolvarin" },
        { "wColvarin", "wcolvarin" },
        { "/opt/x/WColvarin.Test.exe", "Wcolvarin" },
        { "C:/Program Files/wColvarin.exe", "wcolvarin" },
        { "/a.b/ABC", "Abc" },
        { "/usr/bin/x", "x" },
        { "/usr/bin/.hidden", "" },
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(applicationTitleFromPath(QString::fromUtf8(path)), QString::fromUtf8(title)) << path;
}

// The cases are compared with the full-stop character. '/' comes right after it and gets one,
// while '-', ')', '!' and a space come before it and get none. A letter outside ASCII such as "ș"
// also gets one, and an empty message stays empty.
TEST(ErrorDisplay, AddsAFullStopOnlyAfterCharactersAboveIt)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Companie inexistenta", "Companie inexistenta." },
        { "StatusCode = 401", "StatusCode = 401." },
        { "Deja.", "Deja." },
        { "Spatiu ", "Spatiu " },
        { "Atentie!", "Atentie!" },
        { "(Eroare)", "(Eroare)" },
        { "cale/", "cale/." },
        { "cu minus-", "cu minus-" },
        { "", "" },
        { "Scrie ș", "Scrie ș." },
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(errorDisplayText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

// Every test starts from a freshly reset and seeded database.
class CourierConfiguration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.resetAll();
        TestDb::World world;
        world.appTitle = QStringLiteral("wcolvarin");
        world.courierBaseUrl = QStringLiteral("https://api.example.test");
        db.seedWorld(world);
        // Points the business connection at the test cluster's business database before any load
        // runs.
        dmCon.conKorlin.setServer(TestCluster::get().host);
        dmCon.conKorlin.setPort(TestCluster::get().port);
        dmCon.conKorlin.setDatabase(TestCluster::get().dbBusiness);
    }

    TestDb db;
    TdmCon dmCon { TestCluster::get().settings() };
    TdmColvarin dmColvarin { dmCon.conKorlin };
};

TEST_F(CourierConfiguration, FullRowFillsEveryVariable)
{
    dmColvarin.loadConfiguration();
    EXPECT_EQ(dmColvarin.glClientIdOcazional, QStringLiteral("7032158"));
    EXPECT_EQ(dmColvarin.glNumeClientContractual, QStringLiteral("FIRMA TEST CONTRACT"));
    EXPECT_EQ(dmColvarin.glUserFan, QStringLiteral("clienttest"));
    EXPECT_EQ(dmColvarin.glPassFan, QStringLiteral("testing"));
    EXPECT_EQ(dmColvarin.glBaseUrl, QStringLiteral("https://api.example.test"));
    EXPECT_EQ(dmColvarin.glEuPunctLucru, QStringLiteral("SEDIU"));
}

TEST_F(CourierConfiguration, NoRowLeavesEveryVariableEmpty)
{
    // With the configuration row gone, even the variables taken from the web-service table stay
    // empty.
    db.business().exec(QStringLiteral("delete from config_awb_terti_fan"));
    dmColvarin.loadConfiguration();
    for (const QString* v :
         { &dmColvarin.glClientIdOcazional, &dmColvarin.glNumeClientContractual, &dmColvarin.glUserFan,
           &dmColvarin.glPassFan, &dmColvarin.glBaseUrl, &dmColvarin.glEuPunctLucru })
        EXPECT_TRUE(v->isEmpty());
}

TEST_F(CourierConfiguration, NoCourierEndpointLeavesOnlyTheJoinedValuesEmpty)
{
    // Renaming the web-service row's firm breaks only the join. The base URL and work-point value
    // come from that row, while the client and user values still load.
    db.business().exec(QStringLiteral("update firma_servicii_web set firma = 'Alt Curier'"));
    dmColvarin.loadConfiguration();
    EXPECT_TRUE(dmColvarin.glBaseUrl.isEmpty());
    EXPECT_TRUE(dmColvarin.glEuPunctLucru.isEmpty());
    EXPECT_EQ(dmColvarin.glUserFan, QStringLiteral("clienttest"));
    EXPECT_EQ(dmColvarin.glClientIdOcazional, QStringLiteral("7032158"));
}

TEST_F(CourierConfiguration, NullAddressGivesAnEmptyBaseUrl)
{
    // A null address empties only the base URL. The work-point value from the same joined row
    // still loads.
    db.business().exec(QStringLiteral("update firma_servicii_web set adresa_ip = null"));
    dmColvarin.loadConfiguration();
    EXPECT_TRUE(dmColvarin.glBaseUrl.isEmpty());
    EXPECT_EQ(dmColvarin.glEuPunctLucru, QStringLiteral("SEDIU"));
}

} // namespace
