/*
 * Shows a PgResult in a table view through a ResultTableModel and a GridProxyModel that filters
 * and groups it, with a grouping panel above the view and a record navigator below. Rows come in
 * three kinds: source rows of the result, proxy rows of the view (which include group heading
 * rows, whose source row is negative), and data ordinals that count only document rows in view
 * order; the proxy converts between them. The current source row is kept in m_currentRow and
 * announced by syncCurrent, reached directly or through the selection model's currentChanged.
 * m_loading hides the passing states of the current index while a result loads.
 */
#include "DataGrid.h"

#include "GridExport.h"
#include "GridHeaders.h"
#include "GridProxyModel.h"
#include "GridTableView.h"
#include "ResultTableModel.h"
#include "RowKey.h"
#include "db/GridStyleSheet.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper bound in pixels applied to each column after the one-time fit to contents in loadResult.
constexpr int kMaxAutoColumnWidth = 320;

} // namespace

DataGrid::DataGrid(const GridStyleSheet& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_model(new ResultTableModel(this))
    , m_proxy(new GridProxyModel(this))
    , m_view(new GridTableView(style, this))
{
    // The view sees only the proxy, so every row number taken from the view below is a proxy row.
    m_proxy->setResultModel(m_model);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_proxy);
    // Sizing a column lays out the text of every sampled cell (about 30,000 instructions each); two screens of rows
    // are enough to size it, and 200 rows made the first showing of a list cost more than reading it.
    m_view->horizontalHeader()->setResizeContentsPrecision(50);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildGroupPanel(style);
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_view, 1);
    // It appends to this widget's layout, so it must run after the layout is made and the view
    // added; that puts the navigator below the view.
    buildNavigator();

    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // While a new result loads, the current index passes through "none"; listeners hear only the outcome.
        if (!m_loading)
            syncCurrent(false);
    });
    // Typing in a filter cell can hide the current row; ensureCurrentShown then moves the current
    // cell to the first shown row.
    connect(m_view->filterHeader(), &FilterHeader::filterEdited, this, [this](int column, const QString& text) {
        m_proxy->setFilterText(column, text);
        ensureCurrentShown();
    });
    // Preparing a column's text for filtering takes a moment on big results; do it before the first key arrives.
    connect(m_view->filterHeader(), &FilterHeader::filterCellFocused, this,
            [this](int column) { m_model->foldedTexts(column); });
    // Heading spans are tied to proxy row numbers, so they are redone whenever the proxy reorders
    // or resets.
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &DataGrid::refreshSpans);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::refreshSpans);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A group heading has no source row, so double-clicking it emits nothing.
        const int row = m_proxy->sourceRow(index.row());
        if (row >= 0)
            Q_EMIT rowActivated(row);
    });
    // With no columns yet, this prepares an empty filter row and a combo holding only the
    // no-grouping item; the counter shows 0 / 0.
    columnsChanged();
    updateNavigator();
    GridExport::addTo(this);
}

DataGrid::~DataGrid() = default;

void DataGrid::buildGroupPanel(const GridStyleSheet& style)
{
    m_groupPanel = new QFrame(this);
    m_groupPanel->setObjectName(QStringLiteral("groupPanel"));
    m_groupPanel->setAutoFillBackground(true);
    QPalette palette = m_groupPanel->palette();
    // Without a configured background the palette keeps its own window colour; the text is black
    // in either case.
    if (style.groupByBox.background) {
        const GridRgb& rgb = *style.groupByBox.background;
        palette.setColor(QPalette::Window, QColor(rgb.red, rgb.green, rgb.blue));
    }
    palette.setColor(QPalette::WindowText, Qt::black);
    m_groupPanel->setPalette(palette);
    auto* layout = new QHBoxLayout(m_groupPanel);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(new QLabel(QStringLiteral("Grupare dupa coloana:"), m_groupPanel));
    m_groupCombo = new QComboBox(m_groupPanel);
    m_groupCombo->setObjectName(QStringLiteral("groupColumn"));
    layout->addWidget(m_groupCombo);
    layout->addStretch(1);
    // activated is emitted only for the operator's choice, not for setCurrentIndex, so resyncing
    // the combo below never regroups the grid.
    connect(m_groupCombo, &QComboBox::activated, this,
            [this](int item) { setGroupField(m_groupCombo->itemData(item).toString()); });
    m_groupPanel->setVisible(false);
}

void DataGrid::buildNavigator()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("navigator"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(1);
    auto button = [bar, layout](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        layout->addWidget(b);
        return b;
    };
    m_navFirst = button("navFirst", QStringLiteral("|\u25C0"), QStringLiteral("Prima inregistrare"));
    m_navPrev = button("navPrev", QStringLiteral("\u25C0"), QStringLiteral("Inregistrarea anterioara"));
    m_navNext = button("navNext", QStringLiteral("\u25B6"), QStringLiteral("Inregistrarea urmatoare"));
    m_navLast = button("navLast", QStringLiteral("\u25B6|"), QStringLiteral("Ultima inregistrare"));
    m_counter = new QLabel(bar);
    m_counter->setObjectName(QStringLiteral("navCounter"));
    m_counter->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_counter);
    layout->addStretch(1);
    connect(m_navFirst, &QToolButton::clicked, this, [this] { moveToOrdinal(0); });
    connect(m_navPrev, &QToolButton::clicked, this, [this] { moveBy(-1); });
    connect(m_navNext, &QToolButton::clicked, this, [this] { moveBy(1); });
    // updateNavigator disables this button when no row is shown, so the ordinal reached here is at
    // least 0.
    connect(m_navLast, &QToolButton::clicked, this, [this] { moveToOrdinal(m_proxy->dataRowCount() - 1); });
    static_cast<QVBoxLayout*>(this->layout())->addWidget(bar);
}

void DataGrid::setColumns(const GridColumns& columns)
{
    m_model->setColumns(columns);
    columnsChanged();
}

const GridColumns& DataGrid::columns() const
{
    return m_model->columns();
}

void DataGrid::columnsChanged()
{
    QStringList fields;
    for (const GridColumn& column : m_model->columns())
        fields.append(column.field);
    m_view->filterHeader()->setFields(fields);
    // The grouped field is read before the combo is cleared, so it can be selected again by field
    // name; a field no longer present gives -1 from findData and item 0.
    const QString grouped = groupField();
    m_groupCombo->clear();
    // Item data is the field name; the empty string stands for no grouping, which setGroupField
    // maps to column -1.
    m_groupCombo->addItem(QStringLiteral("(fara grupare)"), QString());
    for (const GridColumn& column : m_model->columns())
        m_groupCombo->addItem(column.headerText(), column.field);
    m_groupCombo->setCurrentIndex(std::max(0, m_groupCombo->findData(grouped)));
    // Until real rows arrive, columns are as wide as their headers.
    if (!m_sizedToContents) {
        const QFontMetrics metrics(m_view->horizontalHeader()->font());
        for (int c = 0; c < m_model->columnCount(); ++c) {
            // Example: a header 30 pixels wide gets the 60-pixel minimum; one 100 pixels wide gets
            // 124.
            const int width = metrics.horizontalAdvance(m_model->columns()[c].headerText()) + 24;
            m_view->setColumnWidth(c, std::max(width, 60));
        }
    }
}

void DataGrid::setFilterRowVisible(bool visible)
{
    m_view->filterHeader()->setFilterRowVisible(visible);
}

void DataGrid::setGroupingPanelVisible(bool visible)
{
    // Set when first needed: it builds the combo's popup, which a grid without the panel never uses.
    if (visible)
        m_groupCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_groupPanel->setVisible(visible);
}

void DataGrid::setEnterMovesToNextCell(bool on)
{
    m_view->setEnterMovesToNextCell(on);
}

void DataGrid::setResult(const PgResult& result)
{
    // The key of the current line must be taken from the old result before loadResult replaces it.
    const RowKey key = rowKey(m_model->result(), m_currentRow, m_keyFields);
    const QModelIndex current = m_view->currentIndex();
    const int ordinal = current.isValid() ? m_proxy->dataOrdinal(current.row()) : -1;
    const int column = loadResult(result);
    int row = -1;
    // With key fields the line with the same key values is sought in the new result. Otherwise the
    // position is kept: the same data ordinal, clamped to the last shown row; if the 8th shown row
    // was current and 5 rows now show, the 5th becomes current.
    if (!m_keyFields.isEmpty())
        row = findRowByKey(result, m_keyFields, key);
    else if (ordinal >= 0)
        row = m_proxy->sourceRow(m_proxy->rowOfDataOrdinal(std::min(ordinal, m_proxy->dataRowCount() - 1)));
    // A key not found, or a row not shown, falls back to the first shown row in showCurrent.
    showCurrent(row, column);
}

void DataGrid::setResult(const PgResult& result, int currentRow)
{
    showCurrent(currentRow, loadResult(result));
}

int DataGrid::loadResult(const PgResult& result)
{
    // The current column survives the reload; -1, with no current cell, becomes 0.
    const int column = std::max(0, m_view->currentIndex().column());
    const int columns = m_model->columnCount();
    // Resetting the model moves the current index through "none"; with m_loading set the
    // currentChanged handler stays silent, and only the final syncCurrent reports.
    m_loading = true;
    m_model->setResult(result);
    m_loading = false;
    // A result that brings a different column count needs new filter fields and grouping items.
    if (m_model->columnCount() != columns)
        columnsChanged();
    // Widths are fitted to contents once, at the first result with rows; later results keep the
    // widths, including any the operator changed.
    if (!m_sizedToContents && m_model->rowCount() > 0) {
        m_view->resizeColumnsToContents();
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_view->setColumnWidth(c, std::min(m_view->columnWidth(c), kMaxAutoColumnWidth));
        m_sizedToContents = true;
    }
    return column;
}

void DataGrid::showCurrent(int row, int column)
{
    int proxyRow = m_proxy->rowOfSourceRow(row);
    // A row with no proxy row, filtered away or -1, gives way to the first shown data row; if that
    // is negative too, placeCurrentAt clears the selection.
    if (proxyRow < 0)
        proxyRow = m_proxy->rowOfDataOrdinal(0);
    m_loading = true;
    placeCurrentAt(proxyRow, column);
    m_loading = false;
    // Forced, because even with the same row number the data under it is new.
    syncCurrent(true);
}

const PgResult& DataGrid::result() const
{
    return m_model->result();
}

void DataGrid::setCurrentRow(int row)
{
    // A row with no proxy row leaves the current cell where it is.
    const int proxyRow = m_proxy->rowOfSourceRow(row);
    if (proxyRow >= 0)
        placeCurrentAt(proxyRow, std::max(0, m_view->currentIndex().column()));
}

QVariant DataGrid::currentValue(const QString& field) const
{
    return m_model->value(m_currentRow, m_model->columnOfField(field));
}

void DataGrid::setFilterText(const QString& field, const QString& text)
{
    // With an editor cell for the column the text goes into the cell, so the filter row shows it;
    // without one the proxy is filtered directly.
    QLineEdit* cell = m_view->filterHeader()->filterCell(m_model->columnOfField(field));
    if (cell) {
        cell->setText(text);
    } else {
        m_proxy->setFilterText(m_model->columnOfField(field), text);
        ensureCurrentShown();
    }
}

void DataGrid::clearFilters()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (QLineEdit* cell = m_view->filterHeader()->filterCell(c))
            cell->clear();
    }
    // The proxy is cleared as well, so filters set without an editor cell are dropped too.
    m_proxy->clearFilters();
    ensureCurrentShown();
}

void DataGrid::setGroupField(const QString& field)
{
    // Empty field means no grouping; the combo is then resynced from the column the proxy actually
    // groups by.
    m_proxy->setGroupColumn(field.isEmpty() ? -1 : m_model->columnOfField(field));
    m_groupCombo->setCurrentIndex(std::max(0, m_groupCombo->findData(groupField())));
    ensureCurrentShown();
}

void DataGrid::setMultiSelection(bool on)
{
    m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> proxyRows;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows())
        proxyRows << index.row();
    // Sorted so the result rows come in view order, not in the order they were selected.
    std::sort(proxyRows.begin(), proxyRows.end());
    QList<int> rows;
    for (const int proxyRow : proxyRows) {
        // A group's heading row is selected with the rest by Ctrl+A; it is no document.
        const int row = m_proxy->sourceRow(proxyRow);
        if (row >= 0)
            rows << row;
    }
    return rows;
}

QString DataGrid::groupField() const
{
    const int column = m_proxy->groupColumn();
    return column < 0 ? QString() : m_model->columns().value(column).field;
}

int DataGrid::visibleRowCount() const
{
    return m_proxy->dataRowCount();
}

QString DataGrid::counterText() const
{
    return m_counter->text();
}

void DataGrid::placeCurrentAt(int proxyRow, int column)
{
    // Clearing the selection model also drops the current index, so the next sync reports row -1.
    if (proxyRow < 0) {
        m_view->selectionModel()->clear();
        return;
    }
    // The column is clamped to the last proxy column, and to 0 when there are no columns.
    const QModelIndex index = m_proxy->index(proxyRow, std::min(column, std::max(0, m_proxy->columnCount() - 1)));
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

// After the filter or the grouping changed: a current row that is gone gives way to the first shown row.
void DataGrid::ensureCurrentShown()
{
    const QModelIndex current = m_view->currentIndex();
    // With no current cell the first shown row becomes current at column 0.
    if (!current.isValid())
        placeCurrentAt(m_proxy->rowOfDataOrdinal(0), 0);
    else
        m_view->scrollTo(current);
    syncCurrent(false);
}

void DataGrid::syncCurrent(bool force)
{
    const QModelIndex current = m_view->currentIndex();
    // The indicator header marks a proxy row, so a group heading can carry the mark while no
    // document is current.
    m_view->indicatorHeader()->setCurrentRow(current.isValid() ? current.row() : -1);
    const int row = current.isValid() ? m_proxy->sourceRow(current.row()) : -1;
    updateNavigator();
    // Without force, only a change of source row is announced; the navigator is refreshed in any
    // case.
    if (row == m_currentRow && !force)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

void DataGrid::refreshSpans()
{
    m_view->clearSpans();
    // Each heading row spans the full width; with fewer than two columns there is nothing to
    // merge.
    if (m_proxy->groupColumn() < 0 || m_proxy->columnCount() < 2)
        return;
    const QList<int> rows = m_proxy->groupRows();
    for (int row : rows)
        m_view->setSpan(row, 0, 1, m_proxy->columnCount());
}

void DataGrid::moveBy(int step)
{
    const QModelIndex current = m_view->currentIndex();
    // With no current cell any step lands on the first shown data row; a negative answer, with no
    // row that way, leaves the current cell unchanged.
    const int row = current.isValid() ? m_view->nextDataRow(current.row(), step) : m_proxy->rowOfDataOrdinal(0);
    if (row >= 0)
        placeCurrentAt(row, std::max(0, current.column()));
    // Focus goes back to the view after a navigator click, so the arrow keys keep moving the
    // current row.
    m_view->setFocus();
}

void DataGrid::moveToOrdinal(int ordinal)
{
    const int row = m_proxy->rowOfDataOrdinal(ordinal);
    if (row >= 0)
        placeCurrentAt(row, std::max(0, m_view->currentIndex().column()));
    m_view->setFocus();
}

void DataGrid::updateNavigator()
{
    const int rows = m_proxy->dataRowCount();
    const QModelIndex current = m_view->currentIndex();
    const int ordinal = current.isValid() ? m_proxy->dataOrdinal(current.row()) : -1;
    // One-based ordinal over the shown data rows: the third of 10 shows "3 / 10"; with no current
    // cell it shows "0 / 10".
    m_counter->setText(QStringLiteral("%1 / %2").arg(ordinal + 1).arg(rows));
    // First and Prev are off at ordinal 0, Next and Last at the last row; with no current cell
    // (-1) all four stay on while rows show.
    m_navFirst->setEnabled(rows > 0 && ordinal != 0);
    m_navPrev->setEnabled(rows > 0 && ordinal != 0);
    m_navNext->setEnabled(rows > 0 && ordinal != rows - 1);
    m_navLast->setEnabled(rows > 0 && ordinal != rows - 1);
}
