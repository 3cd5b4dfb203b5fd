#include "CourierDateTime.h"

#include <QTimeZone>

#include <algorithm>
#include <iterator>

namespace {

// The digits of text[from, from + count), or -1.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> courierDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The courier's usual "yyyy-mm-dd hh:mm:ss" without Qt's format parser, which costs a pass over a thousand
    // shipments tens of milliseconds; anything else takes the general way below.
    if (trimmed.size() == 19 && trimmed[4] == u'-' && trimmed[7] == u'-' && trimmed[10] == u' ' && trimmed[13] == u':'
        && trimmed[16] == u':') {
        const int parts[6] = { digitsAt(trimmed, 0, 4),  digitsAt(trimmed, 5, 2),  digitsAt(trimmed, 8, 2),
                               digitsAt(trimmed, 11, 2), digitsAt(trimmed, 14, 2), digitsAt(trimmed, 17, 2) };
        if (std::find(std::begin(parts), std::end(parts), -1) == std::end(parts)) {
            const QDate date(parts[0], parts[1], parts[2]);
            const QTime time(parts[3], parts[4], parts[5]);
            if (!date.isValid() || !time.isValid())
                return std::nullopt;
            // Qt::UTC rather than a QTimeZone object: the same moment, without building a zone for every event.
            return QDateTime(date, time, Qt::UTC);
        }
    }
    const qsizetype blank = trimmed.indexOf(u' ');
    const QDate date = QDate::fromString(blank < 0 ? trimmed : trimmed.left(blank), QStringLiteral("yyyy-M-d"));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString timeText = trimmed.mid(blank + 1).trimmed();
        time = QTime::fromString(timeText, QStringLiteral("H:m:s"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:m"));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}
