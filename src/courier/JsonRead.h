#pragma once

#include <QByteArrayView>
#include <QString>

#include <rapidjson/document.h>

#include <optional>

// A courier response read as JSON. Numbers are kept as written, so an AWB number of 13 digits or an amount
// such as 30.50 comes back character for character. Text that is not JSON yields no document: every lookup
// on it then finds nothing.
class JsonRead
{
public:
    explicit JsonRead(const QString& text);
    // Stored or received bytes, UTF-8, read without a copy in between.
    explicit JsonRead(QByteArrayView utf8);

    bool isValid() const { return m_valid; }
    // The document is valid and its top level is an object.
    bool isObject() const { return m_valid && m_doc.IsObject(); }

    // Path: member names joined by ".", each optionally followed by array indexes: "data[0].events".
    // Lookups start at the top-level object; a malformed path finds nothing.
    const rapidjson::Value* find(const QString& path) const;
    std::optional<QString> text(const QString& path) const;

    // A string without quotes and with escapes resolved, a number as written, "null", "true" or "false".
    // Objects and arrays have no textual value.
    static std::optional<QString> textOf(const rapidjson::Value* value);
    static const rapidjson::Value* member(const rapidjson::Value* object, const QString& name);
    static const rapidjson::Value* find(const rapidjson::Value* start, const QString& path);

private:
    rapidjson::Document m_doc;
    bool m_valid = false;
};
