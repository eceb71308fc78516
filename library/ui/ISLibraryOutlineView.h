#pragma once

#include "library/MMChildNode.h"

#include <QPersistentModelIndex>
#include <QTreeView>

class QToolButton;

class ISLibraryOutlineView;
class ISSourceTreeModel;
class MMImageAndTextCell;

// What the sidebar asks of the library view. Every method is optional.
class ISLibraryOutlineViewDelegate
{
public:
    // The codes of outlineView().
    enum Action
    {
        // The albums section's add button was pressed; the node is the section; the answer is
        // ignored.
        NewAlbumAction = 0,
        // An album's remove button was pressed; true means the album was deleted and its node is
        // to go.
        RemoveAlbumAction = 1,
        // An album's title was edited; the node already carries the new title; true means the
        // name was stored, false puts the old title back.
        RenameAlbumAction = 2,
    };

    virtual ~ISLibraryOutlineViewDelegate() = default;
    // Once, on the event-loop turn after the sections were built.
    virtual void outlineViewLoaded(ISLibraryOutlineView *outlineView) { (void)outlineView; }
    // Exactly this node is now selected: by the user, by selectNode() or selectAlbumNode(), or
    // because the selected album was removed.
    virtual void outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                               MMChildNode *childNode)
    {
        (void)outlineView;
        (void)childNode;
    }
    virtual bool outlineView(ISLibraryOutlineView *outlineView, int action,
                             MMChildNode *selectedNode)
    {
        (void)outlineView;
        (void)action;
        (void)selectedNode;
        return false;
    }
};

// The library's sidebar: the all-photos, favorites and albums sections and, under the albums
// section, one row per album, read from the catalogue whenever the section expands. It tells its
// delegate which single node the user selected and asks it to create, delete or rename albums;
// it changes nothing in the catalogue itself. Album titles are edited in place (double-click or
// the edit key); the albums section's row toggles on double-click. Accepts no drops.
//
// Owns its node model (sourceTreeController) and its cell; the delegate is not owned. Main
// thread only.
class ISLibraryOutlineView : public QTreeView
{
    Q_OBJECT

public:
    explicit ISLibraryOutlineView(QWidget *parent = nullptr);
    ~ISLibraryOutlineView() override;

    ISSourceTreeModel *sourceTreeController() const { return m_model; }
    void setLibraryOutlineViewDelegate(ISLibraryOutlineViewDelegate *delegate)
    {
        m_delegate = delegate;
    }

    // The node of the first selected row; null when none is selected.
    MMChildNode *selectedNode() const;
    // Selects a section by its node type (0 all photos, 1 favorites, 2 albums, 4 Recently
    // Deleted) and reports it when that changed the selection.
    void selectNode(int position);
    // Shows or hides Recently Deleted; hidden while selected, All Photos is selected and
    // reported.
    void setRecentlyDeletedShown(bool shown);
    // Expands the albums section and selects the album with the id, reporting it; with no such
    // album the selection stays as it is.
    void selectAlbumNode(const QString &albumID);
    // Appends an album node under the albums section; the selection does not change.
    void addAlbumNode(const QString &title, const QString &albumID);
    // Removes the album nodes with the ids. The selection stays on its node; when that node was
    // removed, a neighbour is selected and reported as by removeSelectedNode().
    void removeAlbum(const QStringList &albumIDs);
    // Removes the selected album node, selects the next album, else the previous one, else the
    // albums section, and reports it. Does nothing unless an album is selected.
    void removeSelectedNode();
    // The vault locked: the album rows stay, with their ids and the selection, but without their
    // names; recallAlbumNames() reads them again.
    void forgetAlbumNames();
    void recallAlbumNames();
    // The add button: asks the delegate for a new album. The selection does not change.
    void newAlbum();
    // The remove button: asks the delegate to delete the selected album, and removes its node
    // when the delegate answers yes.
    void removeNode();

    // The square of the row's round button, in viewport coordinates; empty when the row shows
    // none.
    QRect buttonRect(const QModelIndex &index) const;
    // The albums row's add button as a widget (for the keyboard and screen readers).
    QToolButton *addAlbumButn() const { return m_addAlbumButn; }

    using QTreeView::edit;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;

protected slots:
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void commitData(QWidget *editor) override;

private:
    QModelIndex selectedIndex() const;
    bool isQuiet() const { return m_buildingView || m_selectingView || m_updatingView; }
    void reportSelection();
    // Selects the row for the sidebar's own purposes, without reporting it.
    void selectQuietly(const QModelIndex &index);
    void selectAndReport(const QModelIndex &index);
    void sectionExpanded(const QModelIndex &index);
    void reloadAlbumNodes();
    void removeAlbumNodes(const QStringList &albumIDs);
    void renameAlbum(const QPersistentModelIndex &index, const QString &title);
    void setPressedButton(const QModelIndex &index);
    void placeAddAlbumButton();

    ISSourceTreeModel *m_model;
    MMImageAndTextCell *m_cell;
    QToolButton *m_addAlbumButn = nullptr;
    ISLibraryOutlineViewDelegate *m_delegate = nullptr;
    // While one is set, selection changes are the sidebar's own and are not reported.
    bool m_buildingView = false;
    bool m_selectingView = false;
    bool m_updatingView = false;

    // A mouse press left to the list: the user's selection is reported when it is released.
    bool m_mouseDown = false;
    bool m_reportPending = false;
    QPersistentModelIndex m_selectionAtPress;
    // A press on a round button, followed until the release.
    bool m_trackingButton = false;
    QPersistentModelIndex m_buttonRow;
    QPersistentModelIndex m_editedIndex;
};
