/*
 * Rewrites :name parameters in SQL into PostgreSQL's $1, $2 placeholders and records the names in
 * order of first use, so a repeated name reuses its number. Quoted strings and identifiers,
 * dollar-quoted bodies, line and block comments and :: casts are copied unchanged, so a colon
 * inside them is never taken for a parameter.
 */
#include "NamedParams.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past a quoted run that starts at i with the quote character q; a doubled quote stays inside.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar q)
{
    const qsizetype n = s.size();
    for (++i; i < n; ++i) {
        if (s[i] == q) {
            // A doubled quote, as in 'it''s', is an escaped quote and the run continues.
            if (i + 1 < n && s[i + 1] == q) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    // An unterminated run reaches the end of the text.
    return n;
}

// A dollar quote "$tag$ ... $tag$"; returns the start index when s[i] does not open one.
qsizetype skipDollarQuoted(const QString& s, qsizetype i)
{
    qsizetype j = i + 1;
    // Tag characters are name characters other than digits, so $1 is not a tag while $$ opens a
    // quote with an empty tag.
    while (j < s.size() && isNameChar(s[j]) && !s[j].isDigit())
        ++j;
    if (j >= s.size() || s[j] != u'$')
        return i;
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype end = s.indexOf(tag, j + 1);
    // A quote without its closing tag runs to the end of the text.
    return end < 0 ? s.size() : end + tag.size();
}

} // namespace

NamedStatement translateNamedParams(const QString& sql)
{
    NamedStatement out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype next = i + 1;
        if (c == u'\'' || c == u'"') {
            next = skipQuoted(sql, i, c);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            next = sql.indexOf(u'\n', i);
            next = next < 0 ? n : next;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            next = sql.indexOf(QStringLiteral("*/"), i + 2);
            next = next < 0 ? n : next + 2;
        } else if (c == u'$' && !(i > 0 && isNameChar(sql[i - 1]))) {
            // max keeps the scan moving by one character when no dollar quote opens here.
            next = std::max(skipDollarQuoted(sql, i), i + 1);
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            next = i + 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql[i + 1]) && !(i > 0 && sql[i - 1] == u':')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype index = out.names.indexOf(name);
            if (index < 0) {
                out.names.append(name);
                index = out.names.size() - 1;
            }
            // Example: "a = :x or b = :x and c = :y" becomes "a = $1 or b = $1 and c = $2" with
            // names x, y.
            out.sql += u'$' + QString::number(index + 1);
            i = j;
            continue;
        }
        out.sql += QStringView(sql).mid(i, next - i);
        i = next;
    }
    return out;
}
