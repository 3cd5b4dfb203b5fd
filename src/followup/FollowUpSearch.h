#pragma once

#include "FollowUpCategory.h"
#include "ReturnNames.h"
#include "db/PgResult.h"
#include "documents/StatusRefresh.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class PgConnection;
class TdmColvarin;
class TdmCon;
class TfProcAwbTerti;

// The worklist of one pass: its lines, when the pass ended, and the shipments it could not read (they are not
// among the lines).
struct FollowUpList
{
    PgResult lines;
    QDateTime at;
    int unread = 0;
    std::optional<StatusRefresh::Failure> firstUnread;
};

// The worklist of shipments that need the operator: the bulk refresh's pass over the open shipments, then, in one
// more database round trip, the lines of the operator's document types with their documents' partners, beside
// the returns finished in the last week (a finished shipment is no longer in the pass). The list of the last pass,
// made here or by the bulk refresh, is kept.
class FollowUpSearch
{
public:
    FollowUpSearch(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    // ":pLinii" holds the pass's lines as a JSON array of objects with nr_awb, ordine (the category's place),
    // categorie, ultimul_eveniment, data_eveniment and zile; ":pStatusuriRetur" the names of the return events as a
    // JSON array of texts; ":pAzi" is today, ":pTipDoc1" and ":pTipDoc2" the role's document types. The columns are
    // those of the grid.
    static const QString dsUrmarireSql;
    // Finished returns stay listed this many days.
    static constexpr int kReturnDays = 7;

    // The pass, then its list, kept. A failure of either, or a pass that the operator stopped, keeps the last list as
    // it was. A pass that the courier stopped is listed as far as it got; the pass's outcome says which shipments
    // could not be read, and the list counts them.
    StatusRefresh::Outcome search(const QDate& today, const StatusRefresh::Progress& progress = {},
                                  const StatusRefresh::BusyWait& busyWait = {});

    // The list that a pass gives on `today`, for the operator's role; not kept.
    FollowUpList listOf(const StatusRefresh::Outcome& outcome, const QDate& today);
    void keep(FollowUpList list) { m_last = std::move(list); }

    const std::optional<FollowUpList>& last() const { return m_last; }
    bool hasList() const { return m_last.has_value(); }
    // The last list's lines; an invalid result before any.
    const PgResult& dsUrmarire() const;

    // Lines per category, in the categories' order.
    static QList<int> counts(const PgResult& lines);
    // "Ridicare ratata: 2   Ridicare intarziata: 3   ...", zeros included.
    static QString summary(const QList<int>& counts);
    // The counts, the pass's time and, when some shipments could not be read, how many and the first of them.
    static QString summary(const FollowUpList& list);

private:
    TdmCon& m_dmCon;
    StatusRefresh m_refresh;
    ReturnNames m_returnNames;
    std::optional<FollowUpList> m_last;
};
