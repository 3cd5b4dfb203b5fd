#pragma once

#include "DocumentLists.h"
#include "StatusRefresh.h"

#include <QString>

#include <functional>

class PgConnection;
class TdmColvarin;
class TfProcAwbTerti;

// What the JSON viewer is to show.
struct JsonView
{
    QString text;
    QString label;
};

// The behaviour behind the document window's shipment buttons, on the window's lists: the guards and messages,
// the courier calls and the writes to awb_terti_fan. Rows of awb_terti_fan are identified by nr_awb.
class ShipmentActions
{
public:
    ShipmentActions(DocumentLists& lists, PgConnection& conKorlin, const TdmColvarin& dmColvarin,
                    TfProcAwbTerti& procAwbTerti);

    static const QString noDocumentsMessage;
    static const QString noShipmentMessage;
    static const QString alreadyGeneratedMessage;
    static const QString generatedMessage;
    static const QString noAwbMessage;
    static const QString noOrderMessage;
    static const QString statusesRefreshedMessage;
    // A generation stored its shipment but the lists could not show it.
    static const QString generatedNotReReadMessage;
    // The deletion found no row for the AWB it started with: before anything was sent, or after the courier had
    // deleted the order `deletedOrder`.
    static QString awbNoLongerRecordedMessage(const QString& nrAwb, const QString& deletedOrder = {});

    // Generation: the lists re-read, a document that already has a shipment refused; returns the document for
    // the pickup form. After the form stored a shipment, generationDone() re-reads the lists; a failure to
    // read them says that the shipment was stored.
    DocumentKey prepareGeneration();
    void generationDone();

    // Downloads the current shipment's label; returns the file's path.
    QString downloadLabel();
    // When the label was saved but nothing on the machine opens it.
    static QString noPdfViewerMessage(const QString& path);

    // The JSON sent for the current shipment's AWB or pickup order. The lists are neither re-read nor consulted
    // beyond the current shipment.
    JsonView awbJson() const;
    JsonView orderJson() const;

    // Shows the courier's refusal of a deletion and asks `question`; true: forget the courier's record here.
    using RefusalPrompt = std::function<bool(const QString& refusal, const QString& question)>;

    // Deletes the current shipment's pickup order (its id becomes NULL at once), then its AWB and its row; both
    // steps act on the row of the AWB that was current at the start, wherever the re-reads leave the lists. A
    // failure in between leaves the row without an order, so pressing again deletes only the AWB. When the
    // courier refuses a deletion (a 4xx answer other than 401, 408 and 429), the operator may drop the record
    // only; an order the courier's tracking shows as cancelled counts as deleted. Without a prompt a refusal fails
    // as any error. A busy courier (408, 429) did nothing: the step fails with its row as it was.
    void deleteShipment(const RefusalPrompt& onRefusal = {});

    // Told of a pass that went to its end, failed shipments included, or that the courier stopped, before the final
    // message; not of a pass that the operator stopped.
    using PassDone = std::function<void(const StatusRefresh::Outcome&)>;

    // The bulk status refresh, then the lists re-read. Returns the final message; shipments that failed end it
    // with an error listing them instead, and so does a pass the courier stopped.
    QString refreshAllStatuses(const StatusRefresh::Progress& progress = {}, const PassDone& passDone = {},
                               const StatusRefresh::BusyWait& busyWait = {});
    // The current shipment refreshed; returns the courier's answer for its AWB, for the viewer.
    JsonView refreshCurrentStatus();

private:
    void requireDocuments() const;
    // The buttons that act on a document need one that the operator sees current.
    void requireCurrentDocument() const;
    // The id_order recorded for the AWB (NULL without an order); nullopt when no row records the AWB.
    std::optional<QVariant> recordedOrder(const QString& nrAwb);
    // The courier's tracking shows the pickup order cancelled (last event id 4).
    bool orderCancelled(const QString& idOrder);

    DocumentLists& m_lists;
    PgConnection& m_conKorlin;
    const TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
    StatusRefresh m_statusRefresh;
};
