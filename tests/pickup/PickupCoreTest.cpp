/*
 * Checks the pickup steps that need no window: the input tests run before sending, the mail
 * pattern, the JSON requests for the waybill and the pickup order, the private-person name taken
 * from a partner, and the cutting of text fields to their size. validShipment and lateOrder come
 * from the fixtures; validShipment gives a record that passes every input test, and each case
 * changes its own copy. Requests come from buildAwbRequest or buildOrderRequest and are compared
 * field by field or, once serialized, with golden files.
 */
#include "PickupFixtures.h"

#include "courier/FanTypes.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupPreparation.h"
#include "pickup/PickupValidation.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Awb = AwbTertiRecord;

// One row per case: a label, a change made to a fresh valid record, and the first error expected.
struct InputCase
{
    const char* what;
    std::function<void(Awb&)> change;
    const char* message; // nullptr: every test passes
};

// Order matters because firstInputError gives only the first failing test: sender fields, then the
// recipient's, then weight and sizes. The recipient mail is tested even when empty, and before the
// recipient's postal code. Weight 0 and no weight give the same message, as do 0 and nothing for a
// size.
const InputCase kInputCases[] = {
    { "valid", [](Awb&) {}, nullptr },
    { "numeExp", [](Awb& r) { r.numeExp.clear(); }, "Completati nume expeditor." },
    { "persoanaContactExp", [](Awb& r) { r.persoanaContactExp.clear(); }, "Completati persoana de contact expeditor." },
    { "telefonExp", [](Awb& r) { r.telefonExp.clear(); }, "Completati numar telefon expeditor" },
    { "emailExp empty", [](Awb& r) { r.emailExp.clear(); }, "Email expeditor incorect" },
    { "judetExp", [](Awb& r) { r.judetExp.clear(); }, "Completati judet expeditor." },
    { "localitateExp", [](Awb& r) { r.localitateExp.clear(); }, "Completati localitate expeditor." },
    { "stradaExp", [](Awb& r) { r.stradaExp.clear(); }, "Completati strada expeditor." },
    { "nrStradaExp", [](Awb& r) { r.nrStradaExp.clear(); }, "Completati nr. strada expeditor." },
    { "codPostalExp", [](Awb& r) { r.codPostalExp.clear(); }, "Completati cod postal expeditor." },
    { "numeDest", [](Awb& r) { r.numeDest.clear(); }, "Completati nume destinatar." },
    { "telefonDest", [](Awb& r) { r.telefonDest.clear(); }, "Completati numar telefon destinatar" },
    { "emailDest empty, no asterisk but tested", [](Awb& r) { r.emailDest.clear(); }, "Email destinatar incorect" },
    { "judetDest", [](Awb& r) { r.judetDest.clear(); }, "Completati judet destinatar." },
    { "localitateDest", [](Awb& r) { r.localitateDest.clear(); }, "Completati localitate destinatar." },
    { "stradaDest", [](Awb& r) { r.stradaDest.clear(); }, "Completati strada destinatar." },
    { "nrStradaDest", [](Awb& r) { r.nrStradaDest.clear(); }, "Completati nr. strada destinatar." },
    { "codPostalDest", [](Awb& r) { r.codPostalDest.clear(); }, "Completati cod postal destinatar." },
    { "greutate 0", [](Awb& r) { r.greutate = 0.0; }, "Greutatea nu poate fi egala cu 0, trebuie minim 0.1" },
    { "greutate empty", [](Awb& r) { r.greutate.reset(); }, "Greutatea nu poate fi egala cu 0, trebuie minim 0.1" },
    { "inaltime 0", [](Awb& r) { r.inaltime = 0; }, "Inaltimea nu poate fi egala cu 0." },
    { "inaltime empty", [](Awb& r) { r.inaltime.reset(); }, "Inaltimea nu poate fi egala cu 0." },
    { "latime empty", [](Awb& r) { r.latime.reset(); }, "Latimea nu poate fi egala cu 0." },
    { "lungime 0", [](Awb& r) { r.lungime = 0; }, "Lungimea nu poate fi egala cu 0." },
    // Only exactly 0 is refused; the rest is the courier's business.
    { "greutate 0.05", [](Awb& r) { r.greutate = 0.05; }, nullptr },
    { "negative weight and sizes",
      [](Awb& r) {
          r.greutate = -1;
          r.inaltime = -5;
          r.latime = -1;
          r.lungime = -2;
      },
      nullptr },
    { "untested fields empty",
      [](Awb& r) {
          r.persoanaContactDest.clear();
          r.blocExp.clear();
          r.tipServiciu.clear();
          r.cinePlateste.clear();
          r.nrColete.reset();
          r.nrPlicuri.reset();
      },
      nullptr },
    { "first failure wins",
      [](Awb& r) {
          r.numeExp.clear();
          r.lungime.reset();
          r.emailDest.clear();
      },
      "Completati nume expeditor." },
    { "recipient mail checked after sender fields",
      [](Awb& r) {
          r.emailDest = QStringLiteral("x");
          r.codPostalDest.clear();
      },
      "Email destinatar incorect" },
};

TEST(PickupInputTests, FirstFailingTestGivesItsMessage)
{
    for (const InputCase& c : kInputCases) {
        // Each case starts from its own valid record, so changes never add up.
        Awb record = validShipment();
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
    // The pattern must cover the whole field: A to Z letters, digits and . _ % + - before a single
    // at sign, then a dotted domain ending in two to six letters. ".museum" passes with six,
    // ".romania" fails with seven, ".c" fails with one, ".r0" fails on its digit.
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
    // PICKUP_GOLDEN_DIR is a macro giving the golden files' folder; trimmed() lets a file end with
    // a line break. A file that cannot be opened fails the test and yields an empty string.
    QFile file(QStringLiteral(PICKUP_GOLDEN_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll()).trimmed();
}

TEST(PickupRequests, AwbJsonMatchesGolden)
{
    // The serialized waybill request must match the golden text character for character.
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
    Awb record = validShipment();
    // Unset counts and declared value are sent as 0 in both requests rather than left out.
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
    Awb record = validShipment();
    // Only ASCII letters are lowered: "ȘANTIER CONTRACT" keeps its first letter and becomes
    // "Șantier contract".
    for (const auto& [payer, sent] : { std::pair { "destinatar", "destinatar" }, std::pair { "Expeditor", "expeditor" },
                                       std::pair { "ȘANTIER CONTRACT", "Șantier contract" } }) {
        record.cinePlateste = QString::fromUtf8(payer);
        EXPECT_EQ(buildAwbRequest(record, {}).shipments[0].info.payment.toStdString(), sent);
    }
}

TEST(PickupRequests, PickupIntervalIsSentAsTyped)
{
    OrderRecord order = lateOrder();
    // Times go out as hh:mm taken from the start and end date-times, with no rounding.
    order.pickupHourStart.setTime(QTime(9, 0));
    order.pickupHourEnd = QDateTime(order.pickup_date, QTime(9, 30));
    const TFanOrder request = buildOrderRequest(validShipment(), order, {}, {});
    EXPECT_EQ(request.info.pickupHours.first.toStdString(), "09:00");
    EXPECT_EQ(request.info.pickupHours.second.toStdString(), "09:30");

    // No pickup date and an invalid end give empty strings rather than a failure.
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
    Awb record;
    // Text beyond the field's size is cut: 151 letters keep 50, the seven digits "4001140" keep
    // "400114", and 1200 letters of remarks keep 1000.
    setTextField(record, &Awb::numeExp, QString(151, QLatin1Char('N')));
    setTextField(record, &Awb::codPostalExp, QStringLiteral("4001140"));
    EXPECT_EQ(record.numeExp.size(), 50);
    EXPECT_EQ(record.codPostalExp.toStdString(), "400114");
    OrderRecord order;
    setTextField(order, &OrderRecord::obs, QString(1200, QLatin1Char('o')));
    EXPECT_EQ(order.obs.size(), 1000);
}

} // namespace
