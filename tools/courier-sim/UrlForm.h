#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Name/value pairs in the order they arrived, names and values already decoded.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-decoding; '+' is a blank only in form-encoded text (query strings and form bodies).
std::string percentDecode(std::string_view text, bool plusIsSpace);

FormFields parseUrlEncoded(std::string_view text);

// First value of a plain field, or nullptr.
const std::string* fieldValue(const FormFields& fields, std::string_view name);

// Values of an array field in any spelling real clients use: "name[]", "name[0]", or a repeated "name".
std::vector<std::string> arrayValues(const FormFields& fields, std::string_view name);

} // namespace sim
