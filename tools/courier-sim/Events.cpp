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
    return path == TrackingPath::Delivery ? delivery : returned;
}

const std::vector<OrderEventDef>& orderEvents()
{
    static const std::vector<OrderEventDef> events {
        { 0, "In asteptare", "Pending" },
        { 1, "Comanda confirmata", "Accepted" },
        { 2, "Ridicata", "Picked up" },
    };
    return events;
}

const OrderEventDef& orderCancelledEvent()
{
    static const OrderEventDef cancelled { 4, "Anulata", "Cancelled" };
    return cancelled;
}

TrackingPath pathForRecipient(const std::string& recipientName)
{
    return recipientName.find("RETUR") != std::string::npos ? TrackingPath::Return : TrackingPath::Delivery;
}

bool parseTrackingPath(const std::string& text, TrackingPath& path)
{
    if (text == "delivery")
        path = TrackingPath::Delivery;
    else if (text == "return")
        path = TrackingPath::Return;
    else
        return false;
    return true;
}

const char* trackingPathName(TrackingPath path)
{
    return path == TrackingPath::Delivery ? "delivery" : "return";
}

} // namespace sim
