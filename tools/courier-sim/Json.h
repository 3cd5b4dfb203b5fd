#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include <string_view>

namespace sim {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Member of member of ...; nullptr as soon as one step is missing or not an object.
const rapidjson::Value* jsonAt(const rapidjson::Value& root, std::initializer_list<const char*> path);

// Clients send numbers and identifiers either as JSON numbers or as text, so both are read.
std::optional<double> jsonNumber(const rapidjson::Value* value);
std::optional<std::string> jsonText(const rapidjson::Value* value);
// The text at `path`, empty when it is missing.
std::string jsonTextAt(const rapidjson::Value& root, std::initializer_list<const char*> path);

// A string that holds something other than blanks.
bool jsonFilled(const rapidjson::Value* value);

// Invalid sequences become U+FFFD, so that any bytes can travel inside a JSON string.
std::string validUtf8(std::string_view bytes);

std::string jsonToString(const rapidjson::Value& value);

// Compact JSON text produced by a writer callback.
std::string writeJson(const std::function<void(JsonWriter&)>& write);

inline void writeKey(JsonWriter& writer, const std::string& key)
{
    writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
}

// Writes digits as a JSON number, or as a string when asked to.
void writeDigits(JsonWriter& writer, const std::string& digits, bool asString);

} // namespace sim
