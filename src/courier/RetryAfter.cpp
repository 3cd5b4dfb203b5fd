#include "RetryAfter.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace {

constexpr std::chrono::seconds kLongest { 30 };
constexpr std::chrono::seconds kUnread { 5 };

int monthOf(const QString& name)
{
    static const QStringList months { QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                      QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                      QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                      QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec") };
    return int(months.indexOf(name.toLower())) + 1;
}

QDateTime utc(int year, const QString& month, int day, int hour, int minute, int second)
{
    const QDate date(year, monthOf(month), day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

// The three forms HTTP allows: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994".
QDateTime httpDate(const QString& text)
{
    static const QRegularExpression imf(
        QStringLiteral(R"(^[a-z]{3}, (\d{2}) ([a-z]{3}) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rfc850(
        QStringLiteral(R"(^[a-z]+, (\d{2})-([a-z]{3})-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asctime(
        QStringLiteral(R"(^[a-z]{3} ([a-z]{3}) ([ \d]\d) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)"),
        QRegularExpression::CaseInsensitiveOption);
    auto number = [](const QRegularExpressionMatch& m, int i) {
        return m.captured(i).trimmed().toInt();
    };
    if (const QRegularExpressionMatch m = imf.match(text); m.hasMatch())
        return utc(number(m, 3), m.captured(2), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    if (const QRegularExpressionMatch m = asctime.match(text); m.hasMatch())
        return utc(number(m, 6), m.captured(1), number(m, 2), number(m, 3), number(m, 4), number(m, 5));
    if (const QRegularExpressionMatch m = rfc850.match(text); m.hasMatch()) {
        // Two digits of a year: the century that puts it at most 50 years ahead.
        const int current = QDate::currentDate().year();
        int year = current / 100 * 100 + number(m, 3);
        if (year > current + 50)
            year -= 100;
        return utc(year, m.captured(2), number(m, 1), number(m, 4), number(m, 5), number(m, 6));
    }
    return {};
}

} // namespace

std::chrono::seconds retryAfterWait(const QByteArray& headerValue, const QDateTime& now)
{
    const QByteArray text = headerValue.trimmed();
    if (text.isEmpty())
        return kUnread;
    if (std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Any number of digits is allowed; past the cap their value does not matter.
        if (text.size() > 6)
            return kLongest;
        return std::min(std::chrono::seconds(text.toInt()), kLongest);
    }
    const QDateTime due = httpDate(QString::fromLatin1(text));
    if (!due.isValid() || !now.isValid())
        return kUnread;
    // Rounded up: asked a fraction of a second early, the courier would only refuse again.
    const qint64 ms = now.msecsTo(due);
    if (ms <= 0)
        return std::chrono::seconds(0);
    return std::min(std::chrono::seconds((ms + 999) / 1000), kLongest);
}

QString secondsText(std::chrono::seconds seconds)
{
    const qint64 n = seconds.count();
    if (n == 1)
        return QStringLiteral("1 secunda");
    // The waits stay under 100 s, where Romanian puts "de" before the noun from twenty on.
    if (n >= 20)
        return QStringLiteral("%1 de secunde").arg(n);
    return QStringLiteral("%1 secunde").arg(n);
}
