#include "JsonPrettyPrinter.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passes the reader's events to the writer; numbers arrive as their source text and are written back verbatim
// (the writer's own RawNumber would quote them).
struct Relay : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Relay>
{
    explicit Relay(Writer& out)
        : writer(out)
    { }

    bool Null() { return writer.Null(); }
    bool Bool(bool b) { return writer.Bool(b); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return writer.RawValue(text, length, rapidjson::kNumberType);
    }
    bool String(const char* text, rapidjson::SizeType length, bool) { return writer.String(text, length); }
    bool StartObject() { return writer.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool) { return writer.Key(text, length); }
    bool EndObject(rapidjson::SizeType count) { return writer.EndObject(count); }
    bool StartArray() { return writer.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return writer.EndArray(count); }

    Writer& writer;
};

} // namespace

QString prettyPrintJson(const QString& json)
{
    const QByteArray utf8 = json.toUtf8();
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 4);
    Relay relay(writer);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    const rapidjson::ParseResult ok =
        reader.Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag>(stream, relay);
    if (!ok || !writer.IsComplete())
        return json;
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}
