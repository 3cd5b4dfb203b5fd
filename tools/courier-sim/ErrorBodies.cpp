/*
 * Builds the JSON error answers shared by the courier routes: field validation failures, missing
 * credentials, generic failures, unknown routes and wrong methods. Each one writes a small fixed
 * shape through writeJson and pairs it with its HTTP status through jsonReply.
 */
#include "ErrorBodies.h"

#include "Json.h"

namespace sim {

Reply validationFailed(const FieldErrors& errors, const std::string& message)
{
    return jsonReply(422, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("status");
                         w.String("fail");
                         w.Key("message");
                         w.String(message);
                         w.Key("data");
                         w.StartObject();
                         w.Key("errors");
                         w.StartObject();
                         // Each field's single text is wrapped in a one-element list, so {"awb",
                         // "The awb field is required."} becomes "awb":["The awb field is
                         // required."].
                         for (const auto& [field, text] : errors) {
                             writeKey(w, field);
                             w.StartArray();
                             w.String(text);
                             w.EndArray();
                         }
                         w.EndObject();
                         w.EndObject();
                         w.EndObject();
                     }));
}

Reply unauthenticated(bool withStatus)
{
    return jsonReply(401, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         // Only when this is true does the body begin with "status":"error"; the
                         // message is always kBadCredentials.
                         if (withStatus) {
                             w.Key("status");
                             w.String("error");
                         }
                         w.Key("message");
                         w.String(kBadCredentials);
                         w.EndObject();
                     }));
}

Reply failed(int status, const std::string& message)
{
    return jsonReply(status, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("status");
                         w.String("fail");
                         w.Key("message");
                         w.String(message);
                         w.EndObject();
                     }));
}

Reply notFound()
{
    // The same body as the control interface's 404.
    return jsonReply(404, R"({"message":"Not found"})");
}

Reply methodNotAllowed(const std::string& method, const std::string& allowed)
{
    return jsonReply(405, writeJson([&](JsonWriter& w) {
                         w.StartObject();
                         w.Key("message");
                         // For example, PUT on /order gives "The PUT method is not supported for
                         // this route. Supported methods: POST, DELETE."
                         w.String("The " + method
                                  + " method is not supported for this route. Supported methods: " + allowed + ".");
                         w.EndObject();
                     }));
}

} // namespace sim
