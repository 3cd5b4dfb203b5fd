#pragma once

#include "CourierAccount.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class JsonRead;
class TfProcAwbTerti;

// One AWB as the courier lists it for a day.
struct ListedAwb
{
    QString awbNumber;
    QDateTime date; // invalid when the courier wrote none that reads as a date
    QString senderName;
};

// One pickup order as the courier lists it for a day.
struct ListedOrder
{
    QString id;
    QDateTime date;
    QString senderName;
    QString statusId; // "4": cancelled
    QStringList awbs; // the AWBs the order was placed for
};

// What the courier holds for one day: every page of its AWB listing and of its pickup-order listing, read through
// the courier client's shared request with its token (a login first when it holds none). Failures raise AppError
// with the scheme of the other courier operations.
class CourierDayListing
{
public:
    static constexpr int perPage = 100;
    // A day with more rows than this is refused rather than read for ever.
    static constexpr int maxPages = 1000;

    explicit CourierDayListing(TfProcAwbTerti& courier)
        : m_courier(courier)
    { }

    std::vector<ListedAwb> awbsOfDay(const CourierAccount& account, const QDate& day);
    std::vector<ListedOrder> ordersOfDay(const CourierAccount& account, const QDate& day);

private:
    // Calls `readRow` for every row of every page of `resource`; `word` names the listing in messages.
    template <typename ReadRow>
    void readAllPages(const CourierAccount& account, const QString& resource, const QString& dateText,
                      const QString& word, ReadRow&& readRow);

    TfProcAwbTerti& m_courier;
};
