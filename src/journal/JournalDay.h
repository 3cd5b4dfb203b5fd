#pragma once

#include "db/PgResult.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <vector>

// A day of the courier journal as read back for the operator. A line that does not read as a journal line (a
// damaged file, or a member of the wrong kind) is skipped and counted.
struct JournalDay
{
    std::vector<QJsonObject> lines;
    int damaged = 0;
    bool found = false; // the day has a file

    // Reads the file to its end, also when it is still being written (a pipe waits for its writer to close).
    static JournalDay read(const QString& path);

    // The grid's rows, one per line in the file's order; "linie" is the line's index in `lines`.
    PgResult rows() const;

    // What the viewer shows of a line: the request as sent (body, else query), the answer (else the failure).
    static QString request(const QJsonObject& line);
    static QString answer(const QJsonObject& line);
    // The time of day of a line, "hh:mm:ss".
    static QString timeOfDay(const QJsonObject& line);
    // The grid's status: the code, else the failure.
    static QString status(const QJsonObject& line);
};
