#include "FileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void DesktopFileOpener::open(const QString& path)
{
    // A bare file name is opened from the working directory, where it was written.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
