#pragma once

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <vector>

// A day of the courier journal as read back for the operator. A line that does not read as a journal line (a
// damaged file) is skipped and counted.
struct JournalDay
{
    std::vector<QJsonObject> lines;
    int damaged = 0;
    bool found = false; // the day has a file

    static JournalDay read(const QString& path);

    // What the viewer shows of a line: the request as sent (body, else query), the answer (else the failure).
    static QString request(const QJsonObject& line);
    static QString answer(const QJsonObject& line);
    // The time of day of a line, "hh:mm:ss".
    static QString timeOfDay(const QJsonObject& line);
    // The grid's status: the code, else the failure.
    static QString status(const QJsonObject& line);
};
