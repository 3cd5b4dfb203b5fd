#pragma once

#include <QString>

// The last company and user name typed at login, kept in KorlinDravo.json so the next start offers them again.
// The password is never written.
struct RememberedLogin
{
    QString company;
    QString username;

    // The file in the user's roaming application-data folder.
    static QString defaultPath();
    // An absent file gives empty fields; a file that cannot be read or parsed is an AppError naming it.
    static RememberedLogin load(const QString& path);
    // Replaces the file whole (written beside it, then renamed); failures are an AppError naming the file.
    void save(const QString& path) const;
};
