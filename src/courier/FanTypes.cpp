/*
 * Writes the courier's two request documents as compact JSON with rapidjson, one member at a time
 * and always in the same fixed order. Strings go through quoteJsonString and numbers through
 * formatJsonNumber. The results are inserted as raw values, so rapidjson neither escapes them
 * again nor reformats them. A non-finite weight or declared value aborts the whole document with
 * AppError.
 */
#include "FanTypes.h"

#include "core/AppError.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void key(JsonWriter& w, const char* name)
{
    w.Key(name);
}

void text(JsonWriter& w, const char* name, const QString& value)
{
    key(w, name);
    const QByteArray json = quoteJsonString(value).toUtf8();
    // RawValue writes the quoted text exactly as given; kStringType only tells the writer what
    // kind of value it is.
    w.RawValue(json.constData(), size_t(json.size()), rapidjson::kStringType);
}

void integer(JsonWriter& w, const char* name, qint32 value)
{
    key(w, name);
    w.Int(value);
}

void number(JsonWriter& w, const char* name, double value)
{
    // JSON has no literal for NaN or infinity, and formatJsonNumber would quietly write "0" for
    // them, so they are refused here instead.
    if (!std::isfinite(value))
        throw AppError(QStringLiteral("Valoarea campului \"%1\" nu este un numar valid").arg(QLatin1String(name)));
    key(w, name);
    const QByteArray json = formatJsonNumber(value).toLatin1();
    w.RawValue(json.constData(), size_t(json.size()), rapidjson::kNumberType);
}

void packages(JsonWriter& w, const TFanPackages& p)
{
    key(w, "packages");
    w.StartObject();
    integer(w, "parcel", p.parcel);
    integer(w, "envelope", p.envelope);
    w.EndObject();
}

void dimensions(JsonWriter& w, const TFanDimensions& d)
{
    key(w, "dimensions");
    w.StartObject();
    integer(w, "length", d.length);
    integer(w, "height", d.height);
    integer(w, "width", d.width);
    w.EndObject();
}

void info(JsonWriter& w, const TFanInfo& i)
{
    key(w, "info");
    w.StartObject();
    text(w, "service", i.service);
    text(w, "bank", i.bank);
    text(w, "bankAccount", i.bankAccount);
    packages(w, i.packages);
    number(w, "weight", i.weight);
    text(w, "cod", i.cod);
    number(w, "declaredValue", i.declaredValue);
    text(w, "payment", i.payment);
    text(w, "refund", i.refund);
    text(w, "returnPayment", i.returnPayment);
    text(w, "observation", i.observation);
    text(w, "content", i.content);
    dimensions(w, i.dimensions);
    text(w, "costCenter", i.costCenter);
    key(w, "options");
    w.StartArray();
    // With no options, the member is still written, as "options":[].
    for (const TFanOptions& option : i.options) {
        w.StartObject();
        text(w, "id", option.id);
        w.EndObject();
    }
    w.EndArray();
    text(w, "uitCode", i.uitCode);
    w.EndObject();
}

void person(JsonWriter& w, const char* name, const TFanPerson& p)
{
    key(w, name);
    w.StartObject();
    text(w, "name", p.name);
    text(w, "phone", p.phone);
    text(w, "contactPerson", p.contactPerson);
    text(w, "secondaryPhone", p.secondaryPhone);
    text(w, "email", p.email);
    key(w, "address");
    w.StartObject();
    const TFanAddress& a = p.address;
    text(w, "county", a.county);
    text(w, "locality", a.locality);
    text(w, "street", a.street);
    text(w, "streetNo", a.streetNo);
    text(w, "zipCode", a.zipCode);
    text(w, "building", a.building);
    text(w, "entrance", a.entrance);
    text(w, "floor", a.floor);
    text(w, "apartment", a.apartment);
    text(w, "pickupLocation", a.pickupLocation);
    w.EndObject();
    w.EndObject();
}

void orderInfo(JsonWriter& w, const TFanOrderInfo& i)
{
    key(w, "info");
    w.StartObject();
    text(w, "awbNumber", i.awbNumber);
    packages(w, i.packages);
    number(w, "weight", i.weight);
    dimensions(w, i.dimensions);
    text(w, "orderType", i.orderType);
    text(w, "pickupDate", i.pickupDate);
    key(w, "pickupHours");
    w.StartObject();
    text(w, "first", i.pickupHours.first);
    text(w, "second", i.pickupHours.second);
    w.EndObject();
    text(w, "observations", i.observations);
    w.EndObject();
}

QString finish(const rapidjson::StringBuffer& buffer)
{
    // GetSize is the UTF-8 length in bytes of everything written.
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace

QString serializeFanAwb(const TFanAwb& awb)
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    // clientId comes first in the AWB document but after info in the order document, following
    // each structure's declaration order.
    text(w, "clientId", awb.clientId);
    key(w, "shipments");
    w.StartArray();
    for (const TFanShipments& shipment : awb.shipments) {
        w.StartObject();
        info(w, shipment.info);
        person(w, "sender", shipment.sender);
        person(w, "recipient", shipment.recipient);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return finish(buffer);
}

QString serializeFanOrder(const TFanOrder& order)
{
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    orderInfo(w, order.info);
    text(w, "clientId", order.clientId);
    person(w, "sender", order.sender);
    person(w, "recipient", order.recipient);
    w.EndObject();
    return finish(buffer);
}

QString formatJsonNumber(double value)
{
    // Negative zero compares equal to 0, so it is also written as "0".
    if (!std::isfinite(value) || value == 0)
        return QStringLiteral("0");
    // std::to_chars ignores the locale, unlike printf, whose decimal point follows LC_NUMERIC.
    char buffer[64];
    // Fifteen significant digits in general form, as printf's %.15g would give, with trailing
    // zeros dropped: 0.1 + 0.2 gives "0.3", and 0.00001 gives "1e-05".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // Next to the largest double, 15 digits round up past it to a number no parser can hold; the shortest exact
    // form is used there instead.
    double rounded = 0;
    // Near the largest double, for example, the rounded text is read back as out of range; the
    // shortest exact form then replaces it.
    if (std::from_chars(buffer, result.ptr, rounded).ec == std::errc::result_out_of_range)
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString out = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = out.indexOf(u'e');
    if (e >= 0) {
        // "1e-05" -> "1e-5": same number, without the padding of the exponent.
        qsizetype digits = e + 2;
        // The scan starts two places after 'e', skipping the exponent's sign, and always keeps the
        // last digit: "1e-05" becomes "1e-5", while "1e+20" is unchanged.
        while (digits < out.size() - 1 && out.at(digits) == u'0')
            out.remove(digits, 1);
    }
    return out;
}

QString quoteJsonString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    // The extra 2 covers the two quotes; any escape makes the string grow past this reservation.
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'\b':
            out.append(u"\\b");
            break;
        case u'\t':
            out.append(u"\\t");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\f':
            out.append(u"\\f");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        default:
            if (u < 0x20 || u == 0x85 || u == 0x2028 || u == 0x2029) {
                out.append(u"\\u");
                // Writes the four hexadecimal digits from the highest nibble down, in lower case.
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.append(QLatin1Char(hex[(u >> shift) & 0xF]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(u'"');
    return out;
}
