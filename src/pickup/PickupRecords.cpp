#include "PickupRecords.h"

#include <algorithm>

namespace {

using A = AwbTertiRecord;
using O = OrderRecord;

const TextField<A> kAwbText[] = {
    { "tipServiciu", &A::tipServiciu, 100 },
    { "cinePlateste", &A::cinePlateste, 50 },
    { "obs", &A::obs, 255 },
    { "continut", &A::continut, 255 },
    { "numeExp", &A::numeExp, 50 },
    { "persoanaContactExp", &A::persoanaContactExp, 50 },
    { "telefonExp", &A::telefonExp, 16 },
    { "emailExp", &A::emailExp, 100 },
    { "judetExp", &A::judetExp, 50 },
    { "localitateExp", &A::localitateExp, 50 },
    { "stradaExp", &A::stradaExp, 255 },
    { "nrStradaExp", &A::nrStradaExp, 10 },
    { "blocExp", &A::blocExp, 20 },
    { "scaraExp", &A::scaraExp, 16 },
    { "etajExp", &A::etajExp, 10 },
    { "apartamentExp", &A::apartamentExp, 10 },
    { "codPostalExp", &A::codPostalExp, 6 },
    { "numeDest", &A::numeDest, 50 },
    { "persoanaContactDest", &A::persoanaContactDest, 50 },
    { "telefonDest", &A::telefonDest, 16 },
    { "emailDest", &A::emailDest, 100 },
    { "judetDest", &A::judetDest, 50 },
    { "localitateDest", &A::localitateDest, 50 },
    { "stradaDest", &A::stradaDest, 255 },
    { "nrStradaDest", &A::nrStradaDest, 10 },
    { "blocDest", &A::blocDest, 20 },
    { "scaraDest", &A::scaraDest, 16 },
    { "etajDest", &A::etajDest, 10 },
    { "apartamentDest", &A::apartamentDest, 10 },
    { "codPostalDest", &A::codPostalDest, 6 },
};

const IntField<A> kAwbInt[] = {
    { "nrColete", &A::nrColete }, { "nrPlicuri", &A::nrPlicuri }, { "lungime", &A::lungime },
    { "inaltime", &A::inaltime }, { "latime", &A::latime },
};

const DoubleField<A> kAwbDouble[] = {
    { "greutate", &A::greutate },
    { "valoareDeclarata", &A::valoareDeclarata },
};

const TextField<O> kOrderText[] = {
    { "tipServiciu", &O::tipServiciu, 100 },
    { "obs", &O::obs, 1000 },
};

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
    qsizetype length = std::min<qsizetype>(value.size(), size);
    if (length > 0 && length < value.size() && value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

void setTextField(AwbTertiRecord& record, QString AwbTertiRecord::*member, const QString& value)
{
    Q_ASSERT(textFieldSize(member) > 0);
    record.*member = cutToSize(value, textFieldSize(member));
}

void setTextField(OrderRecord& record, QString OrderRecord::*member, const QString& value)
{
    Q_ASSERT(textFieldSize(member) > 0);
    record.*member = cutToSize(value, textFieldSize(member));
}
