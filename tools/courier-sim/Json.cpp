/*
 * Reads fields out of parsed rapidjson values leniently and writes compact JSON. jsonAt walks a
 * path of object members, and the readers accept a null pointer, so a missing member reads as
 * nullopt or empty text; jsonTextAt chains the two. validUtf8 repairs bytes before they go into a
 * JSON string, and the writers wrap a rapidjson Writer over a string buffer.
 */
#include "Json.h"

#include <cerrno>
#include <cstdlib>

namespace sim {

const rapidjson::Value* jsonAt(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    const rapidjson::Value* current = &root;
    // An empty path returns root itself.
    for (const char* name : path) {
        if (!current->IsObject())
            return nullptr;
        const auto it = current->FindMember(name);
        if (it == current->MemberEnd())
            return nullptr;
        current = &it->value;
    }
    return current;
}

std::optional<double> jsonNumber(const rapidjson::Value* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->IsNumber())
        return value->GetDouble();
    if (!value->IsString() || value->GetStringLength() == 0)
        return std::nullopt;
    const char* begin = value->GetString();
    char* end = nullptr;
    // errno is cleared first so that an overflow, which strtod flags with ERANGE, is not confused
    // with an older error. The whole text must be consumed: "12" reads 12, while "12kg" or "12 "
    // give nullopt.
    errno = 0;
    const double number = std::strtod(begin, &end);
    if (errno != 0 || end != begin + value->GetStringLength())
        return std::nullopt;
    return number;
}

std::optional<std::string> jsonText(const rapidjson::Value* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->IsString())
        return std::string(value->GetString(), value->GetStringLength());
    // Integers become decimal text, with the signed check tried first. Fractions, booleans, null,
    // arrays and objects give nullopt.
    if (value->IsInt64())
        return std::to_string(value->GetInt64());
    if (value->IsUint64())
        return std::to_string(value->GetUint64());
    return std::nullopt;
}

std::string jsonTextAt(const rapidjson::Value& root, std::initializer_list<const char*> path)
{
    return jsonText(jsonAt(root, path)).value_or(std::string());
}

bool jsonFilled(const rapidjson::Value* value)
{
    if (value == nullptr || !value->IsString())
        return false;
    const std::string_view text(value->GetString(), value->GetStringLength());
    // Only space, tab, CR and LF count as blank.
    return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

std::string validUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) {
        return static_cast<unsigned char>(bytes[i]);
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char lead = at(i);
        std::size_t length = 0;
        char32_t value = 0;
        // The lead byte fixes the sequence length and its payload bits. Leads 0x80 to 0xC1 and
        // 0xF5 to 0xFF leave length 0 and are replaced.
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (at(i + k) & 0xC0) == 0x80;
            value = (value << 6) | (at(i + k) & 0x3F);
        }
        static constexpr char32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        // kSmallest rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
        // Surrogates and values above U+10FFFF also fail, and a length of 0 short-circuits before
        // the table is read.
        valid = valid && value >= kSmallest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Only the lead byte is dropped, so a good character after a broken one survives: E2
            // 41 becomes the replacement followed by A.
            ++i;
        }
    }
    return out;
}

std::string jsonToString(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string writeJson(const std::function<void(JsonWriter&)>& write)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    write(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void writeDigits(JsonWriter& writer, const std::string& digits, bool asString)
{
    // RawValue copies the text unchecked, so the digits must already form a valid JSON number.
    if (asString)
        writer.String(digits);
    else
        writer.RawValue(digits.c_str(), digits.size(), rapidjson::kNumberType);
}

} // namespace sim
