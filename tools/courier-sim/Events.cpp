#include "Events.h"

namespace sim {

const std::vector<AwbEventDef>& awbEvents(TrackingPath path)
{
    static const std::vector<AwbEventDef> delivery {
        { "C0", "Expeditie ridicata", false },
        { "H4", "Expeditie sortata pe banda", false },
        { "H10", "Expeditie in tranzit spre depozitul de destinatie", false },
        { "H1", "Expeditie descarcata in depozitulul de destinatie", true },
        { "C1", "Expeditie preluate spre livrare", true },
        { "S1", "Expeditie in livrare", true },
        { "S2", "Livrat", true },
    };
    static const std::vector<AwbEventDef> returned {
        { "C0", "Expeditie ridicata", false },
        { "H4", "Expeditie sortata pe banda", false },
        { "H10", "Expeditie in tranzit spre depozitul de destinatie", false },
        { "H1", "Expeditie descarcata in depozitulul de destinatie", true },
        { "C1", "Expeditie preluate spre livrare", true },
        { "S1", "Expeditie in livrare", true },
        { "S6", "Refuz primire", true },
        { "S43", "Retur", true },
    };
    static const std::vector<AwbEventDef> notShipped {
        { "S38", "AWB neexpediat", false },
    };
    static const std::vector<AwbEventDef> deliveryProblem {
        { "C0", "Expeditie ridicata", false },
        { "H4", "Expeditie sortata pe banda", false },
        { "H10", "Expeditie in tranzit spre depozitul de destinatie", false },
        { "H1", "Expeditie descarcata in depozitulul de destinatie", true },
        { "C1", "Expeditie preluate spre livrare", true },
        { "S1", "Expeditie in livrare", true },
        { "S4", "Adresa incompleta", true },
    };
    static const std::vector<AwbEventDef> stuck {};
    switch (path) {
    case TrackingPath::Delivery:
        return delivery;
    case TrackingPath::Return:
        return returned;
    case TrackingPath::NotShipped:
        return notShipped;
    case TrackingPath::DeliveryProblem:
        return deliveryProblem;
    case TrackingPath::Stuck:
        break;
    }
    return stuck;
}

const std::vector<OrderEventDef>& orderEvents(OrderCourse course)
{
    static const std::vector<OrderEventDef> pickedUp {
        { 0, "In asteptare", "Pending" },
        { 1, "Comanda confirmata", "Accepted" },
        { 2, "Ridicata", "Picked up" },
    };
    static const std::vector<OrderEventDef> notPickedUp {
        { 0, "In asteptare", "Pending" },
        { 3, "Neridicata", "Not picked up" },
    };
    static const std::vector<OrderEventDef> senderNotFound {
        { 0, "In asteptare", "Pending" },
        { 8, "Expeditor negasit", "Sender not found" },
    };
    static const std::vector<OrderEventDef> waiting {
        { 0, "In asteptare", "Pending" },
        { 1, "Comanda confirmata", "Accepted" },
    };
    switch (course) {
    case OrderCourse::Waiting:
        return waiting;
    case OrderCourse::NotPickedUp:
        return notPickedUp;
    case OrderCourse::SenderNotFound:
        return senderNotFound;
    case OrderCourse::PickedUp:
        break;
    }
    return pickedUp;
}

const OrderEventDef& orderCancelledEvent()
{
    static const OrderEventDef cancelled { 4, "Anulata", "Cancelled" };
    return cancelled;
}

namespace {

const struct
{
    TrackingPath path;
    const char* name;
    const char* marker; // in the recipient's name
} kPaths[] = {
    { TrackingPath::Delivery, "delivery", nullptr },
    { TrackingPath::Return, "return", "RETUR" },
    { TrackingPath::NotShipped, "notShipped", "NEEXPEDIAT" },
    { TrackingPath::DeliveryProblem, "deliveryProblem", "ADRESA INCOMPLETA" },
    { TrackingPath::Stuck, "stuck", "FARA MISCARE" },
};

} // namespace

TrackingPath pathForRecipient(const std::string& recipientName)
{
    for (const auto& entry : kPaths) {
        if (entry.marker && recipientName.find(entry.marker) != std::string::npos)
            return entry.path;
    }
    return TrackingPath::Delivery;
}

OrderCourse courseForRecipient(const std::string& recipientName)
{
    if (recipientName.find("NERIDICAT") != std::string::npos)
        return OrderCourse::NotPickedUp;
    if (recipientName.find("EXPEDITOR NEGASIT") != std::string::npos)
        return OrderCourse::SenderNotFound;
    if (recipientName.find("COMANDA IN ASTEPTARE") != std::string::npos)
        return OrderCourse::Waiting;
    return OrderCourse::PickedUp;
}

bool parseTrackingPath(const std::string& text, TrackingPath& path)
{
    for (const auto& entry : kPaths) {
        if (text == entry.name) {
            path = entry.path;
            return true;
        }
    }
    return false;
}

const char* trackingPathName(TrackingPath path)
{
    for (const auto& entry : kPaths) {
        if (entry.path == path)
            return entry.name;
    }
    return "delivery";
}

} // namespace sim
