/*
 * Parses a JSON text once into a rapidjson document that keeps numbers as their written strings,
 * then answers dotted-path lookups on it. After a failed parse m_valid stays false, so find
 * returns nullptr for every path and text yields nothing. The static find walks members and array
 * indexes one step at a time, and textOf turns the value it reaches into text.
 */
#include "JsonRead.h"

#include <QStringList>

// The UTF-8 copy is a temporary that lasts until the delegated parse ends. Without the insitu
// flag, rapidjson copies strings into the document, so nothing refers to it afterwards.
JsonRead::JsonRead(const QString& text)
    : JsonRead(QByteArrayView(text.toUtf8()))
{ }

JsonRead::JsonRead(QByteArrayView utf8)
{
    // Iterative parsing keeps a deeply nested answer from exhausting the stack.
    constexpr unsigned flags =
        rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
    m_doc.Parse<flags>(utf8.data(), size_t(utf8.size()));
    m_valid = !m_doc.HasParseError();
}

const rapidjson::Value* JsonRead::find(const QString& path) const
{
    return m_valid ? find(&m_doc, path) : nullptr;
}

std::optional<QString> JsonRead::text(const QString& path) const
{
    return textOf(find(path));
}

const rapidjson::Value* JsonRead::member(const rapidjson::Value* object, const QString& name)
{
    if (!object || !object->IsObject())
        return nullptr;
    const QByteArray key = name.toUtf8();
    const auto it = object->FindMember(rapidjson::StringRef(key.constData(), size_t(key.size())));
    return it == object->MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* JsonRead::find(const rapidjson::Value* start, const QString& path)
{
    const rapidjson::Value* current = start;
    // Example: "data[0].events" splits into "data[0]" and "events". The first takes member data
    // and then element 0, and the second takes member events. An empty segment, as in "" or
    // "a..b", has no name and no bracket and finds nothing. A bare "[1]" indexes the current
    // value.
    const QStringList segments = path.split(u'.');
    for (const QString& segment : segments) {
        if (!current)
            return nullptr;
        const qsizetype bracket = segment.indexOf(u'[');
        const QString name = bracket < 0 ? segment : segment.left(bracket);
        if (!name.isEmpty())
            current = member(current, name);
        else if (bracket != 0)
            return nullptr;
        qsizetype pos = bracket < 0 ? segment.size() : bracket;
        while (current && pos < segment.size()) {
            const qsizetype close = segment.indexOf(u']', pos);
            if (segment.at(pos) != u'[' || close < 0)
                return nullptr;
            bool ok = false;
            // toUInt rejects signs and non-digits, so "a[-1]" or "a[x]" finds nothing, as does an
            // index at or past the array's size.
            const uint index = segment.mid(pos + 1, close - pos - 1).toUInt(&ok);
            if (!ok || !current->IsArray() || index >= current->Size())
                return nullptr;
            current = &(*current)[rapidjson::SizeType(index)];
            pos = close + 1;
        }
    }
    return current;
}

std::optional<QString> JsonRead::textOf(const rapidjson::Value* value)
{
    if (!value)
        return std::nullopt;
    switch (value->GetType()) {
    case rapidjson::kStringType: // numbers arrive here too, as written
        return QString::fromUtf8(value->GetString(), qsizetype(value->GetStringLength()));
    case rapidjson::kNumberType:
        // Seventeen significant digits give the double back exactly; 0.1 becomes
        // "0.10000000000000001".
        return QString::number(value->GetDouble(), 'g', 17);
    case rapidjson::kNullType:
        return QStringLiteral("null");
    case rapidjson::kTrueType:
        return QStringLiteral("true");
    case rapidjson::kFalseType:
        return QStringLiteral("false");
    case rapidjson::kObjectType:
    case rapidjson::kArrayType:
        break;
    }
    return std::nullopt;
}
