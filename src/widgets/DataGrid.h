#pragma once

#include "GridColumn.h"
#include "db/PgResult.h"

#include <QStringList>
#include <QWidget>

class GridProxyModel;
class GridTableView;
class QComboBox;
class QFrame;
class QLabel;
class QToolButton;
class ResultTableModel;
struct GridStyleSheet;

// The program's data grid over one fetched result: column headers with a filter row under them, an optional
// grouping panel, a row indicator and a navigator with a record counter ("3 / 120"). Cells are read-only.
//
// Rows are named by their row in result() ("source rows"); the grid's current row is such a row, or -1 when no
// data row is current (empty result, everything filtered out, or a group header row current).
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(const GridStyleSheet& style, QWidget* parent = nullptr);
    ~DataGrid() override;

    // Columns in display order; with none, every field of the result under its own name.
    void setColumns(const GridColumns& columns);
    const GridColumns& columns() const;
    // Fields that identify a row, by which setResult(result) keeps the current row.
    void setKeyFields(const QStringList& fields) { m_keyFields = fields; }
    const QStringList& keyFields() const { return m_keyFields; }

    void setFilterRowVisible(bool visible);
    void setGroupingPanelVisible(bool visible);
    void setEnterMovesToNextCell(bool on);
    // Lets the operator select several rows (Ctrl+click, Shift+click, Ctrl+A); off, a grid selects its current row
    // alone. The current row stays one row either way.
    void setMultiSelection(bool on);
    // The data rows selected and shown, in the grid's order.
    QList<int> selectedRows() const;

    // Shows a new result; filters and grouping stay. The current row stays on the row with the same key (with
    // no key fields: at the same position); otherwise the first row becomes current.
    void setResult(const PgResult& result);
    // Shows a new result with `currentRow` current (the first shown row when it is -1 or filtered out).
    void setResult(const PgResult& result, int currentRow);
    const PgResult& result() const;

    int currentRow() const { return m_currentRow; }
    // Makes a data row current; a row filtered out or out of range is ignored.
    void setCurrentRow(int row);
    // The current row's value of `field` (typed; invalid for NULL or when there is no current row).
    QVariant currentValue(const QString& field) const;

    // Filters `field` as if the text were typed into its filter cell.
    void setFilterText(const QString& field, const QString& text);
    void clearFilters();
    // Groups by `field`; an empty field ungroups.
    void setGroupField(const QString& field);
    QString groupField() const;
    // Data rows that pass the filters.
    int visibleRowCount() const;
    QString counterText() const;

    GridTableView* view() const { return m_view; }
    ResultTableModel* resultModel() const { return m_model; }

Q_SIGNALS:
    // After the current row changed, and after every new result.
    void currentRowChanged(int row);
    // A data row was double-clicked.
    void rowActivated(int row);

private:
    void buildGroupPanel(const GridStyleSheet& style);
    void buildNavigator();
    void columnsChanged();
    // The column that was current before the new result.
    int loadResult(const PgResult& result);
    void showCurrent(int row, int column);
    void placeCurrentAt(int proxyRow, int column);
    void ensureCurrentShown();
    void syncCurrent(bool force);
    void refreshSpans();
    void updateNavigator();
    void moveBy(int step);
    void moveToOrdinal(int ordinal);

    const GridStyleSheet& m_style;
    ResultTableModel* m_model = nullptr;
    GridProxyModel* m_proxy = nullptr;
    GridTableView* m_view = nullptr;
    QFrame* m_groupPanel = nullptr;
    QComboBox* m_groupCombo = nullptr;
    QToolButton* m_navFirst = nullptr;
    QToolButton* m_navPrev = nullptr;
    QToolButton* m_navNext = nullptr;
    QToolButton* m_navLast = nullptr;
    QLabel* m_counter = nullptr;
    QStringList m_keyFields;
    int m_currentRow = -1;
    bool m_sizedToContents = false;
    bool m_loading = false;
};
