#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include "courier/TfProcAwbTerti.h"
#include "db/PgResult.h"

#include <vector>

class PgConnection;
class TdmColvarin;

// A completion date as the courier writes it ("yyyy-mm-dd hh:nn:ss"; the seconds, or the whole time, may be
// missing). Anything else is a TrackingRowError naming the text and what it belongs to (`what`, e.g. "AWB 123").
QDateTime courierDateTime(const QString& text, const QString& what);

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
        QList<Failure> failures; // in the list's order, the AWB's before the order's
        int failedShipments = 0;
        PgResult shipments; // the open list as read, before the pass wrote to it
        std::vector<Passed> passed; // in the list's order

        // Shipments whose state the pass could not read (a part of their answers could not be used).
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
    // batches written before it stay written.
    Outcome refreshOpenShipments(const Progress& progress = {});

    // The error box that ends a pass with failed shipments: empty when there were none.
    static QString failureReport(const Outcome& outcome);

    // One shipment, whatever its age or completion: the AWB status, and the order status whenever the shipment
    // has an order. Writes both and returns the courier's answer for the AWB.
    QString refreshShipment(const QString& nrAwb, const QVariant& idOrder);

private:
    struct Tracked;
    struct BatchRow;
    TrackedRows trackBatch(const QStringList& ids, bool orders);
    void writeBatch(const std::vector<BatchRow>& batch);
    void trackAwb(const QString& nrAwb, Tracked& tracked);
    void trackOrder(const QString& nrAwb, const QString& idOrder, Tracked& tracked);
    void write(const QString& nrAwb, const Tracked& tracked);

    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
};
