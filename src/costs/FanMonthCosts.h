#pragma once

#include "courier/FanCost.h"
#include "courier/TfProcAwbTerti.h"
#include "db/PgResult.h"

#include <QDate>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class PgConnection;
class TdmColvarin;

// The courier's AWB listings of past days read during this run, by account and day. Today's listing still grows,
// so it is never kept.
class FanListingCache
{
public:
    const std::vector<ListedAwb>* find(const QString& clientId, const QDate& day) const;
    void keep(const QString& clientId, const QDate& day, std::vector<ListedAwb> awbs);
    int days() const { return int(m_days.size()); }

private:
    std::map<std::pair<QString, QDate>, std::vector<ListedAwb>> m_days;
};

// A month of what the courier billed, from its day listings, beside the documents that explain each AWB. It reads
// the database, never writes it.
class FanMonthCosts
{
public:
    FanMonthCosts(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& courier);

    static const QString dsCostSql;
    static const QString dsCostParteneriSql;

    // Before each day: the days done and the days to read; false stops the search there.
    using Progress = std::function<bool(int done, int days)>;

    // Reads every day of the month of `month` up to `today`, past days from the run's cache, and matches the AWBs
    // with the table. A stop keeps the days read so far as the list; a failure leaves the last list as it was.
    void search(const QDate& month, const QDate& today, const Progress& progress = {});

    bool hasList() const { return m_dsCost.isValid(); }
    QDate month() const { return m_month; }
    // Days whose listing is in the list, and the days of the month up to the day of the search.
    int daysRead() const { return m_daysRead; }
    int daysToRead() const { return m_daysToRead; }
    bool complete() const { return m_daysRead == m_daysToRead; }

    // data_fan, nr_awb, data_doc, tip_doc, nr_doc, partener, cost, moneda, stare: by day, then by number.
    const PgResult& dsCost() const { return m_dsCost; }
    // partener, awb_uri, cost: the partner billed most first.
    const PgResult& dsCostParteneri() const { return m_dsCostParteneri; }
    // The lei billed on each day of the month, the 1st first; a day not read or without AWBs is zero.
    const std::vector<qint64>& dayLeiCents() const { return m_dayLeiCents; }
    const FanCost& total() const { return m_total; }
    const FanCost& withoutDocument() const { return m_withoutDocument; }
    // "Total luna: ... lei pentru n AWB-uri, din care m fara document in program (... lei)."; a stopped search says
    // the month is incomplete.
    QString summary() const;

    const FanListingCache& cache() const { return m_cache; }

private:
    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_courier;
    FanListingCache m_cache;

    QDate m_month;
    int m_daysRead = 0;
    int m_daysToRead = 0;
    PgResult m_dsCost;
    PgResult m_dsCostParteneri;
    std::vector<qint64> m_dayLeiCents;
    FanCost m_total;
    FanCost m_withoutDocument;
};
