// A courier answer and a lookup path: the first line of the input is the path, the rest is the answer.
#include "courier/JsonRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdlib>

namespace {

// The paths the operations look up, tried on every answer besides the fuzzed one.
const QStringList kProductPaths { QStringLiteral("data.token"),
                                  QStringLiteral("response"),
                                  QStringLiteral("data.id"),
                                  QStringLiteral("status"),
                                  QStringLiteral("data[0].events"),
                                  QStringLiteral("data[0].message"),
                                  QStringLiteral("response[0].awbNumber") };

void look(const JsonRead& json, const QString& path)
{
    const rapidjson::Value* found = json.find(path);
    const std::optional<QString> text = json.text(path);
    // A value without text is an object or an array; anything else has one.
    if (found && !text && !found->IsObject() && !found->IsArray())
        std::abort();
    if (!found && text)
        std::abort();
    if (found && found->IsArray() && !found->Empty())
        (void)JsonRead::textOf(&(*found)[found->Size() - 1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QString path = QString::fromUtf8(newline < 0 ? QByteArray() : input.left(newline));
    const QString text = QString::fromUtf8(newline < 0 ? input : input.mid(newline + 1));

    const JsonRead json(text);
    if (!json.isValid() && json.find(QStringLiteral("status")))
        std::abort();
    look(json, path);
    for (const QString& productPath : kProductPaths)
        look(json, productPath);
    return 0;
}
