#pragma once

#include "Exchange.h"

#include <string>
#include <utility>
#include <vector>

namespace sim {

using FieldErrors = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kBadCredentials = "These credentials do not match our records.";

// 422 in the shape of the courier's framework: errors under data.errors, one list of texts per field.
Reply validationFailed(const FieldErrors& errors, const std::string& message = "The given data was invalid.");

// 401 for a missing, unknown or expired bearer token; some routes add "status":"error".
Reply unauthenticated(bool withStatus);

// {"status":"fail","message":...} with the given HTTP status.
Reply failed(int status, const std::string& message);

Reply notFound();

Reply methodNotAllowed(const std::string& method, const std::string& allowed);

} // namespace sim
