/*
 * Fetches the courier's table of AWB events, named in Romanian, and maps each trimmed event id to
 * its name.
 */
#include "JsonRead.h"
#include "TfProcAwbTerti.h"
#include "core/AppError.h"

std::map<QString, QString> TfProcAwbTerti::awbEventNames(const CourierAccount& account)
{
    const QString word = QStringLiteral("lista evenimente AWB");
    beginRequest(account, RestMethod::Get, QStringLiteral("/reports/awb-events"));
    // The language of the tracking requests, whose names the table keeps.
    RESTRequest1.addField(QStringLiteral("language"), QStringLiteral("ro"));
    // executeExpecting requires status 200 and successReport requires "status" to be "success"
    // before "data" is looked at.
    executeExpecting(200, word);
    const auto report = successReport(word);
    const rapidjson::Value* data = report->find(QStringLiteral("data"));
    if (!data || !data->IsArray())
        throw AppError(QStringLiteral("(Eroare ") + word + QStringLiteral(") - Raspunsul nu contine lista \"data\". ")
                       + QStringLiteral("Content = ") + RESTResponse1.content);
    std::map<QString, QString> names;
    for (const rapidjson::Value& row : data->GetArray()) {
        const std::optional<QString> id = JsonRead::textOf(JsonRead::member(&row, QStringLiteral("id")));
        const std::optional<QString> name = JsonRead::textOf(JsonRead::member(&row, QStringLiteral("name")));
        // Rows without an id or a name, or with a blank id, are skipped; emplace keeps the first
        // name when an id repeats.
        if (id && name && !id->trimmed().isEmpty())
            names.emplace(id->trimmed(), *name);
    }
    return names;
}
