#include "FileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

bool DesktopFileOpener::open(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    // xdg-open counts as success once it has started, even when nothing on the machine takes the type.
    const std::optional<bool> handled = hasDefaultApplication(QMimeDatabase().mimeTypeForFile(path).name());
    if (handled && !*handled)
        return false;
#endif
    // A bare file name is opened from the working directory, where it was written.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

std::optional<bool> DesktopFileOpener::hasDefaultApplication(const QString& mimeType)
{
    QProcess query;
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(QStringLiteral("xdg-mime"), { QStringLiteral("query"), QStringLiteral("default"), mimeType });
    if (!query.waitForStarted(5000))
        return std::nullopt;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}
