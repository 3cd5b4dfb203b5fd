#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct pg_result;

enum class ColumnType { Text, Integer, BigInt, Float, Numeric, Boolean, Date, Timestamp, Other };

// The rows a statement returned, read in text form and converted on demand. Copies share the same result, so a
// grid model can keep one without copying the data.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);

    struct Column
    {
        QString name;
        ColumnType type = ColumnType::Text;
    };
    // A value in the server's text form ("42", "2025-09-01"); std::nullopt is NULL.
    using Row = std::vector<std::optional<QByteArray>>;
    // Rows the program made itself, shown like rows a server returned. Other columns are made as text; a value
    // must read as its column's type, as a server's would.
    static PgResult fromRows(const std::vector<Column>& columns, const std::vector<Row>& rows);

    bool isValid() const { return static_cast<bool>(m_result); }
    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    ColumnType columnType(int column) const;
    // -1 when the result has no such column.
    int columnIndex(const QString& name) const;
    // Like columnIndex, but a missing column is a DbError naming it.
    int requireColumn(const QString& name) const;

    bool isNull(int row, int column) const;
    // The value as the server wrote it; empty for NULL.
    QString text(int row, int column) const;
    const char* raw(int row, int column) const;
    int rawLength(int row, int column) const;
    std::optional<qint64> toInt(int row, int column) const;
    std::optional<double> toDouble(int row, int column) const;
    std::optional<bool> toBool(int row, int column) const;
    QDate toDate(int row, int column) const;
    QDateTime toDateTime(int row, int column) const;
    // Typed by the column's type; an invalid QVariant for NULL.
    QVariant value(int row, int column) const;

    // Conveniences by column name (missing column: DbError).
    bool isNull(int row, const QString& column) const { return isNull(row, requireColumn(column)); }
    QString text(int row, const QString& column) const { return text(row, requireColumn(column)); }
    QVariant value(int row, const QString& column) const { return value(row, requireColumn(column)); }

private:
    std::shared_ptr<pg_result> m_result;
};

// Text form of PostgreSQL dates and timestamps ("2025-09-01", "2025-09-01 14:05:09.123456").
QDate parsePgDate(const char* text, int length);
QDateTime parsePgTimestamp(const char* text, int length);
