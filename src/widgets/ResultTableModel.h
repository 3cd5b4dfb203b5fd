#pragma once

#include "GridColumn.h"
#include "db/PgResult.h"

#include <QAbstractTableModel>
#include <vector>

// A fetched result as a read-only table. Values stay in the result and are converted only when a view asks for
// them; the case-folded text that filtering scans is prepared per column on first use.
class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResultTableModel(QObject* parent = nullptr);

    // With no columns given, every field of the result is shown under its own name.
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const { return m_columns; }
    int columnOfField(const QString& field) const;

    void setResult(const PgResult& result);
    const PgResult& result() const { return m_result; }

    // The result's column behind a grid column; -1 when the result lacks its field.
    int resultColumn(int column) const;
    ColumnType columnType(int column) const;

    QString displayText(int row, int column) const;
    // Typed as the field is (QDate, QDateTime, int, double, QString); invalid for NULL.
    QVariant value(int row, int column) const;
    // displayText of every row, case-folded; kept until the next result.
    const std::vector<QString>& foldedTexts(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void resolveColumns();

    GridColumns m_requested;
    GridColumns m_columns;
    PgResult m_result;
    std::vector<int> m_resultColumns;
    std::vector<QString> m_qtFormats;
    mutable std::vector<std::vector<QString>> m_folded;
};
