/*
 * Presents a list of media items as rows through a second list, m_arranged, that maps a row to an
 * index in m_content. Sorting rewrites m_arranged and leaves m_content as it came, which is how
 * the incoming order can be restored. Row lookups go through m_arranged first, so it must stay a
 * permutation of the indexes 0 to size - 1. setItems starts with the identity, and sortBy has
 * arrange rebuild it.
 */
#include "viewer/ISPreviewMediaModel.h"

#include "library/ISMediaRoles.h"
#include "platform/ISNameOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// The names' collation keys, made once per sort.
int compareNames(const QString &a, const QString &b)
{
    return a.compare(b);
}

} // namespace

ISPreviewMediaModel::ISPreviewMediaModel(QObject *parent) : QAbstractListModel(parent) {}

ISPreviewMediaModel::~ISPreviewMediaModel() = default;

void ISPreviewMediaModel::setItems(const QList<ISMediaObject> &items)
{
    beginResetModel();
    m_content = items;
    m_sortOrder = Unsorted;
    m_arranged.resize(m_content.size());
    std::iota(m_arranged.begin(), m_arranged.end(), 0);
    endResetModel();
}

QList<ISMediaObject> ISPreviewMediaModel::items() const
{
    QList<ISMediaObject> items;
    items.reserve(m_arranged.size());
    for (int index : m_arranged)
        items.append(m_content.at(index));
    return items;
}

ISMediaObject ISPreviewMediaModel::item(int row) const
{
    if (row < 0 || row >= m_arranged.size())
        return {};
    return m_content.at(m_arranged.at(row));
}

void ISPreviewMediaModel::replaceItem(int row, const ISMediaObject &item)
{
    if (row < 0 || row >= m_arranged.size())
        return;
    // Writes through the row's index and does not sort again, so the row stays put even when the
    // new item would belong elsewhere in the current order.
    m_content[m_arranged.at(row)] = item;
    emit dataChanged(index(row), index(row));
}

int ISPreviewMediaModel::rowOf(const QString &mediaID) const
{
    for (int row = 0; row < m_arranged.size(); ++row) {
        if (m_content.at(m_arranged.at(row)).mediaID() == mediaID)
            return row;
    }
    return -1;
}

bool ISPreviewMediaModel::lessThan(const ISMediaObject &a, const ISMediaObject &b,
                                   const QString &aName, const QString &bName, int order)
{
    switch (order) {
    case ByName:
        return compareNames(aName, bName) < 0;
    case ByDate:
        // Newest first.
        if (a.mediaModificationDate() != b.mediaModificationDate())
            return a.mediaModificationDate() > b.mediaModificationDate();
        return compareNames(aName, bName) < 0;
    case ByType:
        // Equal types fall through to the name keys, as equal dates and sizes do. Pairs still
        // equal then are left to the stable sort.
        if (const int types = a.mediaUTI().compare(b.mediaUTI()); types != 0)
            return types < 0;
        return compareNames(aName, bName) < 0;
    case BySize:
        if (a.mediaSize() != b.mediaSize())
            return a.mediaSize() < b.mediaSize();
        return compareNames(aName, bName) < 0;
    default:
        return false;
    }
}

void ISPreviewMediaModel::sortBy(int order)
{
    // A tag outside 0 to 3, such as 7, becomes Unsorted, so m_sortOrder holds nothing but values
    // of the enum.
    if (order < ByName || order > BySize)
        order = Unsorted;
    m_sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> contentOfPersistent;
    // Notes the content index behind each persistent row before the order changes. With m_arranged
    // {2, 0, 1}, an index on row 0 stands for content 2; if the sort gives {0, 1, 2}, rowOfContent
    // sends it to row 2.
    for (const QModelIndex &index : before)
        contentOfPersistent.append(m_arranged.at(index.row()));
    arrange();
    QList<int> rowOfContent(m_content.size());
    for (int row = 0; row < m_arranged.size(); ++row)
        rowOfContent[m_arranged.at(row)] = row;
    QModelIndexList after;
    for (int content : contentOfPersistent)
        after.append(index(rowOfContent.at(content)));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ISPreviewMediaModel::arrange()
{
    // Starts from the incoming order each time, so ties fall back to that order and not to the one
    // of the previous sort.
    std::iota(m_arranged.begin(), m_arranged.end(), 0);
    if (m_sortOrder == Unsorted)
        return;
    QList<QString> names;
    names.reserve(m_content.size());
    for (const ISMediaObject &item : std::as_const(m_content))
        names.append(ISNameOrder::sortKey(item.mediaName()));
    // Sorts indexes instead of items, so a and b pick both the item and its key from lists that do
    // not move.
    std::stable_sort(m_arranged.begin(), m_arranged.end(), [&](int a, int b) {
        return lessThan(m_content.at(a), m_content.at(b), names.at(a), names.at(b), m_sortOrder);
    });
}

int ISPreviewMediaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_arranged.size());
}

QVariant ISPreviewMediaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_arranged.size())
        return {};
    const ISMediaObject &item = m_content.at(m_arranged.at(index.row()));
    switch (role) {
    case ISMediaRoles::ItemRole:
        return QVariant::fromValue(item);
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.mediaName();
    default:
        return {};
    }
}
