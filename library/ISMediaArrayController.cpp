/*
 * Shows a set of media items as the rows of a list model, sorted, searched and selectable. Items
 * stay in content order, with m_selected and m_nameRank parallel to them; m_order lists content
 * indexes in sorted order, and m_arranged is the part of m_order that passes the search, so a row
 * is a position in m_arranged. sortOrder() must therefore run before filterArranged(). The
 * selection lives in flags per content index, which outlast a new sort; showSelection() copies
 * them to the selection model, and selectionModelChanged() takes the model's own changes back,
 * with m_showingSelection stopping echoes.
 */
#include "library/ISMediaArrayController.h"

#include "library/ISMediaRoles.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

namespace {

// Removing more separate runs of rows than this shows the rows again as a whole instead.
constexpr int kMostRemovedRuns = 32;

} // namespace

ISMediaArrayController::ISMediaArrayController(QObject *parent)
    : QAbstractListModel(parent), m_selectionModel(this)
{
    // A selection made through the model, by a view for example, reaches the flags by this
    // connection alone.
    connect(&m_selectionModel, &QItemSelectionModel::selectionChanged, this,
            &ISMediaArrayController::selectionModelChanged);
}

ISMediaArrayController::~ISMediaArrayController() = default;

// --- Content ---

void ISMediaArrayController::setContent(const ISMediaContent &content)
{
    const int oldCount = count();
    // Noted now because a model reset empties the selection model without its selectionChanged
    // signal, so the loss has to be announced by hand below.
    const bool hadSelection = hasSelection();
    beginResetModel();
    m_content = content;
    m_selected = QList<bool>(m_content.size(), false);
    m_selectedCount = 0;
    // A loaded content comes with its names ranked.
    m_nameRankValid = m_content.nameRanks().size() == m_content.size();
    if (m_nameRankValid)
        m_nameRank = m_content.nameRanks();
    sortOrder();
    filterArranged();
    endResetModel();
    if (count() != oldCount)
        emit countChanged(count());
    if (hadSelection)
        emit selectionIndexesChanged();
    emit contentChanged();
}

// Inserts each item at its sorted place, one row signal per item, instead of sorting everything
// again.
void ISMediaArrayController::addObjects(const QList<ISMediaObject> &items)
{
    if (items.isEmpty())
        return;
    const int oldCount = count();
    for (const ISMediaObject &item : items) {
        // The item and its flag must be in place before sortedPlace() runs, since that compares
        // the new index by its key.
        const int i = int(m_content.size());
        m_content.append(item);
        m_selected.append(false);
        // The new name has no rank. The insertion below does not miss it, because lessThan()
        // compares the texts; the next sortOrder() that needs ranks makes them again.
        m_nameRankValid = false;
        m_order.insert(sortedPlace(m_order, i), i);
        // An item the search hides still belongs in m_order, so that it turns up once the search
        // changes.
        if (!matchesFilter(i))
            continue;
        const int row = int(sortedPlace(m_arranged, i));
        beginInsertRows(QModelIndex(), row, row);
        m_arranged.insert(row, i);
        endInsertRows();
    }
    if (count() != oldCount)
        emit countChanged(count());
    emit contentChanged();
}

// Answers how many items went, counting those the search hides; identifiers that are not in the
// content are ignored.
int ISMediaArrayController::removeObjects(const QStringList &mediaIDs)
{
    const QSet<QString> wanted(mediaIDs.cbegin(), mediaIDs.cend());
    QList<bool> drop(m_content.size(), false);
    int dropped = 0;
    int droppedSelected = 0;
    for (qsizetype i = 0; i < m_content.size(); ++i) {
        if (wanted.contains(m_content.at(i).mediaID())) {
            drop[i] = true;
            ++dropped;
            droppedSelected += m_selected.at(i) ? 1 : 0;
        }
    }
    if (dropped == 0)
        return 0;

    // The rows go first, in runs from the end, while rows still name the old content; the
    // selection model drops its own share of them. Rows scattered all over (a large selection
    // deleted) are cheaper to show again as a whole.
    const int oldCount = count();
    int runs = 0;
    for (int row = 0; row < count(); ++row) {
        // A run begins at a dropped row whose predecessor stays: dropping rows 2, 3 and 7 makes
        // two runs.
        if (drop.at(m_arranged.at(row)) && (row == 0 || !drop.at(m_arranged.at(row - 1))))
            ++runs;
    }
    const bool reset = runs > kMostRemovedRuns;
    // Kept as a content index, since the reset makes the selection model forget its current row.
    const int current = reset ? currentContentIndex() : -1;
    if (reset) {
        beginResetModel();
        m_arranged.removeIf([&drop](int i) { return drop.at(i); });
    } else {
        // The selection model reports deselected rows while they are being removed. Handling that
        // here would lower m_selectedCount once per row, and droppedSelected would then be
        // subtracted a second time.
        m_showingSelection = true;
        for (int row = count() - 1; row >= 0;) {
            if (!drop.at(m_arranged.at(row))) {
                --row;
                continue;
            }
            // Widens the run downwards from its last row. With rows 2, 3 and 7 dropped, row 7 goes
            // first, then 2 to 3 together, and the scan resumes at row 1; the rows still to be
            // visited keep their numbers.
            int first = row;
            while (first > 0 && drop.at(m_arranged.at(first - 1)))
                --first;
            beginRemoveRows(QModelIndex(), first, row);
            m_arranged.remove(first, row - first + 1);
            endRemoveRows();
            row = first - 1;
        }
        m_showingSelection = false;
    }

    // Then the content closes up, and every index list follows it. Name ranks keep their order
    // when some go; they need not stay consecutive.
    QList<int> newIndex(m_content.size(), -1);
    QList<bool> selected;
    QList<quint32> nameRank;
    selected.reserve(m_content.size() - dropped);
    for (qsizetype i = 0, next = 0; i < m_content.size(); ++i) {
        if (drop.at(i))
            continue;
        // With item 1 of four dropped, newIndex becomes 0, -1, 1, 2.
        newIndex[i] = int(next++);
        selected.append(m_selected.at(i));
        // Without valid ranks the new list stays empty, and sortOrder() fills it before a sort
        // reads it.
        if (m_nameRankValid)
            nameRank.append(m_nameRank.at(i));
    }
    m_content.removeFlagged(drop);
    m_selected = std::move(selected);
    m_selectedCount -= droppedSelected;
    m_nameRank = std::move(nameRank);
    // The dropped indexes have to leave m_order before the renumbering, which would turn them into
    // -1. m_arranged lost its own in the branches above.
    m_order.removeIf([&drop](int i) { return drop.at(i); });
    for (int &i : m_order)
        i = newIndex.at(i);
    // No signal is needed for this: the rows show the same items as before, under new content
    // indexes.
    for (int &i : m_arranged)
        i = newIndex.at(i);
    if (reset) {
        endResetModel();
        showSelection();
        // If the current item was itself dropped, its new index is -1 and showCurrent() does
        // nothing.
        if (current >= 0)
            showCurrent(newIndex.at(current));
    }

    if (count() != oldCount)
        emit countChanged(count());
    if (droppedSelected > 0)
        emit selectionIndexesChanged();
    emit contentChanged();
    return dropped;
}

// Swaps in a new version of the item with the same identifier and moves, hides or shows its row as
// the new keys require; false when no item has that identifier.
bool ISMediaArrayController::replaceObject(const ISMediaObject &item)
{
    int i = -1;
    for (qsizetype k = 0; k < m_content.size(); ++k) {
        if (m_content.at(k).mediaID() == item.mediaID()) {
            i = int(k);
            break;
        }
    }
    if (i < 0)
        return false;

    const int oldCount = count();
    // -1 when the search hides the item, which selects among the three cases below.
    const int oldRow = int(m_arranged.indexOf(i));
    // Taken out before the keys change: sortedPlace() searches by halves and needs a list that is
    // in order under the current keys, which the item at its old place could spoil.
    m_order.removeAt(m_order.indexOf(i));
    const QString oldName = m_content.keyAt(i).sortName;
    m_content.replace(i, item);
    if (m_content.keyAt(i).sortName != oldName)
        m_nameRankValid = false;
    m_order.insert(sortedPlace(m_order, i), i);
    const bool visible = matchesFilter(i);
    if (oldRow >= 0 && visible) {
        // m_arranged still holds the item at oldRow, so that entry is skipped; newRow is the place
        // counted with the item lifted out.
        const int newRow = int(sortedPlace(m_arranged, i, oldRow));
        if (newRow != oldRow) {
            // beginMoveRows() wants the row to insert before, numbered as before the move. Moving
            // row 2 to row 5 therefore passes 6, while moving row 5 to row 2 passes 2.
            beginMoveRows(QModelIndex(), oldRow, oldRow, QModelIndex(),
                          newRow > oldRow ? newRow + 1 : newRow);
            m_arranged.move(oldRow, newRow);
            endMoveRows();
        }
        emit dataChanged(index(newRow), index(newRow));
    } else if (oldRow >= 0) {
        // With the handler held off, the item's flag outlives the row, so setSelected() below can
        // still tell whether the selection lost something.
        m_showingSelection = true;
        beginRemoveRows(QModelIndex(), oldRow, oldRow);
        m_arranged.removeAt(oldRow);
        endRemoveRows();
        m_showingSelection = false;
        if (setSelected(i, false))
            emit selectionIndexesChanged();
    } else if (visible) {
        // The item was hidden and has no entry in m_arranged, so there is nothing to skip.
        const int row = int(sortedPlace(m_arranged, i));
        beginInsertRows(QModelIndex(), row, row);
        m_arranged.insert(row, i);
        endInsertRows();
    }
    if (count() != oldCount)
        emit countChanged(count());
    return true;
}

namespace {
// Compares the key fields that lessThan() and matchesFilter() read. When they agree, an item can
// neither change its place nor enter or leave the search result; a field newly used for sorting or
// searching has to be added here.
bool sameKeys(const ISMediaContent::Key &a, const ISMediaContent::Key &b)
{
    return a.sortName == b.sortName && a.searchName == b.searchName && a.searchUTI == b.searchUTI &&
           a.uti == b.uti && a.date == b.date && a.hasDate == b.hasDate && a.size == b.size;
}
} // namespace

int ISMediaArrayController::replaceObjects(const QList<ISMediaObject> &items)
{
    // Background passes (sealing, capture dates) change many items of a large library: one pass
    // over the content, not one per item.
    QHash<QString, qsizetype> wanted;
    wanted.reserve(items.size());
    // When an identifier comes twice, the later item replaces the earlier one in the map.
    for (qsizetype k = 0; k < items.size(); ++k)
        wanted.insert(items.at(k).mediaID(), k);
    QList<bool> changed(m_content.size(), false);
    bool moved = false;
    int replaced = 0;
    // Stops as soon as as many items have been replaced as there are distinct identifiers.
    for (qsizetype i = 0; i < m_content.size() && replaced < wanted.size(); ++i) {
        const auto found = wanted.constFind(m_content.at(i).mediaID());
        if (found == wanted.cend())
            continue;
        // A copy, not a reference, because replace() changes the key it would refer to.
        const ISMediaContent::Key before = m_content.keyAt(i);
        m_content.replace(i, items.at(*found));
        const ISMediaContent::Key &after = m_content.keyAt(i);
        if (after.sortName != before.sortName)
            m_nameRankValid = false;
        moved = moved || !sameKeys(before, after);
        changed[i] = true;
        ++replaced;
    }
    if (replaced == 0)
        return 0;
    // One changed key is enough to sort and search again as a whole. The count can change too, as
    // new names or types may match the search differently.
    if (moved) {
        const int oldCount = count();
        rearrange();
        if (count() != oldCount)
            emit countChanged(count());
        return replaced;
    }
    // With the keys unchanged the rows stay where they are and need only be drawn again.
    repaint(changed);
    return replaced;
}

// Answers how many marks really changed; items that already have the wanted mark are passed over.
// The mark is no part of sorting or searching, so no row moves.
int ISMediaArrayController::setFavorite(const QStringList &mediaIDs, bool favorite)
{
    const QSet<QString> wanted(mediaIDs.cbegin(), mediaIDs.cend());
    QList<bool> changed(m_content.size(), false);
    int changes = 0;
    for (qsizetype i = 0; i < m_content.size(); ++i) {
        const ISMediaObject &item = m_content.at(i);
        if (item.mediaFavorite() != favorite && wanted.contains(item.mediaID())) {
            m_content.setFavorite(i, favorite);
            changed[i] = true;
            ++changes;
        }
    }
    repaint(changed, {ISMediaRoles::ItemRole});
    return changes;
}

// The flags go by content index, not by row, and changed items without a row are passed over. If
// rows 3 and 90 changed, one signal covers 3 to 90; if no shown row changed, nothing is emitted.
void ISMediaArrayController::repaint(const QList<bool> &changed, const QList<int> &roles)
{
    // One repaint over the rows between the first and the last changed.
    int first = -1;
    int last = -1;
    for (int row = 0; row < count(); ++row) {
        if (changed.at(m_arranged.at(row))) {
            first = first < 0 ? row : first;
            last = row;
        }
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last), roles);
}

// --- Arranged objects ---

const ISMediaObject &ISMediaArrayController::arrangedObject(int row) const
{
    // The row must be below count(). The reference leads into m_content, so do not keep it across
    // a change of the content.
    return m_content.at(m_arranged.at(row));
}

QList<ISMediaObject> ISMediaArrayController::arrangedObjects() const
{
    QList<ISMediaObject> items;
    items.reserve(m_arranged.size());
    for (const int i : m_arranged)
        items.append(m_content.at(i));
    return items;
}

// Looks through the shown rows only, one after another: an item hidden by the search gives -1 like
// an unknown one.
int ISMediaArrayController::rowOfIdentifier(const QString &mediaID) const
{
    for (qsizetype row = 0; row < m_arranged.size(); ++row) {
        if (m_content.at(m_arranged.at(row)).mediaID() == mediaID)
            return int(row);
    }
    return -1;
}

// --- Sort and search ---

void ISMediaArrayController::setSortMode(int mode)
{
    if (mode == m_sortMode)
        return;
    m_sortMode = mode;
    rearrange();
}

// Sorts and searches again as a layout change rather than a reset, so that persistent indexes
// follow their items to the new rows.
void ISMediaArrayController::rearrange()
{
    // The selection model would remember every selected row on its own; it is told the
    // selection again afterwards instead.
    m_showingSelection = true;
    // Clears the model's copy only; the flags in m_selected remain, and showSelection() restores
    // the selection from them at the end.
    m_selectionModel.clearSelection();
    m_showingSelection = false;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows mean nothing once m_arranged is rebuilt, so each persistent index is first turned into
    // the content index it stands for.
    const QModelIndexList from = persistentIndexList();
    QList<int> contentOf;
    contentOf.reserve(from.size());
    for (const QModelIndex &index : from)
        contentOf.append(m_arranged.at(index.row()));
    sortOrder();
    filterArranged();
    if (!from.isEmpty()) {
        // The inverse of m_arranged: with 4, 0, 2 arranged, rowOf[4] is 0, rowOf[0] is 1 and
        // rowOf[2] is 2. Hidden items keep -1, for which index() gives an invalid index, and their
        // persistent indexes become invalid.
        std::vector<int> rowOf(size_t(m_content.size()), -1);
        for (qsizetype row = 0; row < m_arranged.size(); ++row)
            rowOf[size_t(m_arranged.at(row))] = int(row);
        QModelIndexList to;
        to.reserve(from.size());
        for (qsizetype k = 0; k < from.size(); ++k)
            to.append(index(rowOf[size_t(contentOf.at(k))], from.at(k).column()));
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    showSelection();
}

void ISMediaArrayController::setSearchText(const QString &text)
{
    // The text is kept as typed even when its folded form, which is what the search uses, has not
    // changed and the rows stay as they are.
    m_searchText = text;
    const QString folded = text.isEmpty() ? QString() : ISMediaContent::searchText(text);
    if (folded == m_foldedSearch)
        return;

    const int oldCount = count();
    // Both the current item and the selection model's ranges are lost in the reset, so they are
    // put back afterwards, the current item by its content index.
    const int current = currentContentIndex();
    bool selectionChanged = false;
    beginResetModel();
    m_foldedSearch = folded;
    filterArranged();
    if (m_selectedCount > 0) {
        for (qsizetype i = 0; i < m_content.size(); ++i) {
            // Items that the search now hides are deselected, so nothing invisible stays selected.
            // setSelected() stands before the || because it must run for each such item.
            if (m_selected.at(i) && !matchesFilter(int(i)))
                selectionChanged = setSelected(int(i), false) || selectionChanged;
        }
    }
    endResetModel();
    showSelection();
    showCurrent(current);
    if (count() != oldCount)
        emit countChanged(count());
    if (selectionChanged)
        emit selectionIndexesChanged();
}

// The order used to insert single items. It has to agree with the entries sortOrder() compares, or
// sortedPlace() would search a list that is not in its order. Ties in the mode's key go to the
// name, then to the content index, so no two different items are equal.
bool ISMediaArrayController::lessThan(int a, int b) const
{
    const ISMediaContent::Key &x = m_content.keyAt(a);
    const ISMediaContent::Key &y = m_content.keyAt(b);
    switch (m_sortMode) {
    case SortByName:
        break;
    case SortByDate:
        // Items with a date come before those without, and newer before older.
        if (x.hasDate != y.hasDate)
            return x.hasDate;
        if (x.date != y.date)
            return x.date > y.date;
        break;
    case SortByType:
        if (const int order = x.uti.compare(y.uti))
            return order < 0;
        break;
    case SortBySize:
        if (x.size != y.size)
            return x.size < y.size;
        break;
    default:
        // A mode outside the known ones means content order, as in sortOrder().
        return a < b;
    }
    if (const int order = x.sortName.compare(y.sortName))
        return order < 0;
    return a < b;
}

// The test for one item; filterArranged() makes the same one in bulk, and the two must stay alike.
bool ISMediaArrayController::matchesFilter(int contentIndex) const
{
    if (m_foldedSearch.isEmpty())
        return true;
    const ISMediaContent::Key &key = m_content.keyAt(contentIndex);
    return key.searchName.contains(m_foldedSearch) || key.searchUTI.contains(m_foldedSearch);
}

namespace {

// Eight UTF-16 units of a name from `offset`, packed so that comparing the numbers compares the
// units in order; a name that ends early is padded with zeros (no name holds U+0000).
struct NameChunk
{
    quint64 high = 0;
    quint64 low = 0;
    const QChar *text = nullptr;
    quint32 size = 0;
    quint32 index = 0;

    // Units 0 to 3 fill `high` and 4 to 7 `low`, the first in the topmost 16 bits. For "AB" at
    // offset 0, high is 0x0041004200000000 and low is 0.
    void load(qsizetype offset)
    {
        high = 0;
        low = 0;
        for (qsizetype k = 0; k < 8; ++k) {
            const quint64 unit = offset + k < size ? text[offset + k].unicode() : 0;
            (k < 4 ? high : low) |= unit << (16 * (3 - k % 4));
        }
    }
    bool sameChunk(const NameChunk &other) const { return high == other.high && low == other.low; }
    bool operator<(const NameChunk &other) const
    {
        if (high != other.high)
            return high < other.high;
        if (low != other.low)
            return low < other.low;
        // Content order settles ties, which std::sort alone would leave in no particular order.
        return index < other.index;
    }
};

// Sorts names eight units at a time: each round compares numbers only, and only runs that are
// still equal read on into their texts. Marks where each distinct name begins.
void sortNames(std::vector<NameChunk>::iterator first, std::vector<NameChunk>::iterator begin,
               std::vector<NameChunk>::iterator end, qsizetype offset, std::vector<bool> *starts)
{
    // `begin` to `end` share their first `offset` units, so comparing the loaded chunks is enough
    // to order them this far.
    std::sort(begin, end);
    for (auto run = begin; run != end;) {
        const auto runEnd = std::find_if(
            run + 1, end, [run](const NameChunk &chunk) { return !chunk.sameChunk(*run); });
        (*starts)[size_t(run - first)] = true;
        // Equal so far; if any goes on, the next units decide, and those that end here come
        // first. (Names that all end here are equal, and keep the content's order.)
        const auto goesOn = [offset](const NameChunk &chunk) { return chunk.size > offset + 8; };
        // "holidays2" and "holidays1" have equal first chunks and are decided by the ninth unit in
        // the next round. Where no name in the run is longer, the recursion ends.
        if (runEnd - run > 1 && std::any_of(run, runEnd, goesOn)) {
            for (auto it = run; it != runEnd; ++it)
                it->load(offset + 8);
            // `first` stays the start of the whole list, because `starts` is indexed from there
            // and not from the run.
            sortNames(first, run, runEnd, offset + 8, starts);
        }
        run = runEnd;
    }
}

// What the sort compares per item: the mode's key, then the rank of the name, then the
// content's order.
struct SortEntry
{
    quint64 primary;
    quint32 nameRank;
    quint32 index;

    bool operator<(const SortEntry &other) const
    {
        if (primary != other.primary)
            return primary < other.primary;
        if (nameRank != other.nameRank)
            return nameRank < other.nameRank;
        return index < other.index;
    }
};

} // namespace

void ISMediaArrayController::rankNames()
{
    // Every order ends with the names: rank them once per content, so that sorting compares
    // numbers only.
    const qsizetype n = m_content.size();
    std::vector<NameChunk> chunks{size_t(n)};
    for (qsizetype i = 0; i < n; ++i) {
        NameChunk &chunk = chunks[size_t(i)];
        const QString &name = m_content.keyAt(i).sortName;
        // Points into the content's own text without a copy, which holds as long as the content is
        // left alone while ranking.
        chunk.text = name.constData();
        chunk.size = quint32(name.size());
        chunk.index = quint32(i);
        chunk.load(0);
    }
    std::vector<bool> starts(size_t(n), false);
    sortNames(chunks.begin(), chunks.begin(), chunks.end(), 0, &starts);
    m_nameRank.resize(n);
    quint32 rank = 0;
    for (size_t k = 0; k < chunks.size(); ++k) {
        // Sorted names a, a, b, c mark starts at 0, 2 and 3 and get ranks 0, 0, 1, 2. Equal names
        // share a rank, so content order decides between them; the first start is skipped to let
        // ranks begin at 0.
        if (k > 0 && starts[k])
            ++rank;
        m_nameRank[chunks[k].index] = rank;
    }
    m_nameRankValid = true;
}

void ISMediaArrayController::sortOrder()
{
    const qsizetype n = m_content.size();
    // An order that came with the content is taken over only if it has an entry for each item.
    if (m_sortMode == SortByName && m_content.nameOrder().size() == n) {
        m_order = m_content.nameOrder();
        return;
    }
    m_order.resize(n);
    // Begins with content order, which is also the final result for a mode outside the known ones.
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sortMode < SortByName || m_sortMode > SortBySize)
        return;
    if (!m_nameRankValid)
        rankNames();

    // Items of one type share its text: types are told apart by their texts' addresses.
    QHash<const QChar *, quint64> typeRanks;
    if (m_sortMode == SortByType) {
        QHash<const QChar *, QString> types;
        // Gathers one text per address, so only the distinct types are sorted, not one text per
        // item.
        for (qsizetype i = 0; i < n; ++i) {
            const QString &uti = m_content.keyAt(i).uti;
            if (!types.contains(uti.constData()))
                types.insert(uti.constData(), uti);
        }
        QStringList texts = types.values();
        std::sort(texts.begin(), texts.end());
        // Equal texts at different addresses must get the same rank, and lower_bound finds the
        // first of them for both: in a, b, b, c the ranks are 0, 1, 1 and 3. The gap does no harm.
        for (auto it = types.cbegin(); it != types.cend(); ++it)
            typeRanks.insert(it.key(),
                             quint64(std::lower_bound(texts.cbegin(), texts.cend(), it.value()) -
                                     texts.cbegin()));
    }
    std::vector<SortEntry> entries{size_t(n)};
    for (qsizetype i = 0; i < n; ++i) {
        const ISMediaContent::Key &key = m_content.keyAt(i);
        quint64 primary = 0;
        switch (m_sortMode) {
        // Flipping the top bit lets signed dates compare as unsigned numbers, and the inversion
        // puts later ones first: date 1 gives a smaller number than date 0. The 1 taken off keeps
        // the earliest possible date, otherwise all ones, ahead of items without a date.
        case SortByDate:
            // Newest first, then those without a date.
            primary = key.hasDate ? ~(quint64(key.date) ^ (quint64(1) << 63)) - 1 : ~quint64(0);
            break;
        case SortByType:
            primary = typeRanks.value(key.uti.constData());
            break;
        case SortBySize:
            primary = key.size;
            break;
        // By name the primary key is 0 throughout, which leaves the decision to the name rank.
        default:
            break;
        }
        entries[size_t(i)] = SortEntry{primary, m_nameRank.at(i), quint32(i)};
    }
    std::sort(entries.begin(), entries.end());
    for (qsizetype k = 0; k < n; ++k)
        m_order[k] = int(entries[size_t(k)].index);
}

void ISMediaArrayController::filterArranged()
{
    // Without a search the list is Qt's shared copy of m_order, whose elements are copied only
    // when one of the two is changed.
    if (m_foldedSearch.isEmpty()) {
        m_arranged = m_order;
        return;
    }
    // Items are tested in content order, the order their texts lie in memory; types repeat, so
    // each distinct one is tested once.
    QList<bool> shown(m_content.size(), false);
    const QChar *lastType = nullptr;
    bool lastTypeMatches = false;
    for (qsizetype i = 0; i < m_content.size(); ++i) {
        const ISMediaContent::Key &key = m_content.keyAt(i);
        // Comparing addresses is only a shortcut: an equal text at another address is simply
        // tested again.
        if (key.searchUTI.constData() != lastType) {
            lastType = key.searchUTI.constData();
            lastTypeMatches = key.searchUTI.contains(m_foldedSearch);
        }
        shown[i] = lastTypeMatches || key.searchName.contains(m_foldedSearch);
    }
    m_arranged.clear();
    // Walking m_order rather than the content keeps the shown items in sorted order.
    for (const int i : std::as_const(m_order)) {
        if (shown.at(i))
            m_arranged.append(i);
    }
}

// Binary search for the first place whose entry does not sort before the item. With `skip` set,
// the list is treated as if that entry were absent: in a list of three with skip 1, places 0 and 1
// read entries 0 and 2, and the answer lies between 0 and 2.
qsizetype ISMediaArrayController::sortedPlace(const QList<int> &indexes, int contentIndex,
                                              qsizetype skip) const
{
    qsizetype low = 0;
    qsizetype high = indexes.size() - (skip >= 0 ? 1 : 0);
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const int other = indexes.at(skip >= 0 && middle >= skip ? middle + 1 : middle);
        if (lessThan(other, contentIndex))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Makes the item current again without touching the selection, which is what NoUpdate stands for;
// nothing happens for -1 or a hidden item.
void ISMediaArrayController::showCurrent(int contentIndex)
{
    const int row = contentIndex >= 0 ? int(m_arranged.indexOf(contentIndex)) : -1;
    if (row < 0)
        return;
    m_showingSelection = true;
    m_selectionModel.setCurrentIndex(index(row), QItemSelectionModel::NoUpdate);
    m_showingSelection = false;
}

int ISMediaArrayController::currentContentIndex() const
{
    const QModelIndex current = m_selectionModel.currentIndex();
    return current.isValid() ? m_arranged.at(current.row()) : -1;
}

// --- Selection ---

QList<int> ISMediaArrayController::selectionIndexes() const
{
    QList<int> rows;
    if (m_selectedCount == 0)
        return rows;
    for (qsizetype row = 0; row < m_arranged.size(); ++row) {
        if (m_selected.at(m_arranged.at(row)))
            rows.append(int(row));
    }
    return rows;
}

void ISMediaArrayController::setSelectionIndexes(const QList<int> &rows)
{
    // Kept for comparison, so that choosing the same rows again sends no signal.
    const QList<bool> before = m_selected;
    clearSelectedFlags();
    for (const int row : rows) {
        // Rows out of range are ignored and repeated ones count once: 2, 2 and 99 in a list of ten
        // select just row 2.
        if (row >= 0 && row < count())
            setSelected(m_arranged.at(row), true);
    }
    showSelection();
    if (m_selected != before)
        emit selectionIndexesChanged();
}

void ISMediaArrayController::clearSelection()
{
    // Goes on if either the flags or the selection model hold something, so both end up empty.
    if (m_selectedCount == 0 && !m_selectionModel.hasSelection())
        return;
    const bool hadSelection = hasSelection();
    clearSelectedFlags();
    showSelection();
    if (hadSelection)
        emit selectionIndexesChanged();
}

QStringList ISMediaArrayController::selectedIdentifiers() const
{
    QStringList ids;
    // Walks the rows, so identifiers come in the order shown, not in content order.
    for (const int row : selectionIndexes())
        ids.append(arrangedObject(row).mediaID());
    return ids;
}

QList<ISMediaObject> ISMediaArrayController::selectedObjects() const
{
    QList<ISMediaObject> items;
    for (const int row : selectionIndexes())
        items.append(arrangedObject(row));
    return items;
}

bool ISMediaArrayController::isEverySelectedFavorite() const
{
    // With nothing selected the answer is false, although the loop below would find no
    // counterexample.
    if (m_selectedCount == 0)
        return false;
    for (qsizetype i = 0; i < m_content.size(); ++i) {
        if (m_selected.at(i) && !m_content.at(i).mediaFavorite())
            return false;
    }
    return true;
}

void ISMediaArrayController::showSelection()
{
    QItemSelection selection;
    if (m_selectedCount > 0) {
        int runStart = -1;
        // Goes one step past the last row, where `on` is false, to close a run that reaches the
        // end: with rows 2 and 3 of four selected, row 4 closes the range 2 to 3.
        for (int row = 0; row <= count(); ++row) {
            const bool on = row < count() && m_selected.at(m_arranged.at(row));
            if (on && runStart < 0) {
                runStart = row;
            } else if (!on && runStart >= 0) {
                selection.append(QItemSelectionRange(index(runStart), index(row - 1)));
                runStart = -1;
            }
        }
    }
    // The flags are the source here, so the model's report of this change must not be written back
    // to them.
    m_showingSelection = true;
    m_selectionModel.select(selection, QItemSelectionModel::ClearAndSelect);
    m_showingSelection = false;
}

void ISMediaArrayController::selectionModelChanged(const QItemSelection &selected,
                                                   const QItemSelection &deselected)
{
    if (m_showingSelection)
        return;
    bool changed = false;
    for (const QItemSelectionRange &range : deselected) {
        // setSelected() is called before the || so that each row is handled even after a change
        // was found; one signal at the end then covers them together.
        for (int row = range.top(); row <= range.bottom() && row < count(); ++row)
            changed = setSelected(m_arranged.at(row), false) || changed;
    }
    for (const QItemSelectionRange &range : selected) {
        for (int row = range.top(); row <= range.bottom() && row < count(); ++row)
            changed = setSelected(m_arranged.at(row), true) || changed;
    }
    if (changed)
        emit selectionIndexesChanged();
}

// Flag and m_selectedCount change together here, and only on a real change, so the count stays
// equal to the number of set flags. Sends no signal: callers gather the answers and emit once.
bool ISMediaArrayController::setSelected(int contentIndex, bool selected)
{
    if (m_selected.at(contentIndex) == selected)
        return false;
    m_selected[contentIndex] = selected;
    m_selectedCount += selected ? 1 : -1;
    return true;
}

// Leaves the selection model as it was; callers follow with showSelection().
void ISMediaArrayController::clearSelectedFlags()
{
    if (m_selectedCount == 0)
        return;
    m_selected.fill(false);
    m_selectedCount = 0;
}

QString ISMediaArrayController::countText(qint64 count, bool albumsSection)
{
    if (count <= 0)
        return QString();
    // The plural count of qtTrId() is an int, so larger numbers are held at INT_MAX instead of
    // wrapping round.
    const int n = int(qMin<qint64>(count, INT_MAX));
    return albumsSection ? qtTrId("IDS_ALBUM_COUNT", n) : qtTrId("IDS_PHOTO_COUNT", n);
}

// --- QAbstractItemModel ---

int ISMediaArrayController::rowCount(const QModelIndex &parent) const
{
    // The rows of a list have no children, so a valid parent has to answer 0.
    return parent.isValid() ? 0 : count();
}

QVariant ISMediaArrayController::data(const QModelIndex &index, int role) const
{
    // An index that is invalid, out of range or from another model gets an empty value before its
    // row is used in m_arranged.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const ISMediaObject &item = arrangedObject(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.mediaName();
    case ISMediaRoles::ItemRole:
        return QVariant::fromValue(item);
    default:
        return QVariant();
    }
}
