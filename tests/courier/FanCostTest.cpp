// What the courier billed, read from its listing's numbers and written for the operators.
#include "courier/FanCost.h"

#include <gtest/gtest.h>

// centsOf reads the decimal text without going through double and rounds half away from zero:
// 12.345 gives 1235 and -3.125 gives -313. An exponent form is accepted, while empty text, "null"
// and a comma decimal give nothing. amountText writes two decimals with a comma unless another
// separator is passed, as 123450 gives "1234,50" or "1234.50".
TEST(FanCostTest, AmountsAreReadExactlyAndWrittenWithTheDecimalComma)
{
    const struct
    {
        const char* written;
        std::optional<qint64> cents;
        const char* shown;
    } cases[] = {
        { "14.4", 1440, "14,40" },
        { "21", 2100, "21,00" },
        { "0.05", 5, "0,05" },
        // Through a double, 12.345 would lose its half hundredth.
        { "12.345", 1235, "12,35" },
        { "-3.125", -313, "-3,13" },
        { "-0.4", -40, "-0,40" },
        { "1.5e1", 1500, "15,00" },
        { "", std::nullopt, "" },
        { "null", std::nullopt, "" },
        { "14,40", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        const std::optional<qint64> cents = FanCost::centsOf(QString::fromLatin1(c.written));
        EXPECT_EQ(cents, c.cents);
        // Formatting is only checked for amounts that parsed.
        if (cents) {
            EXPECT_EQ(FanCost::amountText(*cents).toStdString(), c.shown);
        }
    }
    EXPECT_EQ(FanCost::amountText(123450, u'.').toStdString(), "1234.50");
}

// Currency is matched without regard to case, and an empty currency counts as lei: 1440 + 2000 +
// 10 gives "34,50 lei". Lei comes first, other currencies follow after " + ", and no AWBs still
// shows "0,00 lei". awbs() counts every add, including one with no cost.
TEST(FanCostTest, SumsNameTheirCurrency)
{
    const struct
    {
        std::vector<std::pair<const char*, std::optional<qint64>>> awbs;
        const char* text;
    } cases[] = {
        { {}, "0,00 lei" },
        { { { "LEI", 1440 }, { "", 2000 }, { "lei", 10 } }, "34,50 lei" },
        // No cost written: counted, nothing added.
        { { { "LEI", 1440 }, { "LEI", std::nullopt } }, "14,40 lei" },
        { { { "EUR", 500 } }, "5,00 EUR" },
        { { { "EUR", 500 }, { "LEI", 1000 }, { "EUR", 250 } }, "10,00 lei + 7,50 EUR" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FanCost cost;
        for (const auto& [currency, cents] : c.awbs)
            cost.add(QString::fromLatin1(currency), cents);
        EXPECT_EQ(cost.text().toStdString(), c.text);
        EXPECT_EQ(cost.awbs(), int(c.awbs.size()));
    }
    FanCost month;
    month.add(QStringLiteral("LEI"), 100);
    FanCost day;
    day.add(QStringLiteral("EUR"), 200);
    day.add(QStringLiteral("LEI"), 300);
    // Merging adds per currency and adds counts: lei 100 + 300 = 400, EUR 200, AWBs 1 + 2 = 3.
    month += day;
    EXPECT_EQ(month.text().toStdString(), "4,00 lei + 2,00 EUR");
    EXPECT_EQ(month.leiCents(), 400);
    EXPECT_EQ(month.awbs(), 3);
}
