#pragma once

#include "AwbRequest.h"
#include "Clock.h"
#include "Events.h"
#include "OrderRequest.h"
#include "TokenStore.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Account
{
    std::string user = "clienttest";
    std::string pass = "testing";
    std::string clientId = "7032158";
};

// Behaviour a test may switch at run time.
struct Knobs
{
    long long tokenLifetimeSec = 86400;
    bool orderIdsAsStrings = false;
    bool awbNumberAsString = false;
    std::optional<TrackingPath> trackingPath; // unset: chosen from the recipient's name
    int labelErrorStatus = 200;
    int latencyMs = 0; // waited before every courier answer, as a distant service would
    int maxTrack = 0; // above 0: a tracking request answers only its first maxTrack ids
    std::string trackRowOrder = "asked"; // "asked", "reversed" or "shuffled": the order of tracking rows
    bool listingWithoutTime = false; // the day's listings give dates only, as some of the courier's answers do
    std::map<std::string, std::string> awbEventNames; // by id: the courier's own name where it differs from ours
};

struct ShownEvent
{
    std::string id;
    std::string name;
    std::string location;
    std::string date;
};

struct AwbRecord
{
    std::string number;
    Shipment shipment;
    TrackingPath path = TrackingPath::Delivery;
    SystemTime created;
    int step = 0; // 0: never tracked; 1: registration shown; 1 + n: n events shown
    bool holdNext = false;
    bool deleted = false;
    std::vector<ShownEvent> events;
};

struct OrderRecord
{
    std::string id;
    std::string number;
    PickupOrder order;
    SystemTime created;
    int step = 0; // events shown
    bool holdNext = false;
    bool deleted = false;
    std::string cancelledAt;
    OrderCourse course = OrderCourse::PickedUp;
    std::vector<ShownEvent> events;
};

enum class DeleteResult { Deleted, AlreadyDeleted, NotFound };

// Shows the first `count` events of the record's course, a minute apart, the last a minute ago; the step and the
// hold are the caller's.
void showAwbEvents(AwbRecord& awb, int count);
void showOrderEvents(OrderRecord& order, int count);

// The number the courier gives the order with this id.
std::string orderNumber(long long id);

// Everything the simulated courier knows, behind one lock: handlers run on several threads.
class SimState
{
public:
    SimState(Account account, const Knobs& defaults);

    const Account& account() const { return m_account; }
    Knobs knobs() const;
    void setKnobs(const Knobs& knobs);
    void reset();

    IssuedToken issueToken();
    bool tokenValid(const std::string& token) const;
    void expireTokens();
    // Every AWB and order was created this much earlier than recorded: a test's way to a day that has aged.
    void age(std::chrono::seconds by);

    AwbRecord createAwb(const Shipment& shipment);
    DeleteResult deleteAwb(const std::string& number);
    std::optional<AwbRecord> findAwb(const std::string& number) const;
    // Each call moves the AWB one step along its path; a deleted AWB stays at its registration.
    std::optional<AwbRecord> trackAwb(const std::string& number);
    bool setAwbProgress(const std::string& number, int events, std::optional<TrackingPath> path);

    // Takes over a record that a client already holds (an earlier run); false when its number is taken.
    bool adoptAwb(const AwbRecord& awb);
    bool adoptOrder(const OrderRecord& order);

    OrderRecord createOrder(const PickupOrder& order);
    DeleteResult deleteOrder(const std::string& id);
    std::optional<OrderRecord> trackOrder(const std::string& id);
    bool setOrderProgress(const std::string& id, int events);

    std::vector<AwbRecord> awbs() const;
    std::vector<OrderRecord> orders() const;
    std::size_t tokenCount() const;

private:
    const Account m_account;
    const Knobs m_defaultKnobs;
    mutable std::mutex m_mutex;
    Knobs m_knobs;
    TokenStore m_tokens;
    std::map<std::string, AwbRecord> m_awbs;
    std::map<std::string, OrderRecord> m_orders;
    long long m_nextAwb;
    long long m_nextOrder;
};

} // namespace sim
