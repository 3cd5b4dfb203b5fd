#include "PgResult.h"

#include "DbError.h"
#include "PgTypeOids.h"

#include <libpq-fe.h>

namespace {

using namespace PgTypeOids;

int digits(const char* p, int count, bool* ok)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

} // namespace

QDate parsePgDate(const char* text, int length)
{
    if (length < 10 || text[4] != '-' || text[7] != '-')
        return {};
    bool ok = true;
    const int y = digits(text, 4, &ok), m = digits(text + 5, 2, &ok), d = digits(text + 8, 2, &ok);
    return ok ? QDate(y, m, d) : QDate();
}

QDateTime parsePgTimestamp(const char* text, int length)
{
    const QDate date = parsePgDate(text, length);
    if (!date.isValid())
        return {};
    if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return QDateTime(date, QTime(0, 0));
    bool ok = true;
    const int h = digits(text + 11, 2, &ok), mi = digits(text + 14, 2, &ok), s = digits(text + 17, 2, &ok);
    int ms = 0;
    if (length > 20 && text[19] == '.') {
        int scale = 100;
        for (int i = 20; i < length && i < 23 && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            ms += (text[i] - '0') * scale;
    }
    return ok ? QDateTime(date, QTime(h, mi, s, ms)) : QDateTime();
}

PgResult::PgResult(pg_result* result)
    : m_result(result, PQclear)
{ }

int PgResult::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int PgResult::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

ColumnType PgResult::columnType(int column) const
{
    switch (PQftype(m_result.get(), column)) {
    case kText:
    case kVarchar:
    case kBpchar:
    case kName:
        return ColumnType::Text;
    case kInt2:
    case kInt4:
    case kOid:
        return ColumnType::Integer;
    case kInt8:
        return ColumnType::BigInt;
    case kFloat4:
    case kFloat8:
        return ColumnType::Float;
    case kNumeric:
        return ColumnType::Numeric;
    case kBool:
        return ColumnType::Boolean;
    case kDate:
        return ColumnType::Date;
    case kTimestamp:
    case kTimestampTz:
        return ColumnType::Timestamp;
    default:
        return ColumnType::Other;
    }
}

int PgResult::columnIndex(const QString& name) const
{
    if (!m_result)
        return -1;
    // Quoted so that the name is matched as written rather than folded to lower case.
    const QByteArray quoted = '"' + name.toUtf8().replace("\"", "\"\"") + '"';
    return PQfnumber(m_result.get(), quoted.constData());
}

int PgResult::requireColumn(const QString& name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Campul \"%1\" lipseste din rezultatul interogarii.").arg(name));
    return index;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

const char* PgResult::raw(int row, int column) const
{
    return PQgetvalue(m_result.get(), row, column);
}

int PgResult::rawLength(int row, int column) const
{
    return PQgetlength(m_result.get(), row, column);
}

std::optional<qint64> PgResult::toInt(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    bool ok = false;
    const qint64 value = QByteArray::fromRawData(raw(row, column), rawLength(row, column)).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> PgResult::toDouble(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    bool ok = false;
    const double value = QByteArray::fromRawData(raw(row, column), rawLength(row, column)).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<bool> PgResult::toBool(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return raw(row, column)[0] == 't';
}

QDate PgResult::toDate(int row, int column) const
{
    return isNull(row, column) ? QDate() : parsePgDate(raw(row, column), rawLength(row, column));
}

QDateTime PgResult::toDateTime(int row, int column) const
{
    return isNull(row, column) ? QDateTime() : parsePgTimestamp(raw(row, column), rawLength(row, column));
}

QVariant PgResult::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    switch (columnType(column)) {
    case ColumnType::Integer:
        return QVariant(static_cast<int>(*toInt(row, column)));
    case ColumnType::BigInt:
        return QVariant(*toInt(row, column));
    case ColumnType::Float:
    case ColumnType::Numeric:
        return QVariant(toDouble(row, column).value_or(0.0));
    case ColumnType::Boolean:
        return QVariant(*toBool(row, column));
    case ColumnType::Date:
        return QVariant(toDate(row, column));
    case ColumnType::Timestamp:
        return QVariant(toDateTime(row, column));
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    return QVariant(text(row, column));
}
