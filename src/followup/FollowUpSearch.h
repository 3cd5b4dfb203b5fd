#pragma once

#include "FollowUpCategory.h"
#include "db/PgResult.h"
#include "documents/StatusRefresh.h"

#include <QDate>
#include <QList>
#include <QString>

class PgConnection;
class TdmColvarin;
class TdmCon;
class TfProcAwbTerti;

// The worklist of shipments that need the operator: the bulk refresh's pass over the open shipments, then, in one
// more database round trip, the lines of the operator's document types with their documents' partners, beside
// the returns finished in the last week (a finished shipment is no longer in the pass).
class FollowUpSearch
{
public:
    FollowUpSearch(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    // ":pLinii" holds the pass's lines as a JSON array of objects with nr_awb, ordine (the category's place),
    // categorie, ultimul_eveniment, data_eveniment and zile; ":pAzi" is today, ":pTipDoc1" and ":pTipDoc2" the
    // role's document types. The columns are those of the grid.
    static const QString dsUrmarireSql;
    // The status text of a finished return.
    static const QString returStatus;
    // Finished returns stay listed this many days.
    static constexpr int kReturnDays = 7;

    // The pass, then the list. A failure of either, or a pass that was stopped (by the operator or the courier),
    // leaves the last list as it was; the pass's outcome says which shipments could not be read (they are not
    // listed).
    StatusRefresh::Outcome search(const QDate& today, const StatusRefresh::Progress& progress = {},
                                  const StatusRefresh::BusyWait& busyWait = {});

    // The lines that a finished pass gives on `today`, for the operator's role.
    PgResult linesOf(const StatusRefresh::Outcome& outcome, const QDate& today);

    bool hasList() const { return m_result.isValid(); }
    const PgResult& dsUrmarire() const { return m_result; }

    // Lines per category, in the categories' order.
    static QList<int> counts(const PgResult& lines);
    // "Ridicare ratata: 2   Ridicare intarziata: 3   ...", zeros included.
    static QString summary(const QList<int>& counts);

private:
    TdmCon& m_dmCon;
    StatusRefresh m_refresh;
    PgResult m_result;
};
