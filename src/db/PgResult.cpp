/*
 * Wraps a libpq result in a shared handle that PQclear frees when the last copy goes, and reads
 * its cells in the server's text form, converting them on request. value chooses the conversion
 * from the type OID that columnType maps, and the by-name overloads resolve names through
 * requireColumn first. fromRows builds a result in memory with the same shape, so rows the program
 * makes are read exactly like a server's. parsePgDate and parsePgTimestamp read the fixed-width
 * ISO text by character position.
 */
#include "PgResult.h"

#include "DbError.h"
#include "PgTypeOids.h"

#include <libpq-fe.h>

namespace {

using namespace PgTypeOids;

// Reads exactly count decimal digits at p, so "2025" with count 4 gives 2025. A non-digit sets *ok
// to false and returns 0, while a good run leaves *ok alone, so several calls can share one flag
// that ends false if any of them failed.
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
    // Needs "YYYY-MM-DD" in the first ten characters; for "2025-09-01" the year comes from
    // positions 0-3, the month from 5-6 and the day from 8-9. Anything after position 9 is not
    // read here, and a well-formed but impossible date such as month 13 gives an invalid QDate.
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
    // A valid date followed by text too short for " HH:MM:SS" yields midnight of that date rather
    // than an invalid value.
    if (length < 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return QDateTime(date, QTime(0, 0));
    bool ok = true;
    const int h = digits(text + 11, 2, &ok), mi = digits(text + 14, 2, &ok), s = digits(text + 17, 2, &ok);
    int ms = 0;
    // Up to three fraction digits become milliseconds, weighted 100, 10 and 1, and later digits
    // are dropped without rounding: ".123456" gives 100+20+3 = 123 ms, and ".5" gives 500. Text
    // after the seconds other than this fraction, such as a zone offset, is not read.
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

PgResult PgResult::fromRows(const std::vector<Column>& columns, const std::vector<Row>& rows)
{
    // A result with no connection behind it, already in the tuples-returned state; a null pointer
    // here can only mean the allocation failed.
    PgResult out(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
    if (!out.m_result)
        throw DbError(QStringLiteral("Nu este memorie pentru rezultat."));
    std::vector<QByteArray> names;
    std::vector<PGresAttDesc> attributes;
    names.reserve(columns.size());
    attributes.reserve(columns.size());
    for (const Column& column : columns) {
        names.push_back(column.name.toUtf8());
        Oid type = kText;
        switch (column.type) {
        case ColumnType::Integer:
            type = kInt4;
            break;
        case ColumnType::BigInt:
            type = kInt8;
            break;
        case ColumnType::Float:
            type = kFloat8;
            break;
        case ColumnType::Numeric:
            type = kNumeric;
            break;
        case ColumnType::Boolean:
            type = kBool;
            break;
        case ColumnType::Date:
            type = kDate;
            break;
        case ColumnType::Timestamp:
            type = kTimestamp;
            break;
        case ColumnType::Text:
        case ColumnType::Other:
            break;
        }
        // The fields are the name, zero table and column ids, text format (0), the type OID, and
        // -1 for both length and modifier. names is reserved up front so that later push_backs
        // cannot move the buffers these pointers refer to before PQsetResultAttrs copies them.
        attributes.push_back(PGresAttDesc { names.back().data(), 0, 0, 0, type, -1, -1 });
    }
    // libpq copies the names and the values into the result.
    bool ok = PQsetResultAttrs(out.m_result.get(), static_cast<int>(attributes.size()), attributes.data()) != 0;
    for (std::size_t r = 0; ok && r < rows.size(); ++r) {
        for (std::size_t c = 0; ok && c < columns.size(); ++c) {
            // A row shorter than the column list is padded with NULL, and values past the last
            // column are ignored. NULL is passed to PQsetvalue as a null pointer with length -1.
            const std::optional<QByteArray>& value = c < rows[r].size() ? rows[r][c] : std::nullopt;
            ok = PQsetvalue(out.m_result.get(), static_cast<int>(r), static_cast<int>(c),
                            value ? const_cast<char*>(value->constData()) : nullptr,
                            value ? static_cast<int>(value->size()) : -1)
                != 0;
        }
    }
    // The first failure stops both loops at once; the partly filled result is freed along with out
    // when the exception leaves.
    if (!ok)
        throw DbError(QStringLiteral("Nu este memorie pentru rezultat."));
    return out;
}

int PgResult::rowCount() const
{
    // A default-constructed result reads as having no rows and no columns.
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
    // The name a"b, for example, is sent as "a""b".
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
    // fromRawData wraps the cell without copying it. Text that is not a whole integer, such as
    // "12.5", or one outside the qint64 range gives std::nullopt.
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
    // The server writes booleans as "t" or "f", so any first character other than 't' reads as
    // false.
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
    // numeric is read as a double, so digits beyond a double's precision are lost, and text that
    // fails to parse becomes 0.0.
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
