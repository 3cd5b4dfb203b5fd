#include "JsonPrettyPrinter.h"

#include <QByteArrayView>

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passes the reader's events to the writer; numbers arrive as their source text and are written back verbatim
// (the writer's own RawNumber would quote them). Nesting deeper than any courier answer, or a layout many times the
// size of the text (each level indents every line further), is given up, so that an answer built to exhaust the
// stack or the memory is shown as it came.
struct Relay : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Relay>
{
    static constexpr int kMaxDepth = 100;

    Relay(Writer& out, const rapidjson::StringBuffer& buffer, size_t maxSize)
        : writer(out)
        , output(buffer)
        , outputLimit(maxSize)
    { }

    bool within() const { return output.GetSize() <= outputLimit; }
    bool open() { return ++depth <= kMaxDepth && within(); }
    bool close()
    {
        --depth;
        return within();
    }

    bool Null() { return writer.Null() && within(); }
    bool Bool(bool b) { return writer.Bool(b) && within(); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return writer.RawValue(text, length, rapidjson::kNumberType) && within();
    }
    // A lone surrogate escape ("\udff3") decodes to bytes that are not UTF-8 and would show as replacement signs.
    static bool isUtf8(const char* text, rapidjson::SizeType length)
    {
        return QByteArrayView(text, qsizetype(length)).isValidUtf8();
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return isUtf8(text, length) && writer.String(text, length) && within();
    }
    bool StartObject() { return open() && writer.StartObject(); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        return isUtf8(text, length) && writer.Key(text, length);
    }
    bool EndObject(rapidjson::SizeType count) { return writer.EndObject(count) && close(); }
    bool StartArray() { return open() && writer.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return writer.EndArray(count) && close(); }

    Writer& writer;
    const rapidjson::StringBuffer& output;
    size_t outputLimit;
    int depth = 0;
};

} // namespace

QString prettyPrintJson(const QString& json)
{
    const QByteArray utf8 = json.toUtf8();
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 4);
    Relay relay(writer, buffer, size_t(utf8.size()) * 64 + 65536);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    // Iterative: a deeply nested text must not exhaust the stack before the depth limit refuses it.
    constexpr unsigned flags =
        rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    const rapidjson::ParseResult ok = reader.Parse<flags>(stream, relay);
    if (!ok || !writer.IsComplete())
        return json;
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}
