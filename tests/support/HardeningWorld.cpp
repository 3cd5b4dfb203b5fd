/*
 * Supports the hardening tests: SetUpTestSuite starts one courier simulator whose password carries
 * &, =, % and +, characters with meaning in URL-encoded text. fresh() rebuilds the shipment world
 * over that simulator for every case, stores the password in the courier configuration, seeds the
 * pickup partners and R3, then builds the lists and actions over the world. The remaining helpers
 * prepare and generate R3's pickup and compare the simulator's state against awb_terti_fan to find
 * orphans. They also search a text for secrets and redirect the courier address through an
 * answer-losing proxy.
 */
#include "HardeningWorld.h"

#include <QJsonArray>
#include <QJsonObject>

// A text longer than 300 characters is cut to its first 300 plus "...". A 1000-character message
// gives 303 characters, and one of exactly 300 is returned whole.
std::string head(const QString& text)
{
    return (text.size() > 300 ? text.left(300) + QStringLiteral("...") : text).toStdString();
}

const QString HardeningTest::courierPassword = QStringLiteral("Parola&Curier=7%+secreta");

void HardeningTest::SetUpTestSuite()
{
    CourierSimOptions options;
    options.pass = courierPassword;
    s_sim = std::make_unique<CourierSim>(options);
}

void HardeningTest::fresh()
{
    // The actions hold the lists, and both hold the old world's connection and modules. They are
    // destroyed first, in that order, so nothing outlives what it refers to when the world is
    // replaced.
    actions.reset();
    lists.reset();
    world = std::make_unique<ShipmentWorld>(*s_sim);
    world->reset();
    // The password is written after world->reset() and then loadConfiguration() is called, so the
    // module reads this password rather than the one the reset seeded.
    world->exec(QStringLiteral("update config_awb_terti_fan set user_pass = :p"),
                { { QStringLiteral("p"), courierPassword } });
    world->dmColvarin.loadConfiguration();
    seedPickupPartners(world->db.business());
    addPickupDoc(world->db.business(), "RepServ", "R3", "POPESCU ION (client fidel)");
    // The lists and actions are built only after seeding, over the connection and configuration
    // just loaded.
    lists = std::make_unique<DocumentLists>(world->dmCon.conKorlin);
    actions = std::make_unique<ShipmentActions>(*lists, world->dmCon.conKorlin, world->dmColvarin, world->courier);
}

DocumentKey HardeningTest::keyR3()
{
    return { QDate(2025, 9, 1), QStringLiteral("RepServ"), QStringLiteral("R3") };
}

PickupFormData HardeningTest::preparedR3()
{
    PickupFormData data;
    PickupPreparation(world->dmCon, world->dmColvarin).prepare(keyR3(), data);
    return data;
}

GeneratedShipment HardeningTest::generateR3(const PickupFormData& data, TfProcAwbTerti& courier)
{
    // The courier client is a parameter, so a test can generate through a client other than the
    // world's own.
    return PickupGeneration(world->dmCon, world->dmColvarin, courier).generate(keyR3(), data);
}

DocumentKey HardeningTest::addDoc(const QString& nrDoc)
{
    // Today's date keeps the document inside the one-year window that searchAndSelect() lists.
    const DocumentKey key { QDate::currentDate(), QStringLiteral("RepServ"), nrDoc };
    world->addDoc(key.tipDoc, key.nrDoc, key.dataDoc);
    return key;
}

void HardeningTest::searchAndSelect(const QString& nrDoc)
{
    const QDate today = QDate::currentDate();
    lists->search(world->dmCon.glUser, world->dmCon.glUserRol, today.addYears(-1), today);
    // When `nrDoc` appears on several rows, the last one becomes current. When it appears on none,
    // the current document is left as it was.
    for (int row = 0; row < lists->dsRepServ().rowCount(); ++row) {
        if (lists->dsRepServ().text(row, QStringLiteral("nr_doc")) == nrDoc)
            lists->setCurrentDocument(row);
    }
}

int HardeningTest::rows()
{
    return world->db.scalar(QStringLiteral("select count(*) from awb_terti_fan")).toInt();
}

QStringList HardeningTest::orphans(const QString& message)
{
    // The column name is spliced into the SQL with arg(), so it is only ever given literal column
    // names. The value itself is bound as a parameter.
    auto recorded = [&](const char* column, const QString& value) {
        const QString sql =
            QStringLiteral("select count(*) from awb_terti_fan where %1 = :v").arg(QLatin1String(column));
        return world->db.business().exec(sql, { { QStringLiteral("v"), value } }).text(0, 0).toInt() > 0;
    };
    QStringList out;
    const QJsonObject state = sim().state();
    // An AWB counts as an orphan only if the simulator has not deleted it, no row records it, and
    // `message` does not mention it. A live AWB 123 with no row and a message lacking "123" yields
    // "AWB 123".
    for (const QJsonValue& awb : state.value(QStringLiteral("awbs")).toArray()) {
        const QString number = awb[QStringLiteral("awbNumber")].toString();
        if (!awb[QStringLiteral("deleted")].toBool() && !recorded("nr_awb", number) && !message.contains(number))
            out << QStringLiteral("AWB ") + number;
    }
    for (const QJsonValue& order : state.value(QStringLiteral("orders")).toArray()) {
        const QString id = order[QStringLiteral("id")].toString();
        if (!order[QStringLiteral("deleted")].toBool() && !recorded("id_order", id) && !message.contains(id))
            out << QStringLiteral("comanda ") + id;
    }
    return out;
}

QStringList HardeningTest::secretsIn(const QString& text)
{
    QStringList found;
    if (text.contains(courierPassword))
        found << QStringLiteral("the courier password");
    // An empty token, before any login, is not searched for.
    const QString token = world->courier.vTokenFanCourier;
    if (!token.isEmpty() && text.contains(token))
        found << QStringLiteral("the courier token");
    if (text.contains(TestCluster::get().password))
        found << QStringLiteral("the database password");
    return found;
}

std::unique_ptr<AnswerLosingProxy> HardeningTest::losing(const char* method, const char* path)
{
    // The proxy forwards to the simulator's port. Its address replaces the configured courier
    // address, and the configuration is reloaded so the program's next calls go through it. The
    // returned proxy must be kept alive while those calls run.
    auto proxy = std::make_unique<AnswerLosingProxy>(sim().port(), method, path);
    world->exec(QStringLiteral("update firma_servicii_web set adresa_ip = :a"),
                { { QStringLiteral("a"), proxy->address() } });
    world->dmColvarin.loadConfiguration();
    return proxy;
}
