/*
 * Describes each field of the two working records by name and member pointer, with a maximum
 * length for each text field, and stores text within those limits. The tables are exposed as
 * spans. textFieldSize finds a member's limit by a linear scan of its record's text table, and
 * setTextField uses that limit to cut each value before it lands in the record.
 */
#include "PickupRecords.h"

#include <algorithm>

namespace {

using Awb = AwbTertiRecord;
using Order = OrderRecord;

// Each size is the longest text its field holds. Every QString member of AwbTertiRecord has
// exactly one entry, so textFieldSize gives a nonzero size for each of them.
const TextField<Awb> kAwbText[] = {
    { "tipServiciu", &Awb::tipServiciu, 100 },
    { "cinePlateste", &Awb::cinePlateste, 50 },
    { "obs", &Awb::obs, 255 },
    { "continut", &Awb::continut, 255 },
    { "numeExp", &Awb::numeExp, 50 },
    { "persoanaContactExp", &Awb::persoanaContactExp, 50 },
    { "telefonExp", &Awb::telefonExp, 16 },
    { "emailExp", &Awb::emailExp, 100 },
    { "judetExp", &Awb::judetExp, 50 },
    { "localitateExp", &Awb::localitateExp, 50 },
    { "stradaExp", &Awb::stradaExp, 255 },
    { "nrStradaExp", &Awb::nrStradaExp, 10 },
    { "blocExp", &Awb::blocExp, 20 },
    { "scaraExp", &Awb::scaraExp, 16 },
    { "etajExp", &Awb::etajExp, 10 },
    { "apartamentExp", &Awb::apartamentExp, 10 },
    { "codPostalExp", &Awb::codPostalExp, 6 },
    { "numeDest", &Awb::numeDest, 50 },
    { "persoanaContactDest", &Awb::persoanaContactDest, 50 },
    { "telefonDest", &Awb::telefonDest, 16 },
    { "emailDest", &Awb::emailDest, 100 },
    { "judetDest", &Awb::judetDest, 50 },
    { "localitateDest", &Awb::localitateDest, 50 },
    { "stradaDest", &Awb::stradaDest, 255 },
    { "nrStradaDest", &Awb::nrStradaDest, 10 },
    { "blocDest", &Awb::blocDest, 20 },
    { "scaraDest", &Awb::scaraDest, 16 },
    { "etajDest", &Awb::etajDest, 10 },
    { "apartamentDest", &Awb::apartamentDest, 10 },
    { "codPostalDest", &Awb::codPostalDest, 6 },
};

const IntField<Awb> kAwbInt[] = {
    { "nrColete", &Awb::nrColete }, { "nrPlicuri", &Awb::nrPlicuri }, { "lungime", &Awb::lungime },
    { "inaltime", &Awb::inaltime }, { "latime", &Awb::latime },
};

const DoubleField<Awb> kAwbDouble[] = {
    { "greutate", &Awb::greutate },
    { "valoareDeclarata", &Awb::valoareDeclarata },
};

// The pickup date and the two hour fields are not text and have no entry here.
const TextField<Order> kOrderText[] = {
    { "tipServiciu", &Order::tipServiciu, 100 },
    { "obs", &Order::obs, 1000 },
};

// Compares member pointers, so the first entry naming the member decides the size; 0 when no entry
// does.
template <typename Record>
int sizeOf(std::span<const TextField<Record>> fields, QString Record::*member)
{
    for (const auto& field : fields) {
        if (field.member == member)
            return field.size;
    }
    return 0;
}

} // namespace

std::span<const TextField<AwbTertiRecord>> awbTertiTextFields()
{
    return kAwbText;
}

std::span<const IntField<AwbTertiRecord>> awbTertiIntFields()
{
    return kAwbInt;
}

std::span<const DoubleField<AwbTertiRecord>> awbTertiDoubleFields()
{
    return kAwbDouble;
}

std::span<const TextField<OrderRecord>> orderTextFields()
{
    return kOrderText;
}

int textFieldSize(QString AwbTertiRecord::*member)
{
    return sizeOf(awbTertiTextFields(), member);
}

int textFieldSize(QString OrderRecord::*member)
{
    return sizeOf(orderTextFields(), member);
}

// A cut between the two halves of a character outside the BMP (an emoji) would keep half a character, which
// reaches the courier as a replacement sign; the whole character is dropped instead.
static QString cutToSize(const QString& value, int size)
{
    // Example: size 6 and "12345" followed by an emoji (UTF-16 units 5 and 6) give length 6. Unit
    // 5 is a high surrogate, so the length drops to 5 and the result is "12345".
    qsizetype length = std::min<qsizetype>(value.size(), size);
    if (length > 0 && length < value.size() && value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

void setTextField(AwbTertiRecord& record, QString AwbTertiRecord::*member, const QString& value)
{
    // In a debug build, a member missing from the table stops here. Otherwise its size 0 cuts
    // every value to an empty string.
    Q_ASSERT(textFieldSize(member) > 0);
    record.*member = cutToSize(value, textFieldSize(member));
}

void setTextField(OrderRecord& record, QString OrderRecord::*member, const QString& value)
{
    Q_ASSERT(textFieldSize(member) > 0);
    record.*member = cutToSize(value, textFieldSize(member));
}
