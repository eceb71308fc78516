/*
 * Turns whatever may change the visible cells into one thumbnail request. Model signals,
 * scrolling, resizing, showing and a new cell, size or loader end in scheduleThumbnails(), which
 * starts a timer; requestThumbnails() then takes the rows from visibleRows(), adds a page ahead
 * and passes the list to the loader in use. The loader's thumbnailChanged signal later repaints
 * the cell concerned. The constructor installs no cell, so a subclass calls setCell(), and
 * updateCellSize() derives the grid from cell and image size.
 */
#include "library/ui/MMImageBrowserView.h"

#include "library/ISMediaRoles.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserCell.h"
#include "library/ui/MMScroller.h"

#include <QNativeGestureEvent>
#include <QTimer>

#include <algorithm>

MMImageBrowserView::MMImageBrowserView(QWidget *parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSpacing(0);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Dark behind the cells and behind the scroll bars, whose track is not drawn.
    QPalette colours = palette();
    const QColor background = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    colours.setColor(QPalette::Base, background);
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    MMScroller::install(this);

    // The loader and the timer have to exist before setThumbnailLoader(nullptr) below: it falls
    // back to the first and starts the second through scheduleThumbnails().
    m_ownLoader = new ISThumbnailLoader(this);
    m_requestTimer = new QTimer(this);
    m_requestTimer->setSingleShot(true);
    // With a zero interval and a single shot, a burst of changes in one event handler leads to one
    // request, made once control is back in the event loop.
    m_requestTimer->setInterval(0);
    connect(m_requestTimer, &QTimer::timeout, this, &MMImageBrowserView::requestThumbnails);
    setThumbnailLoader(nullptr);
}

MMImageBrowserView::~MMImageBrowserView() = default;

void MMImageBrowserView::setModel(QAbstractItemModel *newModel)
{
    // A replaced model may live on elsewhere and would keep scheduling requests here. Just these
    // stored connections are cut, because QListView keeps connections of its own to the model.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    QListView::setModel(newModel);
    if (newModel) {
        const auto schedule = [this] { scheduleThumbnails(); };
        m_modelConnections = {
            connect(newModel, &QAbstractItemModel::modelReset, this, schedule),
            connect(newModel, &QAbstractItemModel::layoutChanged, this, schedule),
            connect(newModel, &QAbstractItemModel::rowsInserted, this, schedule),
            connect(newModel, &QAbstractItemModel::rowsRemoved, this, schedule),
            connect(newModel, &QAbstractItemModel::rowsMoved, this, schedule),
            connect(newModel, &QAbstractItemModel::dataChanged, this, schedule),
        };
    }
    scheduleThumbnails();
}

void MMImageBrowserView::setThumbnailLoader(ISThumbnailLoader *loader)
{
    ISThumbnailLoader *next = loader ? loader : m_ownLoader;
    // Drops both connections made below, thumbnailChanged and destroyed, so that a loader no
    // longer in use can neither repaint cells nor reset the view's loader.
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = next;
    // A shared loader may report indexes of another view's model; those are skipped, since
    // update() expects an index of this one.
    connect(m_loader, &ISThumbnailLoader::thumbnailChanged, this, [this](const QModelIndex &index) {
        if (index.model() == model())
            update(index);
    });
    // A shared loader that goes away leaves the view with its own, not with a dangling one.
    if (m_loader != m_ownLoader)
        connect(m_loader, &QObject::destroyed, this, [this] { setThumbnailLoader(nullptr); });
    if (m_cell)
        m_cell->setThumbnailLoader(m_loader);
    viewport()->update();
    scheduleThumbnails();
}

void MMImageBrowserView::setCell(ISImageBrowserCell *cell)
{
    delete m_cell;
    m_cell = cell;
    m_cell->setParent(this);
    m_cell->setThumbnailLoader(m_loader);
    setItemDelegate(m_cell);
    updateCellSize();
}

void MMImageBrowserView::setImageSize(const QSize &size)
{
    const QSize bounded = size.expandedTo(QSize(1, 1));
    if (bounded == m_imageSize)
        return;
    m_imageSize = bounded;
    updateCellSize();
}

void MMImageBrowserView::updateCellSize()
{
    if (!m_cell)
        return;
    m_cell->setImageSize(m_imageSize);
    // Every cell is the grid's size: no gaps, so a point on screen is always inside a cell.
    setGridSize(m_cell->cellSize(fontMetrics()));
    viewport()->update();
    scheduleThumbnails();
}

ISMediaObject MMImageBrowserView::itemAtIndex(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return {};
    return model()->index(row, 0, rootIndex()).data(ISMediaRoles::ItemRole).value<ISMediaObject>();
}

std::pair<int, int> MMImageBrowserView::visibleRows() const
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    const QRect area = viewport()->rect();
    if (count == 0 || area.isEmpty())
        return {-1, -1};
    // QListView may put off its layout; without flushing it here, indexAt() could answer from old
    // positions. The flush is not const, hence the cast.
    const_cast<MMImageBrowserView *>(this)->executeDelayedItemsLayout();

    const QModelIndex topLeft = indexAt(area.topLeft());
    const int first = topLeft.isValid() ? topLeft.row() : 0;
    int last = count - 1;
    const QModelIndex bottomRight = indexAt(area.bottomRight());
    if (bottomRight.isValid()) {
        last = bottomRight.row();
    } else {
        // Past the end of a short last line, or a line wider than its cells: the line that
        // starts at the bottom-left corner ends as far as a full line of cells reaches.
        const QModelIndex bottomLeft = indexAt(area.bottomLeft());
        const QSize cell = gridSize();
        // Example: a viewport 650 wide with cells 160 wide holds 4 columns. If the bottom line
        // starts at row 8 of 10 rows, last is min(9, 8 + 4 - 1) = 9. With no cell at the
        // bottom-left corner either, last stays at count - 1.
        if (bottomLeft.isValid() && cell.width() > 0 && flow() == QListView::LeftToRight) {
            const int columns = std::max(1, area.width() / cell.width());
            last = std::min(count - 1, bottomLeft.row() + columns - 1);
        }
    }
    return {std::min(first, last), last};
}

bool MMImageBrowserView::event(QEvent *event)
{
    // A pinch leaves the cells as they are, and goes to nobody else either.
    if (event->type() == QEvent::NativeGesture) {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture ||
            gesture->gestureType() == Qt::SmartZoomNativeGesture) {
            event->accept();
            return true;
        }
    }
    return QListView::event(event);
}

void MMImageBrowserView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateCellSize();
}

void MMImageBrowserView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    scheduleThumbnails();
}

void MMImageBrowserView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    scheduleThumbnails();
}

void MMImageBrowserView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    // Positive deltas move the contents down or right, which brings earlier rows into view. When
    // both are zero, the previous direction is kept.
    if (dx != 0 || dy != 0)
        m_scrollingBack = dy > 0 || dx > 0;
    scheduleThumbnails();
}

void MMImageBrowserView::scheduleThumbnails()
{
    if (!m_requestTimer->isActive())
        m_requestTimer->start();
}

void MMImageBrowserView::requestThumbnails()
{
    // Only a view on screen asks: a hidden one would take the shared loader from the one shown.
    if (!isVisible() || !model())
        return;
    // Counted in device pixels, so that thumbnails stay sharp on dense screens: 160 by 160 at a
    // ratio of 2 becomes 320 by 320.
    const QSize size = (QSizeF(m_imageSize) * devicePixelRatioF()).toSize();
    const auto [first, last] = visibleRows();
    QList<QModelIndex> wanted;
    if (first >= 0) {
        const int count = model()->rowCount(rootIndex());
        // Example: visible rows 10 to 19 make a page of 10. Scrolling forward adds 20 to 29;
        // scrolling back adds 9 down to 0, nearest first. Both loops stop at the model's ends, and
        // the visible rows stay at the front of the list.
        const int page = last - first + 1;
        wanted.reserve(2 * page);
        for (int row = first; row <= last; ++row)
            wanted.append(model()->index(row, 0, rootIndex()));
        if (m_scrollingBack) {
            for (int row = first - 1; row >= std::max(0, first - page); --row)
                wanted.append(model()->index(row, 0, rootIndex()));
        } else {
            for (int row = last + 1; row <= std::min(count - 1, last + page); ++row)
                wanted.append(model()->index(row, 0, rootIndex()));
        }
    }
    m_loader->request(wanted, size);
}
