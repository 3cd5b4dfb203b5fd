// Statements with ":name" parameters, as written in the program and as a careless edit could leave them.
#include "db/NamedParams.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const NamedStatement statement = translateNamedParams(sql);

    // Each name once, each a real identifier.
    QSet<QString> seen;
    for (const QString& name : statement.names) {
        if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_') || seen.contains(name))
            std::abort();
        seen.insert(name);
    }
    // A name takes at least two characters (":a") and becomes "$" and at most seven digits.
    if (statement.sql.size() > sql.size() * 4)
        std::abort();
    if (statement.names.isEmpty() && statement.sql != sql)
        std::abort();
    return 0;
}
