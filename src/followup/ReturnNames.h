#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

// The names under which awb_terti_fan keeps a return's last event: the table holds the courier's name of an event,
// never its id. The courier's own names of the return ids come from its event list, read at the first need of a
// day and kept for that day; the program's own names stay beside them for rows written before the courier renamed
// an event, unless the courier now gives that name to an event that is no return. When the list cannot be read,
// the program's own names serve, and the next need asks again.
class ReturnNames
{
public:
    // The courier's event list by id; throws when it cannot be read.
    using ReadList = std::function<std::map<QString, QString>()>;

    explicit ReturnNames(ReadList readList);

    QStringList namesOn(const QDate& today);

    // Only the program's own names.
    static QStringList ownNames();
    // The names that the courier's list gives.
    static QStringList namesFrom(const std::map<QString, QString>& courierList);

private:
    ReadList m_readList;
    QDate m_day;
    QStringList m_names;
};
