/*
 * Finds wColvarin.ini and turns it into a DeploymentSettings value. load looks beside the
 * executable first, then in each generic configuration folder under a wColvarin subfolder, and
 * passes the first file found to loadFrom. Problems never throw: they go into loadError as an
 * operator message. The returned settings keep whatever was read before the problem, with the
 * struct's defaults for the rest.
 */
#include "DeploymentSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kFileName = QStringLiteral("wColvarin.ini");

QString findFile()
{
    // A file beside the executable is preferred over any in the configuration folders.
    QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kFileName);
    if (QFileInfo::exists(beside))
        return beside;
    const QStringList configDirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    for (const QString& dir : configDirs) {
        QString path = QDir(QDir(dir).filePath(QStringLiteral("wColvarin"))).filePath(kFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace

QString DeploymentSettings::sslRootCertProblem() const
{
    if (databaseSslRootCert.isEmpty())
        return {};
    // Opening it is the one test of readability that holds on every system (permissions, locks, ACLs).
    QFile file(databaseSslRootCert);
    // isFile rejects a missing path or a directory before the open is tried.
    if (QFileInfo(databaseSslRootCert).isFile() && file.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("Certificatul radacina %1 (wColvarin.ini, sectiunea [database], cheia sslrootcert) nu exista "
                          "sau nu poate fi citit.")
        .arg(QDir::toNativeSeparators(databaseSslRootCert));
}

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
        // The message names every folder that was searched, joined by ", ".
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
    // This is checked up front because QSettings treats a missing file as empty and still reports
    // NoError.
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
    // A missing port key falls back to 5432; a non-numeric value becomes 0 through toInt.
    settings.directoryPort = ini.value(QStringLiteral("directory/port"), 5432).toInt();
    // The struct's own defaults serve as fallbacks, so korlin_mob and korlin_gen apply when these
    // keys are absent.
    settings.directoryDatabase = ini.value(QStringLiteral("directory/database"), settings.directoryDatabase).toString();
    settings.referenceDatabase =
        ini.value(QStringLiteral("directory/reference_database"), settings.referenceDatabase).toString();
    settings.businessHost = ini.value(QStringLiteral("business/host")).toString();
    settings.businessPort = ini.value(QStringLiteral("business/port"), 5432).toInt();
    settings.businessDatabase = ini.value(QStringLiteral("business/database"), QStringLiteral("korlin1")).toString();
    settings.databasePassword = ini.value(QStringLiteral("database/password")).toString();
    const QString rootCert = ini.value(QStringLiteral("database/sslrootcert")).toString().trimmed();
    if (!rootCert.isEmpty())
        settings.databaseSslRootCert = QDir::cleanPath(info.absoluteDir().absoluteFilePath(rootCert));
    settings.courierCaBundle = ini.value(QStringLiteral("courier/ca_bundle")).toString();
    const QString requestTimeout = ini.value(QStringLiteral("courier/request_timeout")).toString().trimmed();
    // A blank or absent key keeps the default of 120 seconds.
    if (!requestTimeout.isEmpty()) {
        bool isNumber = false;
        const int seconds = requestTimeout.toInt(&isNumber);
        // A day at most keeps the milliseconds within an int.
        if (!isNumber || seconds < 1 || seconds > 86400) {
            settings.loadError = QStringLiteral("In fisierul de configurare %1 cheia courier/request_timeout trebuie "
                                                "sa fie un numar de secunde intre 1 si 86400, nu \"%2\".")
                                     .arg(path, requestTimeout);
            // Returning here skips the remaining keys, so idleReleaseMs keeps its default and the
            // directory-host check is never made.
            return settings;
        }
        settings.courierRequestTimeoutSec = seconds;
    }
    const QVariant idleRelease = ini.value(QStringLiteral("database/idle_release"));
    // Only a key that is present is checked; when it is absent, 300000 ms stays. Zero passes the
    // check and keeps the sessions open.
    if (idleRelease.isValid()) {
        bool ok = false;
        const int seconds = idleRelease.toString().trimmed().toInt(&ok);
        if (!ok || seconds < 0) {
            settings.loadError = QStringLiteral("In fisierul de configurare %1 cheia database/idle_release trebuie sa "
                                                "fie un numar intreg de secunde (0 = sesiunile raman deschise).")
                                     .arg(path);
            return settings;
        }
        // The value is widened to qint64 before the multiply so that large second counts do not
        // overflow an int; for example, 600 gives 600000.
        settings.idleReleaseMs = qint64(seconds) * 1000;
    }
    // This is the only key the file must give. Its absence is reported through loadError, while
    // every other value read is still returned.
    if (settings.directoryHost.isEmpty())
        settings.loadError = QStringLiteral("In fisierul de configurare %1 lipseste serverul bazei de date "
                                            "\"korlin_mob\" (cheia directory/host).")
                                 .arg(path);
    return settings;
}
