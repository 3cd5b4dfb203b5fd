#include "SystemFolders.h"

#include <QDir>
#include <QStandardPaths>

#ifdef _WIN32
#include <shlobj.h>
#endif

namespace {

#ifdef _WIN32
// QStandardPaths offers the roaming folder only with the organisation and application names appended, and the
// shared one only as the second entry of a list, so both are asked of the shell directly.
QString knownFolder(const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    QString out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        out = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return out;
}
#endif

} // namespace

QString SystemFolders::roamingData()
{
#ifdef _WIN32
    return knownFolder(FOLDERID_RoamingAppData);
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

QString SystemFolders::machineData()
{
#ifdef _WIN32
    return knownFolder(FOLDERID_ProgramData);
#else
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("wColvarin"));
#endif
}

QString SystemFolders::localData()
{
#ifdef _WIN32
    const QString base = knownFolder(FOLDERID_LocalAppData);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("wColvarin"));
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#endif
}
