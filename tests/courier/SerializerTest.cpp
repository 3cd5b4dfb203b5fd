/*
 * Tests the JSON writers for AWB and order records against golden files kept in
 * COURIER_GOLDEN_DIR, together with the number formatting and string quoting they use. person(),
 * fullAwb() and fullOrder() fill the fields with diacritics, quotes, backslashes, tabs, newlines
 * and Unicode line separators, so the golden output shows how each is escaped. A weight that is
 * not finite makes the writers throw AppError instead of writing invalid JSON.
 */
#include "TestPrinters.h"
#include "core/AppError.h"
#include "courier/FanTypes.h"

#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A missing file returns a message rather than failing here, so EXPECT_EQ fails showing the path.
// Trimming keeps a trailing newline in the file from mattering.
QString golden(const char* name)
{
    QFile file(QStringLiteral(COURIER_GOLDEN_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing golden file ") + file.fileName();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The prefix tells sender and recipient apart in the golden output.
TFanPerson person(const QString& prefix)
{
    TFanPerson p;
    p.name = prefix + QStringLiteral(" Ștefan Brâncuși");
    p.phone = QStringLiteral("0722000111");
    // Embedded quotes and, below, a backslash in the street check string escaping inside records.
    p.contactPerson = QStringLiteral("Ana \"Anca\" Pop");
    p.secondaryPhone = QStringLiteral("0744 000 222");
    p.email = QStringLiteral("ana@example.ro");
    p.address.county = QStringLiteral("Iași");
    p.address.locality = QStringLiteral("Târgu Frumos");
    p.address.street = QStringLiteral("Str. Mare\\Mică");
    p.address.streetNo = QStringLiteral("11C");
    p.address.zipCode = QStringLiteral("705300");
    p.address.building = QStringLiteral("B1");
    p.address.entrance = QStringLiteral("A");
    p.address.floor = QStringLiteral("2");
    p.address.apartment = QStringLiteral("14");
    p.address.pickupLocation = QStringLiteral("F1011137");
    return p;
}

TFanAwb fullAwb()
{
    TFanAwb awb;
    awb.clientId = QStringLiteral("7032158");
    TFanInfo& i = awb.shipments[0].info;
    i.service = QStringLiteral("Cont Colector");
    i.bank = QStringLiteral("BCR");
    i.bankAccount = QStringLiteral("RO49AAAA1B31007593840000");
    i.packages = { 2, 1 };
    i.weight = 2.5;
    i.cod = QStringLiteral("150.5");
    i.declaredValue = 1234.56;
    i.payment = QStringLiteral("expeditor");
    // refund is set to an empty string explicitly, so the golden file shows how an empty member is
    // written.
    i.refund = QStringLiteral("");
    i.returnPayment = QStringLiteral("destinatar");
    i.observation = QStringLiteral("Linia 1\nLinia 2\tcu tab");
    i.content = QStringLiteral("Piese\u2028separate\u0085si\u2029gata\u0001");
    i.dimensions = { 30, 20, 10 };
    i.costCenter = QStringLiteral("CC/01");
    i.options = { TFanOptions { QStringLiteral("X") }, TFanOptions { QStringLiteral("A") } };
    i.uitCode = QStringLiteral("UIT123");
    awb.shipments[0].sender = person(QStringLiteral("Expeditor"));
    awb.shipments[0].recipient = person(QStringLiteral("Destinatar"));
    return awb;
}

TFanOrder fullOrder()
{
    TFanOrder order;
    order.info.awbNumber = QStringLiteral("2332300120218");
    order.info.packages = { 1, 0 };
    order.info.weight = 1;
    order.info.dimensions = { 40, 30, 20 };
    order.info.orderType = QStringLiteral("Standard");
    order.info.pickupDate = QStringLiteral("2026-01-16");
    order.info.pickupHours = { QStringLiteral("09:00"), QStringLiteral("16:30") };
    order.info.observations = QStringLiteral("Sunati inainte; poarta \"verde\"");
    order.clientId = QStringLiteral("7032158");
    order.sender = person(QStringLiteral("Expeditor"));
    order.recipient = person(QStringLiteral("Destinatar"));
    return order;
}

// Even default records write each member, so the golden files fix the full key set and its
// defaults.
TEST(FanSerializer, EmptyRecordsWriteEveryMember)
{
    EXPECT_EQ(serializeFanAwb(TFanAwb()), golden("awb-empty.json"));
    EXPECT_EQ(serializeFanOrder(TFanOrder()), golden("order-empty.json"));
}

TEST(FanSerializer, FullRecordsMatchGoldenFiles)
{
    EXPECT_EQ(serializeFanAwb(fullAwb()), golden("awb-full.json"));
    EXPECT_EQ(serializeFanOrder(fullOrder()), golden("order-full.json"));
}

TEST(FanSerializer, NonFiniteWeightIsRefused)
{
    TFanAwb awb;
    awb.shipments[0].info.weight = std::numeric_limits<double>::quiet_NaN();
    // The message names the field, which the caller shows to the operator.
    try {
        serializeFanAwb(awb);
        FAIL() << "a NaN weight was serialized";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Valoarea campului \"weight\" nu este un numar valid"));
    }
    TFanOrder order;
    order.info.weight = std::numeric_limits<double>::infinity();
    // Infinity is refused like NaN, and for orders as well as AWBs.
    EXPECT_THROW(serializeFanOrder(order), AppError);
}

struct NumberCase
{
    double value;
    const char* expected;

    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.expected; }
};

class JsonNumberFormat : public ::testing::TestWithParam<NumberCase>
{ };

// Values are written with 15 significant digits in general format: 0.1 + 0.2 gives "0.3", 1e15
// switches to an exponent, and 0.0001 stays fixed while 0.00001 does not. Exponents carry no
// leading zeros ("1e-5"), and negative zero is written "0".
TEST_P(JsonNumberFormat, GeneralFormatWith15Digits)
{
    EXPECT_EQ(formatJsonNumber(GetParam().value), QLatin1String(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonNumberFormat,
                         ::testing::Values(NumberCase { 1, "1" }, NumberCase { 2.5, "2.5" }, NumberCase { 0.1, "0.1" },
                                           NumberCase { 0, "0" }, NumberCase { -0.0, "0" },
                                           NumberCase { -3.75, "-3.75" }, NumberCase { 1234.56, "1234.56" },
                                           NumberCase { 0.1 + 0.2, "0.3" }, NumberCase { 1.0 / 3, "0.333333333333333" },
                                           NumberCase { 123456789012345.0, "123456789012345" },
                                           NumberCase { 1e15, "1e+15" },
                                           NumberCase { 1234567890123456.0, "1.23456789012346e+15" },
                                           NumberCase { 0.0001, "0.0001" }, NumberCase { 0.00012, "0.00012" },
                                           NumberCase { 0.00001, "1e-5" }, NumberCase { -2.5e-7, "-2.5e-7" },
                                           NumberCase { 1e100, "1e+100" }));

struct EscapeCase
{
    const char16_t* text;
    const char16_t* expected;

    // Prints the input as UTF-8, so a failure shows the original characters.
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << QString::fromUtf16(c.text).toStdString(); }
};

class JsonStringEscape : public ::testing::TestWithParam<EscapeCase>
{ };

TEST_P(JsonStringEscape, Escapes)
{
    EXPECT_EQ(quoteJsonString(QString::fromUtf16(GetParam().text)), QString::fromUtf16(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonStringEscape,
                         ::testing::Values(EscapeCase { u"", u"\"\"" }, EscapeCase { u"a\"b\\c", u"\"a\\\"b\\\\c\"" },
                                           EscapeCase { u"\b\t\n\f\r", u"\"\\b\\t\\n\\f\\r\"" },
                                           EscapeCase { u"\u0001\u001f\u007f", u"\"\\u0001\\u001f\u007f\"" },
                                           EscapeCase { u"\u0085\u2028\u2029", u"\"\\u0085\\u2028\\u2029\"" },
                                           EscapeCase { u"ș ț ă î â Ș Ț Ă Î Â", u"\"ș ț ă î â Ș Ț Ă Î Â\"" },
                                           EscapeCase { u"a/b <x> & é €", u"\"a/b <x> & é €\"" }));

} // namespace
