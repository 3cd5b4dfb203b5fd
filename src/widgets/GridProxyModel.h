#pragma once

#include <QAbstractProxyModel>
#include <QHash>
#include <QStringList>
#include <vector>

class ResultTableModel;

// What a grid shows of its result: the rows that pass the filter cells (case-insensitive, text anywhere in the shown
// value), optionally grouped by one column under group header rows. A keystroke in a filter cell is one pass over
// prepared text, and only over the rows still shown when the new text narrows the old one.
class GridProxyModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    // True on a group header row.
    static constexpr int kGroupRowRole = Qt::UserRole + 1;

    explicit GridProxyModel(QObject* parent = nullptr);

    void setResultModel(ResultTableModel* model);
    ResultTableModel* resultModel() const { return m_model; }

    void setFilterText(int column, const QString& text);
    QString filterText(int column) const;
    void clearFilters();

    // -1 shows the rows ungrouped.
    void setGroupColumn(int column);
    int groupColumn() const { return m_groupColumn; }

    bool isGroupRow(int row) const;
    // -1 for a group row or a row out of range.
    int sourceRow(int row) const;
    // -1 when the source row is filtered out.
    int rowOfSourceRow(int sourceRow) const;
    // Data rows only; group header rows are not counted.
    int dataRowCount() const { return int(m_dataRows.size()); }
    int dataOrdinal(int row) const;
    int rowOfDataOrdinal(int ordinal) const;
    QList<int> groupRows() const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Group
    {
        QString label;
        int count = 0;
    };

    void sourceAboutToBeReset();
    void sourceReset();
    // Re-filters (all rows, or only those shown when `narrowing`) and re-lays the rows out, keeping persistent
    // indexes on the rows they were on.
    void relayout(bool narrowing);
    void filterRows(bool narrowing);
    void layoutRows();

    ResultTableModel* m_model = nullptr;
    QStringList m_filters; // case-folded, one per column
    int m_groupColumn = -1;

    std::vector<int> m_accepted; // source rows passing the filter, in source order
    std::vector<int> m_rows; // per shown row: a source row, or -(group + 1) for a group header
    std::vector<int> m_dataRows; // shown rows that are data rows, ascending
    std::vector<int> m_sourceToRow; // per source row: its shown row or -1
    std::vector<Group> m_groups;
    QHash<QString, int> m_groupRowByLabel;
};
