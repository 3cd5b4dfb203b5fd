/*
 * Builds the key of one result row from named fields, and finds the first row whose fields hold a
 * given key. Values are compared exactly as the server wrote them, and NULL counts as its own
 * value.
 */
#include "RowKey.h"

RowKey rowKey(const PgResult& result, int row, const QStringList& keyFields)
{
    RowKey key;
    // A row out of range gives an empty key. findRowByKey refuses an empty key whenever the field
    // list is not empty, because the sizes differ.
    if (row < 0 || row >= result.rowCount())
        return key;
    for (const QString& field : keyFields) {
        const int column = result.columnIndex(field);
        // A field missing from the result is recorded as nullopt, the same as a NULL value.
        if (column < 0 || result.isNull(row, column))
            key.append(std::nullopt);
        else
            key.append(result.text(row, column));
    }
    return key;
}

int findRowByKey(const PgResult& result, const QStringList& keyFields, const RowKey& key)
{
    if (keyFields.isEmpty() || key.size() != keyFields.size())
        return -1;
    QList<int> columns;
    for (const QString& field : keyFields) {
        const int column = result.columnIndex(field);
        if (column < 0)
            return -1;
        columns.append(column);
    }
    for (int row = 0; row < result.rowCount(); ++row) {
        bool same = true;
        for (qsizetype i = 0; same && i < columns.size(); ++i) {
            // A NULL cell matches only a nullopt entry, and a non-NULL cell only equal text, so a
            // NULL never matches "".
            same = result.isNull(row, columns[i]) ? !key[i].has_value()
                                                  : key[i].has_value() && result.text(row, columns[i]) == *key[i];
        }
        if (same)
            return row;
    }
    return -1;
}
