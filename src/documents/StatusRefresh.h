#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

#include "courier/TfProcAwbTerti.h"
#include "db/PgResult.h"

#include <vector>

class PgConnection;
class TdmColvarin;

// A completion date as the courier writes it ("yyyy-mm-dd hh:nn:ss"; the seconds, or the whole time, may be
// missing). Anything else is a TrackingRowError naming the text and what it belongs to (`what`, e.g. "AWB 123").
QDateTime completionDate(const QString& text, const QString& what);

// Brings the courier's tracking into awb_terti_fan: the status texts and, for a final event, the completion dates.
class StatusRefresh
{
public:
    StatusRefresh(PgConnection& conKorlin, const TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti);

    // dsAwbTertiFanToate: the open shipments of the last 100 days by the server's date.
    static const QString dsAwbTertiFanToateSql;

    // Called before shipment `current` (0-based) of `total`, and once more with current == total at the end;
    // returning false stops the pass before that shipment. The first shipment of a batch is announced before its
    // requests, the others as their answers are applied.
    using Progress = std::function<bool(int current, int total)>;

    // Called when the courier asked the pass to slow down (408, 429), with that status and the wait before the same
    // request goes out again; returns when the wait is over, false when the operator stopped the pass meanwhile.
    using BusyWait = std::function<bool(int statusCode, std::chrono::seconds wait)>;

    // A part of a shipment (its AWB or its order) whose answer could not be used.
    struct Failure
    {
        QString nrAwb;
        QString message;
    };

    // A shipment the pass handled: its row of `shipments` and the parts of its answers that were used.
    struct Passed
    {
        int row = 0;
        std::optional<TrackedStatus> awb;
        std::optional<TrackedStatus> order;
        bool failed = false;
    };

    struct Outcome
    {
        int total = 0; // open shipments found
        int refreshed = 0; // handled in this pass
        bool cancelled = false;
        // The courier's status that stopped the pass: still 408 or 429 once the batch had been asked again
        // kBusyRetries times, or a server error. 0 when the courier did not stop it.
        int stopStatus = 0;
        int unread = 0; // open shipments the pass did not get to, stopped or cancelled before them
        QList<Failure> failures; // in the list's order, the AWB's before the order's
        int failedShipments = 0;
        PgResult shipments; // the open list as read, before the pass wrote to it
        std::vector<Passed> passed; // in the list's order

        // Shipments whose state the pass could not read: a part of their answers could not be used, or the courier
        // stopped the pass before they were asked about.
        int unreadShipments() const;
        // The first of them in the list's order, with why.
        std::optional<Failure> firstUnread() const;
    };

    // Shipments asked about in one tracking request, and written in one statement.
    static constexpr int kBatchSize = 50;
    // That statement: ":rows" is a JSON array of objects with nr_awb, awb_read, status_awb, data_finalizare_awb,
    // order_read, status_order and data_finalizare_order; a part not read leaves its columns as they were, and so
    // does a part answered without a completion date when the row already has one. It locks its rows in nr_awb
    // order and is run once more when the server aborts it for a deadlock or a serialization failure.
    static const QString batchUpdateSql;

    // One pass over the open shipments, a batch at a time: one tracking request for its AWBs and one for its
    // orders, then its rows written as a unit. An answer that arrived but cannot be used for one AWB or order
    // leaves that part of the shipment as it was and the pass goes on; a failed request stops the pass, and the
    // batches written before it stay written. A courier that asks to slow down is waited for (`busyWait`; without
    // one, through the installed courier wait) and asked again, at most kBusyRetries times per batch; after that,
    // or at a server error, the pass ends with stopStatus set.
    Outcome refreshOpenShipments(const Progress& progress = {}, const BusyWait& busyWait = {});

    // The error box that ends a pass with failed shipments: empty when there were none.
    static QString failureReport(const Outcome& outcome);
    // The error box that ends a pass the courier stopped, with the failed shipments before it: empty when it did not
    // stop the pass.
    static QString stopReport(const Outcome& outcome);

    // One shipment, whatever its age or completion: the AWB status, and the order status whenever the shipment
    // has an order. Writes both and returns the courier's answer for the AWB.
    QString refreshShipment(const QString& nrAwb, const QVariant& idOrder);

private:
    struct Tracked;
    struct BatchRow;
    struct Patience;
    // The answer of `ask`, waiting out a busy courier as long as the batch's patience lasts.
    template <typename Ask>
    static auto patiently(Patience& patience, Ask&& ask) -> decltype(ask());
    TrackedRows trackBatch(const QStringList& ids, bool orders, Patience& patience);
    void writeBatch(const std::vector<BatchRow>& batch);
    void trackAwb(const QString& nrAwb, Tracked& tracked);
    void trackOrder(const QString& nrAwb, const QString& idOrder, Tracked& tracked);
    void write(const QString& nrAwb, const Tracked& tracked);

    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
};
