/*
 * Reads and writes the remembered company and user name as a JSON object whose "rows" array holds
 * one object with "company" and "username". Loading takes only the first row and cuts each text to
 * 200 characters. Saving writes that same shape whole through QSaveFile, so a write that fails
 * before commit leaves the old file as it was.
 */
#include "RememberedLogin.h"

#include "core/AppError.h"
#include "core/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Both texts are at most 200 characters, as the edits allow.
constexpr qsizetype kFieldSize = 200;

} // namespace

QString RememberedLogin::defaultPath()
{
    return QDir(SystemFolders::roamingData()).filePath(QStringLiteral("KorlinDravo.json"));
}

RememberedLogin RememberedLogin::load(const QString& path)
{
    RememberedLogin out;
    if (!QFileInfo::exists(path))
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Nu se poate citi fisierul %1: %2").arg(path, file.errorString()));
    // The file is tiny; anything much larger is not ours.
    const QByteArray bytes = file.read(qint64(64) * 1024);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(QStringLiteral("Fisierul %1 nu are formatul asteptat.").arg(path));
    // A missing or non-array "rows", or an empty one, leaves both fields empty instead of failing.
    const QJsonArray rows = document.object().value(QStringLiteral("rows")).toArray();
    if (!rows.isEmpty()) {
        const QJsonObject row = rows.first().toObject();
        out.company = row.value(QStringLiteral("company")).toString().left(kFieldSize);
        out.username = row.value(QStringLiteral("username")).toString().left(kFieldSize);
    }
    return out;
}

void RememberedLogin::save(const QString& path) const
{
    const QString dir = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(dir))
        throw AppError(QStringLiteral("Nu se poate crea directorul %1.").arg(dir));
    QJsonObject row;
    row.insert(QStringLiteral("company"), company.left(kFieldSize));
    row.insert(QStringLiteral("username"), username.left(kFieldSize));
    QJsonObject root;
    root.insert(QStringLiteral("rows"), QJsonArray { row });
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0
        || !file.commit()) {
        throw AppError(QStringLiteral("Nu se poate scrie fisierul %1: %2").arg(path, file.errorString()));
    }
}
