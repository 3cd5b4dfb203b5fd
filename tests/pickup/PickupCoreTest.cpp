#include "PickupFixtures.h"

#include "courier/FanTypes.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"
#include "pickup/PickupValidation.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using A = AwbTertiRecord;

struct InputCase
{
    const char* what;
    std::function<void(A&)> change;
    const char* message; // nullptr: every test passes
};

const InputCase kInputCases[] = {
    { "valid", [](A&) {}, nullptr },
    { "numeExp", [](A& r) { r.numeExp.clear(); }, "Completati nume expeditor." },
    { "persoanaContactExp", [](A& r) { r.persoanaContactExp.clear(); }, "Completati persoana de contact expeditor." },
    { "telefonExp", [](A& r) { r.telefonExp.clear(); }, "Completati numar telefon expeditor" },
    { "emailExp empty", [](A& r) { r.emailExp.clear(); }, "Email expeditor incorect" },
    { "judetExp", [](A& r) { r.judetExp.clear(); }, "Completati judet expeditor." },
    { "localitateExp", [](A& r) { r.localitateExp.clear(); }, "Completati localitate expeditor." },
    { "stradaExp", [](A& r) { r.stradaExp.clear(); }, "Completati strada expeditor." },
    { "nrStradaExp", [](A& r) { r.nrStradaExp.clear(); }, "Completati nr. strada expeditor." },
    { "codPostalExp", [](A& r) { r.codPostalExp.clear(); }, "Completati cod postal expeditor." },
    { "numeDest", [](A& r) { r.numeDest.clear(); }, "Completati nume destinatar." },
    { "telefonDest", [](A& r) { r.telefonDest.clear(); }, "Completati numar telefon destinatar" },
    { "emailDest empty, no asterisk but tested", [](A& r) { r.emailDest.clear(); }, "Email destinatar incorect" },
    { "judetDest", [](A& r) { r.judetDest.clear(); }, "Completati judet destinatar." },
    { "localitateDest", [](A& r) { r.localitateDest.clear(); }, "Completati localitate destinatar." },
    { "stradaDest", [](A& r) { r.stradaDest.clear(); }, "Completati strada destinatar." },
    { "nrStradaDest", [](A& r) { r.nrStradaDest.clear(); }, "Completati nr. strada destinatar." },
    { "codPostalDest", [](A& r) { r.codPostalDest.clear(); }, "Completati cod postal destinatar." },
    { "greutate 0", [](A& r) { r.greutate = 0.0; }, "Greutatea nu poate fi egala cu 0, trebuie minim 0.1" },
    { "greutate empty", [](A& r) { r.greutate.reset(); }, "Greutatea nu poate fi egala cu 0, trebuie minim 0.1" },
    { "inaltime 0", [](A& r) { r.inaltime = 0; }, "Inaltimea nu poate fi egala cu 0." },
    { "inaltime empty", [](A& r) { r.inaltime.reset(); }, "Inaltimea nu poate fi egala cu 0." },
    { "latime empty", [](A& r) { r.latime.reset(); }, "Latimea nu poate fi egala cu 0." },
    { "lungime 0", [](A& r) { r.lungime = 0; }, "Lungimea nu poate fi egala cu 0." },
    // Only exactly 0 is refused; the rest is the courier's business.
    { "greutate 0.05", [](A& r) { r.greutate = 0.05; }, nullptr },
    { "negative weight and sizes",
      [](A& r) {
          r.greutate = -1;
          r.inaltime = -5;
          r.latime = -1;
          r.lungime = -2;
      },
      nullptr },
    { "untested fields empty",
      [](A& r) {
          r.persoanaContactDest.clear();
          r.blocExp.clear();
          r.tipServiciu.clear();
          r.cinePlateste.clear();
          r.nrColete.reset();
          r.nrPlicuri.reset();
      },
      nullptr },
    { "first failure wins",
      [](A& r) {
          r.numeExp.clear();
          r.lungime.reset();
          r.emailDest.clear();
      },
      "Completati nume expeditor." },
    { "recipient mail checked after sender fields",
      [](A& r) {
          r.emailDest = QStringLiteral("x");
          r.codPostalDest.clear();
      },
      "Email destinatar incorect" },
};

TEST(PickupInputTests, FirstFailingTestGivesItsMessage)
{
    for (const InputCase& c : kInputCases) {
        A record = validShipment();
        c.change(record);
        const std::optional<QString> error = firstInputError(record);
        if (c.message)
            EXPECT_EQ(error.value_or(QStringLiteral("<none>")).toStdString(), c.message) << c.what;
        else
            EXPECT_FALSE(error.has_value()) << c.what << ": " << error.value_or(QString()).toStdString();
    }
}

TEST(PickupInputTests, EmailPattern)
{
    const struct
    {
        const char* email;
        bool ok;
    } cases[] = {
        { "ana.pop@alfa.ro", true }, { "ANA_POP+x%y-z@sub.alfa-b.com", true },
        { "a@b.museum", true },      { "a@b.romania", false }, // seven letters at the top level
        { "a@b.c", false },          { "ana@alfa", false }, // no dot after the at sign
        { "ioană@alfa.ro", false }, // letter outside A to Z
        { "ana@alfă.ro", false },    { "ana pop@alfa.ro", false },
        { " ana@alfa.ro", false },   { "ana@alfa.ro ", false },
        { "ana@alfa.ro\n", false }, // the whole field, not up to a line break
        { "ana@@alfa.ro", false },   { "@alfa.ro", false },
        { "ana@alfa.r0", false },    { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesEmailPattern(QString::fromUtf8(c.email)), c.ok) << c.email;
}

QString golden(const char* name)
{
    QFile file(QStringLiteral(PICKUP_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll()).trimmed();
}

TEST(PickupRequests, AwbJsonMatchesGolden)
{
    EXPECT_EQ(serializeFanAwb(buildAwbRequest(validShipment(), QStringLiteral("7032158"))).toStdString(),
              golden("awb.json").toStdString());
}

TEST(PickupRequests, OrderJsonMatchesGolden)
{
    const QString json = serializeFanOrder(
        buildOrderRequest(validShipment(), lateOrder(), QStringLiteral("7000170297615"), QStringLiteral("7032158")));
    EXPECT_EQ(json.toStdString(), golden("order.json").toStdString());
}

TEST(PickupRequests, EmptyCountsAndValueAreSentAsZero)
{
    A record = validShipment();
    record.nrColete.reset();
    record.nrPlicuri.reset();
    record.valoareDeclarata.reset();
    const TFanAwb awb = buildAwbRequest(record, QStringLiteral("1"));
    EXPECT_EQ(awb.shipments[0].info.packages.parcel, 0);
    EXPECT_EQ(awb.shipments[0].info.packages.envelope, 0);
    EXPECT_EQ(awb.shipments[0].info.declaredValue, 0.0);
    const TFanOrder order = buildOrderRequest(record, lateOrder(), QStringLiteral("9"), QStringLiteral("1"));
    EXPECT_EQ(order.info.packages.parcel, 0);
    EXPECT_EQ(order.info.packages.envelope, 0);
}

TEST(PickupRequests, PaymentIsLowerCasedInAsciiOnly)
{
    A record = validShipment();
    for (const auto& [payer, sent] : { std::pair { "destinatar", "destinatar" }, std::pair { "Expeditor", "expeditor" },
                                       std::pair { "ȘANTIER CONTRACT", "Șantier contract" } }) {
        record.cinePlateste = QString::fromUtf8(payer);
        EXPECT_EQ(buildAwbRequest(record, {}).shipments[0].info.payment.toStdString(), sent);
    }
}

TEST(PickupRequests, PickupIntervalIsSentAsTyped)
{
    OrderRecord order = lateOrder();
    order.pickupHourStart.setTime(QTime(9, 0));
    order.pickupHourEnd = QDateTime(order.pickup_date, QTime(9, 30));
    const TFanOrder request = buildOrderRequest(validShipment(), order, {}, {});
    EXPECT_EQ(request.info.pickupHours.first.toStdString(), "09:00");
    EXPECT_EQ(request.info.pickupHours.second.toStdString(), "09:30");

    order.pickup_date = QDate();
    order.pickupHourEnd = QDateTime();
    const TFanOrder empty = buildOrderRequest(validShipment(), order, {}, {});
    EXPECT_EQ(empty.info.pickupDate.toStdString(), "");
    EXPECT_EQ(empty.info.pickupHours.second.toStdString(), "");
}

TEST(PickupPrefill, PrivatePersonName)
{
    const struct
    {
        const char* partener;
        const char* name;
    } cases[] = {
        { "POPESCU ION (client fidel)", "POPESCU ION" },
        { "POPESCU ION", "POPESCU ION" },
        { "  \tIONESCU ANA\x01 (vechi) (2)", "IONESCU ANA" },
        { "(fara nume)", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickupPreparation::privatePersonName(QString::fromUtf8(c.partener)).toStdString(), c.name)
            << c.partener;
}

TEST(PickupRecordsTest, TextFieldsAreCutToTheirSize)
{
    A record;
    setTextField(record, &A::numeExp, QString(151, QLatin1Char('N')));
    setTextField(record, &A::codPostalExp, QStringLiteral("4001140"));
    EXPECT_EQ(record.numeExp.size(), 50);
    EXPECT_EQ(record.codPostalExp.toStdString(), "400114");
    OrderRecord order;
    setTextField(order, &OrderRecord::obs, QString(1200, QLatin1Char('o')));
    EXPECT_EQ(order.obs.size(), 1000);
}

} // namespace
