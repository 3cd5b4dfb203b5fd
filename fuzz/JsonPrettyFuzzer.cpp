// The JSON viewer's layout: text that is not JSON comes back unchanged; JSON comes back as the same JSON, laid
// out once and for all (laying it out again changes nothing).
#include "documents/JsonPrettyPrinter.h"

#include <QByteArray>
#include <QString>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>

namespace {

// The compact form of a JSON text, numbers as written; empty when it is not JSON.
QByteArray compact(const QByteArray& utf8)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(utf8.constData(), size_t(utf8.size()));
    constexpr unsigned flags =
        rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    if (!reader.Parse<flags>(stream, writer))
        return {};
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString pretty = prettyPrintJson(input);
    if (pretty == input)
        return 0;
    const QByteArray before = compact(input.toUtf8());
    const QByteArray after = compact(pretty.toUtf8());
    // Changed text must have been JSON, and must still be the same JSON.
    if (before.isEmpty() || before != after)
        std::abort();
    if (prettyPrintJson(pretty) != pretty)
        std::abort();
    return 0;
}
