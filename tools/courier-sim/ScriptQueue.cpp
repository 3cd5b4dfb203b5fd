/*
 * Parses a test's scripted answers from JSON and keeps them in a queue, behind a mutex, that the
 * server consults for each courier request. take walks the queue in insertion order and hands back
 * a copy of the first answer whose method and path match. It counts that answer's times down and
 * removes the answer when the count reaches zero. Paths on both sides go through normalisedPath,
 * so extra slashes at either end never prevent a match.
 */
#include "ScriptQueue.h"

#include "Base64.h"
#include "Json.h"

#include <algorithm>
#include <cctype>

namespace sim {

std::string normalisedPath(const std::string& path)
{
    // Leading slashes are skipped and exactly one is put back: "//awb/label/" becomes
    // "/awb/label/" here and "/awb/label" after the loop, while "", "/" and "///" all give "/".
    const std::size_t first = path.find_first_not_of('/');
    if (first == std::string::npos)
        return "/";
    std::string result(1, '/');
    result.append(path, first, std::string::npos);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::optional<std::string> parseScriptedAnswer(const std::string& json, ScriptedAnswer& answer)
{
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return "the script must be a JSON object";
    // Members absent from the JSON keep whatever answer already holds. A member of the wrong type
    // or out of range falls through to the final else and fails, e.g. "status": 42 or "times": 0.
    for (const auto& member : document.GetObject()) {
        const std::string name = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (name == "method" && value.IsString()) {
            answer.method = value.GetString();
            // The method is upper-cased, so "post" matches a request made with POST.
            std::transform(answer.method.begin(), answer.method.end(), answer.method.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        } else if (name == "path" && value.IsString()) {
            answer.path = value.GetString();
        } else if (name == "status" && value.IsInt() && value.GetInt() >= 100 && value.GetInt() <= 999) {
            answer.status = value.GetInt();
        } else if (name == "body") {
            // A non-string body, such as an object, is stored as its serialised JSON text. body
            // and bodyBase64 both write answer.body, so whichever comes later in the object wins.
            answer.body =
                value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : jsonToString(value);
        } else if (name == "bodyBase64" && value.IsString()) {
            const std::optional<std::string> bytes = base64Decode(value.GetString());
            if (!bytes)
                return "bodyBase64 is not base64";
            answer.body = *bytes;
        } else if (name == "contentType" && value.IsString()) {
            answer.contentType = value.GetString();
        } else if (name == "headers" && value.IsObject()) {
            for (const auto& header : value.GetObject()) {
                // On this or any other error, members read earlier have already been written into
                // answer.
                if (!header.value.IsString())
                    return "header values must be strings";
                answer.headers.emplace_back(header.name.GetString(), header.value.GetString());
            }
        } else if (name == "delayMs" && value.IsInt() && value.GetInt() >= 0) {
            answer.delayMs = value.GetInt();
        } else if (name == "byteDelayMs" && value.IsInt() && value.GetInt() >= 0) {
            answer.byteDelayMs = value.GetInt();
        } else if (name == "drop" && value.IsBool()) {
            answer.drop = value.GetBool();
        } else if (name == "loseAnswer" && value.IsBool()) {
            answer.loseAnswer = value.GetBool();
        } else if (name == "carryOut" && value.IsBool()) {
            answer.carryOut = value.GetBool();
        } else if (name == "keepAnswer" && value.IsBool()) {
            answer.keepAnswer = value.GetBool();
        } else if (name == "chunked" && value.IsBool()) {
            answer.chunked = value.GetBool();
        } else if (name == "times" && value.IsInt() && value.GetInt() != 0) {
            answer.times = value.GetInt();
        } else {
            return "unknown or invalid member \"" + name + "\"";
        }
    }
    // This is checked after the loop because the two flags may come in either order.
    if (answer.keepAnswer && !answer.carryOut)
        return "keepAnswer needs carryOut";
    return std::nullopt;
}

void ScriptQueue::add(ScriptedAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

void ScriptQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
}

std::size_t ScriptQueue::pending()
{
    std::lock_guard lock(m_mutex);
    return m_answers.size();
}

std::optional<ScriptedAnswer> ScriptQueue::take(const std::string& method, const std::string& path)
{
    std::lock_guard lock(m_mutex);
    const std::string route = normalisedPath(path);
    const auto matches = [&](const ScriptedAnswer& answer) {
        // An empty or "*" method or path matches anything; otherwise the method is compared
        // exactly and the paths after normalising.
        return (answer.method.empty() || answer.method == "*" || answer.method == method)
            && (answer.path.empty() || answer.path == "*" || normalisedPath(answer.path) == route);
    };
    const auto it = std::find_if(m_answers.begin(), m_answers.end(), matches);
    if (it == m_answers.end())
        return std::nullopt;
    // The copy is taken before the count drops, so the caller sees times as it was. A negative
    // times is never decremented, so that answer stays until clear().
    ScriptedAnswer answer = *it;
    if (it->times > 0 && --it->times == 0)
        m_answers.erase(it);
    return answer;
}

} // namespace sim
