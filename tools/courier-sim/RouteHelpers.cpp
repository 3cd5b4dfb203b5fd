/*
 * Helpers shared by the courier routes: they gather a request's fields, check its clientId, read a
 * body declared as JSON, write the success envelope and read the language choice.
 */
#include "ErrorBodies.h"
#include "Json.h"
#include "Routes.h"

namespace sim {

FormFields requestFields(const Incoming& request)
{
    // Query fields come first and form fields are appended after them, so a name given in both
    // places appears twice.
    FormFields fields = request.queryFields;
    fields.insert(fields.end(), request.formFields.begin(), request.formFields.end());
    return fields;
}

std::optional<Reply> refuseClientId(const FormFields& fields, const SimState& state)
{
    const std::string* clientId = fieldValue(fields, "clientId");
    // An absent clientId and an empty one get the same 422.
    if (clientId == nullptr || clientId->empty())
        return validationFailed({ { "clientId", "The client id field is required." } });
    if (*clientId != state.account().clientId)
        return validationFailed({ { "clientId", "The selected client id is invalid." } });
    return std::nullopt;
}

std::string jsonBody(const Incoming& request)
{
    // Any Content-Type containing "json" counts, so "application/json; charset=utf-8" does; any
    // other type yields an empty string.
    return request.header("Content-Type").find("json") != std::string::npos ? request.body : std::string();
}

Reply successList(const std::function<void(JsonWriter&)>& rows, const std::function<void(JsonWriter&)>& after)
{
    return jsonReply(200, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("status");
                         w.String("success");
                         w.Key("data");
                         w.StartArray();
                         rows(w);
                         w.EndArray();
                         // The after writer runs inside the top-level object, once the data array
                         // has closed.
                         if (after)
                             after(w);
                         w.EndObject();
                     }));
}

bool wantsEnglish(const FormFields& fields)
{
    const std::string* language = fieldValue(fields, "language");
    // Only the exact value "en" counts; an absent or different value means no.
    return language != nullptr && *language == "en";
}

} // namespace sim
