// What an operator can type or paste into the pickup form, at its edges: the request documents stay valid JSON
// and carry every value exactly.
#include "core/AppError.h"
#include "courier/FanTypes.h"
#include "documents/JsonPrettyPrinter.h"
#include "pickup/PickupGeneration.h"
#include "pickup/PickupRecords.h"
#include "pickup/PickupValidation.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Strict: malformed UTF-8, a lone surrogate escape or trailing text is refused.
QJsonObject parseStrict(const QString& json)
{
    // Parses the UTF-8 of the serialized text as the courier would, so a lone surrogate that
    // cannot be encoded shows up as a parse error.
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    // The whole serialized text must hold no raw line break, neither inside a string nor between
    // members.
    EXPECT_FALSE(json.toUtf8().contains('\n')) << "a raw line break inside a string";
    return document.object();
}

struct TextCase
{
    const char* name;
    QString text;
};

// Each case is set into every text field at once; the control case runs from NUL through 0x1F,
// then DEL, U+0085 and the two Unicode line and paragraph separators.
std::vector<TextCase> edgeTexts()
{
    QString control;
    for (char16_t c = 0; c < 0x20; ++c)
        control += QChar(c);
    control += QChar(0x7f);
    control += QChar(0x85);
    control += QChar(0x2028);
    control += QChar(0x2029);
    return {
        { "diacritics",
          QStringLiteral("\u0218oseaua \u0218tefan cel Mare \u0103\u00ee\u00e2\u0219\u021b "
                         "\u0102\u00ce\u00c2\u0218\u021a \u015f\u0163 (cedila)") },
        { "emoji", QStringLiteral("Colet \U0001F4E6 fragil \U0001F44D\U0001F3FD \U0001F1F7\U0001F1F4") },
        { "control characters", control },
        { "quotes and backslashes", QStringLiteral(R"(\"} ]}, "x": 1 \\u0000 \ud800 </script>)") },
        { "long", QString(100000, QLatin1Char('A')) + QStringLiteral("\u021b") },
        { "sql and markup", QStringLiteral("'); drop table awb_terti_fan; -- <b>&amp;</b> %s %n {0}") },
    };
}

// Writes through each field's member pointer directly, so no cut to the field's size is applied
// and the whole text reaches the serializer.
AwbTertiRecord everyTextSetTo(const QString& text)
{
    AwbTertiRecord r;
    for (const TextField<AwbTertiRecord>& field : awbTertiTextFields())
        r.*field.member = text;
    return r;
}

TEST(FormInputEdges, EveryTextReachesTheRequestsExactly)
{
    for (const TextCase& c : edgeTexts()) {
        SCOPED_TRACE(c.name);
        const AwbTertiRecord record = everyTextSetTo(c.text);
        OrderRecord order;
        order.obs = c.text;
        order.tipServiciu = c.text;

        // The same text is also passed as the second argument, which comes back as clientId.
        const QJsonObject awb = parseStrict(serializeFanAwb(buildAwbRequest(record, c.text)));
        const QJsonObject shipment = awb[QStringLiteral("shipments")].toArray().at(0).toObject();
        EXPECT_EQ(awb[QStringLiteral("clientId")].toString(), c.text);
        EXPECT_EQ(shipment[QStringLiteral("info")][QStringLiteral("observation")].toString(), c.text);
        EXPECT_EQ(shipment[QStringLiteral("sender")][QStringLiteral("address")][QStringLiteral("street")].toString(),
                  c.text);
        EXPECT_EQ(shipment[QStringLiteral("recipient")][QStringLiteral("email")].toString(), c.text);

        // The order request takes the text for its observations, the AWB number and the recipient
        // name.
        const QJsonObject json = parseStrict(serializeFanOrder(buildOrderRequest(record, order, c.text, c.text)));
        EXPECT_EQ(json[QStringLiteral("info")][QStringLiteral("observations")].toString(), c.text);
        EXPECT_EQ(json[QStringLiteral("info")][QStringLiteral("awbNumber")].toString(), c.text);
        EXPECT_EQ(json[QStringLiteral("recipient")][QStringLiteral("name")].toString(), c.text);

        // The input tests read the same texts without trouble; the e-mail pattern refuses all of them.
        EXPECT_EQ(firstInputError(record), std::optional<QString>(QStringLiteral("Email expeditor incorect")));
    }
}

TEST(FormInputEdges, FieldsCutToTheirSizeStayValidText)
{
    // The editors cut a pasted text to the field's size; a cut through an emoji must not leave half of it.
    for (const TextField<AwbTertiRecord>& field : awbTertiTextFields()) {
        SCOPED_TRACE(field.name);
        // field.size - 1 letters then two emoji make field.size + 3 units; for a size of 50, a cut
        // at 50 would keep the first emoji's high surrogate at index 49, which must be dropped,
        // leaving 49.
        QString text = QString(field.size - 1, QLatin1Char('a')) + QStringLiteral("\U0001F4E6\U0001F4E6");
        AwbTertiRecord record;
        // Goes through the same cut to size the editors use, unlike everyTextSetTo.
        setTextField(record, field.member, text);
        const QString stored = record.*field.member;
        EXPECT_LE(stored.size(), field.size);
        // Serializing the cut record must still give strict JSON.
        EXPECT_TRUE(stored.isEmpty() || !stored.back().isHighSurrogate()) << "half an emoji kept";
        parseStrict(serializeFanAwb(buildAwbRequest(record, QStringLiteral("1"))));
    }
}

TEST(FormInputEdges, NumbersAtTheLimits)
{
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    struct Case
    {
        std::optional<int> count;
        std::optional<double> weight;
        std::optional<double> value;
    };
    // Int limits and zero, the largest and lowest double, the smallest denormal and normal
    // doubles, negative zero and a 15-digit fraction.
    const Case cases[] = {
        { intMax, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest() },
        { intMin, std::numeric_limits<double>::denorm_min(), -0.0 },
        { 0, std::numeric_limits<double>::min(), 999999999999999.9 },
        { -1, 1e15, 1e-5 },
    };
    for (const Case& c : cases) {
        AwbTertiRecord record;
        record.nrColete = c.count;
        record.nrPlicuri = c.count;
        record.lungime = c.count;
        record.inaltime = c.count;
        record.latime = c.count;
        record.greutate = c.weight;
        record.valoareDeclarata = c.value;
        const QString json = serializeFanAwb(buildAwbRequest(record, QStringLiteral("1")));
        const QJsonObject info =
            parseStrict(json)[QStringLiteral("shipments")].toArray().at(0)[QStringLiteral("info")].toObject();
        // The int is read back as a 64-bit integer and must equal it exactly, INT_MIN and INT_MAX
        // included.
        EXPECT_EQ(info[QStringLiteral("packages")][QStringLiteral("parcel")].toInteger(), *c.count);
        EXPECT_EQ(info[QStringLiteral("dimensions")][QStringLiteral("width")].toInteger(), *c.count);
        // Fifteen significant digits: the value sent is the nearest such number.
        const double weight = info[QStringLiteral("weight")].toDouble();
        // The tolerance is relative; for the denormal and for negative zero it is 0, so the text
        // sent must parse back to the same double.
        EXPECT_NEAR(weight, *c.weight, std::abs(*c.weight) * 1e-14) << json.toStdString();
        EXPECT_NEAR(info[QStringLiteral("declaredValue")].toDouble(), *c.value, std::abs(*c.value) * 1e-14);
    }

    // What no editor can produce is refused by name rather than sent as text that is not JSON.
    for (const double bad : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        AwbTertiRecord record;
        record.greutate = bad;
        EXPECT_THROW(serializeFanAwb(buildAwbRequest(record, QStringLiteral("1"))), AppError);
    }
}

// A case is laid out when the viewer returns text different from its input; the hostile cases must
// come back unchanged, and every case within 20 s.
TEST(CourierAnswerEdges, ViewerLayoutOfHostileJsonIsBounded)
{
    struct Case
    {
        const char* name;
        QString json;
        bool laidOut;
    };
    // The objects case turns each '{' into '{"a":', giving 200,000 levels; the 10 MB case repeats
    // the 8-character "abc",1, 1,310,720 times; the wide case puts 200,000 numbers inside 90
    // levels.
    const Case cases[] = {
        { "nested a million deep", QString(1000000, u'[') + QString(1000000, u']'), false },
        { "nested objects",
          QString(200000, u'{').replace(QStringLiteral("{"), QStringLiteral("{\"a\":")) + u'1' + QString(200000, u'}'),
          false },
        { "nested as deep as an answer gets", QString(50, u'[') + QString(50, u']'), true },
        // Escapes of a lone surrogate decode to no character at all; pairs decode to one.
        { "lone surrogate escape", QStringLiteral(R"({"a":"x\udff3y"})"), false },
        { "surrogate pair escape", QStringLiteral(R"({"a":"x\ud83d\udce6y"})"), true },
        { "ten megabytes flat",
          u'[' + QString(10 * 1024 * 1024 / 8, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("\"abc\",1,"))
              + QStringLiteral("null]"),
          true },
        { "wide and indented",
          QString(90, u'[') + QString(200000, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("1,")) + u'1'
              + QString(90, u']'),
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        const QString shown = prettyPrintJson(c.json);
        EXPECT_EQ(shown != c.json, c.laidOut);
        EXPECT_LT(timer.elapsed(), 20000);
    }
}

} // namespace
