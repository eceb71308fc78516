/*
 * Sets up the grid as a wrapping flow of uniform cells and turns user input into calls on its
 * delegate. Keys are offered to the delegate first, double clicks go to the base view first, and
 * context menus are sorted into cell or background. Drag events share one test, repeated at the
 * drop, and accepted paths reach the delegate from the event loop afterwards. Type-to-select keeps
 * the typed text and its time between calls. Without a delegate these events still run their
 * course, but nobody is told.
 */
#include "library/ui/ISImageBrowserView.h"

#include "library/ui/ISImageBrowserCell.h"
#include "library/ui/ISImageBrowserViewDelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QImageWriter>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the order of the URLs and leaves out those that are not local files. Null data or data
// without URLs gives an empty list, which acceptsDrag() takes as a refusal.
QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

ISImageBrowserView::ISImageBrowserView(QWidget *parent) : MMImageBrowserView(parent)
{
    // A wrapping flow in list mode lays out 100,000 uniform cells about twice as fast as icon
    // mode, which keeps a record and a tree node per item (bench_grid).
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    QPalette colours = palette();
    colours.setColor(QPalette::Text, Qt::white);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    colours.setColor(QPalette::Highlight, Qt::white);
    setPalette(colours);

    setCell(new ISImageBrowserCell(this));
    // Turns the zoom value already held into an image size. A value within the limits counts as
    // unchanged, so no signal is emitted.
    setZoomValue(m_zoomValue);
}

ISImageBrowserView::~ISImageBrowserView() = default;

void ISImageBrowserView::setZoomValue(double value)
{
    // Bounded before the comparison, so pushing further at either limit emits no signal.
    const double bounded = std::clamp(value, minimumZoomValue, maximumZoomValue);
    const bool changed = bounded != m_zoomValue;
    m_zoomValue = bounded;
    const int edge = int(std::lround(m_zoomValue * maximumImageEdge));
    // Applied even when the value is unchanged, since the constructor relies on it for the first
    // image size.
    setImageSize(QSize(edge, edge));
    if (changed)
        emit zoomValueChanged(m_zoomValue);
}

bool ISImageBrowserView::isDialogShown() const
{
    // The grid's own window does not count, even if it is modal itself.
    const QWidget *own = window();
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != own)
        return true;
    // Finds visible modal windows that are not the active one as well.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [own](const QWidget *candidate) {
        return candidate != own && candidate->isVisible() &&
               candidate->windowModality() != Qt::NonModal;
    });
}

void ISImageBrowserView::processDragOperation(const QStringList &paths)
{
    if (m_delegate)
        m_delegate->dragOperation(paths);
}

void ISImageBrowserView::processDragDownloadOperation(const QStringList &paths)
{
    if (m_delegate)
        m_delegate->dragDownloadOperation(paths);
}

bool ISImageBrowserView::saveImageWithName(const QImage &image, BitmapFileType fileType,
                                           const QString &filePath, QString *error)
{
    // The format is given outright, so the file type decides the encoding and not the path's
    // suffix. Types other than Jpeg and Gif are written as png.
    const char *format = fileType == BitmapFileType::Jpeg  ? "jpeg"
                         : fileType == BitmapFileType::Gif ? "gif"
                                                           : "png";
    QImageWriter writer(filePath, format);
    writer.setQuality(100);
    if (writer.write(image))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

void ISImageBrowserView::keyboardSearch(const QString &search)
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (search.isEmpty() || count == 0)
        return;
    // A pause longer than the system's typing interval starts a new search; the clock restarts
    // with each key.
    if (!m_typedTime.isValid() || m_typedTime.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typed += search;
    m_typedTime.start();

    // One letter typed again and again steps through the names starting with it; more letters
    // narrow the search from the item selected now.
    const bool oneLetter = m_typed.count(m_typed.front()) == m_typed.size();
    // With row 2 current, typing "a" twice gives "aa": the prefix is "a" and the search starts at
    // row 3. Typing "a" then "b" gives the prefix "ab" and starts at the current row, which stays
    // selected if it still matches.
    const QString prefix = oneLetter ? m_typed.left(1) : m_typed;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int start = oneLetter ? current + 1 : std::max(current, 0);
    for (int step = 0; step < count; ++step) {
        // Wraps past the end: with 10 rows and row 9 current, a start of 10 gives row 0. Each row
        // is tried once, and without a match the current item stays.
        const int row = (start + step) % count;
        if (itemAtIndex(row).mediaName().startsWith(prefix, Qt::CaseInsensitive)) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            setCurrentIndex(index);
            scrollTo(index);
            return;
        }
    }
}

void ISImageBrowserView::keyPressEvent(QKeyEvent *event)
{
    // The delegate goes first; answering true keeps the key from the base view, and so from its
    // navigation and type-to-select.
    if (m_delegate && m_delegate->keyDownEvent(this, event)) {
        event->accept();
        return;
    }
    MMImageBrowserView::keyPressEvent(event);
}

void ISImageBrowserView::mouseDoubleClickEvent(QMouseEvent *event)
{
    MMImageBrowserView::mouseDoubleClickEvent(event);
    // A double click beside the cells gives an invalid index and is not reported.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_delegate)
        m_delegate->cellWasDoubleClickedAtIndex(this, index.row());
}

void ISImageBrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    QModelIndex index;
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key has no useful mouse position, so it means the current item, provided that
        // is selected; otherwise it opens the background menu.
        if (selectionModel() && selectionModel()->isSelected(currentIndex()))
            index = currentIndex();
    } else {
        index = indexAt(event->pos());
    }
    if (!m_delegate)
        return;
    if (!index.isValid()) {
        m_delegate->backgroundWasRightClickedWithEvent(this, event);
        return;
    }
    // A menu acts on the selection, so the cell clicked belongs to it.
    if (selectionModel() && !selectionModel()->isSelected(index))
        setCurrentIndex(index);
    m_delegate->cellWasRightClickedAtIndex(this, index.row(), event);
}

bool ISImageBrowserView::acceptsDrag(const QDropEvent *event) const
{
    // Also run at the drop, because a dialog may have opened since the drag entered.
    return !isDialogShown() && !localPaths(event->mimeData()).isEmpty();
}

void ISImageBrowserView::answerDrag(QDragMoveEvent *event) const
{
    // A refusal is taken here too, with no action, so that the window behind the grid does not
    // take the drop by another path.
    event->setDropAction(acceptsDrag(event) ? Qt::CopyAction : Qt::IgnoreAction);
    event->accept();
}

void ISImageBrowserView::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrag(event);
}

void ISImageBrowserView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void ISImageBrowserView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void ISImageBrowserView::dropEvent(QDropEvent *event)
{
    event->accept();
    if (!acceptsDrag(event)) {
        // Tells the drag's source that nothing was taken, although the event itself is accepted.
        event->setDropAction(Qt::IgnoreAction);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    // Copied out now, as the mime data belongs to the drag and may be gone when the timer fires.
    // The timer is tied to this view, so destroying the view cancels the call.
    const QStringList paths = localPaths(event->mimeData());
    // Handed over once the drag has ended, so that the source is not kept waiting.
    QTimer::singleShot(0, this, [this, paths] { processDragOperation(paths); });
}
