#include "CourierDateTime.h"

#include <QTimeZone>

std::optional<QDateTime> readCourierDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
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
