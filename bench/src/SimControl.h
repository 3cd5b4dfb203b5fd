#pragma once

#include "BareHttp.h"

#include <map>
#include <string>

struct BenchEnv;

// The courier simulator's control routes, and the courier calls that give it AWBs and pickup orders to track.
class SimControl
{
public:
    explicit SimControl(const BenchEnv& env);

    static constexpr const char* user = "clienttest";
    static constexpr const char* pass = "testing";
    static constexpr const char* clientId = "7032158";

    void reset();
    // Client connections that carried courier requests since the last reset.
    int connections();
    std::string login();
    // Returns the new AWB number / order id.
    std::string createAwb(const std::string& token, int n);
    std::string createOrder(const std::string& token, const std::string& awbNumber, int n);
    // The next tracking query shows exactly this many events.
    void setAwbEvents(const std::string& awbNumber, int events);
    void setOrderEvents(const std::string& orderId, int events);
    // Waited by the simulator before every courier answer, as across the internet.
    void setLatency(int milliseconds);
    // Every AWB and order held was created this much earlier: the day listings show them on older days.
    void age(long long seconds);

private:
    BareHttp::Reply control(const char* method, const std::string& route, const std::string& body = {});

    std::string m_url;
    BareHttp m_http;
};

// A tracking answer's row: its last event, or its message when it has none; what a status reader extracts.
struct TrackedEvent
{
    std::string name;
    std::string id;
    std::string date;
};
// The rows of a tracking answer for many ids, by the id each carries in `idMember`; throws std::runtime_error when
// the answer has no data.
std::map<std::string, TrackedEvent> trackedRows(const std::string& body, const char* idMember);
