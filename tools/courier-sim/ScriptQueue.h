#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// An answer a test puts in place of the real handling of the next matching request(s).
struct ScriptedAnswer
{
    std::string method; // empty: any method
    std::string path; // empty: any path
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;
    bool drop = false; // close the connection without answering
    bool loseAnswer = false; // carry the request out as usual, then close the connection without answering
    bool carryOut = false; // carry the request out as usual, then answer as scripted (a gateway's 502, say)
    bool keepAnswer = false; // with carryOut: the real answer, after delayMs (an answer that arrives too late)
    bool chunked = false; // chunked transfer encoding
    int byteDelayMs = 0; // send the body one byte at a time
    int times = 1; // below 0: every matching request from now on
};

// Reads the control body; on failure returns the reason.
std::optional<std::string> parseScriptedAnswer(const std::string& json, ScriptedAnswer& answer);

class ScriptQueue
{
public:
    void add(ScriptedAnswer answer);
    void clear();
    std::size_t pending();
    // The first queued answer that matches, used up by one; empty when the request gets the real handling.
    std::optional<ScriptedAnswer> take(const std::string& method, const std::string& path);

private:
    std::mutex m_mutex;
    std::deque<ScriptedAnswer> m_answers;
};

// "/awb/label/" and "//awb/label" name the same route as "/awb/label".
std::string normalisedPath(const std::string& path);

} // namespace sim
