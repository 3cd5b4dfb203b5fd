/*
 * Tests the courier simulator started with a file of stored shipment rows, one JSON object per
 * line. Rows with an nr_awb become AWBs, and rows with an id_order also become pickup orders. An
 * AWB can then be tracked, printed and deleted. The fixture writes kRows into a temporary
 * directory before each test, and a file that cannot be read makes the simulator's constructor
 * throw.
 */
#include "CourierSim.h"
#include "SimHttp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parses an answer body and returns the first object of its "data" array.
QJsonObject firstRow(const HttpAnswer& answer)
{
    return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("data")).toArray().first().toObject();
}

// Reads one member of the row's last event through QVariant, so a numeric or a string value both
// come back as text.
QString lastEvent(const QJsonObject& row, const char* member)
{
    return row.value(QStringLiteral("events"))
        .toArray()
        .last()
        .toObject()
        .value(QLatin1String(member))
        .toVariant()
        .toString();
}

// Rows as psql writes them with row_to_json: one stored the way the program stores a generation, one thin row of
// the demo data without its pickup order, and lines that are no row.
const char* const kRows[] = {
    R"({"data_awb":"2026-12-10","nr_awb":"7000123400011","json_awb":"{\"clientId\":7032158,\"shipments\":[{\"info\":)"
    R"({\"service\":\"Standard\",\"packages\":{\"parcel\":2,\"envelope\":0},\"weight\":3.5,\"content\":\"Laptop\"},)"
    R"(\"sender\":{\"name\":\"Ion Pop\",\"address\":{\"county\":\"Cluj\",\"locality\":\"Dej\"}},)"
    R"(\"recipient\":{\"name\":\"Service Colvarin\",\"phone\":\"0744000222\",)"
    R"(\"address\":{\"county\":\"Bucuresti\",\"locality\":\"Bucuresti\"}}}]}","data_ins_awb":"2026-12-10T10:15:00.123",)"
    R"("emitent_awb":"ana.pop","id_order":"18601901","json_order":"{\"clientId\":7032158,\"info\":{\"awb\":)"
    R"(\"7000123400011\",\"pickupDate\":\"2026-12-11\",\"pickupHours\":{\"first\":\"10:00\",\"second\":\"14:00\"}}}",)"
    R"("data_ins_order":"2026-12-10T10:16:00","status_awb":"Expeditie sortata pe banda",)"
    R"("status_order":"Comanda confirmata","data_finalizare_awb":null,"data_finalizare_order":null})",
    "",
    R"({"nr_awb":"7000170290031","json_awb":"{\"shipments\":[{\"recipient\":{\"name\":\"Service\"}}]}",)"
    R"("id_order":null,"json_order":null,"status_awb":"AWB-ul a fost inregistrat de catre clientul expeditor"})",
    "not a row",
    R"({"id_order":"18601999"})",
};

class KnownShipmentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before the body runs.
        ASSERT_TRUE(m_dir.isValid());
        QFile file(rowsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each entry goes on its own line, including the empty and non-JSON ones, which the
        // simulator must skip.
        for (const char* row : kRows)
            file.write(QByteArray(row) + '\n');
    }

    QString rowsFile() const { return m_dir.filePath(QStringLiteral("rows.jsonl")); }

    QTemporaryDir m_dir;
};

TEST_F(KnownShipmentsTest, StoredShipmentsCanBeTrackedPrintedAndDeleted)
{
    CourierSimOptions options;
    options.knownShipmentsFile = rowsFile();
    CourierSim sim(options);
    SimHttp http(sim.baseUrl());
    http.login(QStringLiteral("clienttest"), QStringLiteral("testing"));
    const QJsonObject state = sim.state();
    // Two rows carry an nr_awb; only the first carries both an AWB and an order id, so one order.
    EXPECT_EQ(state.value(QStringLiteral("awbs")).toArray().size(), 2);
    EXPECT_EQ(state.value(QStringLiteral("orders")).toArray().size(), 1);

    for (const QString& awb : { QStringLiteral("7000123400011"), QStringLiteral("7000170290031") }) {
        SCOPED_TRACE(awb.toStdString());
        // The label request passes the AWB as awbs[], URL-encoded as %5B%5D.
        const HttpAnswer label =
            http.get(QStringLiteral("/awb/label?clientId=7032158&awbs%5B%5D=") + awb + QStringLiteral("&pdf=1"));
        EXPECT_EQ(label.status, 200);
        // The label must be a PDF, checked by its header, and must contain the AWB number.
        EXPECT_TRUE(label.body.startsWith("%PDF-")) << label.body.left(200).toStdString();
        EXPECT_TRUE(label.body.contains(awb.toLatin1()));
    }

    // Tracking goes on from the status the client last read instead of starting over.
    const QJsonObject tracked = firstRow(
        http.get(QStringLiteral("/reports/awb/tracking?clientId=7032158&awb%5B%5D=7000123400011&language=ro")));
    // The stored status picks the starting point, so the list holds three events ending at H10.
    EXPECT_EQ(lastEvent(tracked, "id"), QStringLiteral("H10"));
    EXPECT_EQ(tracked.value(QStringLiteral("events")).toArray().size(), 3);
    const QJsonObject order = firstRow(
        http.get(QStringLiteral("/reports/orders/tracking?clientId=7032158&orderId%5B%5D=18601901&language=ro")));
    EXPECT_EQ(lastEvent(order, "name"), QStringLiteral("Ridicata"));
    // A row without a pickup order reports its stored status_awb as the tracking message.
    EXPECT_EQ(firstRow(http.get(QStringLiteral("/reports/awb/tracking?clientId=7032158&awb%5B%5D=7000170290031")))
                  .value(QStringLiteral("message"))
                  .toString(),
              QStringLiteral("AWB-ul a fost inregistrat de catre clientul expeditor"));

    EXPECT_EQ(http.send("DELETE", QStringLiteral("/order?clientId=7032158&id=18601901")).status, 200);
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/awb?clientId=7032158&awb=7000123400011")).status, 200);
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/awb?clientId=7032158&awb=7000170290031")).status, 200);
    // The line holding only an id_order has no AWB and is not loaded, so deleting that order is
    // refused with 422.
    EXPECT_EQ(http.send("DELETE", QStringLiteral("/order?clientId=7032158&id=18601999")).status, 422);
}

TEST_F(KnownShipmentsTest, UnreadableFileStopsTheStart)
{
    CourierSimOptions options;
    // The file does not exist in the fresh temporary directory, so reading it fails.
    options.knownShipmentsFile = m_dir.filePath(QStringLiteral("missing.jsonl"));
    try {
        CourierSim sim(options);
        FAIL() << "the simulator started without its shipments";
    } catch (const std::runtime_error& error) {
        // The constructor reports the failure as std::runtime_error whose text contains "cannot
        // read".
        EXPECT_NE(std::string(error.what()).find("cannot read"), std::string::npos) << error.what();
    }
}

} // namespace
