/*
 * Builds the follow-up worklist. search checks the user's role, runs StatusRefresh over the open
 * shipments and, unless the pass was cancelled, turns the outcome into a FollowUpList that it
 * keeps. listOf gathers each shipment's facts from the pass and its row through factsOf and
 * FactColumns, and classifies them with classifyFollowUp. It sends the resulting lines as JSON to
 * dsUrmarireSql, which adds the recently finished returns, joins documents and partners, and keeps
 * only the role's document types. counts and summary turn the lines into per-category totals and
 * the status text shown above the grid.
 */
#include "FollowUpSearch.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "courier/CourierDateTime.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgConnection.h"
#include "db/TdmCon.h"
#include "documents/DocumentLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A line of the pass wins over the same shipment among the finished returns.
const QString FollowUpSearch::dsUrmarireSql = QStringLiteral(
    "with v as (\n"
    "  select * from json_to_recordset(cast(:pLinii as json)) as v (nr_awb text, ordine integer, categorie text,\n"
    "    ultimul_eveniment text, data_eveniment timestamp, zile integer)\n"
    "), linii as (\n"
    "  select v.nr_awb, v.ordine, v.categorie, v.ultimul_eveniment, v.data_eveniment, v.zile from v\n"
    "  union all\n"
    "  select a.nr_awb, :pOrdineRetur, :pCategorieRetur, a.status_awb, a.data_finalizare_awb,\n"
    "    cast(:pAzi as date) - cast(a.data_finalizare_awb as date)\n"
    "  from awb_terti_fan a\n"
    "  where a.data_finalizare_awb >= cast(:pAzi as date) - :pZileRetur\n"
    "    and a.status_awb in (select json_array_elements_text(cast(:pStatusuriRetur as json)))\n"
    "    and not exists (select 1 from v where v.nr_awb = a.nr_awb)\n"
    ")\n"
    "select l.categorie, a.nr_awb, a.id_order, a.tip_doc, a.nr_doc, a.data_doc, d.partener, l.ultimul_eveniment,\n"
    "  l.data_eveniment, l.zile\n"
    "from linii l\n"
    "join awb_terti_fan a on a.nr_awb = l.nr_awb\n"
    "left outer join doc d on d.data_doc = a.data_doc and d.tip_doc = a.tip_doc and d.nr_doc = a.nr_doc\n"
    "where a.tip_doc in (:pTipDoc1, :pTipDoc2)\n"
    "order by l.ordine, l.zile desc nulls last, a.nr_awb ;");

// m_returnNames gets a callable, not a list, so the courier's event names are read through
// procAwbTerti only when namesOn needs them.
FollowUpSearch::FollowUpSearch(TdmCon& dmCon, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti)
    : m_dmCon(dmCon)
    , m_refresh(dmCon.conKorlin, dmColvarin, procAwbTerti)
    , m_returnNames([&dmColvarin, &procAwbTerti] { return procAwbTerti.awbEventNames(dmColvarin.courierAccount()); })
{ }

const PgResult& FollowUpSearch::dsUrmarire() const
{
    // A static default result is returned before any list exists, so callers always get a
    // reference that outlives the call.
    static const PgResult none;
    return m_last ? m_last->lines : none;
}

StatusRefresh::Outcome FollowUpSearch::search(const QDate& today, const StatusRefresh::Progress& progress,
                                              const StatusRefresh::BusyWait& busyWait)
{
    // Before any request: without a role there are no document types to list.
    if (m_dmCon.glUserRol.isEmpty())
        throw AppError(QStringLiteral("Userul \"") + m_dmCon.glUser
                       + QStringLiteral("\" nu are configurat rolul in aplicatie, contactati KORLIN."));
    // If the refresh or the later query throws, m_last is not assigned, so the previous list
    // stays.
    StatusRefresh::Outcome outcome = m_refresh.refreshOpenShipments(progress, busyWait);
    // A pass the courier stopped is listed as far as it got, its unasked shipments counted as unread.
    if (!outcome.cancelled)
        m_last = listOf(outcome, today);
    return outcome;
}

namespace {

// No status, or an empty event id, gives no event. The shipment is then classified by its order or
// by data_ins_awb instead.
std::optional<FollowUpEvent> eventOf(const std::optional<TrackedStatus>& tracked)
{
    if (!tracked || tracked->eventId.isEmpty())
        return std::nullopt;
    return FollowUpEvent { tracked->eventId, tracked->status, courierDateTime(tracked->eventDate) };
}

// The columns of the open list that the facts come from, found once for the pass.
struct FactColumns
{
    // The column indexes are looked up once per pass rather than once per shipment.
    explicit FactColumns(const PgResult& rows)
        : orderDone(rows.requireColumn(QStringLiteral("data_finalizare_order")))
        , statusOrder(rows.requireColumn(QStringLiteral("status_order")))
        , jsonOrder(rows.requireColumn(QStringLiteral("json_order")))
        , dataInsAwb(rows.requireColumn(QStringLiteral("data_ins_awb")))
    { }

    int orderDone;
    int statusOrder;
    int jsonOrder;
    int dataInsAwb;
};

FollowUpFacts factsOf(const StatusRefresh::Passed& passed, const PgResult& rows, const FactColumns& columns)
{
    FollowUpFacts facts;
    facts.awb = eventOf(passed.awb);
    // A finished AWB has a non-empty dataFinalizare; classifyFollowUp then lists it for a return,
    // a not-shipped or a problem event, but never as standing still.
    facts.awbFinished = passed.awb && !passed.awb->dataFinalizare.isEmpty();
    facts.order = eventOf(passed.order);
    // An order already final is not asked about again; its last event is what the row recorded of it.
    if (!passed.order && !rows.isNull(passed.row, columns.orderDone))
        facts.order = FollowUpEvent { QString(), rows.text(passed.row, columns.statusOrder),
                                      rows.toDateTime(passed.row, columns.orderDone) };
    // The JSON is parsed only when the category depends on the pickup date, and straight from the
    // row's raw bytes.
    if (followUpNeedsPickupDate(facts))
        facts.pickupDate = pickupDateOf(
            QByteArrayView(rows.raw(passed.row, columns.jsonOrder), rows.rawLength(passed.row, columns.jsonOrder)));
    // The AWB's creation counts only for a shipment without any event.
    if (!facts.awb && !facts.order)
        facts.dataInsAwb = rows.toDateTime(passed.row, columns.dataInsAwb);
    return facts;
}

} // namespace

FollowUpList FollowUpSearch::listOf(const StatusRefresh::Outcome& outcome, const QDate& today)
{
    // No zone suffix, to match the timestamp column that json_to_recordset reads data_eveniment
    // into.
    const QString timestamp = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
    QJsonArray lines;
    const FactColumns columns(outcome.shipments);
    for (const StatusRefresh::Passed& passed : outcome.passed) {
        // A shipment whose status could not be read gets no line here.
        if (passed.failed)
            continue;
        const std::optional<FollowUpLine> line = classifyFollowUp(factsOf(passed, outcome.shipments, columns), today);
        if (!line)
            continue;
        // ordine carries the enum's numeric value, so the SQL sorts lines in category order; for
        // example, Retur is 2, after the two pickup categories.
        QJsonObject json {
            { QStringLiteral("nr_awb"), outcome.shipments.text(passed.row, QStringLiteral("nr_awb")) },
            { QStringLiteral("ordine"), int(line->category) },
            { QStringLiteral("categorie"), followUpCategoryName(line->category) },
            { QStringLiteral("ultimul_eveniment"), line->ultimulEveniment },
        };
        // Keys left out arrive as nulls in the SQL; a line without zile sorts after the lines with
        // days within its category.
        if (line->dataEveniment)
            json.insert(QStringLiteral("data_eveniment"), line->dataEveniment->toString(timestamp));
        if (line->zile)
            json.insert(QStringLiteral("zile"), *line->zile);
        lines.append(json);
    }
    const DocumentLists::DocumentTypes types = DocumentLists::documentTypesForRole(m_dmCon.glUserRol);
    // Finished returns are matched by status name, since awb_terti_fan holds event names. namesOn
    // falls back to the program's own names when the courier's list cannot be read.
    const QJsonArray returnNames = QJsonArray::fromStringList(m_returnNames.namesOn(today));
    FollowUpList list;
    // The list's time is when it was built, after the pass, and not the today argument.
    list.at = QDateTime::currentDateTime();
    list.unread = outcome.unreadShipments();
    list.firstUnread = outcome.firstUnread();
    // One query returns the pass's lines plus the returns finished within kReturnDays that the
    // pass did not list, each joined to its shipment and document. For example, with kReturnDays 7
    // and today the 10th of a month, returns finished on or after the 3rd are taken.
    list.lines = m_dmCon.conKorlin.exec(
        dsUrmarireSql,
        { { QStringLiteral("pLinii"), QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)) },
          { QStringLiteral("pAzi"), today },
          { QStringLiteral("pZileRetur"), kReturnDays },
          { QStringLiteral("pStatusuriRetur"),
            QString::fromUtf8(QJsonDocument(returnNames).toJson(QJsonDocument::Compact)) },
          { QStringLiteral("pOrdineRetur"), int(FollowUpCategory::Retur) },
          { QStringLiteral("pCategorieRetur"), followUpCategoryName(FollowUpCategory::Retur) },
          { QStringLiteral("pTipDoc1"), types.pTipDoc1 },
          { QStringLiteral("pTipDoc2"), types.pTipDoc2 } });
    return list;
}

QList<int> FollowUpSearch::counts(const PgResult& lines)
{
    const QStringList names = followUpCategoryNames();
    QList<int> counts(names.size(), 0);
    // An invalid result, as before any list, gives one zero per category.
    if (!lines.isValid())
        return counts;
    const int column = lines.requireColumn(QStringLiteral("categorie"));
    for (int row = 0; row < lines.rowCount(); ++row) {
        // Lines are matched back to categories by name; a name that belongs to no category is not
        // counted.
        const qsizetype index = names.indexOf(lines.text(row, column));
        if (index >= 0)
            ++counts[index];
    }
    return counts;
}

QString FollowUpSearch::summary(const QList<int>& counts)
{
    const QStringList names = followUpCategoryNames();
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i)
        parts << names[i] + QStringLiteral(": ") + QString::number(i < counts.size() ? counts[i] : 0);
    return parts.join(QStringLiteral("   "));
}

QString FollowUpSearch::summary(const FollowUpList& list)
{
    QString text = summary(counts(list.lines)) + QStringLiteral("   Statusuri preluate la ")
        + list.at.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // The unread part appears only when some shipments could not be read; the first failure adds
    // its AWB and message.
    if (list.unread > 0) {
        text += QStringLiteral("   Necitite: %1").arg(list.unread);
        if (list.firstUnread)
            text += QStringLiteral(" (AWB ") + list.firstUnread->nrAwb + QStringLiteral(": ")
                + list.firstUnread->message + QStringLiteral(")");
    }
    return text;
}
