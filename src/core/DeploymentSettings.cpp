#include "DeploymentSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("wColvarin.ini");

QString findFile()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
    if (QFileInfo::exists(beside))
        return beside;
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : configDirs) {
        const QString path = QDir(QDir(dir).filePath(QStringLiteral("wColvarin"))).filePath(kFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace

DeploymentSettings DeploymentSettings::load()
{
    const QString path = findFile();
    if (path.isEmpty()) {
        // The folders as this system names them: ~/.config and /etc/xdg here, %LOCALAPPDATA% and %ProgramData% on
        // Windows.
        QStringList folders;
        for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
            folders.append(QDir::toNativeSeparators(QDir(dir).filePath(QStringLiteral("wColvarin"))));
        DeploymentSettings settings;
        settings.loadError = QStringLiteral("Fisierul de configurare %1 nu a fost gasit (langa program sau in %2).")
                                 .arg(kFileName, folders.join(QStringLiteral(", ")));
        return settings;
    }
    return loadFrom(path);
}

DeploymentSettings DeploymentSettings::loadFrom(const QString& path)
{
    DeploymentSettings settings;
    settings.sourcePath = path;
    QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        settings.loadError = QStringLiteral("Fisierul de configurare %1 nu poate fi citit.").arg(path);
        return settings;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        settings.loadError = QStringLiteral("Fisierul de configurare %1 nu poate fi citit.").arg(path);
        return settings;
    }
    settings.directoryHost = ini.value(QStringLiteral("directory/host")).toString();
    settings.directoryPort = ini.value(QStringLiteral("directory/port"), 5432).toInt();
    settings.directoryDatabase
        = ini.value(QStringLiteral("directory/database"), settings.directoryDatabase).toString();
    settings.referenceDatabase
        = ini.value(QStringLiteral("directory/reference_database"), settings.referenceDatabase).toString();
    settings.businessHost = ini.value(QStringLiteral("business/host")).toString();
    settings.businessPort = ini.value(QStringLiteral("business/port"), 5432).toInt();
    settings.businessDatabase = ini.value(QStringLiteral("business/database"), QStringLiteral("korlin1")).toString();
    settings.databasePassword = ini.value(QStringLiteral("database/password")).toString();
    settings.courierCaBundle = ini.value(QStringLiteral("courier/ca_bundle")).toString();
    if (settings.directoryHost.isEmpty())
        settings.loadError = QStringLiteral("In fisierul de configurare %1 lipseste serverul bazei de date "
                                            "\"korlin_mob\" (cheia directory/host).")
                                 .arg(path);
    return settings;
}
