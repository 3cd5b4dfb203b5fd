/*
 * Converts a date and time format into another notation by cutting it into runs of one letter,
 * ignoring case, and handing each field run to `field` while any other text gathers into one
 * pending literal, written before the next field and at the end. For example "yyyy-mm-dd hh:nn"
 * gives y(4), "-", M(2), "-", d(2), " ", h(2), ":", m(2). qtDateTimeFormat plugs in Qt's letters
 * and its single-quoted literals.
 */
#include "DisplayFormat.h"

#include <algorithm>

namespace {

// `at` must lie inside `text`; counts equal letters from there ignoring case, so "YyyY-" at 0
// gives 4.
int runLength(const QString& text, qsizetype at)
{
    const QChar c = text.at(at).toLower();
    int length = 1;
    while (at + length < text.size() && text.at(at + length).toLower() == c)
        ++length;
    return length;
}

QString quotedLiteral(const QString& literal)
{
    QString quoted = literal;
    // Qt writes an apostrophe inside a quoted literal as two, so "o'clock" becomes 'o''clock'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString convertDisplayFormat(const QString& format, const std::function<QString(char field, int length)>& field,
                             const std::function<QString(const QString& text)>& literal)
{
    QString out;
    QString text;
    bool afterHour = false;
    auto token = [&](char letter, int length) {
        if (!text.isEmpty())
            out += literal(text);
        text.clear();
        out += field(letter, length);
    };
    // Field runs advance `i` at the shared end and clear afterHour there; the hour, quote and
    // plain-text branches step `i` themselves and skip that clearing. A "/" run falls through to
    // the end, so it does clear afterHour.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        const int n = runLength(format, i);
        if (c == QLatin1Char('y')) {
            token('y', n);
        } else if ((c == QLatin1Char('m') && afterHour && n <= 2) || c == QLatin1Char('n')) {
            // The grid's "nn", and "mm" right after an hour, are minutes.
            token('m', n);
        } else if (c == QLatin1Char('m')) {
            token('M', n);
        } else if (c == QLatin1Char('d')) {
            token('d', n);
        } else if (c == QLatin1Char('h')) {
            token('h', n);
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('s')) {
            token('s', n);
        } else if (c == QLatin1Char('z')) {
            token('z', n);
        } else if (c == QLatin1Char('/')) {
            // The date separator of the program is "-".
            text += QString(n, QLatin1Char('-'));
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Text between a pair of equal quotes is copied as it stands; an unclosed quote takes
            // the rest of the format as text.
            const qsizetype end = format.indexOf(format.at(i), i + 1);
            text += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        } else {
            text += format.mid(i, n);
            i += n;
            continue;
        }
        // A separator between the hour and "mm" keeps "mm" meaning minutes; any other field ends that.
        afterHour = false;
        i += n;
    }
    if (!text.isEmpty())
        out += literal(text);
    return out;
}

QString qtDateTimeFormat(const QString& format)
{
    return convertDisplayFormat(
        format,
        [](char field, int n) {
            switch (field) {
            case 'y':
                // One or two "y" give a two-digit year and any longer run the full year, so "yyy"
                // becomes "yyyy".
                return n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            case 'M':
                return QString(std::min(n, 4), QLatin1Char('M'));
            case 'd':
                return QString(std::min(n, 4), QLatin1Char('d'));
            case 'h':
                // Hours come out as 24-hour "H" or "HH"; runs longer than the Qt form allows are
                // cut to it, "mmmmm" as a month giving "MMMM".
                return n == 1 ? QStringLiteral("H") : QStringLiteral("HH");
            case 'z':
                return n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            default: // 'm' minutes, 's' seconds
                return QString(std::min(n, 2), QLatin1Char(field));
            }
        },
        quotedLiteral);
}
