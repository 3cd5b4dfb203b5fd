/*
 * Holds two header views for the grid. FilterHeader paints the usual header in its upper part and
 * lays one line edit per logical column across a strip at the bottom. It moves those edits
 * whenever sections are resized, moved or laid out again, and reports typing and focus by logical
 * index. IndicatorHeader paints each row section as a plain box, draws a triangle on the current
 * row, and repaints just the rows that change.
 */
#include "GridHeaders.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

FilterHeader::FilterHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeCells);
    connect(this, &QHeaderView::sectionMoved, this, &FilterHeader::placeCells);
}

void FilterHeader::setFilterRowVisible(bool visible)
{
    m_visible = visible;
    for (QLineEdit* cell : std::as_const(m_cells))
        cell->setVisible(visible);
    updateGeometry();
    placeCells();
}

void FilterHeader::setFields(const QStringList& fields)
{
    // Equal fields keep the existing cells, so text already typed survives a call that changes
    // nothing.
    if (fields == m_fields)
        return;
    qDeleteAll(m_cells);
    m_cells.clear();
    m_fields = fields;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // Cells live on the viewport, so they are clipped to it and placed in viewport coordinates
        // like the sections.
        auto* cell = new QLineEdit(viewport());
        cell->setObjectName(QStringLiteral("filter_") + fields[i]);
        cell->setFrame(false);
        cell->setVisible(m_visible);
        // A cell's logical index is its position in `fields` and is fixed in the signal's lambda
        // when the cell is made.
        const int logical = int(i);
        cell->installEventFilter(this);
        connect(cell, &QLineEdit::textChanged, this,
                [this, logical](const QString& text) { Q_EMIT filterEdited(logical, text); });
        m_cells.append(cell);
    }
    updateGeometry();
    placeCells();
}

bool FilterHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const qsizetype index = m_cells.indexOf(static_cast<QLineEdit*>(watched));
        if (index >= 0)
            Q_EMIT filterCellFocused(int(index));
    }
    // The focus event is only observed and then passed on to the base class.
    return QHeaderView::eventFilter(watched, event);
}

QLineEdit* FilterHeader::filterCell(int logicalIndex) const
{
    return logicalIndex >= 0 && logicalIndex < m_cells.size() ? m_cells[logicalIndex] : nullptr;
}

int FilterHeader::filterHeight() const
{
    if (!m_visible)
        return 0;
    // The strip is the font height plus 6 pixels, and 0 while hidden, so sizeHint and paintSection
    // get back the full header height.
    return fontMetrics().height() + 6;
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += filterHeight();
    return size;
}

void FilterHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Sections are drawn above the strip, leaving the bottom filterHeight() pixels for the cells.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -filterHeight()), logicalIndex);
}

void FilterHeader::updateGeometries()
{
    QHeaderView::updateGeometries();
    placeCells();
}

void FilterHeader::placeCells()
{
    const int height = filterHeight();
    // The strip sits at the bottom of the viewport; each cell is one pixel narrower and shorter
    // than its slot so the grid lines stay visible.
    const int top = viewport()->height() - height;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        QLineEdit* cell = m_cells[i];
        const int logical = int(i);
        // Cells whose column does not exist yet or is hidden are hidden; sectionViewportPosition
        // already accounts for scrolling and moved sections.
        const bool shown = m_visible && logical < count() && !isSectionHidden(logical);
        if (shown)
            cell->setGeometry(sectionViewportPosition(logical), top, sectionSize(logical) - 1, height - 1);
        cell->setVisible(shown);
    }
}

IndicatorHeader::IndicatorHeader(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

void IndicatorHeader::setCurrentRow(int row)
{
    if (row == m_currentRow)
        return;
    const int previous = m_currentRow;
    m_currentRow = row;
    // Only the old and new rows are repainted; -1 or a row past the count is skipped by the range
    // check.
    for (int section : { previous, row }) {
        if (section >= 0 && section < count())
            viewport()->update(0, sectionViewportPosition(section), viewport()->width(), sectionSize(section));
    }
}

void IndicatorHeader::setColors(const QColor& background, const QColor& border)
{
    m_background = background;
    m_border = border;
    viewport()->update();
}

QSize IndicatorHeader::sizeHint() const
{
    // The indicator column is the font height plus 2 pixels wide.
    return { fontMetrics().height() + 2, defaultSectionSize() };
}

void IndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, m_background);
    painter->setPen(m_border);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    if (logicalIndex == m_currentRow) {
        // Half the smaller side sets the size: a 16 by 20 section gives 8, so the right-pointing
        // triangle runs from 2.7 pixels left of centre to 4 right, 4 above and below.
        const int side = std::min(rect.width(), rect.height()) / 2;
        const QPointF centre = QRectF(rect).center();
        QPainterPath triangle;
        triangle.moveTo(centre.x() - side / 3.0, centre.y() - side / 2.0);
        triangle.lineTo(centre.x() + side / 2.0, centre.y());
        triangle.lineTo(centre.x() - side / 3.0, centre.y() + side / 2.0);
        triangle.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(triangle, Qt::black);
    }
    painter->restore();
}
