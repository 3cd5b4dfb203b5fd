#include "JournalDay.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

JournalDay JournalDay::read(const QString& path)
{
    JournalDay day;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return day;
    day.found = true;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine().trimmed();
        if (text.isEmpty())
            continue;
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        const QJsonObject line = document.object();
        if (error.error != QJsonParseError::NoError || !document.isObject()
            || !line.value(QStringLiteral("ora")).isString() || !line.value(QStringLiteral("operatie")).isString()) {
            ++day.damaged;
            continue;
        }
        day.lines.push_back(line);
    }
    return day;
}

QString JournalDay::request(const QJsonObject& line)
{
    const QString body = line.value(QStringLiteral("cerere")).toString();
    return body.isEmpty() ? line.value(QStringLiteral("query")).toString() : body;
}

QString JournalDay::answer(const QJsonObject& line)
{
    const QString answer = line.value(QStringLiteral("raspuns")).toString();
    return answer.isEmpty() ? line.value(QStringLiteral("eroare")).toString() : answer;
}

QString JournalDay::timeOfDay(const QJsonObject& line)
{
    return line.value(QStringLiteral("ora")).toString().mid(11, 8);
}

QString JournalDay::status(const QJsonObject& line)
{
    const QJsonValue code = line.value(QStringLiteral("status"));
    if (code.isDouble())
        return QString::number(code.toInteger());
    return line.value(QStringLiteral("eroare")).toString();
}
