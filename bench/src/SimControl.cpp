/*
 * Drives the courier simulator over HTTP. Control requests go to routes under /__control/ and must
 * answer 200, while login, createAwb and createOrder call the courier routes as a client would and
 * parse the JSON replies. The token from login is needed by createAwb and createOrder, and the AWB
 * number from createAwb is what createOrder and setAwbEvents take. trackedRows turns a tracking
 * answer into the last event of each id. Any refusal or unexpected reply throws std::runtime_error
 * carrying the reply's text.
 */
#include "SimControl.h"

#include "BenchEnv.h"

#include <rapidjson/document.h>

#include <stdexcept>

namespace {

rapidjson::Document parse(const std::string& body)
{
    // Parses with the explicit length and rejects anything that is not a JSON object, quoting at
    // most the first 300 characters of the body in the error.
    rapidjson::Document document;
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject())
        throw std::runtime_error("not a JSON object: " + body.substr(0, 300));
    return document;
}

std::string textOf(const rapidjson::Value& value)
{
    // Ids may arrive as JSON strings or as integers, and both become text, so 1234 and "1234" give
    // the same key; floats, booleans and null throw.
    if (value.IsString())
        return value.GetString();
    if (value.IsInt64())
        return std::to_string(value.GetInt64());
    if (value.IsUint64())
        return std::to_string(value.GetUint64());
    throw std::runtime_error("expected a text or an integer");
}

// A JSON fragment without its own braces, shared by the sender and recipient of every AWB and by
// the sender of every order. It is spliced after a name member, and the caller closes the object.
const std::string kParty = R"("phone":"0264590111","address":{"county":"Cluj","locality":"Cluj-Napoca",)"
                           R"("street":"Calea Dorobantilor","streetNo":"98","zipCode":"400609"})";

} // namespace

SimControl::SimControl(const BenchEnv& env)
    : m_url(env.simUrl)
    , m_http(env.simCa)
{ }

BareHttp::Reply SimControl::control(const char* method, const std::string& route, const std::string& body)
{
    const std::string url = m_url + "/__control/" + route;
    // Only the literal method "GET" selects a GET; any other method is sent as a POST with a JSON
    // content type.
    BareHttp::Reply reply =
        std::string(method) == "GET" ? m_http.get(url) : m_http.post(url, body, { "Content-Type: application/json" });
    // Every control route must answer 200; otherwise the status and body go into the exception.
    if (reply.status != 200)
        throw std::runtime_error("simulator control " + route + ": HTTP " + std::to_string(reply.status) + " "
                                 + reply.body);
    return reply;
}

void SimControl::reset()
{
    control("POST", "reset", "{}");
}

int SimControl::connections()
{
    const rapidjson::Document document = parse(control("GET", "connections").body);
    return document["connections"].GetInt();
}

std::string SimControl::login()
{
    // The login is a form post with the class's fixed user and password, and the token is read
    // from data.token of a 200 answer.
    const BareHttp::Reply reply = m_http.post(m_url + "/login", std::string("username=") + user + "&password=" + pass,
                                              { "Content-Type: application/x-www-form-urlencoded" });
    const rapidjson::Document document = parse(reply.body);
    if (reply.status != 200 || !document.HasMember("data") || !document["data"].HasMember("token"))
        throw std::runtime_error("simulator login failed: " + reply.body);
    return document["data"]["token"].GetString();
}

std::string SimControl::createAwb(const std::string& token, int n)
{
    // n goes into the content and into the sender's name, so shipments booked with different n
    // differ only in those fields.
    const std::string body = std::string(R"({"clientId":")") + clientId
        + R"(","shipments":[{"info":{"service":"Standard","packages":{"parcel":1,"envelope":0},"weight":2,)"
          R"("cod":"","content":"Echipament )"
        + std::to_string(n) + R"("},"sender":{"name":"CLIENT )" + std::to_string(n) + R"(",)" + kParty
        + R"(},"recipient":{"name":"TEHNO SERVICE NORD SRL",)" + kParty + "}}]}";
    const BareHttp::Reply reply = m_http.post(m_url + "/intern-awb", body,
                                              { "Content-Type: application/json", "Authorization: Bearer " + token });
    const rapidjson::Document document = parse(reply.body);
    // The AWB route must answer 200 with a non-empty response array. The number of its first
    // element is returned, whether it came as text or as an integer.
    if (reply.status != 200 || !document.HasMember("response") || !document["response"].IsArray()
        || document["response"].Empty())
        throw std::runtime_error("simulator refused the AWB: " + reply.body);
    return textOf(document["response"][0]["awbNumber"]);
}

std::string SimControl::createOrder(const std::string& token, const std::string& awbNumber, int n)
{
    const std::string body = R"({"info":{"awbNumber":")" + awbNumber
        + R"(","packages":{"parcel":1,"envelope":0},"weight":2,"orderType":"Standard","pickupDate":"2030-01-15",)"
          R"("pickupHours":{"first":"09:00","second":"16:30"}},"clientId":")"
        + clientId + R"(","sender":{"name":"CLIENT )" + std::to_string(n) + R"(",)" + kParty + "}}";
    const BareHttp::Reply reply =
        m_http.post(m_url + "/order", body, { "Content-Type: application/json", "Authorization: Bearer " + token });
    const rapidjson::Document document = parse(reply.body);
    // The order route must answer 201 rather than 200, with the new id at data.id.
    if (reply.status != 201 || !document.HasMember("data") || !document["data"].HasMember("id"))
        throw std::runtime_error("simulator refused the order: " + reply.body);
    return textOf(document["data"]["id"]);
}

void SimControl::setAwbEvents(const std::string& awbNumber, int events)
{
    // AWB and order events share the tracking route; the member name, awbNumber or orderId, tells
    // the simulator which kind of id is meant.
    control("POST", "tracking", R"({"awbNumber":")" + awbNumber + R"(","events":)" + std::to_string(events) + "}");
}

void SimControl::setOrderEvents(const std::string& orderId, int events)
{
    control("POST", "tracking", R"({"orderId":")" + orderId + R"(","events":)" + std::to_string(events) + "}");
}

void SimControl::setLatency(int milliseconds)
{
    control("POST", "config", R"({"latencyMs":)" + std::to_string(milliseconds) + "}");
}

void SimControl::age(long long seconds)
{
    control("POST", "age", R"({"seconds":)" + std::to_string(seconds) + "}");
}

std::map<std::string, TrackedEvent> trackedRows(const std::string& body, const char* idMember)
{
    const rapidjson::Document document = parse(body);
    if (!document.HasMember("data") || !document["data"].IsArray())
        throw std::runtime_error("tracking answer without data: " + body.substr(0, 300));
    std::map<std::string, TrackedEvent> rows;
    // Rows lacking idMember are skipped. A repeated id keeps the later row, because rows[...]
    // reuses the existing entry.
    for (const rapidjson::Value& row : document["data"].GetArray()) {
        const auto id = row.FindMember(idMember);
        if (id == row.MemberEnd())
            continue;
        TrackedEvent& tracked = rows[textOf(id->value)];
        const auto events = row.FindMember("events");
        // Only the last element of a non-empty events array is kept, as its name, id and date. A
        // row with no events array, or an empty one, keeps its message as the name, with empty id
        // and date.
        if (events != row.MemberEnd() && events->value.IsArray() && !events->value.Empty()) {
            const rapidjson::Value& last = events->value[events->value.Size() - 1];
            tracked = { last["name"].GetString(), textOf(last["id"]), last["date"].GetString() };
        } else {
            tracked = { row["message"].GetString(), {}, {} };
        }
    }
    return rows;
}
