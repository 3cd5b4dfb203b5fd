/*
 * Builds the shipment test fixture. It owns or borrows a courier simulator and makes a courier
 * client whose labels go to a temporary directory. It reseeds the test databases so the courier
 * configuration points at the simulator, then books AWBs and pickup orders there and stores them
 * as awb_terti_fan rows. reset seeds the world with the simulator's base URL, logs in and drops
 * the cached token, so it comes before any booking. Inspection reads the business database and the
 * simulator's request log directly.
 */
#include "ShipmentWorld.h"

#include "SmallBookings.h"

ShipmentWorld::ShipmentWorld()
    : ShipmentWorld(std::make_unique<CourierSim>())
{ }

// The default constructor delegates here. m_ownSim is declared before sim, so it is built first
// and sim can bind to the object it now owns.
ShipmentWorld::ShipmentWorld(std::unique_ptr<CourierSim> ownSim)
    : m_ownSim(std::move(ownSim))
    , sim(*m_ownSim)
    , courier(courierOptions(labels))
{ }

// Borrows a simulator that the caller keeps alive for the whole life of the fixture. m_ownSim
// stays empty and nothing is freed here.
ShipmentWorld::ShipmentWorld(CourierSim& courierSim)
    : sim(courierSim)
    , courier(courierOptions(labels))
{ }

// labels is declared before courier, so its path already exists when these options are built for
// the client. The connect and read timeouts of three seconds each bound how long a call to an
// unresponsive simulator can block a test.
CourierOptions ShipmentWorld::courierOptions(const QTemporaryDir& labels)
{
    CourierOptions options;
    options.http.connectTimeoutMs = 3000;
    options.http.readTimeoutMs = 3000;
    options.labelDirectory = labels.path();
    return options;
}

void ShipmentWorld::reset(const QString& role)
{
    // The simulator is reset before the world is seeded, so the base URL written into the courier
    // configuration points at an empty simulator.
    sim.reset();
    TestDb::World world;
    world.appTitle = QStringLiteral("wcolvarin");
    world.role = role;
    world.courierBaseUrl = sim.baseUrl();
    logIn(world);
    // Clearing the token makes the next courier call log in again, against the simulator that was
    // just reset.
    courier.vTokenFanCourier.clear();
}

void ShipmentWorld::addDoc(const QString& tipDoc, const QString& nrDoc, const QDate& dataDoc)
{
    exec(QStringLiteral("insert into doc(data_doc, tip_doc, nr_doc, partener) values (:d, :t, :n, 'ALFA SRL')"),
         { { QStringLiteral("d"), dataDoc }, { QStringLiteral("t"), tipDoc }, { QStringLiteral("n"), nrDoc } });
}

QString ShipmentWorld::bookAwb()
{
    return courier.procAwbFanCourierInternAWB(dmColvarin.glBaseUrl, dmColvarin.glUserFan, dmColvarin.glPassFan,
                                              smallAwbJson(dmColvarin.glClientIdOcazional));
}

QString ShipmentWorld::bookOrder()
{
    return courier.procAwbFanCourierOrder(dmColvarin.glBaseUrl, dmColvarin.glUserFan, dmColvarin.glPassFan,
                                          smallOrderJson(dmColvarin.glClientIdOcazional));
}

void ShipmentWorld::addShipment(const QString& nrAwb, const QVariant& idOrder, const DocumentKey& doc, int daysAgo)
{
    exec(
        QStringLiteral("insert into awb_terti_fan(data_awb, nr_awb, json_awb, emitent_awb, id_order, json_order, "
                       "data_ins_order, emitent_order, json_api_version, data_doc, tip_doc, nr_doc) "
                       "values (current_date - :days, :nr_awb, :json_awb, 'ion', :id_order, :json_order, now(), 'ion', "
                       "'v 2.0', :data_doc, :tip_doc, :nr_doc)"),
        { { QStringLiteral("days"), daysAgo },
          { QStringLiteral("nr_awb"), nrAwb },
          { QStringLiteral("json_awb"), QStringLiteral("{\"awb\":\"%1\",\"shipments\":[1,2]}").arg(nrAwb) },
          { QStringLiteral("id_order"), idOrder },
          { QStringLiteral("json_order"), QStringLiteral("{\"order\":\"%1\"}").arg(nrAwb) },
          { QStringLiteral("data_doc"), doc.dataDoc },
          { QStringLiteral("tip_doc"), doc.tipDoc },
          { QStringLiteral("nr_doc"), doc.nrDoc } });
}

QString ShipmentWorld::bookShipment(const DocumentKey& doc, int daysAgo)
{
    const QString nrAwb = bookAwb();
    // The AWB is booked before the order, and the stored row pairs them. The order id travels as a
    // QVariant so that addShipment can also be called directly with a NULL one.
    addShipment(nrAwb, bookOrder(), doc, daysAgo);
    return nrAwb;
}

void ShipmentWorld::exec(const QString& sql, const SqlParams& params)
{
    db.business().exec(sql, params);
}

QString ShipmentWorld::column(const QString& nrAwb, const QString& column)
{
    // The column name is one of the test's own literals, never data.
    const PgResult result =
        db.business().exec(QStringLiteral("select %1::text from awb_terti_fan where nr_awb = :n").arg(column),
                           { { QStringLiteral("n"), nrAwb } });
    // A missing row and a NULL column get distinct markers, so a test can tell both apart from an
    // empty text value.
    if (result.rowCount() == 0)
        return QStringLiteral("<none>");
    return result.isNull(0, 0) ? QStringLiteral("<null>") : result.text(0, 0);
}

std::vector<ReceivedRequest> ShipmentWorld::requests(const QString& path)
{
    std::vector<ReceivedRequest> found;
    // Requests are matched on the exact path only. The query string stays in each returned request
    // for the caller to compare.
    for (const ReceivedRequest& request : sim.log()) {
        if (request.path == path)
            found.push_back(request);
    }
    return found;
}

QByteArray awbTrackingAnswer(const QString& nrAwb, const QString& id, const QString& name, const QString& date)
{
    // The first event is fixed. The second carries the caller's id, name and date, so it is the
    // last event of the AWB.
    return QStringLiteral("{\"status\":\"success\",\"data\":[{\"awbNumber\":\"%1\",\"events\":["
                          "{\"id\":\"C0\",\"name\":\"Expeditie ridicata\",\"location\":\"Iasi\",\"date\":"
                          "\"2025-09-01 09:00:00\"},"
                          "{\"id\":\"%2\",\"name\":\"%3\",\"location\":\"Iasi\",\"date\":\"%4\"}]}]}")
        .arg(nrAwb, id, name, date)
        .toUtf8();
}
