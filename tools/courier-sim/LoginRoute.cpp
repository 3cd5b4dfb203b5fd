/*
 * Handles the login route: it reads the username and password from the form fields, a JSON body or
 * the query, checks them against the account, and on success returns a newly issued token with its
 * expiry.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

namespace sim {

namespace {

// The fields may come in the query, a form body (urlencoded or multipart) or a JSON body.
std::string credential(const Incoming& request, const rapidjson::Document& json, const char* name)
{
    // The lookup order is non-empty form field, then non-empty JSON string, then the query field
    // even when empty, then an empty string.
    if (const std::string* value = fieldValue(request.formFields, name); value != nullptr && !value->empty())
        return *value;
    if (json.IsObject()) {
        if (const std::optional<std::string> value = jsonText(jsonAt(json, { name })); value && !value->empty())
            return *value;
    }
    if (const std::string* value = fieldValue(request.queryFields, name); value != nullptr)
        return *value;
    return std::string();
}

} // namespace

Reply loginRoute(SimState& state, const Incoming& request)
{
    rapidjson::Document json;
    const std::string body = jsonBody(request);
    // A body that is not valid JSON leaves the document as a non-object, so credential just skips
    // it.
    json.Parse(body.c_str(), body.size());
    const std::string user = credential(request, json, "username");
    const std::string pass = credential(request, json, "password");

    FieldErrors missing;
    if (user.empty())
        missing.emplace_back("username", "The username field is required.");
    if (pass.empty())
        missing.emplace_back("password", "The password field is required.");
    if (!missing.empty())
        return validationFailed(missing, missing.front().second);

    // A wrong user name and a wrong password get the same 401 body.
    if (user != state.account().user || pass != state.account().pass) {
        return jsonReply(401, writeJson([](JsonWriter& w) {
                             w.StartObject();
                             w.Key("status");
                             w.String("error");
                             w.Key("message");
                             w.String(kBadCredentials);
                             w.EndObject();
                         }));
    }
    const IssuedToken token = state.issueToken();
    return jsonReply(200, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("status");
                         w.String("success");
                         w.Key("data");
                         w.StartObject();
                         w.Key("token");
                         w.String(token.token);
                         w.Key("expiresAt");
                         w.String(token.expiresAt);
                         w.EndObject();
                         w.EndObject();
                     }));
}

} // namespace sim
