#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

class FilterHeader;
class IndicatorHeader;
struct GridStyleSheet;

// Paints the rows in the grid's colours: even and odd rows, group header rows.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    GridItemDelegate(const GridStyleSheet& style, QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const GridStyleSheet& m_style;
};

// The table part of a DataGrid: read-only cells, whole-row selection, a row indicator and, optionally, Enter
// moving to the next cell (on to the next row after the last column).
class GridTableView : public QTableView
{
    Q_OBJECT

public:
    explicit GridTableView(const GridStyleSheet& style, QWidget* parent = nullptr);

    FilterHeader* filterHeader() const { return m_filterHeader; }
    IndicatorHeader* indicatorHeader() const { return m_indicator; }
    void setEnterMovesToNextCell(bool on) { m_enterMovesToNextCell = on; }

    // The next or previous row that holds data (group header rows are skipped); -1 when there is none.
    int nextDataRow(int row, int step) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyStyle(const GridStyleSheet& style);

    FilterHeader* m_filterHeader = nullptr;
    IndicatorHeader* m_indicator = nullptr;
    bool m_enterMovesToNextCell = true;
};
