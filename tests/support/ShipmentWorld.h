#pragma once

#include "CourierSim.h"
#include "LoggedIn.h"
#include "courier/TfProcAwbTerti.h"
#include "documents/DocumentLists.h"

#include <QTemporaryDir>

#include <memory>

// A business database with the firm and its courier account pointing at a simulator, documents and shipments
// booked at that simulator; the modules the document window works with, logged in as "ion" with role "AWB".
class ShipmentWorld : public LoggedIn
{
public:
    // With a simulator of its own: what a Qt Test suite makes once in initTestCase.
    ShipmentWorld();
    explicit ShipmentWorld(CourierSim& sim);

    // Empty tables, the world seeded afresh, the simulator reset, a courier client without a token.
    void reset(const QString& role = QStringLiteral("AWB"));

    void addDoc(const QString& tipDoc, const QString& nrDoc, const QDate& dataDoc);
    // An AWB and a pickup order created at the simulator; their number and id.
    QString bookAwb();
    QString bookOrder();
    // A row of awb_terti_fan for `doc`, its data_awb `daysAgo` days before the server's date; a NULL idOrder
    // stands for a deleted pickup order.
    void addShipment(const QString& nrAwb, const QVariant& idOrder, const DocumentKey& doc, int daysAgo = 1);
    // AWB and order booked at the simulator and stored for `doc`; the AWB number.
    QString bookShipment(const DocumentKey& doc, int daysAgo = 1);
    void exec(const QString& sql, const SqlParams& params = {});

    // A column of the shipment's row as the server writes it; "<null>" for NULL, "<none>" without such a row.
    QString column(const QString& nrAwb, const QString& column);
    // Requests the simulator received on `path`, in order.
    std::vector<ReceivedRequest> requests(const QString& path);

private:
    explicit ShipmentWorld(std::unique_ptr<CourierSim> ownSim);
    static CourierOptions courierOptions(const QTemporaryDir& labels);

    // Before `sim`, which may refer to it, so that it outlives the client.
    std::unique_ptr<CourierSim> m_ownSim;

public:
    CourierSim& sim;
    QTemporaryDir labels;
    TfProcAwbTerti courier;
};

// An AWB tracking answer whose last event is `id` / `name` at `date`.
QByteArray awbTrackingAnswer(const QString& nrAwb, const QString& id, const QString& name, const QString& date);
