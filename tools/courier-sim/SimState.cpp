/*
 * Holds the simulated courier's data under one mutex: the knobs, the issued tokens, and the AWB
 * and pickup-order records keyed by number and id. Each tracking call moves a record one step
 * along its event list, revealing events as they are needed and stamping them with the time they
 * are first shown. The progress setters jump to a given step and set holdNext, so the next
 * tracking call shows exactly that step. Records are handed out as copies, and deletion only marks
 * a record, so it can still be found and tracked.
 */
#include "SimState.h"

namespace sim {

namespace {

long long secondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void revealAwbEvent(AwbRecord& awb, SystemTime when)
{
    // The next event to reveal is the one at index events.size(), and at() throws once the path
    // has none left. Its place is the recipient's locality for events at the destination;
    // otherwise it is the sender's locality, or a fixed default when that is empty.
    const AwbEventDef& def = awbEvents(awb.path).at(awb.events.size());
    const std::string& senderPlace =
        awb.shipment.senderLocality.empty() ? std::string("Bucuresti") : awb.shipment.senderLocality;
    awb.events.push_back(ShownEvent {
        def.id, def.name, def.atDestination ? awb.shipment.recipientLocality : senderPlace, formatDateTime(when) });
}

void revealOrderEvent(OrderRecord& order, SystemTime when)
{
    const OrderEventDef& def = orderEvents(order.course).at(order.events.size());
    // Order events carry their numeric id as text and no location.
    order.events.push_back(ShownEvent { std::to_string(def.id), def.nameRo, std::string(), formatDateTime(when) });
}

} // namespace

void showAwbEvents(AwbRecord& awb, int count)
{
    awb.events.clear();
    const SystemTime now = std::chrono::system_clock::now();
    // Times run oldest first: for count 3 the events are stamped 3, 2 and 1 minutes before now.
    for (int i = 0; i < count; ++i)
        revealAwbEvent(awb, now - std::chrono::minutes(count - i));
}

void showOrderEvents(OrderRecord& order, int count)
{
    order.events.clear();
    const SystemTime now = std::chrono::system_clock::now();
    for (int i = 0; i < count; ++i)
        revealOrderEvent(order, now - std::chrono::minutes(count - i));
}

std::string orderNumber(long long id)
{
    // Only the id's last eight digits count: id 12345678 gives "SI312345678", and so does id
    // 112345678.
    return "SI" + std::to_string(300000000LL + id % 100000000LL);
}

// m_defaultKnobs is declared before m_knobs, so it is already set when m_knobs copies it. The AWB
// counter starts at 7000000000000 + (seconds % 10^8) × 10000, so 12345 gives 7000123450000. The
// order counter starts at 10000000 + (seconds × 10) % 89000000, which lies between 10000000 and
// 98999999.
SimState::SimState(Account account, const Knobs& defaults)
    : m_account(std::move(account))
    , m_defaultKnobs(defaults)
    , m_knobs(m_defaultKnobs)
    // Numbers keep growing across runs so that a database kept between runs (the demo) never sees one twice.
    , m_nextAwb(7000000000000LL + (secondsNow() % 100000000LL) * 10000LL)
    , m_nextOrder(10000000LL + (secondsNow() * 10LL) % 89000000LL)
{ }

Knobs SimState::knobs() const
{
    std::lock_guard lock(m_mutex);
    return m_knobs;
}

void SimState::setKnobs(const Knobs& knobs)
{
    std::lock_guard lock(m_mutex);
    m_knobs = knobs;
}

void SimState::reset()
{
    std::lock_guard lock(m_mutex);
    // The account and both counters are left alone, so numbers issued after a reset are still new.
    m_knobs = m_defaultKnobs;
    m_tokens.clear();
    m_awbs.clear();
    m_orders.clear();
}

IssuedToken SimState::issueToken()
{
    std::lock_guard lock(m_mutex);
    return m_tokens.issue(m_knobs.tokenLifetimeSec);
}

bool SimState::tokenValid(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    return m_tokens.valid(token);
}

void SimState::expireTokens()
{
    std::lock_guard lock(m_mutex);
    m_tokens.expireAll();
}

void SimState::age(std::chrono::seconds by)
{
    std::lock_guard lock(m_mutex);
    for (auto& [number, awb] : m_awbs)
        awb.created -= by;
    for (auto& [id, order] : m_orders)
        order.created -= by;
}

std::size_t SimState::tokenCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tokens.size();
}

AwbRecord SimState::createAwb(const Shipment& shipment)
{
    std::lock_guard lock(m_mutex);
    AwbRecord awb;
    // The counter is pre-incremented, so its stored value is always the last number issued.
    awb.number = std::to_string(++m_nextAwb);
    awb.shipment = shipment;
    // A trackingPath knob overrides the path chosen from the recipient's name.
    awb.path = m_knobs.trackingPath.value_or(pathForRecipient(shipment.recipientName));
    awb.created = std::chrono::system_clock::now();
    m_awbs[awb.number] = awb;
    return awb;
}

DeleteResult SimState::deleteAwb(const std::string& number)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_awbs.find(number);
    if (it == m_awbs.end())
        return DeleteResult::NotFound;
    if (it->second.deleted)
        return DeleteResult::AlreadyDeleted;
    // Deletion only marks the record: a second delete reports AlreadyDeleted, and an unknown
    // number reports NotFound.
    it->second.deleted = true;
    return DeleteResult::Deleted;
}

std::optional<AwbRecord> SimState::findAwb(const std::string& number) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_awbs.find(number);
    if (it == m_awbs.end())
        return std::nullopt;
    return it->second;
}

std::optional<AwbRecord> SimState::trackAwb(const std::string& number)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_awbs.find(number);
    if (it == m_awbs.end())
        return std::nullopt;
    AwbRecord& awb = it->second;
    // A deleted AWB answers with a copy whose events are cleared, and the stored record does not
    // advance.
    if (awb.deleted) {
        AwbRecord registered = awb;
        registered.events.clear();
        return registered;
    }
    // Steps run from 1, the registration with no events, to lastStep, with all events shown. For a
    // path of 3 events, calls 1 to 4 show 0, 1, 2 and 3 events, and later calls stay at 3.
    const int lastStep = static_cast<int>(awbEvents(awb.path).size()) + 1;
    // A hold set by setAwbProgress is used up by one call that does not advance.
    if (awb.holdNext)
        awb.holdNext = false;
    else if (awb.step < lastStep)
        ++awb.step;
    while (static_cast<int>(awb.events.size()) < awb.step - 1)
        revealAwbEvent(awb, std::chrono::system_clock::now());
    return awb;
}

bool SimState::setAwbProgress(const std::string& number, int events, std::optional<TrackingPath> path)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_awbs.find(number);
    if (it == m_awbs.end())
        return false;
    AwbRecord& awb = it->second;
    const TrackingPath newPath = path.value_or(awb.path);
    // The count is checked against the new path, and 0 is allowed, which leaves only the
    // registration.
    if (events < 0 || events > static_cast<int>(awbEvents(newPath).size()))
        return false;
    awb.path = newPath;
    showAwbEvents(awb, events);
    awb.step = events + 1;
    awb.holdNext = true;
    return true;
}

bool SimState::adoptAwb(const AwbRecord& awb)
{
    std::lock_guard lock(m_mutex);
    // emplace never overwrites: an existing number keeps its record and false comes back.
    return m_awbs.emplace(awb.number, awb).second;
}

bool SimState::adoptOrder(const OrderRecord& order)
{
    std::lock_guard lock(m_mutex);
    return m_orders.emplace(order.id, order).second;
}

OrderRecord SimState::createOrder(const PickupOrder& order)
{
    std::lock_guard lock(m_mutex);
    OrderRecord record;
    const long long id = ++m_nextOrder;
    record.id = std::to_string(id);
    record.number = orderNumber(id);
    record.order = order;
    // The course comes from the AWB's recipient only when that AWB is known here; otherwise the
    // record keeps its default course.
    if (const auto awb = m_awbs.find(order.awbNumber); awb != m_awbs.end())
        record.course = courseForRecipient(awb->second.shipment.recipientName);
    record.created = std::chrono::system_clock::now();
    m_orders[record.id] = record;
    return record;
}

DeleteResult SimState::deleteOrder(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_orders.find(id);
    if (it == m_orders.end())
        return DeleteResult::NotFound;
    if (it->second.deleted)
        return DeleteResult::AlreadyDeleted;
    it->second.deleted = true;
    // The cancellation time is set once, at the first delete.
    it->second.cancelledAt = formatDateTime(std::chrono::system_clock::now());
    return DeleteResult::Deleted;
}

std::optional<OrderRecord> SimState::trackOrder(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_orders.find(id);
    if (it == m_orders.end())
        return std::nullopt;
    OrderRecord& order = it->second;
    // A deleted order never advances; a live one stops at the last event of its course.
    if (!order.deleted) {
        if (order.holdNext)
            order.holdNext = false;
        else if (order.step < static_cast<int>(orderEvents(order.course).size()))
            ++order.step;
    }
    // A cancelled order still shows its history, so it needs at least its first event.
    const int shown = std::max(order.step, order.deleted ? 1 : 0);
    while (static_cast<int>(order.events.size()) < shown)
        revealOrderEvent(order, std::chrono::system_clock::now());
    OrderRecord answer = order;
    // The cancellation event is added to the copy only, so the stored events never include it, and
    // each call shows it exactly once, at the end.
    if (order.deleted) {
        const OrderEventDef& cancelled = orderCancelledEvent();
        answer.events.push_back(
            ShownEvent { std::to_string(cancelled.id), cancelled.nameRo, std::string(), order.cancelledAt });
    }
    return answer;
}

bool SimState::setOrderProgress(const std::string& id, int events)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_orders.find(id);
    // Unlike an AWB, an order must show at least one event, and its step counts events directly,
    // with no registration step.
    if (it == m_orders.end() || events < 1 || events > static_cast<int>(orderEvents(it->second.course).size()))
        return false;
    OrderRecord& order = it->second;
    showOrderEvents(order, events);
    order.step = events;
    order.holdNext = true;
    return true;
}

std::vector<AwbRecord> SimState::awbs() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AwbRecord> list;
    // std::map iterates in key order, so the list is sorted by number as text rather than by
    // creation time.
    for (const auto& [number, awb] : m_awbs)
        list.push_back(awb);
    return list;
}

std::vector<OrderRecord> SimState::orders() const
{
    std::lock_guard lock(m_mutex);
    std::vector<OrderRecord> list;
    for (const auto& [id, order] : m_orders)
        list.push_back(order);
    return list;
}

} // namespace sim
