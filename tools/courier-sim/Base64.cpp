/*
 * Converts bytes to and from standard Base64 text, using '+', '/' and '=' padding. Encoding packs
 * each group of three bytes into 24 bits and emits four characters. Decoding gathers six bits per
 * character and emits a byte whenever eight are ready.
 */
#include "Base64.h"

namespace sim {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    // Four characters for each started group of three bytes, so 5 bytes reserve (5+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            value |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(value >> 18) & 63]);
        out.push_back(kAlphabet[(value >> 12) & 63]);
        // A short last group pads with '=': two leftover bytes give three characters and one '='.
        out.push_back(i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kAlphabet[value & 63] : '=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        // Padding and line breaks are skipped wherever they appear; any other character outside
        // the alphabet makes the whole decode return nullopt.
        if (c == '=' || c == '\n' || c == '\r')
            continue;
        const int value = sextet(c);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace sim
