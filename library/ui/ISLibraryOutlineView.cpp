/*
 * Shows the library's sections and albums as a tree, and tells a delegate which node is selected
 * and when an album is to be made, renamed or removed. The tree model holds the rows and the cell
 * delegate draws them, while the view turns mouse and key input into requests. Changes made by
 * code run with one of the flags m_buildingView, m_updatingView or m_selectingView raised, so that
 * the selection signals they cause stay unreported; the method then calls reportSelection() itself
 * where the delegate must know. Selection changes made with the mouse are held back until the
 * button is released. Album rows are loaded again whenever their section expands.
 */
#include "library/ui/ISLibraryOutlineView.h"

#include "library/ISSourceTreeModel.h"
#include "library/ui/MMImageAndTextCell.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

ISLibraryOutlineView::ISLibraryOutlineView(QWidget *parent)
    : QTreeView(parent), m_model(new ISSourceTreeModel(this)), m_cell(new MMImageAndTextCell(this))
{
    setObjectName(u"libraryOutlineView"_s);
    m_model->setObjectName(u"sourceTreeController"_s);

    setHeaderHidden(true);
    setModel(m_model);
    setItemDelegate(m_cell);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    // Of the view's own triggers just the edit key opens a title; a double click is handled in
    // mouseDoubleClickEvent(), which also folds the albums section, hence the next setting.
    setEditTriggers(EditKeyPressed);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setDragDropMode(NoDragDrop);
    setAcceptDrops(false);
    // With drops refused by the view and its viewport alike, Qt offers a drag to the nearest
    // parent that accepts drops.
    viewport()->setAcceptDrops(false);
    setFrameShape(NoFrame);

    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window})
        colours.setColor(role, MMImageAndTextCell::backgroundColor());
    for (QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText})
        colours.setColor(role, Qt::white);
    colours.setColor(QPalette::Highlight, MMImageAndTextCell::highlightColor());
    setPalette(colours);

    connect(this, &QTreeView::expanded, this, &ISLibraryOutlineView::sectionExpanded);

    // The albums row's add button, as a real button over the drawn one: reached with Tab,
    // pressed with Space, and named for screen readers.
    m_addAlbumButn = new QToolButton(this);
    m_addAlbumButn->setObjectName(u"addAlbumButn"_s);
    m_addAlbumButn->setAutoRaise(true);
    m_addAlbumButn->setFocusPolicy(Qt::TabFocus);
    m_addAlbumButn->setToolTip(qtTrId("IDS_NEW_ALBUM"));
    m_addAlbumButn->setAccessibleName(qtTrId("IDS_NEW_ALBUM"));
    connect(m_addAlbumButn, &QToolButton::clicked, this, &ISLibraryOutlineView::newAlbum);
    // Queued, so that the button is placed after the view has dealt with the changed rows itself;
    // placed at once, it could be measured against the old layout.
    for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, change, this, &ISLibraryOutlineView::placeAddAlbumButton,
                Qt::QueuedConnection);
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &ISLibraryOutlineView::placeAddAlbumButton, Qt::QueuedConnection);

    {
        // Building the sections may touch the selection before there is anyone to tell, so it
        // counts as quiet.
        QScopedValueRollback building(m_buildingView, true);
        m_model->buildSections();
    }
    // The owner sets the delegate after making the sidebar; it hears of the sections next turn.
    QTimer::singleShot(0, this, [this] {
        if (m_delegate)
            m_delegate->outlineViewLoaded(this);
    });
}

ISLibraryOutlineView::~ISLibraryOutlineView() = default;

// Lays the real button over the spot where the cell draws its own, in the coordinates of the first
// ancestor that is not a splitter. It must run again whenever that spot can move: on layout, on
// scrolling and after row changes.
void ISLibraryOutlineView::placeAddAlbumButton()
{
    // Beside the list rather than inside it: screen readers see a list's rows, not its children.
    // Not in a splitter either, which would make it a pane of its own.
    QWidget *host = parentWidget();
    while (host && qobject_cast<QSplitter *>(host))
        host = host->parentWidget();
    if (!host)
        return;
    // The host can change when the view is put into another parent, so it is compared on each
    // call. The tab order is set again after the move, to keep the button right behind the list.
    if (m_addAlbumButn->parentWidget() != host) {
        m_addAlbumButn->setParent(host);
        setTabOrder(this, m_addAlbumButn);
    }
    const QRect place = buttonRect(m_model->sectionIndex(MMChildNode::AlbumsSection));
    m_addAlbumButn->setGeometry(QRect(viewport()->mapTo(host, place.topLeft()), place.size()));
    // Changing a widget's parent hides it, so visibility is always set anew. An empty place means
    // that there is no button to cover; isVisibleTo() gives the right answer even before the host
    // itself is on screen.
    m_addAlbumButn->setVisible(!place.isEmpty() && isVisibleTo(host));
    m_addAlbumButn->raise();
}

void ISLibraryOutlineView::updateGeometries()
{
    QTreeView::updateGeometries();
    placeAddAlbumButton();
}

void ISLibraryOutlineView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    placeAddAlbumButton();
}

QModelIndex ISLibraryOutlineView::selectedIndex() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

MMChildNode *ISLibraryOutlineView::selectedNode() const
{
    return m_model->nodeFromIndex(selectedIndex());
}

// Tells the delegate of the present selection without looking at the quiet flags, so callers
// decide whether a report is due. With no row selected nothing is sent.
void ISLibraryOutlineView::reportSelection()
{
    if (selectionModel()->selectedRows().size() != 1)
        return;
    if (MMChildNode *node = selectedNode(); node && m_delegate)
        m_delegate->outlineViewSelectionDidChange(this, node);
}

// Moves the current row and the selection together without a report; a caller that wants the
// delegate to hear of it calls reportSelection() afterwards.
void ISLibraryOutlineView::selectQuietly(const QModelIndex &index)
{
    QScopedValueRollback selecting(m_selectingView, true);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

// An invalid index, or the row already selected, changes nothing and sends nothing, so asking for
// the same node twice gives one report.
void ISLibraryOutlineView::selectAndReport(const QModelIndex &index)
{
    if (!index.isValid() || index == selectedIndex())
        return;
    selectQuietly(index);
    reportSelection();
}

// The position is a node type's value, not a row number; the model finds the row for it.
void ISLibraryOutlineView::selectNode(int position)
{
    selectAndReport(m_model->sectionIndex(MMChildNode::NodeType(position)));
}

void ISLibraryOutlineView::setRecentlyDeletedShown(bool shown)
{
    const QModelIndex section = m_model->sectionIndex(MMChildNode::RecentlyDeleted);
    // Asked before the model changes, because afterwards the index can no longer tell whether the
    // hidden row was the selected one.
    const bool selected = section.isValid() && section == selectedIndex();
    {
        QScopedValueRollback updating(m_updatingView, true);
        m_model->setRecentlyDeletedShown(shown);
        if (!selected || shown)
            return;
        selectQuietly(m_model->sectionIndex(MMChildNode::AllPhotos));
    }
    reportSelection();
}

void ISLibraryOutlineView::selectAlbumNode(const QString &albumID)
{
    const QModelIndex section = m_model->sectionIndex(MMChildNode::AlbumsSection);
    if (!section.isValid())
        return;
    // Expanding comes first: its signal runs sectionExpanded(), which loads the album rows that
    // albumIndex() then searches.
    if (!isExpanded(section))
        expand(section);
    selectAndReport(m_model->albumIndex(albumID));
}

void ISLibraryOutlineView::addAlbumNode(const QString &title, const QString &albumID)
{
    // Should the new row move the selection, the delegate is not told; the caller can select the
    // album with selectAlbumNode().
    QScopedValueRollback selecting(m_selectingView, true);
    m_model->addAlbum(title, albumID);
}

void ISLibraryOutlineView::removeAlbum(const QStringList &albumIDs)
{
    removeAlbumNodes(albumIDs);
}

void ISLibraryOutlineView::removeSelectedNode()
{
    const MMChildNode *node = selectedNode();
    if (node && node->nodeType() == MMChildNode::Album)
        removeAlbumNodes({node->representedObject()});
}

// Removes the albums and, if the selected one was among them, selects a neighbour and reports it
// once. With albums A to E, D selected and B and D removed, keptBefore is 2 (A and C) and E, now
// at row 2, is selected. With E selected and B and E removed, keptBefore is 3 but the last row is
// 2, so D is taken. With no album left the section itself is selected.
void ISLibraryOutlineView::removeAlbumNodes(const QStringList &albumIDs)
{
    const QModelIndex section = m_model->sectionIndex(MMChildNode::AlbumsSection);
    // Persistent, so that it follows its row through the removal and turns invalid if that row
    // goes; the check below relies on this.
    const QPersistentModelIndex selected = selectedIndex();
    const bool albumSelected = selected.isValid() && selected.parent() == section;
    // The selection's place among the albums that stay.
    int keptBefore = 0;
    for (int row = 0; albumSelected && row < selected.row(); ++row) {
        if (!albumIDs.contains(
                m_model->index(row, 0, section).data(ISSourceTreeModel::AlbumIDRole).toString()))
            ++keptBefore;
    }
    {
        // Qt picks another row by itself when the current one is removed; the flag keeps that
        // passing choice from the delegate.
        QScopedValueRollback updating(m_updatingView, true);
        if (m_model->removeAlbums(albumIDs) == 0 || !albumSelected || selected.isValid())
            return;
        const int count = m_model->rowCount(section);
        selectQuietly(count == 0 ? section
                                 : m_model->index(qMin(keptBefore, count - 1), 0, section));
    }
    reportSelection();
}

void ISLibraryOutlineView::sectionExpanded(const QModelIndex &index)
{
    if (index == m_model->sectionIndex(MMChildNode::AlbumsSection))
        reloadAlbumNodes();
}

// Loads the album rows again and puts the selection back by album ID, since the old index means
// nothing once the rows are replaced. Finding the same album again is no change and is not
// reported; if it has gone, the section is selected and reported.
void ISLibraryOutlineView::reloadAlbumNodes()
{
    const QModelIndex section = m_model->sectionIndex(MMChildNode::AlbumsSection);
    const QModelIndex selected = selectedIndex();
    const QString selectedAlbum = selected.isValid() && selected.parent() == section
                                      ? selected.data(ISSourceTreeModel::AlbumIDRole).toString()
                                      : QString();
    {
        QScopedValueRollback updating(m_updatingView, true);
        if (!m_model->reloadAlbums() || selectedAlbum.isEmpty())
            return;
        // The rows are new; the selection stays on the same album while it exists.
        const QModelIndex again = m_model->albumIndex(selectedAlbum);
        selectQuietly(again.isValid() ? again : section);
        if (again.isValid())
            return;
    }
    reportSelection();
}

// Blanks the titles but leaves the rows, their IDs and the selection, so that recallAlbumNames()
// can fill the names in again with the same album selected.
void ISLibraryOutlineView::forgetAlbumNames()
{
    // A name being edited goes unsaved, as Escape would leave it.
    if (state() == EditingState)
        if (auto *editor = viewport()->findChild<QLineEdit *>())
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    const QModelIndex section = m_model->sectionIndex(MMChildNode::AlbumsSection);
    QScopedValueRollback updating(m_updatingView, true);
    for (int row = 0; section.isValid() && row < m_model->rowCount(section); ++row)
        m_model->setNodeTitle(m_model->index(row, 0, section), QString());
}

void ISLibraryOutlineView::recallAlbumNames()
{
    const QModelIndex section = m_model->sectionIndex(MMChildNode::AlbumsSection);
    // Without rows there are no blanked names to restore; the albums load when the section is
    // expanded.
    if (section.isValid() && m_model->rowCount(section) > 0)
        reloadAlbumNodes();
}

// Just passes the request on; the row appears when addAlbumNode() is called.
void ISLibraryOutlineView::newAlbum()
{
    MMChildNode *section =
        m_model->nodeFromIndex(m_model->sectionIndex(MMChildNode::AlbumsSection));
    if (section && m_delegate)
        m_delegate->outlineView(this, ISLibraryOutlineViewDelegate::NewAlbumAction, section);
}

void ISLibraryOutlineView::removeNode()
{
    MMChildNode *node = selectedNode();
    if (!node || node->nodeType() != MMChildNode::Album || !m_delegate)
        return;
    // Copied before the delegate is asked, as the node may no longer exist when the call returns.
    // If the delegate answers false, the album stays.
    const QString albumID = node->representedObject();
    if (!m_delegate->outlineView(this, ISLibraryOutlineViewDelegate::RemoveAlbumAction, node))
        return;
    // The delegate may have removed the node itself meanwhile.
    const QModelIndex album = m_model->albumIndex(albumID);
    if (!album.isValid())
        return;
    if (album == selectedIndex())
        removeSelectedNode();
    else
        removeAlbumNodes({albumID});
}

// The new title goes into the model first, because the delegate reads it from the node. If it is
// refused, or there is no delegate, the old title returns: "Rome" renamed to "Paris" shows "Rome"
// again. An empty or unchanged title is dropped before anything is touched.
void ISLibraryOutlineView::renameAlbum(const QPersistentModelIndex &index, const QString &title)
{
    MMChildNode *node = m_model->nodeFromIndex(index);
    if (!node || node->nodeType() != MMChildNode::Album || title.isEmpty() ||
        title == node->nodeTitle())
        return;
    const QString oldTitle = node->nodeTitle();
    m_model->setNodeTitle(index, title);
    const bool stored =
        m_delegate &&
        m_delegate->outlineView(this, ISLibraryOutlineViewDelegate::RenameAlbumAction, node);
    // The delegate may have removed or reloaded the row during the call, so the index is checked
    // again.
    if (!stored && index.isValid())
        m_model->setNodeTitle(index, oldTitle);
}

// Gives an empty rectangle for an invalid index, a row without a button or a row with no place in
// the layout. An empty rectangle contains no point, so the mouse handlers can test it directly.
QRect ISLibraryOutlineView::buttonRect(const QModelIndex &index) const
{
    if (!index.isValid() ||
        MMImageAndTextCell::buttonOf(index, selectionModel()->isSelected(index)) ==
            MMImageAndTextCell::NoButton)
        return {};
    const QRect cell = visualRect(index);
    return cell.isEmpty() ? QRect() : MMImageAndTextCell::buttonRect(cell);
}

void ISLibraryOutlineView::setPressedButton(const QModelIndex &index)
{
    // Mouse moves call this constantly; an unchanged button costs no repaint. An invalid index
    // means that none is pressed.
    if (m_cell->pressedButton() == index)
        return;
    m_cell->setPressedButton(index);
    viewport()->update();
}

void ISLibraryOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_trackingButton) {
        const QModelIndex index = indexAt(pos);
        // A press on a round button never reaches the base class, so it does not change the
        // selection; moves and the release then belong to the button until it is let go.
        if (buttonRect(index).contains(pos)) {
            m_trackingButton = true;
            m_buttonRow = index;
            setPressedButton(index);
            event->accept();
            return;
        }
    }
    // True for the first button to go down, not for a second one pressed while another is held, so
    // the selection remembered is the one from before the whole gesture.
    if (event->buttons() == event->button()) {
        m_mouseDown = true;
        m_reportPending = false;
        m_selectionAtPress = selectedIndex();
    }
    QTreeView::mousePressEvent(event);
}

void ISLibraryOutlineView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_trackingButton) {
        const bool inside = buttonRect(m_buttonRow).contains(event->position().toPoint());
        // The button looks pressed just while the pointer is over it, as sliding off cancels the
        // action.
        setPressedButton(inside ? QModelIndex(m_buttonRow) : QModelIndex());
        event->accept();
        return;
    }
    QTreeView::mouseMoveEvent(event);
}

void ISLibraryOutlineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_trackingButton && event->button() == Qt::LeftButton) {
        // Like any button: it acts only when released over itself.
        const QModelIndex row = m_buttonRow;
        const bool inside = buttonRect(row).contains(event->position().toPoint());
        // The tracking state is cleared before the delegate is called, so that mouse events
        // handled during that call do not find a button still held.
        m_trackingButton = false;
        m_buttonRow = QPersistentModelIndex();
        setPressedButton(QModelIndex());
        event->accept();
        if (!inside)
            return;
        if (row.data(ISSourceTreeModel::NodeTypeRole).toInt() == MMChildNode::AlbumsSection)
            newAlbum();
        else
            removeNode();
        return;
    }
    // The base class goes first, since it may still change the selection on release.
    QTreeView::mouseReleaseEvent(event);
    if (m_mouseDown && event->buttons() == Qt::NoButton) {
        m_mouseDown = false;
        // Dragging from row 1 over rows 2 and 3 to row 4 gives one report, for row 4; dragging
        // back to row 1 gives none.
        if (m_reportPending && selectedIndex() != QModelIndex(m_selectionAtPress))
            reportSelection();
        m_reportPending = false;
    }
}

void ISLibraryOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The branch area (the disclosure arrow) keeps the list's own handling.
    if (event->button() != Qt::LeftButton || !index.isValid() ||
        pos.x() < visualRect(index).left()) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // A second press on a round button.
    if (buttonRect(index).contains(pos)) {
        // Qt sends the second of two quick presses as a double click instead of a press; handing
        // it on makes two fast clicks act twice.
        mousePressEvent(event);
        return;
    }
    switch (index.data(ISSourceTreeModel::NodeTypeRole).toInt()) {
    case MMChildNode::AlbumsSection:
        setExpanded(index, !isExpanded(index));
        break;
    case MMChildNode::Album:
        edit(index);
        break;
    default:
        break;
    }
    event->accept();
}

bool ISLibraryOutlineView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool editing = QTreeView::edit(index, trigger, event);
    // commitData() is given just the editor, so the row being edited is remembered here. The base
    // class's one-argument edit() comes through this override too.
    if (editing)
        m_editedIndex = index;
    return editing;
}

void ISLibraryOutlineView::commitData(QWidget *editor)
{
    // The title goes through the delegate, not straight into the model.
    if (const auto *field = qobject_cast<QLineEdit *>(editor))
        renameAlbum(m_editedIndex, field->text());
}

QItemSelectionModel::SelectionFlags
ISLibraryOutlineView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    (void)event;
    // One row is always selected once one was: no deselecting by clicking beside the rows or
    // with Ctrl.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

// The base class is called even when quiet, because it repaints the rows. Changes made with the
// keyboard are reported at once; those made while a mouse button is down wait for
// mouseReleaseEvent().
void ISLibraryOutlineView::selectionChanged(const QItemSelection &selected,
                                            const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    if (isQuiet())
        return;
    if (m_mouseDown) {
        m_reportPending = true;
        return;
    }
    reportSelection();
}

void ISLibraryOutlineView::drawBranches(QPainter *painter, const QRect &rect,
                                        const QModelIndex &index) const
{
    // The branch area lies outside the cell's own rectangle, so the highlight is continued here to
    // reach the left edge of the row.
    if (selectionModel()->isSelected(index))
        painter->fillRect(rect, MMImageAndTextCell::highlightColor());
    if (!m_model->hasChildren(index))
        return;
    // A light disclosure triangle in the last indentation step, right or down.
    const QRectF slot(rect.right() + 1 - indentation(), rect.top(), indentation(), rect.height());
    const QPointF c = slot.center();
    const qreal s = 4;
    QPainterPath arrow;
    if (isExpanded(index)) {
        // With s at 4, the triangle pointing down is 8 wide and 5 high, and the one pointing right
        // is 5 wide and 8 high.
        arrow.moveTo(c.x() - s, c.y() - s / 2);
        arrow.lineTo(c.x() + s, c.y() - s / 2);
        arrow.lineTo(c.x(), c.y() + s / 2 + 1);
    } else {
        arrow.moveTo(c.x() - s / 2, c.y() - s);
        arrow.lineTo(c.x() + s / 2 + 1, c.y());
        arrow.lineTo(c.x() - s / 2, c.y() + s);
    }
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
    painter->restore();
}
