/*
 * Declares the Base64 encoder and a decoder that can refuse its input.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sim {

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

} // namespace sim
