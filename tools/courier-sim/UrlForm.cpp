/*
 * Decodes form-encoded text into name/value pairs kept in arrival order, and looks fields up in
 * them. parseUrlEncoded splits on '&', splits each piece at its first '=', and percent-decodes
 * both halves with '+' as a blank. fieldValue and arrayValues then scan that list from the start.
 */
#include "UrlForm.h"

namespace sim {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' without two hex digits after it is kept as it is, e.g. "%zz" stays "%zz".
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                // E.g. "%41" gives 4 * 16 + 1 = 65, which is 'A'.
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

FormFields parseUrlEncoded(std::string_view text)
{
    FormFields fields;
    std::size_t start = 0;
    // The <= lets the last piece after the final '&' be read; empty pieces are skipped, so
    // "a=1&&b" gives two fields.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            // A piece without '=' becomes a name with an empty value.
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            fields.emplace_back(percentDecode(name, true), percentDecode(value, true));
        }
        start = end + 1;
    }
    return fields;
}

// The pointer points into fields and holds only while fields lives unchanged.
const std::string* fieldValue(const FormFields& fields, std::string_view name)
{
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name)
            return &value;
    }
    return nullptr;
}

std::vector<std::string> arrayValues(const FormFields& fields, std::string_view name)
{
    std::vector<std::string> values;
    for (const auto& [fieldName, value] : fields) {
        if (fieldName.size() < name.size() || std::string_view(fieldName).substr(0, name.size()) != name)
            continue;
        const std::string_view rest = std::string_view(fieldName).substr(name.size());
        // Accepts brackets around digits or nothing, e.g. "awb[0]", "awb[12]" or "awb[]", but not
        // "awb[x]"; names that merely begin with name, such as "awbx", are left out.
        const bool indexed = rest.size() >= 2 && rest.front() == '[' && rest.back() == ']'
            && rest.find_first_not_of("0123456789", 1) == rest.size() - 1;
        if (rest.empty() || indexed)
            values.push_back(value);
    }
    return values;
}

} // namespace sim
