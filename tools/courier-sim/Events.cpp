/*
 * Holds the simulator's fixed tables of courier events and picks which of them a shipment goes
 * through. The catalogue maps each AWB event id to its name, and the per-path AWB sequences take
 * their names from it; pickup-order sequences carry their own ids and names. A recipient's name
 * decides both the AWB path and the order course, and one table, kPaths, serves markers, parsing
 * and naming alike. Every list is a function-local static built on first use and returned by
 * reference, so callers may keep the references.
 */
#include "Events.h"

namespace sim {

// Built once, on the first call, and kept to the end of the program; its names are pointers to
// string literals, so they stay valid.
const std::vector<AwbEventName>& awbEventCatalogue()
{
    // GET /reports/awb-events as the courier lists it in Romanian.
    static const std::vector<AwbEventName> catalogue {
        { "C0", "Expeditie ridicata" },
        { "C1", "Expeditie preluate spre livrare" },
        { "H0", "Expeditie in tranzit spre depozitul de destinatie" },
        { "H1", "Expeditie descarcata in depozitulul de destinatie" },
        { "H2", "Expeditie in tranzit" },
        { "H3", "Expeditie sortata pe banda" },
        { "H4", "Expeditie sortata pe banda" },
        { "H10", "Expeditie in tranzit spre depozitul de destinatie" },
        { "H11", "Expeditie descarcata in depozitulul de destinatie" },
        { "H12", "Expeditie in depozit" },
        { "H13", "Expeditie in depozit" },
        { "H15", "Expeditie in depozit" },
        { "H17", "Expeditie in depozitul de destinatie" },
        { "S1", "Expeditie in livrare" },
        { "S2", "Livrat" },
        { "S3", "Avizat" },
        { "S4", "Adresa incompleta" },
        { "S5", "Adresa gresita, destinatar mutat" },
        { "S6", "Refuz primire" },
        { "S7", "Refuz plata transport" },
        { "S8", "Livrare din sediul FAN Courier" },
        { "S9", "Redirectionat" },
        { "S10", "Adresa gresita, fara telefon" },
        { "S11", "Avizat si trimis SMS" },
        { "S12", "Contactat; livrare ulterioara" },
        { "S14", "Restrictii acces la adresa" },
        { "S15", "Refuz predare ramburs" },
        { "S16", "Retur la termen" },
        { "S19", "Adresa incompleta - trimis SMS" },
        { "S20", "Adresa incompleta, fara telefon" },
        { "S21", "Avizat, lipsa persoana de contact" },
        { "S22", "Avizat, nu are bani de rbs" },
        { "S24", "Avizat, nu are imputernicire/CI" },
        { "S25", "Adresa gresita - trimis SMS" },
        { "S27", "Adresa gresita, nr telefon gresit" },
        { "S28", "Adresa incompleta,nr telefon gresit" },
        { "S30", "Nu raspunde la telefon" },
        { "S33", "Retur solicitat" },
        { "S35", "Retrimis in livrare" },
        { "S37", "Despagubit" },
        { "S38", "AWB neexpediat" },
        { "S42", "Adresa gresita" },
        { "S43", "Retur" },
        { "S46", "Predat punct Livrare" },
        { "S47", "Predat partener extern" },
        { "S49", "Activitate suspendata" },
        { "S50", "Refuz confirmare" },
        { "S54", "Locker plin" },
        { "S55", "Dimensiune caseta depasita" },
        { "S64", "Lipsa acte vama" },
    };
    return catalogue;
}

// A linear scan in catalogue order where the first matching id wins. An unknown id gets an empty
// literal rather than nullptr, so the result can always be compared or copied into a std::string.
const char* awbEventName(const std::string& id)
{
    for (const AwbEventName& event : awbEventCatalogue()) {
        if (id == event.id)
            return event.name;
    }
    return "";
}

std::string awbEventNameNow(const std::string& id, const std::string& shownName,
                            const std::map<std::string, std::string>& renamed)
{
    // Only an id present in `renamed` changes. If `renamed` maps S2 to some new text, every S2
    // event shows that text, and any other id keeps shownName.
    const auto it = renamed.find(id);
    return it == renamed.end() ? shownName : it->second;
}

const std::vector<AwbEventDef>& awbEvents(TrackingPath path)
{
    // The names as the catalogue has them, so that a course and the event list never disagree.
    const auto step = [](const char* id, bool atDestination) {
        return AwbEventDef { id, awbEventName(id), atDestination };
    };
    // All five lists are statics declared before the switch, so the first call builds every one of
    // them. A step counts as at the destination from H1 on, and the three lists that reach an end
    // share the same first six steps.
    static const std::vector<AwbEventDef> delivery {
        step("C0", false), step("H4", false), step("H10", false), step("H1", true),
        step("C1", true),  step("S1", true),  step("S2", true),
    };
    static const std::vector<AwbEventDef> returned {
        step("C0", false), step("H4", false), step("H10", false), step("H1", true),
        step("C1", true),  step("S1", true),  step("S6", true),   step("S43", true),
    };
    static const std::vector<AwbEventDef> notShipped { step("S38", false) };
    static const std::vector<AwbEventDef> deliveryProblem {
        step("C0", false), step("H4", false), step("H10", false), step("H1", true),
        step("C1", true),  step("S1", true),  step("S4", true),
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
    // Stuck leaves the switch and gets the empty list, so such an AWB shows no event at all.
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
    // PickedUp falls through to the full pending, accepted, picked-up list, which is also the
    // default argument.
    case OrderCourse::PickedUp:
        break;
    }
    return pickedUp;
}

const OrderEventDef& orderCancelledEvent()
{
    // Cancellation is in none of the course lists above; id 4 appears only here.
    static const OrderEventDef cancelled { 4, "Anulata", "Cancelled" };
    return cancelled;
}

namespace {

// Each row gives a path's marker in the recipient's name, and the name that parseTrackingPath
// accepts and trackingPathName returns. Rows are tried in order, so a name holding both RETUR and
// FARA MISCARE gets Return.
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

// It contains NERIDICAT, so courseForRecipient still reports NotPickedUp for such a name while
// pathForRecipient lets the AWB move.
const char* const kTakenAnyway = "NERIDICAT DAR EXPEDIAT";

} // namespace

TrackingPath pathForRecipient(const std::string& recipientName)
{
    for (const auto& entry : kPaths) {
        if (entry.marker && recipientName.find(entry.marker) != std::string::npos)
            return entry.path;
    }
    // A parcel the courier did not come for stays with its sender, unless the courier took it all the same.
    if (courseForRecipient(recipientName) != OrderCourse::PickedUp
        && recipientName.find(kTakenAnyway) == std::string::npos)
        return TrackingPath::Stuck;
    // Traced: "POP NERIDICAT" has no marker and a NotPickedUp course, so it is Stuck. "POP
    // NERIDICAT DAR EXPEDIAT" reaches here and is Delivery. "POP COMANDA IN ASTEPTARE" is Stuck
    // too, since Waiting is not PickedUp.
    return TrackingPath::Delivery;
}

OrderCourse courseForRecipient(const std::string& recipientName)
{
    // These are case-sensitive substring checks, run in this order. Any name containing NERIDICAT,
    // including the taken-anyway marker, is NotPickedUp before the other checks run.
    if (recipientName.find("NERIDICAT") != std::string::npos)
        return OrderCourse::NotPickedUp;
    if (recipientName.find("EXPEDITOR NEGASIT") != std::string::npos)
        return OrderCourse::SenderNotFound;
    if (recipientName.find("COMANDA IN ASTEPTARE") != std::string::npos)
        return OrderCourse::Waiting;
    return OrderCourse::PickedUp;
}

// An exact, case-sensitive match against the table's names, such as "deliveryProblem". On failure
// `path` is left as it was.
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
