#include "FollowUpCategory.h"

#include "courier/JsonRead.h"

#include <algorithm>

namespace {

// Pickup orders that the courier did not carry out.
const QStringList kOrderMissed = {
    QStringLiteral("3"), // not picked up
    QStringLiteral("8"), // sender not found
};

// Pickup orders still waiting for the courier.
const QStringList kOrderWaiting = {
    QStringLiteral("0"), // pending
    QStringLiteral("1"), // accepted
    QStringLiteral("5"), // postponed
    QStringLiteral("99"), // cancellation in progress
};

// The parcel refused or on its way back, with the names the program knows them by.
const QList<FollowUpReturnEvent> kAwbReturn = {
    { QStringLiteral("S6"), QStringLiteral("Refuz primire") },
    { QStringLiteral("S7"), QStringLiteral("Refuz plata transport") },
    { QStringLiteral("S15"), QStringLiteral("Refuz predare ramburs") },
    { QStringLiteral("S16"), QStringLiteral("Retur la termen") },
    { QStringLiteral("S33"), QStringLiteral("Retur solicitat") },
    { QStringLiteral("S43"), QStringLiteral("Retur") },
};

const QString kAwbNotShipped = QStringLiteral("S38"); // AWB neexpediat
const QString kAwbDelivered = QStringLiteral("S2"); // Livrat

// AWB events of a parcel on its way; every other id, an unknown one included, is a problem at delivery. A trailing
// "*" stands for any id with that beginning.
const QStringList kAwbMoving = {
    QStringLiteral("C0"), // Expeditie ridicata
    QStringLiteral("C1"), // Expeditie preluate spre livrare
    QStringLiteral("H*"), // in transit, at a depot
    QStringLiteral("S1"), // Expeditie in livrare
    QStringLiteral("S8"), // Livrare din sediul FAN Courier
    QStringLiteral("S35"), // Retrimis in livrare
    QStringLiteral("S46"), // Predat punct Livrare
    QStringLiteral("S47"), // Predat partener extern
};

// More working days than this without an event, and the shipment has stopped moving.
constexpr int kStillDays = 3;

bool listed(const QStringList& ids, const QString& id)
{
    for (const QString& entry : ids) {
        if (entry.endsWith(u'*') ? id.startsWith(QStringView(entry).chopped(1)) : id == entry)
            return true;
    }
    return false;
}

bool isReturn(const QString& id)
{
    return std::any_of(kAwbReturn.begin(), kAwbReturn.end(),
                       [&](const FollowUpReturnEvent& event) { return event.id == id; });
}

QString eventText(const FollowUpEvent& event)
{
    return event.id.isEmpty() ? event.name : event.name + QStringLiteral(" (") + event.id + QStringLiteral(")");
}

FollowUpLine lineFor(FollowUpCategory category, const FollowUpEvent& event, const QDate& today)
{
    FollowUpLine line { category, eventText(event), event.date, std::nullopt };
    if (event.date)
        line.zile = int(event.date->date().daysTo(today));
    return line;
}

} // namespace

QString followUpCategoryName(FollowUpCategory category)
{
    return followUpCategoryNames().at(int(category));
}

QStringList followUpCategoryNames()
{
    return { QStringLiteral("Ridicare ratata"), QStringLiteral("Ridicare intarziata"), QStringLiteral("Retur"),
             QStringLiteral("AWB neexpediat"),  QStringLiteral("Problema la livrare"), QStringLiteral("Fara miscare") };
}

int workingDaysAfter(const QDate& from, const QDate& to)
{
    int days = 0;
    for (QDate day = from.addDays(1); day <= to; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            ++days;
    }
    return days;
}

QDate pickupDateOf(QByteArrayView jsonOrder)
{
    // Read for every shipment of a pass: the stored bytes as they are and the ISO reader, not a format parser.
    const JsonRead json(jsonOrder);
    const rapidjson::Value* date = json.find(QStringLiteral("info.pickupDate"));
    if (!date || !date->IsString())
        return QDate();
    return QDate::fromString(QString::fromUtf8(date->GetString(), date->GetStringLength()).trimmed(), Qt::ISODate);
}

QDate pickupDateOf(const QString& jsonOrder)
{
    return pickupDateOf(QByteArrayView(jsonOrder.toUtf8()));
}

const QList<FollowUpReturnEvent>& followUpReturnEvents()
{
    return kAwbReturn;
}

namespace {

// Any event of the AWB but "not shipped" means the courier has the parcel: whatever the pickup order says, a second
// pickup is not what it needs.
bool pickedUp(const FollowUpFacts& facts)
{
    return facts.awb && facts.awb->id.trimmed() != kAwbNotShipped;
}

} // namespace

bool followUpNeedsPickupDate(const FollowUpFacts& facts)
{
    return facts.order && !pickedUp(facts) && listed(kOrderWaiting, facts.order->id.trimmed());
}

std::optional<FollowUpLine> classifyFollowUp(const FollowUpFacts& facts, const QDate& today)
{
    const QString awbId = facts.awb ? facts.awb->id.trimmed() : QString();
    if (awbId == kAwbDelivered)
        return std::nullopt;
    if (facts.order && !pickedUp(facts)) {
        const QString id = facts.order->id.trimmed();
        if (listed(kOrderMissed, id))
            return lineFor(FollowUpCategory::RidicareRatata, *facts.order, today);
        if (listed(kOrderWaiting, id) && facts.pickupDate.isValid() && facts.pickupDate < today)
            return lineFor(FollowUpCategory::RidicareIntarziata, *facts.order, today);
    }
    if (facts.awb) {
        if (isReturn(awbId))
            return lineFor(FollowUpCategory::Retur, *facts.awb, today);
        if (awbId == kAwbNotShipped)
            return lineFor(FollowUpCategory::AwbNeexpediat, *facts.awb, today);
        if (!listed(kAwbMoving, awbId))
            return lineFor(FollowUpCategory::ProblemaLaLivrare, *facts.awb, today);
    }
    if (facts.awbFinished)
        return std::nullopt;
    // The AWB's own last event, or the order's before the AWB has any; without either, the AWB's creation.
    const std::optional<FollowUpEvent>& last = facts.awb ? facts.awb : facts.order;
    if (last) {
        // An event whose date cannot be read cannot tell how long the shipment has stood.
        if (!last->date || workingDaysAfter(last->date->date(), today) <= kStillDays)
            return std::nullopt;
        return lineFor(FollowUpCategory::FaraMiscare, *last, today);
    }
    if (!facts.dataInsAwb.isValid() || workingDaysAfter(facts.dataInsAwb.date(), today) <= kStillDays)
        return std::nullopt;
    return FollowUpLine { FollowUpCategory::FaraMiscare, QString(), std::nullopt,
                          int(facts.dataInsAwb.date().daysTo(today)) };
}
