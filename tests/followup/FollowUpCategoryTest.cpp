/*
 * Table-driven tests for follow-up classification: each case fills FollowUpFacts from optional AWB
 * and order events, a pickup date, a finished flag and the AWB's creation time, and
 * classifyFollowUp returns either a line with a category or nothing. The cases fix which category
 * wins when several could apply, the working-day count that decides standing still, and which
 * timestamp is counted. Further tests pin the line's event text and calendar-day count,
 * workingDaysAfter, pickupDateOf's reading of info.pickupDate, and how ReturnNames merges the
 * courier's names for return ids with its own list.
 */
#include "followup/FollowUpCategory.h"
#include "followup/ReturnNames.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Wednesday; the Friday before it is 2025-09-05.
const QDate kWednesday(2025, 9, 10);

// Parses seconds-precision text; text in any other format gives an invalid QDateTime.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds an event from id, name and time; the name has a default because only the id drives the
// category.
FollowUpEvent event(const char* id, const char* date, const char* name = "Eveniment")
{
    return { QLatin1String(id), QLatin1String(name), at(date) };
}

// One table row; the fields after expected have defaults, so most rows list only six values.
struct Case
{
    const char* what;
    std::optional<FollowUpEvent> awb;
    std::optional<FollowUpEvent> order;
    QDate pickupDate;
    QDate today;
    std::optional<FollowUpCategory> expected;
    bool awbFinished = false;
    // Default creation time, the day before kWednesday; it is only counted when there is no event
    // at all.
    QDateTime dataInsAwb = at("2025-09-09 10:00:00");
};

} // namespace

TEST(FollowUpCategoryTest, EachShipmentGetsTheFirstCategoryThatApplies)
{
    using enum FollowUpCategory;
    // A pickup date before today makes a pending, accepted, postponed or cancelling order late; a
    // pickup today or no pickup date does not.
    const QDate yesterday = kWednesday.addDays(-1);
    const char* recent = "2025-09-09 12:00:00";
    // Working-day threshold: a Friday 18:00 event checked on the Wednesday has Monday, Tuesday and
    // Wednesday after it, three days, and gets no line; checked on the Thursday it has four and is
    // FaraMiscare, so standing still begins above three working days.
    const Case cases[] = {
        { "order not picked up", {}, event("3", recent), kWednesday, kWednesday, RidicareRatata },
        { "refused parcel whose order said sender not found",
          event("S6", recent),
          event("8", recent),
          {},
          kWednesday,
          Retur },
        { "order id with blanks around it", {}, event(" 3 ", recent), {}, kWednesday, RidicareRatata },
        { "pending order, pickup day passed", {}, event("0", recent), yesterday, kWednesday, RidicareIntarziata },
        { "accepted order, pickup day passed", {}, event("1", recent), yesterday, kWednesday, RidicareIntarziata },
        { "postponed order, pickup day passed", {}, event("5", recent), yesterday, kWednesday, RidicareIntarziata },
        { "cancelling order, pickup day passed", {}, event("99", recent), yesterday, kWednesday, RidicareIntarziata },
        { "pending order, pickup today", {}, event("0", recent), kWednesday, kWednesday, std::nullopt },
        { "pending order, no pickup date", {}, event("0", recent), {}, kWednesday, std::nullopt },
        { "picked-up order is not late", {}, event("2", recent), yesterday, kWednesday, std::nullopt },
        // The AWB's events say the parcel was picked up: the order's state makes no pickup problem of it.
        { "missed order, AWB picked up", event("C0", recent), event("3", recent), {}, kWednesday, std::nullopt },
        { "sender not found, AWB in transit", event("H4", recent), event("8", recent), {}, kWednesday, std::nullopt },
        { "late order, AWB out for delivery", event("S1", recent), event("0", recent), yesterday, kWednesday,
          std::nullopt },
        { "late accepted order, AWB standing since Friday", event("C1", "2025-09-05 18:00:00"), event("1", recent),
          yesterday, kWednesday.addDays(1), FaraMiscare },
        { "missed order, AWB with a delivery problem",
          event("S4", recent),
          event("3", recent),
          {},
          kWednesday,
          ProblemaLaLivrare },
        { "missed order, AWB returned", event("S43", recent), event("3", recent), {}, kWednesday, Retur, true },
        { "missed order, AWB delivered", event("S2", recent), event("3", recent), {}, kWednesday, std::nullopt, true },
        { "delivered, though not marked finished", event("S2", "2025-09-01 10:00:00"), event("0", recent), yesterday,
          kWednesday, std::nullopt },
        // "Not shipped" is no sign of a pickup: the order still tells.
        { "missed order, AWB not shipped", event("S38", recent), event("3", recent), {}, kWednesday, RidicareRatata },
        { "late order, AWB not shipped", event("S38", recent), event("5", recent), yesterday, kWednesday,
          RidicareIntarziata },
        { "refused", event("S6", recent), event("2", recent), yesterday, kWednesday, Retur },
        { "refused to pay", event("S7", recent), {}, {}, kWednesday, Retur },
        { "cash on delivery refused", event("S15", recent), {}, {}, kWednesday, Retur },
        { "returned on time", event("S16", recent), {}, {}, kWednesday, Retur },
        { "return asked", event("S33", recent), {}, {}, kWednesday, Retur },
        { "returned, finished", event("S43", recent), {}, {}, kWednesday, Retur, true },
        { "not shipped", event("S38", recent), {}, {}, kWednesday, AwbNeexpediat },
        { "incomplete address", event("S4", recent), {}, {}, kWednesday, ProblemaLaLivrare },
        { "unknown id", event("S99", recent), {}, {}, kWednesday, ProblemaLaLivrare },
        { "numeric id from the courier", event("7", recent), {}, {}, kWednesday, ProblemaLaLivrare },
        { "delivered", event("S2", "2025-09-01 10:00:00"), {}, {}, kWednesday, std::nullopt, true },
        { "in transit, any H id", event("H17", recent), {}, {}, kWednesday, std::nullopt },
        { "at a pickup point", event("S46", recent), {}, {}, kWednesday, std::nullopt },
        // Friday's event: Monday, Tuesday and Wednesday lie after it; on Thursday four do.
        { "Friday to Wednesday is three working days",
          event("H4", "2025-09-05 18:00:00"),
          {},
          {},
          kWednesday,
          std::nullopt },
        { "Friday to Thursday is four",
          event("H4", "2025-09-05 18:00:00"),
          {},
          {},
          kWednesday.addDays(1),
          FaraMiscare },
        { "the AWB's event counts, not the order's",
          event("C0", "2025-09-09 10:00:00"),
          event("2", "2025-09-01 10:00:00"),
          {},
          kWednesday,
          std::nullopt },
        { "order's event before any AWB event", {}, event("2", "2025-09-01 10:00:00"), {}, kWednesday, FaraMiscare },
        { "no event: the AWB's creation", {}, {}, {}, kWednesday, FaraMiscare, false, at("2025-09-04 10:00:00") },
        { "no event, created on Friday", {}, {}, {}, kWednesday, std::nullopt, false, at("2025-09-05 10:00:00") },
        { "finished shipments do not stand still",
          event("S1", "2025-09-01 10:00:00"),
          {},
          {},
          kWednesday,
          std::nullopt,
          true },
    };
    // SCOPED_TRACE labels any failure with the case's description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FollowUpFacts facts;
        facts.awb = c.awb;
        facts.order = c.order;
        facts.pickupDate = c.pickupDate;
        facts.awbFinished = c.awbFinished;
        facts.dataInsAwb = c.dataInsAwb;
        // today is passed in, so results never depend on the clock.
        const std::optional<FollowUpLine> line = classifyFollowUp(facts, c.today);
        // ASSERT_EQ ends the whole test on a mismatch, so the cases after a presence error do not
        // run.
        ASSERT_EQ(line.has_value(), c.expected.has_value());
        if (line) {
            // Compared by name, so a mismatch prints readable category text.
            EXPECT_EQ(followUpCategoryName(line->category), followUpCategoryName(*c.expected));
        }
    }
}

TEST(FollowUpCategoryTest, LineNamesTheEventAndCountsCalendarDays)
{
    FollowUpFacts facts;
    facts.awb = FollowUpEvent { QStringLiteral("S6"), QStringLiteral("Refuz primire"), at("2025-09-05 18:00:00") };
    std::optional<FollowUpLine> line = classifyFollowUp(facts, kWednesday);
    ASSERT_TRUE(line);
    // The event text is the event's name followed by its id in parentheses.
    EXPECT_EQ(line->ultimulEveniment, QStringLiteral("Refuz primire (S6)"));
    EXPECT_EQ(line->dataEveniment, at("2025-09-05 18:00:00"));
    // Friday evening to the Wednesday counts five calendar days, not the three working days used
    // for the category.
    EXPECT_EQ(line->zile, 5);

    // Without any event the days run from the AWB's creation, and there is no event to name.
    facts = {};
    facts.dataInsAwb = at("2025-09-01 08:00:00");
    line = classifyFollowUp(facts, kWednesday);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->category, FollowUpCategory::FaraMiscare);
    EXPECT_TRUE(line->ultimulEveniment.isEmpty());
    EXPECT_FALSE(line->dataEveniment);
    // Nine calendar days from the AWB's creation to kWednesday.
    EXPECT_EQ(line->zile, 9);

    // An event whose date cannot be read cannot say how long the shipment stood.
    facts.awb = FollowUpEvent { QStringLiteral("H4"), QStringLiteral("Expeditie sortata pe banda"), std::nullopt };
    EXPECT_FALSE(classifyFollowUp(facts, kWednesday));
}

TEST(FollowUpCategoryTest, WorkingDaysAndPickupDates)
{
    // Friday to the next Wednesday gives three working days.
    EXPECT_EQ(workingDaysAfter(QDate(2025, 9, 5), QDate(2025, 9, 10)), 3);
    // From a Saturday to the Monday after it only the Monday counts.
    EXPECT_EQ(workingDaysAfter(QDate(2025, 9, 6), QDate(2025, 9, 8)), 1);
    // The same day on both sides gives zero.
    EXPECT_EQ(workingDaysAfter(QDate(2025, 9, 10), QDate(2025, 9, 10)), 0);
    // Holidays count: 1 December 2025 is a Monday.
    EXPECT_EQ(workingDaysAfter(QDate(2025, 11, 28), QDate(2025, 12, 1)), 1);

    // Only a yyyy-MM-dd string under info.pickupDate is read; empty text, another format or text
    // that is not JSON gives an invalid date.
    EXPECT_EQ(pickupDateOf(QStringLiteral(R"({"info":{"pickupDate":"2025-09-09"}})")), QDate(2025, 9, 9));
    EXPECT_FALSE(pickupDateOf(QStringLiteral(R"({"info":{"pickupDate":""}})")).isValid());
    EXPECT_FALSE(pickupDateOf(QStringLiteral(R"({"info":{"pickupDate":"09.09.2025"}})")).isValid());
    EXPECT_FALSE(pickupDateOf(QStringLiteral("not json")).isValid());
}

TEST(FollowUpCategoryTest, ReturnNamesFromTheCourierList)
{
    // Joining with | lets both the order and the content be compared as one string.
    const auto names = [](std::map<QString, QString> list) {
        return ReturnNames::namesFrom(list).join(QStringLiteral("|"));
    };
    const QString own = QStringLiteral("Refuz primire|Refuz plata transport|Refuz predare ramburs|Retur la termen|"
                                       "Retur solicitat|Retur");
    // The program's own names in fixed order; an empty courier list returns them unchanged.
    EXPECT_EQ(ReturnNames::ownNames().join(QStringLiteral("|")), own);
    // With S43 and S2 given, only S43's name is added, just before the program's own Retur; S2 is
    // not a return id, so Livrat stays out.
    EXPECT_EQ(names({}), own);
    // The courier's names of the return ids first; the program's own stay for rows written before a rename.
    EXPECT_EQ(names({ { QStringLiteral("S43"), QStringLiteral("Returnat la expeditor") },
                      { QStringLiteral("S2"), QStringLiteral("Livrat") } }),
              QStringLiteral("Refuz primire|Refuz plata transport|Refuz predare ramburs|Retur la termen|"
                             "Retur solicitat|Returnat la expeditor|Retur"));
    // A name the courier now gives an event that is no return is not taken for one.
    EXPECT_EQ(names({ { QStringLiteral("S43"), QStringLiteral("Colet returnat") },
                      { QStringLiteral("H2"), QStringLiteral("Retur") } }),
              QStringLiteral("Refuz primire|Refuz plata transport|Refuz predare ramburs|Retur la termen|"
                             "Retur solicitat|Colet returnat"));
}
