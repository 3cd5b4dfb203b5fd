/*
 * Decides whether a typed locality and county are in the courier's list. A pair spelled exactly as
 * a row passes. Otherwise both names are folded, and a folded pair that matches exactly one row is
 * replaced by that row. Failing that, rows are ranked by a bounded optimal-string-alignment
 * distance between the folded locality names and offered as suggestions. LocalityList builds its
 * two hash tables once, so only the last case scans the rows.
 */
#include "LocalityCheck.h"

#include "db/PgResult.h"

#include <algorithm>
#include <cstdlib>

namespace {

const QString kCapital = QStringLiteral("bucuresti");

bool isHyphen(char16_t c)
{
    return c == u'-' || (c >= 0x2010 && c <= 0x2013);
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Diacritics off and lower case. The list is ASCII, so its 13,813 rows fold without Unicode normalisation.
QString plainLetters(const QString& text)
{
    // ASCII text is returned with its case unchanged; foldLocalityName lowers A-Z itself.
    if (isAscii(text))
        return text;
    // Composing first makes "î" a single code point, whether it was typed precomposed or as "i"
    // plus a combining circumflex.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString marked;
    marked.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar c = composed.at(i);
        if (c.unicode() == 0x00EE || c.unicode() == 0x00CE) {
            // "Rîmnicu" is "Ramnicu" in the list; a word's first or last "î" stays an "i" ("Întorsura").
            const bool between =
                i > 0 && composed.at(i - 1).isLetter() && i + 1 < composed.size() && composed.at(i + 1).isLetter();
            marked += QLatin1Char(between ? 'a' : 'i');
        } else {
            marked += c;
        }
    }
    // Decomposing splits each remaining letter into its base letter and marks. For example, "ș"
    // becomes "s" plus a comma below, so dropping the marks leaves "s".
    const QString decomposed = marked.normalized(QString::NormalizationForm_D);
    QString letters;
    letters.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            letters += c;
    }
    return letters.toLower();
}

QString spellingKey(const FanLocality& pair)
{
    // The length prefix keeps pairs apart that would otherwise join to the same text: ("ab", "c")
    // gives "2:abc", while ("a", "bc") gives "1:abc".
    return QString::number(pair.localitate.size()) + QLatin1Char(':') + pair.localitate + pair.judet;
}

struct Candidate
{
    int distance;
    bool otherCounty;
    int row;
};

int distanceWithin(const QChar* a, qsizetype n, const QChar* b, qsizetype m, int limit, std::vector<int>& buffer)
{
    // The distance is at least the difference in lengths, so a gap wider than the limit is known
    // to exceed it without filling the table.
    if (std::abs(n - m) > limit)
        return limit + 1;
    const auto width = static_cast<size_t>(m + 1);
    buffer.assign(width * 3, 0);
    int* before = buffer.data();
    int* previous = before + width;
    int* current = previous + width;
    for (size_t j = 0; j < width; ++j)
        previous[j] = static_cast<int>(j);
    int previousMin = 0;
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowMin = current[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int value = std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost });
            // This is the optimal-string-alignment step. Two adjacent letters swapped cost 1, so
            // "ab" against "ba" is 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                value = std::min(value, before[j - 2] + 1);
            current[j] = value;
            rowMin = std::min(rowMin, value);
        }
        // Every later cell comes from this row or, by a transposition costing 1, from the one before it.
        if (rowMin > limit && previousMin >= limit)
            return limit + 1;
        previousMin = rowMin;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // After the last swap, previous holds row n. When n is 0, the loop never runs and the result
    // is m, capped at limit + 1.
    return std::min(previous[m], limit + 1);
}

} // namespace

const QString LocalityList::listSql = QStringLiteral("select * from localitate_fan order by localitate, judet ;");

QString foldLocalityName(const QString& text)
{
    const QString letters = plainLetters(text);
    QString folded;
    folded.reserve(letters.size());
    bool blank = false;
    for (const QChar c : letters) {
        if (c.isSpace() || isHyphen(c.unicode())) {
            // A blank is owed only after a letter has been written. Leading blanks vanish, runs of
            // blanks collapse, and trailing ones are never written. For example, " Targu--Jiu "
            // folds to "targu jiu".
            blank = !folded.isEmpty();
            continue;
        }
        if (blank)
            folded += QLatin1Char(' ');
        blank = false;
        folded += c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    }
    return folded;
}

FanLocality foldLocalityPair(const FanLocality& pair)
{
    FanLocality folded { foldLocalityName(pair.localitate), foldLocalityName(pair.judet) };
    // ("Sector 3", "Municipiul București") folds to ("sector 3", "municipiul bucuresti") and is
    // then replaced by ("bucuresti", "bucuresti").
    const bool capital = folded.judet == kCapital || folded.judet == QStringLiteral("municipiul bucuresti");
    if (capital && (folded.localitate.startsWith(kCapital) || folded.localitate.startsWith(QStringLiteral("sector"))))
        folded = { kCapital, kCapital };
    return folded;
}

LocalityList::LocalityList(const std::vector<FanLocality>& rows)
{
    m_rows.reserve(rows.size());
    m_folded.reserve(rows.size());
    m_spelled.reserve(static_cast<qsizetype>(rows.size()));
    m_byFolded.reserve(static_cast<qsizetype>(rows.size()));
    for (const FanLocality& row : rows) {
        const int index = static_cast<int>(m_rows.size());
        const FanLocality trimmed { row.localitate.trimmed(), row.judet.trimmed() };
        const FanLocality folded = foldLocalityPair(trimmed);
        // Both the raw and the trimmed spelling lead to the row, so contains finds a pair typed
        // with or without the list's stray end blanks.
        m_spelled.insert(spellingKey(row), index);
        m_spelled.insert(spellingKey(trimmed), index);
        const QString foldedKey = spellingKey(folded);
        // The second time a folded key appears, it becomes -1, and later repeats keep it at -1.
        m_byFolded.insert(foldedKey, m_byFolded.contains(foldedKey) ? -1 : index);
        m_rows.push_back(trimmed);
        m_folded.push_back(folded);
    }
}

LocalityList LocalityList::fromResult(const PgResult& result)
{
    const int localitate = result.requireColumn(QStringLiteral("localitate"));
    const int judet = result.requireColumn(QStringLiteral("judet"));
    std::vector<FanLocality> rows;
    rows.reserve(static_cast<size_t>(result.rowCount()));
    for (int row = 0; row < result.rowCount(); ++row)
        rows.push_back({ result.text(row, localitate), result.text(row, judet) });
    return LocalityList(rows);
}

bool LocalityList::contains(const FanLocality& pair) const
{
    return m_spelled.contains(spellingKey(pair));
}

int LocalityList::uniqueFoldedMatch(const FanLocality& folded) const
{
    return m_byFolded.value(spellingKey(folded), -1);
}

int localityDistance(const QString& typed, const QString& row, int limit)
{
    std::vector<int> buffer;
    return distanceWithin(typed.constData(), typed.size(), row.constData(), row.size(), limit, buffer);
}

LocalityVerdict checkLocality(const LocalityList& list, const FanLocality& typed, int suggestions)
{
    LocalityVerdict verdict;
    // An empty locality, or one spelled exactly as a row, gives InList with no correction or
    // suggestions.
    if (typed.localitate.isEmpty() || list.contains(typed))
        return verdict;
    const FanLocality folded = foldLocalityPair(typed);
    // match is -1 both when no row folds to this pair and when several do; both cases fall through
    // to NotInList.
    if (const int match = list.uniqueFoldedMatch(folded); match >= 0) {
        verdict.kind = LocalityVerdict::Kind::Corrected;
        verdict.correction = list.row(match);
        return verdict;
    }
    verdict.kind = LocalityVerdict::Kind::NotInList;
    if (suggestions <= 0)
        return verdict;

    // The row index as the last key makes the order total, so equal candidates always rank the
    // same way.
    const auto before = [&list](const Candidate& a, const Candidate& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.otherCounty != b.otherCounty)
            return !a.otherCounty;
        const FanLocality& x = list.foldedRow(a.row);
        const FanLocality& y = list.foldedRow(b.row);
        if (const int byLocality = QString::compare(x.localitate, y.localitate); byLocality != 0)
            return byLocality < 0;
        if (const int byCounty = QString::compare(x.judet, y.judet); byCounty != 0)
            return byCounty < 0;
        return a.row < b.row;
    };
    // The best rows so far, in order; once there are enough, a row further than the last of them is not measured
    // to the end.
    const auto wanted = static_cast<size_t>(suggestions);
    std::vector<Candidate> best;
    best.reserve(wanted + 1);
    std::vector<int> buffer;
    const QString& name = folded.localitate;
    // While the list is filling, only a row whose locality is over 1024 characters longer than the
    // typed name can exceed this limit.
    const int unbounded = static_cast<int>(name.size()) + 1024;
    for (int i = 0; i < list.size(); ++i) {
        const FanLocality& row = list.foldedRow(i);
        // Once the list is full, the limit is the worst kept distance. Rows at exactly that
        // distance are still measured, because they can outrank it on county or name.
        const int limit = best.size() < wanted ? unbounded : best.back().distance;
        // If the typed name folds to empty (only blanks, say), every row starts with it, so all
        // rows score 0 and are ranked by county and name.
        const int distance = row.localitate.startsWith(name)
            ? 0
            : distanceWithin(name.constData(), name.size(), row.localitate.constData(), row.localitate.size(), limit,
                             buffer);
        if (distance > limit)
            continue;
        const Candidate candidate { distance, row.judet != folded.judet, i };
        if (best.size() == wanted && !before(candidate, best.back()))
            continue;
        // upper_bound keeps best sorted, and the surplus entry is dropped from the end, so at most
        // `suggestions` rows remain.
        best.insert(std::upper_bound(best.begin(), best.end(), candidate, before), candidate);
        if (best.size() > wanted)
            best.pop_back();
    }
    for (const Candidate& candidate : best)
        verdict.suggestions.push_back(list.row(candidate.row));
    return verdict;
}

QString localityCorrectedText(const FanLocality& typed, const FanLocality& listed)
{
    return QStringLiteral("Corectat dupa lista FanCourier: %1, %2 -> %3, %4")
        .arg(typed.localitate, typed.judet, listed.localitate, listed.judet);
}

QString localityNotInListText(const FanLocality& typed)
{
    return QStringLiteral("Localitatea \"%1\" (judetul \"%2\") nu este in lista FanCourier. Poate:")
        .arg(typed.localitate, typed.judet);
}

QString localitySuggestionText(const FanLocality& row)
{
    return QStringLiteral("%1 (%2)").arg(row.localitate, row.judet);
}

QString localityListUnreadableText()
{
    return QStringLiteral("Lista de localitati FanCourier nu a putut fi citita; localitatea nu este verificata.");
}

QString localitySendAnywayQuestion(const FanLocality& typed, bool sender)
{
    return QStringLiteral("Localitatea \"%1\" (judetul \"%2\") a %3 nu este in lista FanCourier. Trimiteti totusi?")
        .arg(typed.localitate, typed.judet,
             sender ? QStringLiteral("expeditorului") : QStringLiteral("destinatarului"));
}
