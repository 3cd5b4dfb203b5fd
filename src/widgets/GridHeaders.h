#pragma once

#include <QHeaderView>
#include <QList>

class QLineEdit;

// The column header with the filter row under it: one line edit per column, named "filter_" + the column's field,
// kept under its section while columns are resized, moved or scrolled.
class FilterHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit FilterHeader(QWidget* parent = nullptr);

    void setFilterRowVisible(bool visible);
    // Re-creates the cells when the fields differ from the current ones; typed text is dropped with them.
    void setFields(const QStringList& fields);
    QLineEdit* filterCell(int logicalIndex) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void filterEdited(int logicalIndex, const QString& text);
    // The operator is about to type into a cell.
    void filterCellFocused(int logicalIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void updateGeometries() override;

private:
    int filterHeight() const;
    void placeCells();

    bool m_visible = true;
    QStringList m_fields;
    QList<QLineEdit*> m_cells;
};

// The row indicator: a narrow column that marks the current row with a triangle.
class IndicatorHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit IndicatorHeader(QWidget* parent = nullptr);

    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    void setColors(const QColor& background, const QColor& border);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_currentRow = -1;
    QColor m_background;
    QColor m_border;
};
