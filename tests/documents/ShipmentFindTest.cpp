/*
 * Checks ShipmentFind, which searches documents and their shipments by free text under a role, and
 * landingOf, which decides where the operator lands from a result. SetUp logs in and seeds four
 * documents over three years: R100 with two shipments, TSN 77 with none, R7 with one, and TSN 78
 * whose partner name holds % and _. find runs the search for a role, AWB by default, and documents
 * flattens the result to nr_doc/nr_awb texts. The table test pairs each typed text and role with
 * the expected rows, the kind of landing, the shipment made current and whether the text is a
 * recorded AWB.
 */
#include "documents/ShipmentFind.h"
#include "DocumentSeed.h"
#include "LoggedIn.h"

#include <gtest/gtest.h>

namespace {

using Kind = ShipmentFind::Landing::Kind;

// Documents of several years, partners with Romanian letters and with the wildcards of "like" in their names.
class ShipmentFindTest : public ::testing::Test, protected LoggedIn
{
protected:
    void SetUp() override
    {
        logIn();
        PgConnection& b = db.business();
        seed::document(b, QDate(2025, 3, 5), QStringLiteral("RepServ"), QStringLiteral("R100"),
                       QStringLiteral("ŞTEFĂNESCU Țară SRL"));
        // Inserted a day after the first one, so the newest-first order puts 2150000000102 before
        // 2150000000101.
        seed::shipment(b, QDate(2025, 3, 5), QStringLiteral("RepServ"), QStringLiteral("R100"),
                       shipment(QStringLiteral("2150000000101"), seed::at("2025-03-05 10:00:00"),
                                QStringLiteral("9001"), QStringLiteral("Livrat")));
        seed::shipment(
            b, QDate(2025, 3, 5), QStringLiteral("RepServ"), QStringLiteral("R100"),
            shipment(QStringLiteral("2150000000102"), seed::at("2025-03-06 10:00:00"), QStringLiteral("9002")));
        // No shipment is seeded for TSN 77, so its row flattens to "TSN 77/".
        seed::document(b, QDate(2024, 11, 20), QStringLiteral("FactCI"), QStringLiteral("TSN 77"),
                       QStringLiteral("Popa Ion"));
        seed::document(b, QDate(2023, 1, 15), QStringLiteral("RepServ"), QStringLiteral("R7"),
                       QStringLiteral("popa maria"));
        seed::shipment(
            b, QDate(2023, 1, 15), QStringLiteral("RepServ"), QStringLiteral("R7"),
            shipment(QStringLiteral("2150000000104"), seed::at("2023-01-16 09:00:00"), QStringLiteral("9004")));
        // The % and _ here let the cases prove that "like" wildcards in the typed text match only
        // themselves.
        seed::document(b, QDate(2025, 3, 10), QStringLiteral("FactCI"), QStringLiteral("TSN 78"),
                       QStringLiteral("IONESCU 50%_X"));
    }

    // Only AWB number, insertion time, order id and AWB status are set; the status stays empty
    // unless passed.
    static seed::Shipment shipment(const QString& nrAwb, const QDateTime& inserted, const QString& idOrder,
                                   const QString& statusAwb = {})
    {
        seed::Shipment s;
        s.nrAwb = nrAwb;
        s.inserted = inserted;
        s.idOrder = idOrder;
        s.statusAwb = statusAwb;
        return s;
    }

    ShipmentFind::Result find(const QString& text, const QString& role = QStringLiteral("AWB"))
    {
        return ShipmentFind::find(db.business(), role, text);
    }

    static QStringList documents(const ShipmentFind::Result& result)
    {
        QStringList out;
        // A document without shipments yields an empty AWB part after the slash.
        for (int row = 0; row < result.rows.rowCount(); ++row)
            out << result.rows.text(row, QStringLiteral("nr_doc")) + QLatin1Char('/')
                    + result.rows.text(row, QStringLiteral("nr_awb"));
        return out;
    }
};

TEST_F(ShipmentFindTest, EachKindOfMatchLandsWhereTheOperatorExpects)
{
    struct Case
    {
        const char* text;
        const char* role;
        QStringList rows; // nr_doc/nr_awb, newest first
        Kind kind;
        const char* nrAwb; // the shipment made current
        bool awbRecorded;
    };
    // The two R100 rows, newest first, shared by every case that lands on R100.
    const QStringList r100 { QStringLiteral("R100/2150000000102"), QStringLiteral("R100/2150000000101") };
    // Traced examples: " 9002 " is trimmed and matches the order id of 2150000000102, which
    // becomes current, while awbRecorded stays false since the text is no AWB number. "0%x" finds
    // nothing because "50%_X" has "_" where "x" would have to be. "POPA" matches both Popa
    // partners, TSN 77 and R7, and so lands on Several. Under "AWB FactCI" the AWB 2150000000101
    // lists nothing, since R100 is RepServ, yet is still reported as recorded.
    const Case cases[] = {
        { "2150000000101", "AWB", r100, Kind::Document, "2150000000101", true },
        { " 9002 ", "AWB", r100, Kind::Document, "2150000000102", false },
        { "tsn 77", "AWB", { QStringLiteral("TSN 77/") }, Kind::Document, "", false },
        { "r100", "AWB", r100, Kind::Document, "", false },
        // The name in any case, with its Romanian letters typed or not.
        { "stefanescu", "AWB", r100, Kind::Document, "", false },
        { "ȚARĂ", "AWB", r100, Kind::Document, "", false },
        { "Şţ", "AWB", {}, Kind::Nothing, "", false },
        { "POPA", "AWB", { QStringLiteral("TSN 77/"), QStringLiteral("R7/2150000000104") }, Kind::Several, "", false },
        // Two letters are no name; the wildcards of "like" are letters like any other.
        { "po", "AWB", {}, Kind::Nothing, "", false },
        { "50%_", "AWB", { QStringLiteral("TSN 78/") }, Kind::Document, "", false },
        { "%%%", "AWB", {}, Kind::Nothing, "", false },
        { "0%x", "AWB", {}, Kind::Nothing, "", false },
        // The role's document types only, whatever matched; the AWB is still known to be recorded.
        { "2150000000101", "AWB FactCI", {}, Kind::Nothing, "", true },
        { "popa", "AWB FactCI", { QStringLiteral("TSN 77/") }, Kind::Document, "", false },
        { "popa", "AWB RepServ", { QStringLiteral("R7/2150000000104") }, Kind::Document, "", false },
        { "2150000000999", "AWB", {}, Kind::Nothing, "", false },
        { "   ", "AWB", {}, Kind::Nothing, "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.role);
        const QString text = QString::fromUtf8(c.text);
        const ShipmentFind::Result result = find(text, QString::fromUtf8(c.role));
        EXPECT_EQ(documents(result), c.rows);
        // None of these searches reaches maxRows, so none reports more rows.
        EXPECT_FALSE(result.more);
        EXPECT_EQ(result.awbRecorded, c.awbRecorded);
        // Given the text as typed, untrimmed, the same way the search got it.
        const ShipmentFind::Landing landing = ShipmentFind::landingOf(result, text);
        EXPECT_EQ(landing.kind, c.kind);
        EXPECT_EQ(landing.nrAwb, QString::fromUtf8(c.nrAwb));
        if (c.kind == Kind::Document) {
            // For a Document landing the key must be the first row's document, the part before the
            // slash.
            EXPECT_EQ(landing.key.nrDoc, c.rows.front().section(QLatin1Char('/'), 0, 0));
        }
    }
}

TEST_F(ShipmentFindTest, AtMostTwoHundredRowsNewestFirstAndTheRestSaid)
{
    // 201 documents dated 2024-01-02 up to 2024-07-20, numbered M1 to M201 in date order, all
    // matching "multi".
    db.business().exec(QStringLiteral(
        "insert into doc(data_doc, tip_doc, nr_doc, partener) select date '2024-01-01' + i, 'RepServ', 'M' || i, "
        "'Multi Service SRL' from generate_series(1, 201) i"));
    const ShipmentFind::Result result = find(QStringLiteral("multi"));
    // Newest first, M201 down to M2 fills the 200 rows, and M1, the oldest, is cut off.
    ASSERT_EQ(result.rows.rowCount(), ShipmentFind::maxRows);
    EXPECT_TRUE(result.more);
    // These documents have no shipments, so each row is one document and the document count equals
    // the row count.
    EXPECT_EQ(result.documents, ShipmentFind::maxRows);
    EXPECT_EQ(result.rows.text(0, QStringLiteral("nr_doc")), QStringLiteral("M201"));
    EXPECT_EQ(result.rows.text(ShipmentFind::maxRows - 1, QStringLiteral("nr_doc")), QStringLiteral("M2"));

    // With M1 gone exactly 200 match: more is set only when rows are left beyond the cap, not when
    // it is just reached.
    db.business().exec(QStringLiteral("delete from doc where nr_doc = 'M1'"));
    EXPECT_FALSE(find(QStringLiteral("multi")).more);
}

TEST(ShipmentFindText, AwbNumbersAndMessages)
{
    // Thirteen digits after trimming: twelve, fourteen, a letter, empty text and an inner space
    // are all refused.
    EXPECT_TRUE(ShipmentFind::looksLikeAwb(QStringLiteral(" 2150000000101 ")));
    for (const char* text : { "215000000010", "21500000001011", "215000000010a", "", "2150000000 01" })
        EXPECT_FALSE(ShipmentFind::looksLikeAwb(QString::fromLatin1(text))) << text;
    // The message quotes the text trimmed.
    EXPECT_EQ(ShipmentFind::nothingFoundMessage(QStringLiteral(" popa ")),
              QStringLiteral("Nu am gasit \"popa\" in documente sau AWB-uri."));
    EXPECT_EQ(ShipmentFind::unrecordedAwbMessage(QStringLiteral("2150000000999"), QStringLiteral("Livrat")),
              QStringLiteral("AWB 2150000000999 nu este inregistrat in program. La FanCourier: Livrat"));
}

} // namespace
