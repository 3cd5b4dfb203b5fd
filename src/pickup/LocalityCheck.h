#pragma once

#include <QHash>
#include <QString>

#include <vector>

class PgResult;

struct FanLocality
{
    QString localitate;
    QString judet;

    bool operator==(const FanLocality&) const = default;
};

// A name as addresses are compared with the courier's list: diacritics dropped ("î" between letters is the 1993
// spelling's "â", so "a"), lower case, hyphens as blanks, blanks trimmed and run together.
QString foldLocalityName(const QString& text);

// Both names folded; in Bucharest every sector and spelling of the city is the city.
FanLocality foldLocalityPair(const FanLocality& pair);

// The courier's localities, folded once for the checks. Rows keep the list's spelling without the blanks that some
// carry at their ends.
class LocalityList
{
public:
    explicit LocalityList(const std::vector<FanLocality>& rows);
    // The list as the locality picker reads it.
    static const QString listSql;
    // The rows of the picker's query (columns `localitate` and `judet`).
    static LocalityList fromResult(const PgResult& result);

    int size() const { return static_cast<int>(m_rows.size()); }
    const FanLocality& row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    const FanLocality& foldedRow(int index) const { return m_folded[static_cast<size_t>(index)]; }

    // Whether the pair is a row as the list spells it, with or without the blanks at its ends.
    bool contains(const FanLocality& pair) const;
    // The one row whose folded pair is `folded`; -1 when none or several.
    int uniqueFoldedMatch(const FanLocality& folded) const;

private:
    std::vector<FanLocality> m_rows;
    std::vector<FanLocality> m_folded;
    QHash<QString, int> m_spelled;
    // Folded pair to its row, or -1 for a pair that several rows fold to.
    QHash<QString, int> m_byFolded;
};

struct LocalityVerdict
{
    enum class Kind {
        // In the list as typed, or nothing typed: nothing to say.
        InList,
        // Matches one row once folded: that row's spelling replaces what was typed.
        Corrected,
        // The nearest rows are offered.
        NotInList
    };
    Kind kind = Kind::InList;
    FanLocality correction;
    std::vector<FanLocality> suggestions;
};

// The typed pair against the list; up to `suggestions` nearest rows when it is not in it. Nearest: an edit distance
// (optimal string alignment) between the folded localities, 0 when the typed one begins the row's; then the rows of
// the typed county; then by the folded names.
LocalityVerdict checkLocality(const LocalityList& list, const FanLocality& typed, int suggestions = 5);

// The distance itself, computed no further than `limit`: any distance beyond it is given as limit + 1.
int localityDistance(const QString& typed, const QString& row, int limit);

// What the form says under a side's panel and asks before sending.
QString localityCorrectedText(const FanLocality& typed, const FanLocality& listed);
QString localityNotInListText(const FanLocality& typed);
QString localitySuggestionText(const FanLocality& row);
QString localityListUnreadableText();
QString localitySendAnywayQuestion(const FanLocality& typed, bool sender);
