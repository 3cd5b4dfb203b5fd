/*
 * Checks two helpers against fixed data. qtDateTimeFormat turns the operator's display formats
 * into Qt formats; each case renders one fixed moment and compares the text, including minutes
 * written nn or as mm after an hour, milliseconds, and quoted literals. rowKey and findRowByKey
 * look rows up by key fields in a small query result, where an empty string and NULL must stay
 * different.
 */
#include "widgets/DisplayFormat.h"
#include "widgets/RowKey.h"

#include "TestDb.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

struct FormatCase
{
    const char* format;
    const char* expected; // the moment 2025-03-04 05:06:07.089 shown with it
};

// gtest uses this to name a parameter in its output, so each case shows only its format.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.format;
}

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase>
{ };

TEST_P(DisplayFormatTest, ShowsTheMomentAsTheOperatorsFormatSays)
{
    const QDateTime moment(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
    const QString qtFormat = qtDateTimeFormat(QString::fromUtf8(GetParam().format));
    // On failure the converted Qt format is printed next to the mismatch.
    EXPECT_EQ(moment.toString(qtFormat).toStdString(), GetParam().expected) << qtFormat.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, DisplayFormatTest,
                         ::testing::Values(FormatCase { "yyyy-mm-dd hh:nn:ss", "2025-03-04 05:06:07" },
                                           FormatCase { "yyyy-mm-dd", "2025-03-04" },
                                           // "mm" right after an hour is the minutes
                                           FormatCase { "hh:mm", "05:06" }, FormatCase { "dd/mm/yyyy", "04-03-2025" },
                                           FormatCase { "d.m.yy h:n:s", "4.3.25 5:6:7" },
                                           FormatCase { "hh:nn:ss.zzz", "05:06:07.089" },
                                           // letters in quotes are shown as they are
                                           FormatCase { "\"ora\" hh 'si' nn", "ora 05 si 06" },
                                           FormatCase { "yyyymmdd", "20250304" }));

TEST(RowKeyTest, FindsARowByItsKeyAndTellsNullFromEmpty)
{
    TestDb db;
    const PgResult result = db.business().exec(QStringLiteral(
        "select * from (values (1, 'a', ''), (2, 'a', null), (3, 'b', 'x')) as t(id, k1, k2) order by id"));
    const QStringList fields { QStringLiteral("k1"), QStringLiteral("k2") };

    // Row 1's key ('a', NULL) finds row 1 and not row 0 ('a', ''), since NULL and empty are kept
    // apart.
    EXPECT_EQ(findRowByKey(result, fields, rowKey(result, 1, fields)), 1);
    EXPECT_EQ(findRowByKey(result, fields, rowKey(result, 0, fields)), 0);
    EXPECT_EQ(findRowByKey(result, fields, RowKey { QStringLiteral("b"), QStringLiteral("x") }), 2);
    // A NULL where the row holds 'x' does not match, so no row is found.
    EXPECT_EQ(findRowByKey(result, fields, RowKey { QStringLiteral("b"), std::nullopt }), -1);
    // A key field the result lacks never matches.
    EXPECT_EQ(findRowByKey(result, { QStringLiteral("nu_exista") }, RowKey { QStringLiteral("a") }), -1);
    // A row past the end of the result yields an empty key.
    EXPECT_TRUE(rowKey(result, 7, fields).isEmpty());
}

} // namespace
