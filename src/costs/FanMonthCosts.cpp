/*
 * Builds the month's courier cost report. search walks each day from the 1st up to today, taking
 * past days from a per-account cache and asking the courier for the rest. It sums the costs per
 * currency, and per day in lei, then sends all AWBs as one JSON array to two queries: one line per
 * AWB with its document, and one total per partner. The stored results are replaced only once both
 * queries succeed, so the accessors and summary show the last search that finished.
 */
#include "FanMonthCosts.h"

#include "app/TdmColvarin.h"
#include "core/AppError.h"
#include "db/PgConnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

// The courier's AWBs of the month arrive as one JSON parameter; each is matched with its row and that row's document.
// Both statements spell the whole text out: a statement is never put together from pieces.
const QString FanMonthCosts::dsCostSql = QStringLiteral(
    "with fan as (\n"
    "  select * from json_to_recordset(cast(:pAwbFan as json))\n"
    "    as f(data_fan date, nr_awb text, nume_fan text, cost numeric, moneda text)\n"
    "), linii as (\n"
    "  select f.data_fan, f.nr_awb, a.data_doc, a.tip_doc, a.nr_doc, coalesce(d.partener, f.nume_fan) as partener,\n"
    "    cast(f.cost as numeric(14, 2)) as cost, f.moneda,\n"
    "    case when a.nr_awb is null then 'doar la FanCourier' else 'inregistrat' end as stare\n"
    "  from fan f\n"
    "  left outer join awb_terti_fan a on a.nr_awb = f.nr_awb\n"
    "  left outer join doc d on d.data_doc = a.data_doc and d.tip_doc = a.tip_doc and d.nr_doc = a.nr_doc\n"
    ")\n"
    "select data_fan, nr_awb, data_doc, tip_doc, nr_doc, partener, cost, moneda, stare from linii\n"
    "order by data_fan, length(nr_awb), nr_awb ;");

const QString FanMonthCosts::dsCostParteneriSql = QStringLiteral(
    "with fan as (\n"
    "  select * from json_to_recordset(cast(:pAwbFan as json))\n"
    "    as f(data_fan date, nr_awb text, nume_fan text, cost numeric, moneda text)\n"
    "), linii as (\n"
    "  select f.data_fan, f.nr_awb, a.data_doc, a.tip_doc, a.nr_doc, coalesce(d.partener, f.nume_fan) as partener,\n"
    "    cast(f.cost as numeric(14, 2)) as cost, f.moneda,\n"
    "    case when a.nr_awb is null then 'doar la FanCourier' else 'inregistrat' end as stare\n"
    "  from fan f\n"
    "  left outer join awb_terti_fan a on a.nr_awb = f.nr_awb\n"
    "  left outer join doc d on d.data_doc = a.data_doc and d.tip_doc = a.tip_doc and d.nr_doc = a.nr_doc\n"
    ")\n"
    "select partener, count(*) as awb_uri, cast(coalesce(sum(cost), 0) as numeric(14, 2)) as cost\n"
    "from linii group by partener\n"
    "order by 3 desc, partener ;");

// The key pairs the account with the day, so one account's listing is never served for another.
const std::vector<ListedAwb>* FanListingCache::find(const QString& clientId, const QDate& day) const
{
    const auto found = m_days.find({ clientId, day });
    return found == m_days.end() ? nullptr : &found->second;
}

void FanListingCache::keep(const QString& clientId, const QDate& day, std::vector<ListedAwb> awbs)
{
    // operator[] overwrites any listing already kept for the same account and day.
    m_days[{ clientId, day }] = std::move(awbs);
}

FanMonthCosts::FanMonthCosts(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier)
    : m_conKorlin(conKorlin)
    , m_dmColvarin(dmColvarin)
    , m_courier(courier)
{ }

void FanMonthCosts::search(const QDate& month, const QDate& today, const Progress& progress)
{
    if (!month.isValid())
        throw AppError(QStringLiteral("Alegeti luna"));
    const QDate first(month.year(), month.month(), 1);
    // A month that starts after today has nothing to list. The current month is allowed and stops
    // at today.
    if (first > today)
        throw AppError(QStringLiteral("Luna %1 nu a inceput inca").arg(first.toString(QStringLiteral("yyyy-MM"))));
    // For example, a search on the 10th of the current month gives last as the 10th and days as
    // 10; a past 30-day month gives 30.
    const QDate last = std::min(first.addMonths(1).addDays(-1), today);
    const int days = int(first.daysTo(last)) + 1;

    const CourierAccount account = m_dmColvarin.courierAccount();
    // The vector is sized to the whole month, not to the days read, so the chart has a slot for
    // every day; unread days stay zero.
    std::vector<qint64> dayLeiCents(first.daysInMonth(), 0);
    FanCost total;
    QJsonArray rows;
    int read = 0;
    for (; read < days; ++read) {
        // Progress is asked before each day, so after a stop read equals the number of days
        // actually processed.
        if (progress && !progress(read, days))
            break;
        const QDate day = first.addDays(read);
        std::vector<ListedAwb> fetched;
        const std::vector<ListedAwb>* awbs = m_cache.find(account.clientId, day);
        // Today is always fetched again, because its listing may still grow; a cached entry is
        // used only for earlier days.
        if (!awbs || day >= today) {
            // A courier failure throws out of search before any member changes, leaving the
            // previous list intact.
            fetched = m_courier.awbsOfDay(account, day);
            awbs = &fetched;
        }
        FanCost dayCost;
        for (const ListedAwb& awb : *awbs) {
            dayCost.add(awb.currency, awb.costCents);
            // A missing cost becomes JSON null, which json_to_recordset reads as a NULL numeric.
            // The amount text uses '.' as its decimal point so the SQL cast accepts it.
            rows.append(
                QJsonObject { { QStringLiteral("data_fan"), day.toString(Qt::ISODate) },
                              { QStringLiteral("nr_awb"), awb.awbNumber },
                              { QStringLiteral("nume_fan"), awb.senderName },
                              { QStringLiteral("cost"),
                                awb.costCents ? QJsonValue(FanCost::amountText(*awb.costCents, u'.')) : QJsonValue() },
                              { QStringLiteral("moneda"), awb.currency } });
        }
        // The chart's axis is in lei; another currency shows only in the texts.
        dayLeiCents[read] = dayCost.leiCents();
        total += dayCost;
        // Only freshly fetched past days are stored. fetched is moved out here and is not read
        // again.
        if (awbs == &fetched && day < today)
            m_cache.keep(account.clientId, day, std::move(fetched));
    }

    // Both statements get the same array, so the lines and the partner totals cover the same AWBs.
    const SqlParams params { { QStringLiteral("pAwbFan"), compact(rows) } };
    PgResult lines = m_conKorlin.exec(dsCostSql, params);
    PgResult partners = m_conKorlin.exec(dsCostParteneriSql, params);
    FanCost withoutDocument;
    for (int row = 0; row < lines.rowCount(); ++row) {
        // Any row not in state 'inregistrat', meaning an AWB with no awb_terti_fan row, counts as
        // without document. A NULL cost is passed on as no amount.
        if (lines.text(row, QStringLiteral("stare")) != QStringLiteral("inregistrat"))
            withoutDocument.add(lines.text(row, QStringLiteral("moneda")),
                                lines.isNull(row, QStringLiteral("cost"))
                                    ? std::nullopt
                                    : FanCost::centsOf(lines.text(row, QStringLiteral("cost"))));
    }

    // The members are assigned only after every step that can throw, so a failed search keeps the
    // last list whole.
    m_month = first;
    m_daysRead = read;
    m_daysToRead = days;
    m_dsCost = std::move(lines);
    m_dsCostParteneri = std::move(partners);
    m_dayLeiCents = std::move(dayLeiCents);
    m_total = total;
    m_withoutDocument = withoutDocument;
}

QString FanMonthCosts::summary() const
{
    // Before any search has finished, there is no list and the text is empty.
    if (!hasList())
        return QString();
    QString text = QStringLiteral("Total luna: %1 pentru %2 AWB-uri, din care %3 fara document in program (%4).")
                       .arg(m_total.text())
                       .arg(m_total.awbs())
                       .arg(m_withoutDocument.awbs())
                       .arg(m_withoutDocument.text());
    // A stopped search appends the days read against the days to read, for example 12 of 30.
    if (!complete())
        text += QStringLiteral(" Luna este incompleta: cautarea a fost oprita dupa %1 din %2 zile.")
                    .arg(m_daysRead)
                    .arg(m_daysToRead);
    return text;
}
