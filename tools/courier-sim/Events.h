#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

// Delivery and Return are the usual ends of a parcel; the others walk it to what an operator must follow up: an
// AWB never shipped, an address the courier cannot deliver to, an AWB that never moves.
enum class TrackingPath { Delivery, Return, NotShipped, DeliveryProblem, Stuck };

// The course of a pickup order: picked up, the courier's two ways of not picking it up, or accepted and left waiting.
enum class OrderCourse { PickedUp, NotPickedUp, SenderNotFound, Waiting };

struct AwbEventDef
{
    const char* id;
    const char* name;
    bool atDestination;
};

struct OrderEventDef
{
    int id;
    const char* nameRo;
    const char* nameEn;
};

struct AwbEventName
{
    const char* id;
    const char* name;
};

// Every AWB event id the courier lists, with its Romanian name.
const std::vector<AwbEventName>& awbEventCatalogue();
// The catalogue's name of `id`; empty for an id it does not list.
const char* awbEventName(const std::string& id);
// The courier names its events when it answers: a name it has since changed (`renamed`, by id) shows on every
// event of that id, old ones included.
std::string awbEventNameNow(const std::string& id, const std::string& shownName,
                            const std::map<std::string, std::string>& renamed);

// The events an AWB goes through, oldest first.
const std::vector<AwbEventDef>& awbEvents(TrackingPath path);

// Pending, accepted, picked up: the normal life of a pickup order, oldest first; or pending, then not picked up
// (3) or sender not found (8); or pending and accepted, and no more.
const std::vector<OrderEventDef>& orderEvents(OrderCourse course = OrderCourse::PickedUp);
const OrderEventDef& orderCancelledEvent();

// A recipient whose name asks for it ("RETUR", "NEEXPEDIAT", "ADRESA INCOMPLETA", "FARA MISCARE") gets that path
// unless a path is forced. A parcel whose pickup order is not carried out (see courseForRecipient) gets no event,
// unless the name also says "NERIDICAT DAR EXPEDIAT": then the order stays not picked up while the AWB moves on.
TrackingPath pathForRecipient(const std::string& recipientName);
// The pickup order of an AWB whose recipient's name says "NERIDICAT" or "EXPEDITOR NEGASIT" is not picked up; with
// "COMANDA IN ASTEPTARE" it is accepted and never picked up.
OrderCourse courseForRecipient(const std::string& recipientName);

bool parseTrackingPath(const std::string& text, TrackingPath& path);
const char* trackingPathName(TrackingPath path);

} // namespace sim
