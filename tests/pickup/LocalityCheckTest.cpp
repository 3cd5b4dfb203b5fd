/*
 * Checks the locality matching without any window: how typed names are folded, which verdict a
 * typed pair gets, the order of suggestions, the edit distance and the texts shown to the
 * operator. The fixture reads the courier's list once per suite from the test database and shares
 * it through a static pointer; the other tests build small lists or call the free functions
 * directly. A verdict is InList with nothing more, Corrected with one correcting row, or NotInList
 * with suggestions.
 */
#include "TestDb.h"

#include "db/TdmCon.h"
#include "pickup/LocalityCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = LocalityVerdict::Kind;

// Kinds are compared as names so a failure prints words; "?" is only reached by a value outside
// the three enumerators.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::InList:
        return "in list";
    case Kind::Corrected:
        return "corrected";
    case Kind::NotInList:
        return "not in list";
    }
    return "?";
}

// Renders a pair as "locality (county)", the form the expectations are written in.
std::string show(const FanLocality& pair)
{
    return (pair.localitate + QStringLiteral(" (") + pair.judet + QLatin1Char(')')).toStdString();
}

// Literals are read as UTF-8 so diacritics and escaped byte sequences reach the check intact.
FanLocality pair(const char* localitate, const char* judet)
{
    return { QString::fromUtf8(localitate), QString::fromUtf8(judet) };
}

// The courier's list as scripts/test loads it from erp/data/localitate_fan.csv, read once for the suite.
class LocalityCheckTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A temporary connection built from the test cluster's settings runs the list query once;
        // the result becomes the LocalityList used by every test in the suite.
        TdmCon dmCon(TestCluster::get().settings());
        s_list =
            std::make_unique<LocalityList>(LocalityList::fromResult(dmCon.conKorlinGen.exec(LocalityList::listSql)));
    }
    static void TearDownTestSuite() { s_list.reset(); }

    static std::unique_ptr<LocalityList> s_list;
};

std::unique_ptr<LocalityList> LocalityCheckTest::s_list;

TEST_F(LocalityCheckTest, TypedPairsAgainstTheRealList)
{
    // The row count pins the list's content, so the expected rows below refer to a known list.
    ASSERT_EQ(s_list->size(), 13813);
    struct Case
    {
        const char* what;
        FanLocality typed;
        Kind kind;
        // The correction, or the first suggestion; nothing for a pair in the list.
        FanLocality expected;
    };
    // An empty locality counts as in the list. Bucharest sectors and the spelled-out municipality
    // fold to the Bucuresti row, but a sector under another county does not. A list name with a
    // trailing blank matches with or without the blank.
    const Case cases[] = {
        { "exact", pair("Ramnicu Valcea", "Valcea"), Kind::InList, {} },
        { "no locality", pair("", "Cluj"), Kind::InList, {} },
        { "comma below, blank for hyphen", pair("Piatra Neamț", "Neamț"), Kind::Corrected,
          pair("Piatra-Neamt", "Neamt") },
        { "cedilla", pair("Piatra Neamţ", "NEAMŢ"), Kind::Corrected, pair("Piatra-Neamt", "Neamt") },
        { "î inside words", pair("Rîmnicu Vîlcea", "Vîlcea"), Kind::Corrected, pair("Ramnicu Valcea", "Valcea") },
        { "Î at the start", pair("Întorsura Buzăului", "Covasna"), Kind::Corrected,
          pair("Intorsura Buzaului", "Covasna") },
        { "decomposed diacritics", pair("Ra\xcc\x82mnicu Va\xcc\x82lcea", "Va\xcc\x82lcea"), Kind::Corrected,
          pair("Ramnicu Valcea", "Valcea") },
        { "capitals", pair("CLUJ NAPOCA", "CLUJ"), Kind::Corrected, pair("Cluj-Napoca", "Cluj") },
        { "typographic hyphen, blanks", pair("  Cluj\xe2\x80\x90Napoca ", " Cluj"), Kind::Corrected,
          pair("Cluj-Napoca", "Cluj") },
        { "list name with a trailing blank, typed without", pair("Babeni", "Salaj"), Kind::InList, {} },
        { "list name with a trailing blank, as the picker copies it", pair("Babeni ", "Salaj"), Kind::InList, {} },
        { "list name with blanks, other case", pair("garlita", "constanta"), Kind::Corrected,
          pair("Garlita", "Constanta") },
        { "Bucharest sector", pair("Sector 3", "Bucuresti"), Kind::Corrected, pair("Bucuresti", "Bucuresti") },
        { "Bucharest with its sector", pair("București Sectorul 6", "Municipiul București"), Kind::Corrected,
          pair("Bucuresti", "Bucuresti") },
        { "Bucharest spelled with diacritics", pair("București", "București"), Kind::Corrected,
          pair("Bucuresti", "Bucuresti") },
        { "a sector outside Bucharest", pair("Sector 3", "Ilfov"), Kind::NotInList, pair("Secara", "Teleorman") },
        { "one letter too many", pair("Pascanii", "Iasi"), Kind::NotInList, pair("Pascani", "Iasi") },
        { "one letter missing", pair("Sibu", "Sibiu"), Kind::NotInList, pair("Sibiu", "Sibiu") },
        { "letters swapped", pair("Sbiiu", "Sibiu"), Kind::NotInList, pair("Sibiu", "Sibiu") },
        { "wrong county", pair("Piatra Neamt", "Iasi"), Kind::NotInList, pair("Piatra-Neamt", "Neamt") },
        { "wrong county, list spelling", pair("Cluj-Napoca", "Alba"), Kind::NotInList, pair("Cluj-Napoca", "Cluj") },
        { "a prefix", pair("Piatra Ne", "Neamt"), Kind::NotInList, pair("Piatra-Neamt", "Neamt") },
        { "a prefix, the county's rows first", pair("Iasi", "Iasi"), Kind::InList, {} },
        { "a prefix in no county", pair("Iasi", ""), Kind::NotInList, pair("Iasi", "Brasov") },
        { "nowhere near", pair("Qwxyzkvj Plmbrt", "Atlantida"), Kind::NotInList, pair("Hurezu Mare", "Satu Mare") },
    };
    for (const Case& c : cases) {
        // Puts the case label into every failure reported during this pass.
        SCOPED_TRACE(c.what);
        const LocalityVerdict verdict = checkLocality(*s_list, c.typed);
        EXPECT_STREQ(kindName(verdict.kind), kindName(c.kind)) << show(c.typed);
        // Only Corrected verdicts carry a correction and only NotInList verdicts carry
        // suggestions; an InList case checks the kind alone.
        if (c.kind == Kind::Corrected) {
            EXPECT_EQ(show(verdict.correction), show(c.expected));
        } else if (c.kind == Kind::NotInList) {
            // ASSERT ends the test on a wrong count, so front() is never read from an empty
            // vector; the remaining cases then do not run.
            ASSERT_EQ(verdict.suggestions.size(), 5u);
            EXPECT_EQ(show(verdict.suggestions.front()), show(c.expected));
        }
    }
}

// The nearest rows in their order: the same distance puts the typed county's rows first, then the names decide.
TEST_F(LocalityCheckTest, SuggestionsInTheirOrder)
{
    const LocalityVerdict verdict = checkLocality(*s_list, pair("Piatra", "Neamt"));
    ASSERT_EQ(verdict.kind, Kind::NotInList);
    std::vector<std::string> shown;
    for (const FanLocality& row : verdict.suggestions)
        shown.push_back(show(row));
    // "piatra" begins every one of them; Neamt's rows come first. The list's "Piatra " is shown without its blank.
    EXPECT_EQ(shown,
              (std::vector<std::string> { "Piatra-Neamt (Neamt)", "Piatra Soimului (Neamt)", "Piatra (Bistrita-Nasaud)",
                                          "Piatra (Constanta)", "Piatra (Dambovita)" }));
}

// Folding lowercases, drops comma-below and cedilla diacritics alike, turns î into a inside a word
// but into i at its start or end, treats dashes as blanks, collapses runs of blanks and trims
// blank characters at both ends; "Piatra - Neamt" becomes "piatra neamt".
TEST(LocalityFolding, Names)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Ștefănești", "stefanesti" },
        { "Şanţ", "sant" },
        { "Râșnov", "rasnov" },
        { "Rîșnov", "rasnov" },
        { "Întorsura", "intorsura" },
        { "coborî", "cobori" },
        { "Sfântu  Gheorghe", "sfantu gheorghe" },
        { "\tTârgu\xe2\x80\x93Jiu \xc2\xa0", "targu jiu" },
        { "Piatra - Neamt", "piatra neamt" },
        { "", "" },
    };
    for (const auto& [typed, folded] : cases)
        EXPECT_EQ(foldLocalityName(QString::fromUtf8(typed)).toStdString(), folded) << typed;
}

// Two rows that fold alike: neither is chosen for the operator; both are offered.
TEST(LocalityCheck, RowsThatFoldAlikeAreOfferedNotChosen)
{
    // "valea mare" folds the same as the first two rows, so neither can be the single correction.
    // Both come first in list order, then "Valea" as the nearest other row; the list has only
    // three rows, so there are three suggestions. An exact match of one of them is still InList.
    const LocalityList list({ pair("Valea Mare", "Arges"), pair("Valea-Mare", "Arges"), pair("Valea", "Arges") });
    const LocalityVerdict verdict = checkLocality(list, pair("valea mare", "Arges"));
    ASSERT_EQ(verdict.kind, Kind::NotInList);
    ASSERT_EQ(verdict.suggestions.size(), 3u);
    EXPECT_EQ(show(verdict.suggestions[0]), "Valea Mare (Arges)");
    EXPECT_EQ(show(verdict.suggestions[1]), "Valea-Mare (Arges)");
    EXPECT_EQ(show(verdict.suggestions[2]), "Valea (Arges)");
    EXPECT_EQ(checkLocality(list, pair("Valea-Mare", "Arges")).kind, Kind::InList);
}

TEST(LocalityCheck, DistanceCountsASwapOnceAndStopsBeyondItsLimit)
{
    // A swap of neighbours costs 1. "ca" to "abc" costs 3, not 2, because a swapped pair is not
    // edited again. Past the limit the result stops at limit plus one: kitten to sitting is 3, so
    // limit 2 also gives 3, and abcdef to uvwxyz with limit 1 gives 2. Against an empty string the
    // distance is the other string's length.
    EXPECT_EQ(localityDistance(QStringLiteral("sbiiu"), QStringLiteral("sibiu"), 100), 1);
    EXPECT_EQ(localityDistance(QStringLiteral("ca"), QStringLiteral("abc"), 100), 3);
    EXPECT_EQ(localityDistance(QStringLiteral("kitten"), QStringLiteral("sitting"), 100), 3);
    EXPECT_EQ(localityDistance(QStringLiteral("kitten"), QStringLiteral("sitting"), 3), 3);
    EXPECT_EQ(localityDistance(QStringLiteral("kitten"), QStringLiteral("sitting"), 2), 3);
    EXPECT_EQ(localityDistance(QStringLiteral("abcdef"), QStringLiteral("uvwxyz"), 1), 2);
    EXPECT_EQ(localityDistance(QString(), QStringLiteral("abc"), 100), 3);
}

TEST(LocalityCheck, Texts)
{
    // The text quotes the typed pair first, then the list row.
    EXPECT_EQ(localityCorrectedText(pair("Piatra Neamț", "Neamț"), pair("Piatra-Neamt", "Neamt")),
              QStringLiteral("Corectat dupa lista FanCourier: Piatra Neamț, Neamț -> Piatra-Neamt, Neamt"));
    EXPECT_EQ(localityNotInListText(pair("Sibu", "Sibiu")),
              QStringLiteral("Localitatea \"Sibu\" (judetul \"Sibiu\") nu este in lista FanCourier. Poate:"));
    // A %1 inside the typed name comes out unchanged; false selects the recipient's wording.
    EXPECT_EQ(localitySendAnywayQuestion(pair("Sibu %1", "Sibiu"), false),
              QStringLiteral("Localitatea \"Sibu %1\" (judetul \"Sibiu\") a destinatarului nu este in lista "
                             "FanCourier. Trimiteti totusi?"));
}

} // namespace
