#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QTableView>

#include <optional>

class FilterHeader;
class IndicatorHeader;
struct GridStyleSheet;

// Paints the rows in the grid's colours: even and odd rows, group header rows.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    GridItemDelegate(const GridStyleSheet& style, QObject* parent = nullptr);

    // Between these two, only the widest answer counts (a column being sized to its contents): a cell whose text
    // cannot be wider than the widest one so far is answered with a smaller width without laying its text out.
    void beginWidthPass() const;
    void endWidthPass() const;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // At least the width sizeHint gives for `text` in `font`; nothing when no bound is known.
    std::optional<int> widthBound(const QFont& font, const QString& text) const;

    const GridStyleSheet& m_style;
    mutable bool m_widthPass = false;
    mutable int m_widest = 0;
    mutable int m_marginBound = -1;
    mutable QFont m_advanceFont;
    mutable QHash<char16_t, qreal> m_advances;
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

    int sizeHintForColumn(int column) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyStyle(const GridStyleSheet& style);

    GridItemDelegate* m_delegate = nullptr;
    FilterHeader* m_filterHeader = nullptr;
    IndicatorHeader* m_indicator = nullptr;
    bool m_enterMovesToNextCell = true;
};
