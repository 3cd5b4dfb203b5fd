// KorlinDravo.json as another program, a full disk or a hand edit may leave it.
#include "core/AppError.h"
#include "login/RememberedLogin.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The directory and the path are made once. Each input rewrites the same file, truncated, so
    // nothing of the previous input remains.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("KorlinDravo.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    try {
        const RememberedLogin login = RememberedLogin::load(path);
        // A load that succeeds must keep company and username within 200 characters. A failure
        // must say something.
        if (login.company.size() > 200 || login.username.size() > 200)
            std::abort();
    } catch (const AppError& error) {
        if (error.message().isEmpty())
            std::abort();
    }
    return 0;
}
