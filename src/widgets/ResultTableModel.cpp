/*
 * Wraps a PgResult as a read-only table whose columns are either the requested GridColumns or
 * every field of the result. resolveColumns maps each grid column to a result column and a Qt date
 * format, and it runs inside a model reset whenever columns or result change. Cells are converted
 * from the result on demand: display text for DisplayRole, a typed value for EditRole, and right
 * alignment for numeric types. foldedTexts builds and caches the case-folded display text of a
 * column for the filters.
 */
#include "ResultTableModel.h"

#include "DisplayFormat.h"

namespace {

bool isNumeric(ColumnType type)
{
    return type == ColumnType::Integer || type == ColumnType::BigInt || type == ColumnType::Float
        || type == ColumnType::Numeric;
}

} // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void ResultTableModel::setColumns(const GridColumns& columns)
{
    beginResetModel();
    m_requested = columns;
    resolveColumns();
    endResetModel();
}

void ResultTableModel::setResult(const PgResult& result)
{
    beginResetModel();
    m_result = result;
    resolveColumns();
    endResetModel();
}

void ResultTableModel::resolveColumns()
{
    m_columns = m_requested;
    // With no requested columns, one column is made per result field, titled and keyed by its
    // name.
    if (m_columns.isEmpty()) {
        for (int c = 0; c < m_result.columnCount(); ++c)
            m_columns.append(GridColumn { m_result.columnName(c), {}, {} });
    }
    // All per-column tables are rebuilt to the new column count; emptying m_folded drops text
    // folded from an earlier result or column set.
    m_resultColumns.assign(m_columns.size(), -1);
    m_qtFormats.assign(m_columns.size(), QString());
    m_folded.assign(m_columns.size(), {});
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        // A field missing from the result maps to -1; such a column shows as empty text.
        m_resultColumns[c] = m_result.columnIndex(m_columns[c].field);
        QString format = m_columns[c].displayFormat;
        // An explicit display format wins; otherwise only Date and Timestamp columns get a default
        // format, and other types keep an empty one.
        if (format.isEmpty()) {
            const ColumnType type = columnType(int(c));
            if (type == ColumnType::Date)
                format = kDefaultDateFormat;
            else if (type == ColumnType::Timestamp)
                format = kDefaultDateTimeFormat;
        }
        m_qtFormats[c] = qtDateTimeFormat(format);
    }
}

int ResultTableModel::columnOfField(const QString& field) const
{
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field == field)
            return int(c);
    }
    return -1;
}

int ResultTableModel::resultColumn(int column) const
{
    return column >= 0 && column < int(m_resultColumns.size()) ? m_resultColumns[column] : -1;
}

ColumnType ResultTableModel::columnType(int column) const
{
    const int source = resultColumn(column);
    return source < 0 ? ColumnType::Text : m_result.columnType(source);
}

QString ResultTableModel::displayText(int row, int column) const
{
    const int source = resultColumn(column);
    // A missing field, an out-of-range row and NULL all show as an empty string.
    if (source < 0 || row < 0 || row >= m_result.rowCount() || m_result.isNull(row, source))
        return {};
    switch (m_result.columnType(source)) {
    case ColumnType::Date: {
        const QDate date = m_result.toDate(row, source);
        // A date that does not parse is shown as the result's raw text rather than as an empty
        // string.
        return date.isValid() ? date.toString(m_qtFormats[column]) : m_result.text(row, source);
    }
    case ColumnType::Timestamp: {
        const QDateTime moment = m_result.toDateTime(row, source);
        return moment.isValid() ? moment.toString(m_qtFormats[column]) : m_result.text(row, source);
    }
    case ColumnType::Boolean:
        return *m_result.toBool(row, source) ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return m_result.text(row, source);
    }
}

QVariant ResultTableModel::value(int row, int column) const
{
    const int source = resultColumn(column);
    if (source < 0 || row < 0 || row >= m_result.rowCount())
        return {};
    return m_result.value(row, source);
}

const std::vector<QString>& ResultTableModel::foldedTexts(int column) const
{
    // at() throws std::out_of_range for a column outside the current column set.
    std::vector<QString>& folded = m_folded.at(column);
    const int rows = m_result.rowCount();
    // The cache is filled on first use, or whenever the row count differs; folding every row once
    // lets each keystroke in a filter compare prepared strings.
    if (int(folded.size()) != rows) {
        folded.resize(rows);
        for (int row = 0; row < rows; ++row)
            folded[row] = displayText(row, column).toCaseFolded();
    }
    return folded;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_result.rowCount();
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Integer, BigInt, Float and Numeric columns align right, and all other columns align
        // left.
        return int(isNumeric(columnType(index.column())) ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    // Only horizontal display headers are given; every other role returns an invalid value.
    if (role == Qt::DisplayRole)
        return m_columns[section].headerText();
    return {};
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    // Cells are never editable, and they never have children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
