/*
 * Presents the rows of a ResultTableModel that pass per-column substring filters, optionally
 * grouped by one column, with a header row inserted before each group's rows. Filtering fills
 * m_accepted with source rows. layoutRows then builds m_rows, the shown rows, where a negative
 * entry marks a group header, together with the reverse maps m_dataRows, m_sourceToRow and
 * m_groupRowByLabel. Every change to filters or grouping goes through relayout, which wraps both
 * passes in layout signals and moves persistent indexes. Source resets are bracketed so that the
 * layout is rebuilt between the source's reset signals.
 */
#include "GridProxyModel.h"

#include "ResultTableModel.h"

#include <QPartialOrdering>
#include <algorithm>
#include <numeric>

namespace {

// Group order: empty values first, then by the typed value; text without regard to case.
bool groupLess(const QVariant& a, const QVariant& b)
{
    // Invalid values (NULLs) sort before all others; two invalid values compare equal, because the
    // expression is then false both ways.
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    // Two strings compare without regard to case, so "apple" and "Banana" keep alphabetical order.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
    // Pairs that QVariant cannot order give Unordered, which is not Less, so the stable sort
    // leaves such groups in first-seen order.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace

GridProxyModel::GridProxyModel(QObject* parent)
    : QAbstractProxyModel(parent)
{ }

void GridProxyModel::setResultModel(ResultTableModel* model)
{
    // The whole swap sits inside one reset, so views never see the old row maps paired with the
    // new source.
    beginResetModel();
    // Drops only this proxy's connections to the old source, so its reset signals no longer reach
    // sourceAboutToBeReset and sourceReset.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    QAbstractProxyModel::setSourceModel(model);
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &GridProxyModel::sourceAboutToBeReset);
        connect(m_model, &QAbstractItemModel::modelReset, this, &GridProxyModel::sourceReset);
    }
    // Filters and grouping belong to the previous model's columns, so they start empty and
    // ungrouped; a full filter pass follows because m_accepted holds old source rows.
    m_filters.clear();
    m_groupColumn = -1;
    filterRows(false);
    layoutRows();
    endResetModel();
}

void GridProxyModel::sourceAboutToBeReset()
{
    beginResetModel();
}

void GridProxyModel::sourceReset()
{
    // The new result may have fewer columns: filters and a group column beyond the end are dropped
    // so that filterRows and layoutRows index only existing columns.
    const int columns = m_model->columnCount();
    while (m_filters.size() > columns)
        m_filters.removeLast();
    if (m_groupColumn >= columns)
        m_groupColumn = -1;
    // Source rows were replaced, so the previous m_accepted is meaningless and every row is
    // filtered again.
    filterRows(false);
    layoutRows();
    endResetModel();
}

void GridProxyModel::setFilterText(int column, const QString& text)
{
    // An out-of-range column is ignored; m_filters grows on demand with empty entries, which
    // filterRows treats as inactive.
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    while (m_filters.size() <= column)
        m_filters.append(QString());
    const QString folded = text.toCaseFolded();
    if (folded == m_filters[column])
        return;
    // If the new text contains the old one (say "ab" becomes "abc"), any row that matches it also
    // matched the old text, so only the rows already accepted need checking. An empty old filter
    // makes this always true, which is correct because then m_accepted already holds every row
    // that passes the other filters.
    const bool narrowing = folded.contains(m_filters[column]);
    m_filters[column] = folded;
    relayout(narrowing);
}

QString GridProxyModel::filterText(int column) const
{
    return column >= 0 && column < m_filters.size() ? m_filters[column] : QString();
}

void GridProxyModel::clearFilters()
{
    // Returning early when no filter is set avoids emitting layout signals for no change.
    if (std::all_of(m_filters.cbegin(), m_filters.cend(), [](const QString& f) { return f.isEmpty(); }))
        return;
    m_filters.clear();
    relayout(false);
}

void GridProxyModel::setGroupColumn(int column)
{
    // Any column outside the model, or any call without a model, means ungrouped.
    if (!m_model || column < -1 || column >= m_model->columnCount())
        column = -1;
    if (column == m_groupColumn)
        return;
    m_groupColumn = column;
    // Grouping does not change which rows pass, so m_accepted is reused as it stands and only the
    // layout is rebuilt.
    relayout(true);
}

void GridProxyModel::relayout(bool narrowing)
{
    Q_EMIT layoutAboutToBeChanged();
    // Each persistent index is anchored to something that survives the rebuild: a data row to its
    // source row, and a group header to its label, because group numbers are reassigned by
    // layoutRows.
    const QModelIndexList from = persistentIndexList();
    struct Anchor
    {
        int sourceRow;
        QString groupLabel;
    };
    std::vector<Anchor> anchors;
    anchors.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int row = index.row();
        // For a group row, -m_rows[row] - 1 turns the stored -(g + 1) back into g; for example, -3
        // gives group 2.
        anchors.push_back({ sourceRow(row), isGroupRow(row) ? m_groups[-m_rows[row] - 1].label : QString() });
    }

    filterRows(narrowing);
    layoutRows();

    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const Anchor& anchor = anchors[i];
        const int row =
            anchor.sourceRow >= 0 ? rowOfSourceRow(anchor.sourceRow) : m_groupRowByLabel.value(anchor.groupLabel, -1);
        to.append(row >= 0 ? index(row, from[i].column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
}

void GridProxyModel::filterRows(bool narrowing)
{
    const int sourceRows = m_model ? m_model->rowCount() : 0;
    std::vector<int> candidates;
    if (narrowing) {
        // Narrowing takes the previous accepted rows as candidates; they stay in source order
        // because filterRows only ever appends in candidate order.
        candidates.swap(m_accepted);
    } else {
        candidates.resize(sourceRows);
        std::iota(candidates.begin(), candidates.end(), 0);
    }
    m_accepted.clear();
    std::vector<std::pair<const std::vector<QString>*, QString>> active;
    for (qsizetype c = 0; c < m_filters.size(); ++c) {
        if (!m_filters[c].isEmpty())
            active.emplace_back(&m_model->foldedTexts(int(c)), m_filters[c]);
    }
    // With no non-empty filter, every candidate is accepted without looking up any folded text.
    if (active.empty()) {
        m_accepted = std::move(candidates);
        return;
    }
    m_accepted.reserve(candidates.size());
    for (int row : candidates) {
        // A row is kept only when each active filter's text occurs somewhere in that column's
        // case-folded display text.
        const bool keep = std::all_of(active.cbegin(), active.cend(), [row](const auto& filter) {
            return (*filter.first)[row].contains(filter.second);
        });
        if (keep)
            m_accepted.push_back(row);
    }
}

void GridProxyModel::layoutRows()
{
    const int sourceRows = m_model ? m_model->rowCount() : 0;
    m_groups.clear();
    m_groupRowByLabel.clear();
    m_rows.clear();
    m_dataRows.clear();
    if (m_groupColumn < 0) {
        m_rows = m_accepted;
        m_dataRows.resize(m_rows.size());
        std::iota(m_dataRows.begin(), m_dataRows.end(), 0);
    } else {
        QHash<QString, int> groupOfLabel;
        std::vector<std::vector<int>> members;
        for (int row : m_accepted) {
            // Groups are keyed by display text, so values that print alike share one group; groups
            // are numbered in the order they are first seen.
            const QString label = m_model->displayText(row, m_groupColumn);
            auto it = groupOfLabel.find(label);
            if (it == groupOfLabel.end()) {
                it = groupOfLabel.insert(label, int(members.size()));
                members.emplace_back();
                m_groups.push_back({ label, 0 });
            }
            members[*it].push_back(row);
        }
        std::vector<QVariant> keys(m_groups.size());
        for (size_t g = 0; g < m_groups.size(); ++g)
            keys[g] = m_model->value(members[g].front(), m_groupColumn);
        std::vector<int> order(m_groups.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return groupLess(keys[a], keys[b]); });
        m_rows.reserve(m_accepted.size() + m_groups.size());
        m_dataRows.reserve(m_accepted.size());
        for (int g : order) {
            m_groups[g].count = int(members[g].size());
            m_groupRowByLabel.insert(m_groups[g].label, int(m_rows.size()));
            // Example: accepted rows 0, 1, 2 labelled A, B, A with order A, B give m_rows [-1, 0,
            // 2, -2, 1], m_dataRows [1, 2, 4] and m_sourceToRow [1, 4, 2].
            m_rows.push_back(-(g + 1));
            for (int row : members[g]) {
                m_dataRows.push_back(int(m_rows.size()));
                m_rows.push_back(row);
            }
        }
    }
    // Sized to the whole source, so rows filtered out map to -1.
    m_sourceToRow.assign(sourceRows, -1);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] >= 0)
            m_sourceToRow[m_rows[i]] = int(i);
    }
}

bool GridProxyModel::isGroupRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[row] < 0;
}

int GridProxyModel::sourceRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows[row] >= 0 ? m_rows[row] : -1;
}

int GridProxyModel::rowOfSourceRow(int sourceRow) const
{
    return sourceRow >= 0 && sourceRow < int(m_sourceToRow.size()) ? m_sourceToRow[sourceRow] : -1;
}

int GridProxyModel::dataOrdinal(int row) const
{
    if (sourceRow(row) < 0)
        return -1;
    // m_dataRows ascends and contains every data row, so lower_bound lands exactly on this row;
    // its position is the row's ordinal, for example row 4 above gives 2.
    const auto it = std::lower_bound(m_dataRows.cbegin(), m_dataRows.cend(), row);
    return int(it - m_dataRows.cbegin());
}

int GridProxyModel::rowOfDataOrdinal(int ordinal) const
{
    return ordinal >= 0 && ordinal < int(m_dataRows.size()) ? m_dataRows[ordinal] : -1;
}

QList<int> GridProxyModel::groupRows() const
{
    QList<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] < 0)
            rows.append(int(i));
    }
    return rows;
}

QModelIndex GridProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!m_model || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = sourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : m_model->index(row, proxyIndex.column());
}

QModelIndex GridProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!m_model || !sourceIndex.isValid() || sourceIndex.model() != m_model)
        return {};
    const int row = rowOfSourceRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex GridProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex GridProxyModel::parent(const QModelIndex&) const
{
    return {};
}

QModelIndex GridProxyModel::sibling(int row, int column, const QModelIndex& idx) const
{
    return idx.isValid() ? index(row, column) : QModelIndex();
}

int GridProxyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridProxyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_model ? 0 : m_model->columnCount();
}

bool GridProxyModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QVariant GridProxyModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (!isGroupRow(index.row()))
        return role == kGroupRowRole ? QVariant(false) : m_model->data(mapToSource(index), role);
    if (role == kGroupRowRole)
        return true;
    if (role == Qt::DisplayRole && index.column() == 0) {
        // Only column 0 of a header row shows text, "header: label (count)", and an empty label is
        // replaced by a fixed placeholder; the other columns of the row return nothing.
        const Group& group = m_groups[-m_rows[index.row()] - 1];
        return QStringLiteral("%1: %2 (%3)")
            .arg(m_model->headerData(m_groupColumn, Qt::Horizontal).toString(),
                 group.label.isEmpty() ? QStringLiteral("(gol)") : group.label)
            .arg(group.count);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant GridProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_model || orientation != Qt::Horizontal)
        return {};
    return m_model->headerData(section, orientation, role);
}

Qt::ItemFlags GridProxyModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    // Header rows are enabled but not selectable, and they carry no source flags, because they
    // have no source cell.
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return m_model->flags(mapToSource(index));
}
