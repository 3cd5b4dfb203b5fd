/*
 * Tests retryAfterWait, which turns a Retry-After header into a wait in seconds measured from a
 * given now, and secondsText, which spells a count in Romanian. Empty, signed, fractional or
 * unreadable values give 5 s. Plain seconds are capped at 30, even when they overflow. HTTP dates
 * in the three classic forms are accepted only in GMT and matched without regard to case. The time
 * to a date is rounded up, and a past date gives 0.
 */
#include "courier/RetryAfter.h"
#include "TestPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(RetryAfter, WaitFromSecondsOrDateCappedAndNeverNegative)
{
    // Half a second past the minute: a date is a whole number of seconds away only when rounded.
    const QDateTime now(QDate(2025, 9, 1), QTime(10, 0, 0, 500), QTimeZone::utc());
    struct Case
    {
        const char* header;
        int seconds;
    };
    // Because now is half a second past a whole second, a date 12 s ahead on the clock is 11.5 s
    // away and must round up to 12.
    const Case cases[] = {
        { "", 5 },
        { "   ", 5 },
        { "1", 1 },
        { "0", 0 },
        { " 7 ", 7 },
        { "30", 30 },
        { "31", 30 },
        { "3600", 30 },
        { "99999999999999999999999", 30 },
        { "-3", 5 },
        { "1.5", 5 },
        { "+2", 5 },
        { "soon", 5 },
        { "Mon, 01 Sep 2025 10:00:12 GMT", 12 }, // 11.5 s, rounded up
        { "mon, 01 sep 2025 10:00:12 gmt", 12 },
        { "Monday, 01-Sep-25 10:00:08 GMT", 8 },
        { "Mon Sep  1 10:00:04 2025", 4 },
        { "Mon, 01 Sep 2025 10:05:00 GMT", 30 },
        { "Mon, 01 Sep 2025 10:00:00 GMT", 0 }, // already past
        { "Sun, 31 Aug 2025 23:00:00 GMT", 0 },
        { "Mon, 31 Feb 2025 10:00:12 GMT", 5 }, // no such day
        { "Mon, 01 Sep 2025 10:00:12 CET", 5 }, // HTTP dates are GMT only
        { "Mon, 01 Sep 2025 10:00:12", 5 },
        { "2025-09-01T10:00:12Z", 5 },
    };
    // SCOPED_TRACE names the header of a failing row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(retryAfterWait(QByteArray(c.header), now).count(), c.seconds);
    }
}

TEST(RetryAfter, SecondsAreSpelledAsRomanianCountsThem)
{
    using std::chrono::seconds;
    // The forms seen: one takes "secunda", 5 and 19 take "secunde", 30 takes "de secunde".
    EXPECT_EQ(secondsText(seconds(1)), QStringLiteral("1 secunda"));
    EXPECT_EQ(secondsText(seconds(5)), QStringLiteral("5 secunde"));
    EXPECT_EQ(secondsText(seconds(19)), QStringLiteral("19 secunde"));
    EXPECT_EQ(secondsText(seconds(30)), QStringLiteral("30 de secunde"));
}

} // namespace
