/*
 * Builds and edits a two-level tree and answers a Qt view's questions about it. Each index carries
 * a pointer to its node, and the parentless root is represented by the invalid index.
 * buildSections has to run first: until then the lookups of sections find nothing, and the album
 * operations and the Recently Deleted switch leave the tree alone. Structural changes are made
 * between Qt's begin and end calls, so views and persistent indexes keep up. Album rows are kept
 * sorted by ISNameOrder key, which inserting and renaming rely on to find a row.
 */
#include "library/ISSourceTreeModel.h"

#include "platform/ISNameOrder.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The name comes without folder or extension: "icon_album" loads
// ":/resources/images/icon_album.png" from the embedded resources.
QIcon resourceIcon(QLatin1StringView name)
{
    return QIcon(u":/resources/images/"_s + name + u".png"_s);
}

QIcon albumIcon()
{
    return resourceIcon("icon_album"_L1);
}

// One album as read from the catalogue, with its sort key worked out once so that sorting does not
// recompute it at each comparison.
struct AlbumEntry
{
    QString title;
    QString albumID;
    QString sortKey;
};

} // namespace

ISSourceTreeModel::ISSourceTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(QString(), QIcon(), false)
{
}

ISSourceTreeModel::~ISSourceTreeModel() = default;

void ISSourceTreeModel::buildSections()
{
    // A second call would otherwise insert the sections twice. The range announced below, 0 to 2,
    // must match the three insertions that follow it.
    if (m_root.childCount() > 0)
        return;
    beginInsertRows({}, 0, 2);
    m_root.insertChild(0, std::make_unique<MMChildNode>(MMChildNode::AllPhotos, 0,
                                                        qtTrId("IDS_SECRET_PHOTOS"),
                                                        resourceIcon("icon_gallery"_L1), true));
    m_root.insertChild(1, std::make_unique<MMChildNode>(MMChildNode::Favorites, 1,
                                                        qtTrId("IDS_FAVORITES"),
                                                        resourceIcon("icon_favorites"_L1), true));
    m_root.insertChild(2, std::make_unique<MMChildNode>(MMChildNode::AlbumsSection, 2,
                                                        qtTrId("IDS_SECRET_ALBUM"), albumIcon(),
                                                        false));
    endInsertRows();
}

void ISSourceTreeModel::setRecentlyDeletedShown(bool shown)
{
    const QModelIndex section = sectionIndex(MMChildNode::RecentlyDeleted);
    const QModelIndex favorites = sectionIndex(MMChildNode::Favorites);
    // Nothing to do when the section is already in the wanted state. Without a Favorites row the
    // sections have not been built, so there is no place to insert it.
    if (section.isValid() == shown || !favorites.isValid())
        return;
    if (!shown) {
        beginRemoveRows({}, section.row(), section.row());
        m_root.removeChildren(section.row(), 1);
        endRemoveRows();
        return;
    }
    // With Favorites at row 1 the new section takes row 2 and the albums section moves from 2 to
    // 3, which is why sections are looked up by type and not by a fixed row.
    const int row = favorites.row() + 1;
    beginInsertRows({}, row, row);
    m_root.insertChild(row, std::make_unique<MMChildNode>(
                                MMChildNode::RecentlyDeleted, 1, qtTrId("IDS_RECENTLY_DELETED"),
                                QIcon::fromTheme(u"user-trash"_s, albumIcon()), true));
    endInsertRows();
}

// Lets index, rowCount and hasChildren treat the top level like any other. Unlike nodeFromIndex it
// does not check which model the index belongs to, so callers must pass only this model's indexes.
MMBaseNode *ISSourceTreeModel::nodeOrRoot(const QModelIndex &index) const
{
    if (!index.isValid())
        return const_cast<MMBaseNode *>(&m_root);
    // The index was created from an MMChildNode pointer, so the untyped pointer has to be cast
    // back to that type before it converts to the base class.
    return static_cast<MMChildNode *>(index.internalPointer());
}

// Null for an invalid index or one of another model, such as a proxy's, whose internal pointer
// would not be a node of this tree.
MMChildNode *ISSourceTreeModel::nodeFromIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<MMChildNode *>(index.internalPointer());
}

// The row is looked up in the parent each time rather than stored, so it is right after
// insertions, removals and moves. The root has no parent and gives the invalid index.
QModelIndex ISSourceTreeModel::indexFromNode(const MMChildNode *node) const
{
    if (!node || !node->parentNode())
        return {};
    const int row = node->parentNode()->rowOfChild(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<MMChildNode *>(node));
}

QModelIndex ISSourceTreeModel::sectionIndex(MMChildNode::NodeType type) const
{
    for (int row = 0; row < m_root.childCount(); ++row) {
        if (m_root.childAt(row)->nodeType() == type)
            return createIndex(row, 0, m_root.childAt(row));
    }
    return {};
}

MMChildNode *ISSourceTreeModel::albumsSection() const
{
    return nodeFromIndex(sectionIndex(MMChildNode::AlbumsSection));
}

QModelIndex ISSourceTreeModel::albumIndex(const QString &albumID) const
{
    const MMChildNode *section = albumsSection();
    if (!section || albumID.isEmpty())
        return {};
    for (int row = 0; row < section->childCount(); ++row) {
        if (section->childAt(row)->representedObject() == albumID)
            return createIndex(row, 0, section->childAt(row));
    }
    return {};
}

std::unique_ptr<MMChildNode> ISSourceTreeModel::makeAlbumNode(const QString &title,
                                                              const QString &albumID)
{
    return std::make_unique<MMChildNode>(MMChildNode::Album, 2, title, albumIcon(), true, albumID);
}

bool ISSourceTreeModel::reloadAlbums()
{
    MMChildNode *section = albumsSection();
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    ISManagedObjectContext *context = dataCenter->mainManagedObjectContext();
    // Checked before any row is touched, so a failed reload leaves the tree unchanged.
    if (!section || !context)
        return false;
    QList<AlbumEntry> albums;
    for (const ISAlbum *album : dataCenter->queryAlbums(QString(), context))
        albums.append(
            {album->albumName(), album->albumID(), ISNameOrder::sortKey(album->albumName())});
    // Stable, so albums with equal keys stay in the order the query returned them.
    std::stable_sort(albums.begin(), albums.end(), [](const AlbumEntry &a, const AlbumEntry &b) {
        return a.sortKey < b.sortKey;
    });

    const QModelIndex parent = indexFromNode(section);
    // Qt needs a range whose last row is not before its first, so an empty section skips the
    // removal, and an empty result skips the insertion below. Persistent indexes on the old rows
    // become invalid, even for albums that come back.
    if (section->childCount() > 0) {
        beginRemoveRows(parent, 0, section->childCount() - 1);
        section->removeChildren(0, section->childCount());
        endRemoveRows();
    }
    if (!albums.isEmpty()) {
        beginInsertRows(parent, 0, int(albums.size()) - 1);
        for (const AlbumEntry &album : albums)
            section->insertChild(section->childCount(), makeAlbumNode(album.title, album.albumID));
        endInsertRows();
    }
    return true;
}

bool ISSourceTreeModel::addAlbum(const QString &title, const QString &albumID)
{
    MMChildNode *section = albumsSection();
    if (!section || albumID.isEmpty() || albumIndex(albumID).isValid())
        return false;
    // An album whose key equals existing ones goes after them.
    const int row = sortedAlbumRow(section, title, nullptr);
    beginInsertRows(indexFromNode(section), row, row);
    section->insertChild(row, makeAlbumNode(title, albumID));
    endInsertRows();
    return true;
}

int ISSourceTreeModel::removeAlbums(const QStringList &albumIDs)
{
    MMChildNode *section = albumsSection();
    if (!section)
        return 0;
    // A set, so that each row's test does not search the whole list, and ids listed twice count
    // once.
    const QSet<QString> ids(albumIDs.cbegin(), albumIDs.cend());
    const QModelIndex parent = indexFromNode(section);
    int removed = 0;
    // From the end, so that the rows still to visit keep their numbers; neighbours go together.
    for (int last = section->childCount() - 1; last >= 0; --last) {
        if (!ids.contains(section->childAt(last)->representedObject()))
            continue;
        // Example: with rows 1, 2 and 4 of five listed, the first pass removes row 4 alone; later,
        // last = 2 extends back to first = 1 and both go in one removal. Setting last to first
        // then lets the loop go on at row 0.
        int first = last;
        while (first > 0 && ids.contains(section->childAt(first - 1)->representedObject()))
            --first;
        beginRemoveRows(parent, first, last);
        section->removeChildren(first, last - first + 1);
        endRemoveRows();
        removed += last - first + 1;
        last = first;
    }
    return removed;
}

void ISSourceTreeModel::setNodeTitle(const QModelIndex &index, const QString &title)
{
    MMChildNode *node = nodeFromIndex(index);
    // An unchanged title sends no signal and causes no move.
    if (!node || node->nodeTitle() == title)
        return;
    node->setNodeTitle(title);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    MMBaseNode *section = node->parentNode();
    if (node->nodeType() != MMChildNode::Album || !section)
        return;
    const int from = index.row();
    // The node itself is left out of the count, so this is its row once the move is done, not a
    // row in the present list.
    const int to = sortedAlbumRow(section, title, node);
    if (to == from)
        return;
    const QModelIndex parent = index.parent();
    // Qt counts the destination before the moved row is taken out, so a move down needs one more.
    // Renaming A to D in A, B, C gives from = 0 and to = 2, announced as destination 3; a move up
    // passes the row unchanged. An equal row has returned above, since Qt refuses a move onto
    // itself.
    beginMoveRows(parent, from, from, parent, to > from ? to + 1 : to);
    section->moveChild(from, to);
    endMoveRows();
}

int ISSourceTreeModel::sortedAlbumRow(const MMBaseNode *section, const QString &title,
                                      const MMChildNode *skip)
{
    // The albums are in order: the row is the count of those that order before or with it.
    const QString key = ISNameOrder::sortKey(title);
    int row = 0;
    for (int i = 0; i < section->childCount(); ++i) {
        const MMChildNode *child = section->childAt(i);
        // Compares by key, not by the title's text, to match the order reloadAlbums sorts in.
        // Counting equal keys too puts the row after its namesakes.
        if (child != skip && ISNameOrder::sortKey(child->nodeTitle()) <= key)
            ++row;
    }
    return row;
}

QModelIndex ISSourceTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const MMBaseNode *node = nodeOrRoot(parent);
    // There is a single column, and only cells in column 0 have children; anything outside the
    // tree gets the invalid index.
    if (column != 0 || row < 0 || row >= node->childCount() ||
        (parent.isValid() && parent.column() != 0))
        return {};
    return createIndex(row, 0, node->childAt(row));
}

QModelIndex ISSourceTreeModel::parent(const QModelIndex &child) const
{
    const MMChildNode *node = nodeFromIndex(child);
    // Sections hang from the root, which has no index of its own, so their parent is the invalid
    // index.
    if (!node || node->parentNode() == &m_root)
        return {};
    return indexFromNode(static_cast<const MMChildNode *>(node->parentNode()));
}

int ISSourceTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return nodeOrRoot(parent)->childCount();
}

int ISSourceTreeModel::columnCount(const QModelIndex &parent) const
{
    (void)parent;
    return 1;
}

bool ISSourceTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const MMBaseNode *node = nodeOrRoot(parent);
    // A node that is not a leaf reports children even while rowCount is 0, so a view can still
    // offer to expand it when empty.
    return !node->isLeaf() || node->childCount() > 0;
}

QVariant ISSourceTreeModel::data(const QModelIndex &index, int role) const
{
    const MMChildNode *node = nodeFromIndex(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // An editor therefore opens with the title as shown.
    case Qt::EditRole:
        return node->nodeTitle();
    case Qt::DecorationRole:
        return node->nodeIcon();
    case NodeTypeRole:
        return int(node->nodeType());
    case AlbumIDRole:
        return node->representedObject();
    default:
        return {};
    }
}

Qt::ItemFlags ISSourceTreeModel::flags(const QModelIndex &index) const
{
    const MMChildNode *node = nodeFromIndex(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Tells views that they need not ask for children of this row.
    if (node->isLeaf())
        flags |= Qt::ItemNeverHasChildren;
    if (node->nodeType() == MMChildNode::Album)
        flags |= Qt::ItemIsEditable;
    return flags;
}
