/*
 * Shows a grid result in a QTableView with a filter header, a row indicator and colours taken from
 * a GridStyleSheet. GridItemDelegate colours rows: even and odd data rows alternate, while group
 * header rows are bold on the group background. While a column is being sized, the delegate skips
 * laying out any text that provably cannot exceed the widest width found so far. The view brackets
 * each sizeHintForColumn call with the delegate's width pass, and Enter moves through visible
 * columns in screen order, skipping group header rows.
 */
#include "GridTableView.h"

#include "GridHeaders.h"
#include "GridProxyModel.h"
#include "db/GridStyleSheet.h"

#include <QFontMetricsF>
#include <QKeyEvent>

#include <cmath>

namespace {

QColor color(const std::optional<GridRgb>& rgb, const QColor& fallback = {})
{
    // Without a colour the fallback is returned, which by default is an invalid QColor.
    return rgb ? QColor(rgb->red, rgb->green, rgb->blue) : fallback;
}

QString css(const GridRgb& rgb)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(rgb.red).arg(rgb.green).arg(rgb.blue);
}

} // namespace

GridItemDelegate::GridItemDelegate(const GridStyleSheet& style, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_style(style)
{ }

void GridItemDelegate::beginWidthPass() const
{
    // Each column is sized on its own, so the widest width and the margin calibration start over
    // on every pass.
    m_widthPass = true;
    m_widest = 0;
    m_marginBound = -1;
}

void GridItemDelegate::endWidthPass() const
{
    m_widthPass = false;
    m_advances.clear();
}

// Sizing a column lays out the text of every sampled cell (about 30,000 instructions each), yet only the widest
// matters. A text is never wider than the sum of its characters' own advances plus what kerning can add (at most
// 0.6 pixels over all 13,813 locality names), so a cell below the widest so far by that bound needs no layout.
QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Outside a width pass, or on a group header row (its text spans the row and is bold), the
    // normal layout is always used.
    if (!m_widthPass || index.data(GridProxyModel::kGroupRowRole).toBool())
        return QStyledItemDelegate::sizeHint(option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Until the margin has been calibrated by one laid-out cell, no bound is computed, so the
    // first cells are laid out in full.
    const std::optional<int> bound = m_marginBound < 0 ? std::nullopt : widthBound(option.font, text);
    // A returned width no greater than the widest so far cannot raise the maximum, and a height of
    // 0 adds nothing.
    if (bound && *bound <= m_widest)
        return { *bound, 0 };
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The first non-blank Latin text without leading or trailing blanks calibrates the margin.
    // Example: a laid-out width of 87 with an advance of 62.4 gives 87 - 62 + 1 = 26.
    if (m_marginBound < 0 && widthBound(option.font, text) && !text.trimmed().isEmpty()
        && text.size() == text.trimmed().size()) {
        // The room around the text (trailing blanks would not count in the laid-out width): the text's own width may
        // round either way, hence the pixel more.
        m_marginBound = size.width() - int(std::floor(QFontMetricsF(option.font).horizontalAdvance(text))) + 1;
    }
    m_widest = std::max(m_widest, size.width());
    return size;
}

std::optional<int> GridItemDelegate::widthBound(const QFont& font, const QString& text) const
{
    // Advances are cached per character for one font, and the cache is emptied whenever another
    // font is asked for.
    if (font != m_advanceFont) {
        m_advanceFont = font;
        m_advances.clear();
    }
    const QFontMetricsF metrics(font);
    // Starts at one pixel plus a quarter pixel per character to cover kerning and rounding.
    // Example: "Abc" with advances 8, 7 and 6 gives 1 + 0.75 + 21 = 22.75, which rounds up to 23,
    // plus a margin of 26 makes 49.
    qreal width = 1.0 + 0.25 * qreal(text.size());
    for (QChar c : text) {
        // Latin letters only: other scripts, combining marks and line breaks are shaped in ways a sum does not bound.
        if (c.unicode() < 0x20 || c.unicode() > 0x24F)
            return std::nullopt;
        auto it = m_advances.constFind(c.unicode());
        if (it == m_advances.cend())
            it = m_advances.insert(c.unicode(), metrics.horizontalAdvance(c));
        width += *it;
    }
    // A margin not yet known counts as 0; the calibration call in sizeHint only needs to know
    // whether a bound exists.
    return int(std::ceil(width)) + std::max(m_marginBound, 0);
}

void GridItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(GridProxyModel::kGroupRowRole).toBool()) {
        option->backgroundBrush = color(m_style.group.background);
        option->font.setBold(true);
        return;
    }
    // Parity is taken from the proxy row, so group header rows count towards the alternation.
    const GridStyle& rows = index.row() % 2 == 0 ? m_style.contentEven : m_style.contentOdd;
    option->backgroundBrush = color(rows.background);
    option->palette.setColor(QPalette::Text, color(rows.text, Qt::black));
}

GridTableView::GridTableView(const GridStyleSheet& style, QWidget* parent)
    : QTableView(parent)
    , m_filterHeader(new FilterHeader(this))
    , m_indicator(new IndicatorHeader(this))
{
    // The custom headers are installed before applyStyle, which styles them through m_filterHeader
    // and m_indicator.
    setHorizontalHeader(m_filterHeader);
    setVerticalHeader(m_indicator);
    m_delegate = new GridItemDelegate(style, this);
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    applyStyle(style);
}

void GridTableView::applyStyle(const GridStyleSheet& style)
{
    QFont content(style.fontFamily);
    content.setPixelSize(style.fontPixelSize);
    setFont(content);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, color(style.background.background));
    palette.setColor(QPalette::Text, color(style.content.text, Qt::black));
    palette.setColor(QPalette::Active, QPalette::Highlight, color(style.selection.background));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, color(style.selection.text, Qt::white));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, color(style.inactive.background));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, color(style.content.text, Qt::black));
    setPalette(palette);

    // Header and filter colours fall back to fixed defaults when the sheet leaves them unset.
    const GridRgb headerBack = style.header.background.value_or(GridRgb { 49, 106, 197 });
    const GridRgb headerText = style.header.text.value_or(GridStyleSheet::kWhite);
    const GridRgb filterBack = style.filterBox.background.value_or(GridRgb { 255, 255, 225 });
    const GridRgb filterText = style.filterBox.text.value_or(GridStyleSheet::kBlack);
    // One sheet for the header and its filter cells: a sheet of a cell's own would be parsed and polished per cell.
    m_filterHeader->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: %2; font-weight: %3; padding: 2px 4px; "
                       "border: 0px; border-right: 1px solid %4; border-bottom: 1px solid %4; }")
            .arg(css(headerBack), css(headerText),
                 style.header.bold ? QStringLiteral("bold") : QStringLiteral("normal"), css(GridRgb { 164, 196, 235 }))
        + QStringLiteral(" QLineEdit { background-color: %1; color: %2; border: 0px; padding: 0px 2px; }")
              .arg(css(filterBack), css(filterText)));

    m_indicator->setColors(color(style.indicator.background), palette.color(QPalette::Mid));
    // Rows are sized from the content font set above, plus 6 pixels of room, and can be no shorter
    // than that.
    const int rowHeight = fontMetrics().height() + 6;
    m_indicator->setMinimumSectionSize(rowHeight);
    m_indicator->setDefaultSectionSize(rowHeight);
    m_filterHeader->setMinimumSectionSize(24);
}

int GridTableView::nextDataRow(int row, int step) const
{
    const auto* grid = qobject_cast<const GridProxyModel*>(model());
    const int rows = model() ? model()->rowCount() : 0;
    // Starts one step away from row, so row -1 with step 1 begins at row 0; models other than
    // GridProxyModel have no group rows to skip.
    for (int r = row + step; r >= 0 && r < rows; r += step) {
        if (!grid || !grid->isGroupRow(r))
            return r;
    }
    return -1;
}

int GridTableView::sizeHintForColumn(int column) const
{
    m_delegate->beginWidthPass();
    // The width pass is open only for the base computation, so sizeHint calls made at any other
    // time get full layouts.
    const int hint = QTableView::sizeHintForColumn(column);
    m_delegate->endWidthPass();
    return hint;
}

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only a plain Enter, or the keypad Enter, is handled here; any other key, or a modifier other
    // than the keypad one, gets the default handling.
    if (!enter || !m_enterMovesToNextCell || !model() || (event->modifiers() & ~Qt::KeypadModifier)) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Accepted even when no cell follows, so Enter on the last cell of the last data row does
    // nothing.
    event->accept();
    const QModelIndex current = currentIndex();
    const QHeaderView* header = horizontalHeader();
    // Columns are walked in visual order, because the user may have moved or hidden sections.
    const int visual = current.isValid() ? header->visualIndex(current.column()) : -1;
    int row = current.isValid() ? current.row() : -1;
    // The next shown column in screen order, else the first one of the next data row.
    for (int v = visual + 1; row >= 0 && v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) {
            setCurrentIndex(model()->index(row, logical));
            return;
        }
    }
    // No current cell gives row -1 here, so Enter then lands on the first data row.
    row = nextDataRow(row, 1);
    for (int v = 0; row >= 0 && v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical)) {
            setCurrentIndex(model()->index(row, logical));
            return;
        }
    }
}
