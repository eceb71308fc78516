#pragma once

#include "library/MMChildNode.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>

// The sidebar's rows as a tree: the sections at the top (all photos, favorites, Recently Deleted
// while it is shown, albums, in that order; found by their node type) and one node per album
// under the albums section.
// Owns its nodes; a node pointer stays valid until its row is removed. The album rows are read
// from the catalogue's main context through the data center. Main thread only.
class ISSourceTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role
    {
        // The node's MMChildNode::NodeType, as an int.
        NodeTypeRole = Qt::UserRole + 1,
        // The album's albumID; empty for a section.
        AlbumIDRole,
    };

    explicit ISSourceTreeModel(QObject *parent = nullptr);
    ~ISSourceTreeModel() override;

    // Adds the three sections; does nothing once they exist.
    void buildSections();

    MMChildNode *nodeFromIndex(const QModelIndex &index) const;
    QModelIndex indexFromNode(const MMChildNode *node) const;
    // The row of a section by its node type (AllPhotos, Favorites, RecentlyDeleted,
    // AlbumsSection); invalid for Recently Deleted while it is hidden.
    QModelIndex sectionIndex(MMChildNode::NodeType type) const;
    // The album's row; invalid when no album node has the id.
    QModelIndex albumIndex(const QString &albumID) const;

    // Adds the Recently Deleted section below Favorites, or removes it.
    void setRecentlyDeletedShown(bool shown);

    // Replaces the album nodes with one per album of the store, in name order (ISNameOrder).
    // False, with the nodes left as they were, while there is no main context.
    bool reloadAlbums();
    // Inserts an album node in its place by name; false when the id is empty or already has a
    // node.
    bool addAlbum(const QString &title, const QString &albumID);
    // Removes the album nodes whose ids are listed; how many were removed.
    int removeAlbums(const QStringList &albumIDs);
    // An album node renamed moves to its place by name (persistent indexes follow it).
    void setNodeTitle(const QModelIndex &index, const QString &title);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    MMBaseNode *nodeOrRoot(const QModelIndex &index) const;
    MMChildNode *albumsSection() const;
    static std::unique_ptr<MMChildNode> makeAlbumNode(const QString &title, const QString &albumID);
    // The row, among the section's album nodes other than `skip`, of an album by that title.
    static int sortedAlbumRow(const MMBaseNode *section, const QString &title,
                              const MMChildNode *skip);

    MMBaseNode m_root;
};
