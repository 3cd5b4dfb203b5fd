#include "DisplayFormat.h"

#include <algorithm>

namespace {

int runLength(const QString& text, qsizetype at)
{
    const QChar c = text.at(at).toLower();
    int length = 1;
    while (at + length < text.size() && text.at(at + length).toLower() == c)
        ++length;
    return length;
}

void appendLiteral(QString& out, const QString& literal)
{
    if (literal.isEmpty())
        return;
    QString quoted = literal;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    out += QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString qtDateTimeFormat(const QString& format)
{
    QString out;
    QString literal;
    bool afterHour = false;
    auto token = [&](const QString& qt) {
        appendLiteral(out, literal);
        literal.clear();
        out += qt;
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        const int n = runLength(format, i);
        if (c == QLatin1Char('y')) {
            token(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
        } else if (c == QLatin1Char('m') && afterHour && n <= 2) {
            token(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            token(QString(std::min(n, 4), QLatin1Char('M')));
        } else if (c == QLatin1Char('d')) {
            token(QString(std::min(n, 4), QLatin1Char('d')));
        } else if (c == QLatin1Char('h')) {
            token(n == 1 ? QStringLiteral("H") : QStringLiteral("HH"));
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('n')) {
            token(n == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
        } else if (c == QLatin1Char('s')) {
            token(n == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
        } else if (c == QLatin1Char('z')) {
            token(n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"));
        } else if (c == QLatin1Char('/')) {
            // The date separator of the program is "-".
            literal += QString(n, QLatin1Char('-'));
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(format.at(i), i + 1);
            literal += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        } else {
            literal += format.mid(i, n);
            i += n;
            continue;
        }
        // A separator between the hour and "mm" keeps "mm" meaning minutes; any other field ends that.
        if (c != QLatin1Char('h'))
            afterHour = false;
        i += n;
    }
    appendLiteral(out, literal);
    return out;
}
