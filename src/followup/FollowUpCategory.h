#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Why a shipment needs the operator, in the order in which the worklist shows them; a shipment gets the first that
// applies.
enum class FollowUpCategory {
    RidicareRatata,
    RidicareIntarziata,
    Retur,
    AwbNeexpediat,
    ProblemaLaLivrare,
    FaraMiscare
};

inline constexpr int kFollowUpCategoryCount = 6;

// "Ridicare ratata", "Ridicare intarziata", ...
QString followUpCategoryName(FollowUpCategory category);
// The names in the worklist's order.
QStringList followUpCategoryNames();

// The last event of an AWB or of a pickup order as the courier reported it. The id may have come as a number or
// as a string; it is compared as text. An empty id: only the name and date are known (an order already final).
struct FollowUpEvent
{
    QString id;
    QString name;
    std::optional<QDateTime> date; // nothing when the courier gave none that reads as a date
};

// What one shipment's refresh left, and what its row holds.
struct FollowUpFacts
{
    std::optional<FollowUpEvent> awb; // nothing: the AWB has no event yet
    std::optional<FollowUpEvent> order; // nothing: no order, or no event of it
    bool awbFinished = false;
    QDate pickupDate; // info.pickupDate of the stored json_order; invalid when empty or unreadable, or not read
    QDateTime dataInsAwb; // needed only without any event
};

struct FollowUpLine
{
    FollowUpCategory category;
    QString ultimulEveniment; // "Refuz primire (S6)"; empty without an event
    std::optional<QDateTime> dataEveniment;
    std::optional<int> zile; // whole calendar days from the event (or from data_ins_awb) to today
};

// An AWB event that sends the parcel back, with the name the program knows it by.
struct FollowUpReturnEvent
{
    QString id;
    QString name;
};

// "Refuz primire" (S6) to "Retur" (S43): the ids that make a shipment a return.
const QList<FollowUpReturnEvent>& followUpReturnEvents();

// The category of a shipment on `today`, or nothing when it needs no one. An AWB that the courier has shown with
// any event but "not shipped" was picked up: the pickup order's state no longer counts, and a delivered one is
// never listed.
std::optional<FollowUpLine> classifyFollowUp(const FollowUpFacts& facts, const QDate& today);

// Monday-to-Friday dates after `from` up to and including `to`; holidays count as working days.
int workingDaysAfter(const QDate& from, const QDate& to);

// Whether the category depends on the pickup date: reading it from the stored JSON is the dearest part of the facts.
bool followUpNeedsPickupDate(const FollowUpFacts& facts);

// The pickup date of a stored pickup-order JSON ("info.pickupDate"); invalid when missing or unreadable.
QDate pickupDateOf(QByteArrayView jsonOrder); // UTF-8
QDate pickupDateOf(const QString& jsonOrder);
