/*
 * Drives the image grid and the one-row preview strip with synthetic events, then checks
 * selection, geometry, decode order and grabbed pixels. GridFixture joins window, model, delegate
 * and a simple thumbnail decoder, and waits until the window is exposed. RecordingDelegate and
 * EventCounter keep what the grid passed on or let through, while DecodeOrder keeps the order in
 * which thumbnails were decoded. Thumbnails arrive asynchronously, so tests that need finished
 * ones wait for the loader first. The pixel checks depend on red test images standing out from the
 * dark background.
 */
#include "ISTestMediaModel.h"
#include "ISTestSandbox.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserCell.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISImageBrowserViewDelegate.h"
#include "library/ui/MMListImageBrowserView.h"
#include "platform/ui/ISModalWindow.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QMimeData>
#include <QMutex>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Keeps the calls in the order they came, so a test can compare whole lists and notice a call that
// was repeated or missed.
class RecordingDelegate : public ISImageBrowserViewDelegate
{
public:
    bool keyDownEvent(ISImageBrowserView *, QKeyEvent *event) override
    {
        keys.append(event->key());
        return consumeKeys;
    }
    void cellWasDoubleClickedAtIndex(ISImageBrowserView *, int index) override
    {
        doubleClicked.append(index);
    }
    void cellWasRightClickedAtIndex(ISImageBrowserView *, int index, QContextMenuEvent *) override
    {
        rightClicked.append(index);
    }
    void backgroundWasRightClickedWithEvent(ISImageBrowserView *, QContextMenuEvent *) override
    {
        ++backgroundClicks;
    }
    void dragOperation(const QStringList &paths) override { drops.append(paths); }

    // The answer given to the grid: true means the key is dealt with, false leaves it to the grid.
    bool consumeKeys = false;
    QList<int> keys;
    QList<int> doubleClicked;
    QList<int> rightClicked;
    int backgroundClicks = 0;
    QList<QStringList> drops;
};

// Counts the events of one type that reach a widget.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget *widget, QEvent::Type type) : m_type(type)
    {
        // The counter does not own the widget. Qt drops a destroyed filter object by itself, so
        // the counter may go first.
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        // Returning false lets the event travel on to the widget, so counting does not change what
        // is tested.
        return false;
    }

private:
    QEvent::Type m_type;
};

QStringList rowNames(int count)
{
    QStringList names;
    // Padded to four digits, so names sort like their rows: row 7 becomes r0007 and row 12 becomes
    // r0012.
    for (int row = 0; row < count; ++row)
        names.append(u"r%1"_s.arg(row, 4, 10, QChar(u'0')));
    return names;
}

// A window holding a grid over a test model, shown offscreen, whose thumbnails are plain
// images made at once unless the test decides otherwise.
struct GridFixture
{
    explicit GridFixture(const QStringList &names, QSize size = QSize(800, 600))
    {
        auto *layout = new QVBoxLayout(&window);
        // Without margins the grid fills the window, so the window size decides how many cells
        // fit.
        layout->setContentsMargins(0, 0, 0, 0);
        grid = new ISImageBrowserView(&window);
        layout->addWidget(grid);
        model.setItems(ISTestMediaModel::itemsNamed(names));
        // Set before the model, so no item of the fixture is decoded by the loader's own function.
        grid->thumbnailLoader()->setDecodeFunction([](const ISMediaObject &, const QSize &size) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        });
        grid->setModel(&model);
        grid->setDelegate(&delegate);
        // The smallest zoom, with an image edge of 96 pixels, puts several cells on a line of the
        // default window.
        grid->setZoomValue(0.3);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
    }
    // Integer division drops a cell that does not fit whole: a viewport 790 wide with cells 120
    // wide gives 6.
    int columns() const { return grid->viewport()->width() / grid->gridSize().width(); }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        const QModelIndexList indexes = grid->selectionModel()->selectedIndexes();
        for (const QModelIndex &index : indexes)
            rows.append(index.row());
        // The selection model promises no order, while the tests compare with ascending lists.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Making a row current this way also selects it and makes it the start for a later Shift
    // selection.
    void select(int row) { grid->setCurrentIndex(model.index(row)); }

    QWidget window;
    ISTestMediaModel model;
    ISImageBrowserView *grid = nullptr;
    RecordingDelegate delegate;
};

// The caller owns the result. The drag and drop events only borrow it, so it must outlive them.
QMimeData *urlData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Drags the data over the grid and drops it; answers whether the grid took it as a copy.
bool dropOnto(ISImageBrowserView *grid, QMimeData *data)
{
    const QPoint point = grid->viewport()->rect().center();
    // Copy and move are both on offer, so the answer shows which one the grid settles for. The
    // event goes to the viewport, which receives drags in a scroll area.
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &enter);
    // A refused enter ends the attempt here, as in a real drag, where no drop follows a refusal.
    if (!enter.isAccepted() || enter.dropAction() != Qt::CopyAction)
        return false;
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// Thumbnails that record the order they are asked for, one at a time.
struct DecodeOrder
{
    QMutex mutex;
    QStringList names;

    ISThumbnailLoader::DecodeFunction function()
    {
        return [this](const ISMediaObject &item, const QSize &size) {
            {
                // Decoding may run on another thread while the test reads the list. The lock
                // covers just the append, not the making of the image.
                QMutexLocker lock(&mutex);
                names.append(item.mediaName());
            }
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
    }
    QStringList taken()
    {
        // Returns a copy made under the lock, so the caller can compare it without holding the
        // mutex.
        QMutexLocker lock(&mutex);
        return names;
    }
};

bool loaderIdle(const ISImageBrowserView *grid)
{
    return grid->thumbnailLoader()->queuedCount() == 0 &&
           grid->thumbnailLoader()->runningCount() == 0;
}

// Lets the grid ask for its thumbnails (on the next turn) and waits until they are in.
bool waitForThumbnails(const ISImageBrowserView *grid)
{
    // One turn of the event loop lets the grid place its requests. Without it the loader could
    // look idle before anything was asked for, and the wait would end at once.
    QTest::qWait(0);
    return QTest::qWaitFor([grid] { return loaderIdle(grid); });
}

QColor background()
{
    // 0.16 of the full range is about 41 of 255 on each channel.
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f);
}

// Allows one step per channel for rounding: 41 and 42 count as the same, 41 and 43 do not. Alpha
// is not compared.
bool sameColour(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 &&
           qAbs(a.blue() - b.blue()) <= 1;
}

// White text and the heart pass the limit of 200, while pure red has a lightness of about 127 and
// the background about 41. Neither thumbnail nor background can therefore pass for white. The
// area's last row and column are included and must lie inside the image.
bool hasWhite(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() > 200)
                return true;
    return false;
}

} // namespace

class TestISImageBrowserView : public QObject
{
    Q_OBJECT

private slots:
    void delegateSeesKeysFirst_data();
    void delegateSeesKeysFirst();
    void gridKeys_data();
    void gridKeys();
    void pageDownMovesAScreen();
    void typingSelectsByName_data();
    void typingSelectsByName();
    void clicksReachTheDelegate();
    void pinchDoesNotZoom();
    void zoomSetsTheCellSize_data();
    void zoomSetsTheCellSize();
    void visibleRowsFirstThenAhead_data();
    void visibleRowsFirstThenAhead();
    void rotatedItemIsDecodedAgain();
    void cellShowsItsThumbnail();
    void waitingIconAboveTheMiddle_data();
    void waitingIconAboveTheMiddle();
    void titlesStayInTheirCell();
    void selectedCellIsFramed();
    void favoriteCellShowsAHeart_data();
    void favoriteCellShowsAHeart();
    void drops_data();
    void drops();
    void dropsRefusedWhileADialogIsUp_data();
    void dropsRefusedWhileADialogIsUp();
    void savesImages_data();
    void savesImages();
    void stripIsOneRow();
    void stripOutlivesTheSharedLoader();
    void scrollBarsShowNoTrack();
};

void TestISImageBrowserView::delegateSeesKeysFirst_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("consume");
    QTest::addColumn<int>("expectedCurrent");
    QTest::addColumn<int>("expectedSelected");

    // The right arrow goes from row 8 to row 9 only if the delegate leaves it alone. One row is
    // selected in both cases, so the current row tells them apart.
    QTest::newRow("arrow consumed") << int(Qt::Key_Right) << 0 << true << 8 << 1;
    QTest::newRow("arrow left to the grid") << int(Qt::Key_Right) << 0 << false << 9 << 1;
    QTest::newRow("select all consumed")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << true << 8 << 1;
    // Select all keeps row 8 current, so here the count of selected rows, 100 against 1, shows
    // whether the grid acted.
    QTest::newRow("select all left to the grid")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << false << 8 << 100;
}

void TestISImageBrowserView::delegateSeesKeysFirst()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, consume);
    QFETCH(int, expectedCurrent);
    QFETCH(int, expectedSelected);

    GridFixture fixture(rowNames(100));
    fixture.select(8);
    fixture.delegate.consumeKeys = consume;
    QTest::keyClick(fixture.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Modifiers come as keys of their own.
    QCOMPARE(fixture.delegate.keys.last(), key);
    QCOMPARE(fixture.grid->currentIndex().row(), expectedCurrent);
    QCOMPARE(fixture.selectedRows().size(), expectedSelected);
}

void TestISImageBrowserView::gridKeys_data()
{
    // From row 8 of 100 rows, `columns` to a line. A negative expected row counts lines:
    // -1 one line up, -2 one line down.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expectedCurrent");
    QTest::addColumn<int>("expectedFirstSelected");
    QTest::addColumn<int>("expectedLastSelected");

    QTest::newRow("right") << int(Qt::Key_Right) << 0 << 9 << 9 << 9;
    QTest::newRow("left") << int(Qt::Key_Left) << 0 << 7 << 7 << 7;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << -1 << -1 << -1;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << -2 << -2 << -2;
    QTest::newRow("home") << int(Qt::Key_Home) << 0 << 0 << 0 << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 99 << 99 << 99;
    // Shift keeps row 8 as the fixed end, so the selection grows from there to the new current
    // row.
    QTest::newRow("shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 9 << 8 << 9;
    QTest::newRow("shift end") << int(Qt::Key_End) << int(Qt::ShiftModifier) << 99 << 8 << 99;
    QTest::newRow("shift down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << -2 << 8 << -2;
    QTest::newRow("select all") << int(Qt::Key_A) << int(Qt::ControlModifier) << 8 << 0 << 99;
}

void TestISImageBrowserView::gridKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expectedCurrent);
    QFETCH(int, expectedFirstSelected);
    QFETCH(int, expectedLastSelected);

    GridFixture fixture(rowNames(100));
    const int columns = fixture.columns();
    // With more than two columns, a step of one line cannot be mistaken for a step to the left or
    // right.
    QVERIFY(columns > 2);
    // The number of columns is known only at run time. With 6 columns, -1 becomes row 2 and -2
    // becomes row 14.
    const auto resolve = [columns](int row) {
        return row == -1 ? 8 - columns : row == -2 ? 8 + columns : row;
    };
    fixture.select(8);
    QTest::keyClick(fixture.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(fixture.grid->currentIndex().row(), resolve(expectedCurrent));
    QList<int> expected;
    // The expected selection follows reading order rather than a rectangle. With 6 columns, Shift
    // and Down select rows 8 to 14, seven in all.
    for (int row = resolve(expectedFirstSelected); row <= resolve(expectedLastSelected); ++row)
        expected.append(row);
    QCOMPARE(fixture.selectedRows(), expected);
}

void TestISImageBrowserView::pageDownMovesAScreen()
{
    GridFixture fixture(rowNames(1000));
    const int columns = fixture.columns();
    const int linesOnScreen =
        fixture.grid->viewport()->height() / fixture.grid->gridSize().height();
    // With fewer than two lines, a page could not be told from a single line step.
    QVERIFY(linesOnScreen >= 2);
    // Starting in column 1 rather than 0 shows that paging keeps the column, and not just that it
    // lands at the start of a line.
    fixture.select(1);
    QTest::keyClick(fixture.grid, Qt::Key_PageDown);
    const int down = fixture.grid->currentIndex().row();
    QCOMPARE(down % columns, 1);
    QVERIFY2(down / columns >= linesOnScreen - 1 && down / columns <= linesOnScreen + 1,
             qPrintable(QString::number(down)));

    QTest::keyClick(fixture.grid, Qt::Key_PageUp);
    QCOMPARE(fixture.grid->currentIndex().row(), 1);
}

void TestISImageBrowserView::typingSelectsByName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedRow");

    // The search starts from row 5 and wraps past the end, so the first name with b is Banana in
    // row 1.
    QTest::newRow("first letter, any case") << u"b"_s << 1;
    QTest::newRow("capital typed") << u"C"_s << 3;
    QTest::newRow("more letters narrow") << u"bl"_s << 2;
    // The prefix grows with each key: b finds row 1, bl row 2 and bla row 4.
    QTest::newRow("longer prefix") << u"bla"_s << 4;
    // No name begins with bb, so the repeated letter steps through the names with b: rows 1, 2 and
    // 4, then 1 again.
    QTest::newRow("same letter again steps on") << u"bb"_s << 2;
    QTest::newRow("same letter steps to the last") << u"bbb"_s << 4;
    QTest::newRow("same letter wraps") << u"bbbb"_s << 1;
    // Here -1 stands for no move: current row and selection stay at 5.
    QTest::newRow("no such name") << u"z"_s << -1;
    QTest::newRow("back to the start") << u"a"_s << 0;
}

void TestISImageBrowserView::typingSelectsByName()
{
    QFETCH(QString, typed);
    QFETCH(int, expectedRow);

    GridFixture fixture(
        {u"apple"_s, u"Banana"_s, u"blueberry"_s, u"cherry"_s, u"Blackberry"_s, u"date"_s});
    fixture.select(5);
    // The keys come without a pause, so they can add up to one search text instead of starting a
    // new search each time.
    QTest::keyClicks(fixture.grid, typed);

    QCOMPARE(fixture.grid->currentIndex().row(), expectedRow < 0 ? 5 : expectedRow);
    QCOMPARE(fixture.selectedRows(), QList<int>({expectedRow < 0 ? 5 : expectedRow}));
}

void TestISImageBrowserView::clicksReachTheDelegate()
{
    GridFixture fixture(rowNames(3));
    QWidget *viewport = fixture.grid->viewport();
    const QPoint cell1 = fixture.grid->visualRect(fixture.model.index(1)).center();
    const QPoint cell2 = fixture.grid->visualRect(fixture.model.index(2)).center();
    // Three small cells fill just the start of the first line, so a point near the bottom right
    // corner is free. The check below makes sure of it.
    const QPoint empty(viewport->width() - 5, viewport->height() - 5);
    QVERIFY(!fixture.grid->indexAt(empty).isValid());

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell1);
    QCOMPARE(fixture.delegate.doubleClicked, QList<int>({1}));

    // A right click on a cell outside the selection selects it alone first...
    fixture.grid->selectAll();
    // Leaves rows 0 and 1 selected. The click on row 2 must then replace both, not add to them.
    fixture.grid->selectionModel()->select(fixture.model.index(2), QItemSelectionModel::Deselect);
    QContextMenuEvent onCell2(QContextMenuEvent::Mouse, cell2, viewport->mapToGlobal(cell2));
    QApplication::sendEvent(viewport, &onCell2);
    QCOMPARE(fixture.delegate.rightClicked, QList<int>({2}));
    QCOMPARE(fixture.selectedRows(), QList<int>({2}));

    // ...and one inside it keeps the selection.
    fixture.grid->selectAll();
    QContextMenuEvent onCell1(QContextMenuEvent::Mouse, cell1, viewport->mapToGlobal(cell1));
    QApplication::sendEvent(viewport, &onCell1);
    // The recorded list goes on from the first click, so 2 is the earlier entry and 1 the new one.
    QCOMPARE(fixture.delegate.rightClicked, QList<int>({2, 1}));
    QCOMPARE(fixture.selectedRows(), QList<int>({0, 1, 2}));

    QContextMenuEvent onBackground(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &onBackground);
    QCOMPARE(fixture.delegate.backgroundClicks, 1);
    // Still two entries, so the click on the background was not reported as a click on a cell too.
    QCOMPARE(fixture.delegate.rightClicked.size(), 2);
}

void TestISImageBrowserView::pinchDoesNotZoom()
{
    GridFixture fixture(rowNames(10));
    // A value inside the range of 0.3 to 1.0 leaves room both ways, so clamping cannot hide a
    // change.
    fixture.grid->setZoomValue(0.5);
    const QSize cell = fixture.grid->gridSize();
    EventCounter reachesWindow(&fixture.window, QEvent::NativeGesture);
    const QPointF point = fixture.grid->viewport()->rect().center();
    // The value 0.5 asks for growth by half, large enough to show in the zoom value and the cell
    // size if the grid followed it.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              point, point, fixture.grid->viewport()->mapToGlobal(point), 0.5, {});
    QApplication::sendEvent(fixture.grid->viewport(), &pinch);

    QCOMPARE(fixture.grid->zoomValue(), 0.5);
    QCOMPARE(fixture.grid->gridSize(), cell);
    // The grid has to swallow the pinch. If ignored, it would travel up to the window.
    QCOMPARE(reachesWindow.count, 0);
}

void TestISImageBrowserView::zoomSetsTheCellSize_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("expectedZoom");
    QTest::addColumn<int>("expectedEdge");

    // The edge is 320 times the zoom: 0.3 gives 96 and 0.5 gives 160. Values outside 0.3 to 1.0
    // are clamped, so 0.1 ends as 0.3 and 1.7 as 1.0.
    QTest::newRow("smallest") << 0.3 << 0.3 << 96;
    QTest::newRow("middle") << 0.5 << 0.5 << 160;
    QTest::newRow("largest") << 1.0 << 1.0 << 320;
    QTest::newRow("below the range") << 0.1 << 0.3 << 96;
    QTest::newRow("above the range") << 1.7 << 1.0 << 320;
}

void TestISImageBrowserView::zoomSetsTheCellSize()
{
    QFETCH(double, zoom);
    QFETCH(double, expectedZoom);
    QFETCH(int, expectedEdge);

    // Wide enough for two of the largest cells on a line, which the position check on row 1 needs.
    GridFixture fixture(rowNames(10), QSize(1000, 600));
    // No data row ends at 0.7, so setting the zoom is a real change each time and must give one
    // signal. The spy comes afterwards and does not see this first change.
    fixture.grid->setZoomValue(0.7);
    QSignalSpy changed(fixture.grid, &ISImageBrowserView::zoomValueChanged);
    fixture.grid->setZoomValue(zoom);

    QCOMPARE(fixture.grid->zoomValue(), expectedZoom);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(fixture.grid->imageSize(), QSize(expectedEdge, expectedEdge));
    // The cells are laid out again at once, the image frame inside them at the new size.
    const QRect second = fixture.grid->visualRect(fixture.model.index(1));
    // Row 1 starts one grid width from the left, so there is no gap before row 0 and the new size
    // is already in the layout.
    QCOMPARE(second.left(), fixture.grid->gridSize().width());
    QCOMPARE(fixture.grid->cell()->imageFrame(second).size(), QSize(expectedEdge, expectedEdge));
    QVERIFY(second.width() > expectedEdge);
}

void TestISImageBrowserView::visibleRowsFirstThenAhead_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("backwards");

    // The test scrolls to 2000 in both cases. Coming from 0 that is downwards, coming from 4000 it
    // is upwards.
    QTest::newRow("scrolling down") << 0 << false;
    QTest::newRow("scrolling up") << 4000 << true;
}

void TestISImageBrowserView::visibleRowsFirstThenAhead()
{
    QFETCH(int, from);
    QFETCH(bool, backwards);

    GridFixture fixture(rowNames(1000));
    ISThumbnailLoader *loader = fixture.grid->thumbnailLoader();
    QScrollBar *bar = fixture.grid->verticalScrollBar();
    bar->setValue(from);
    // The thumbnails of the starting position must be in before the decoder is swapped, or their
    // jobs would mix with those being recorded.
    QVERIFY(waitForThumbnails(fixture.grid));

    DecodeOrder order;
    // With one job at a time, the order of decoding is the order of the queue. Parallel jobs could
    // finish their appends in another order.
    loader->setMaximumJobs(1);
    loader->setDecodeFunction(order.function());
    // Forgets the thumbnails made so far, so a row seen at the starting position could not go
    // unrecorded because it was still held.
    loader->clear();
    bar->setValue(2000);
    QVERIFY(waitForThumbnails(fixture.grid));

    const auto [first, last] = fixture.grid->visibleRows();
    QVERIFY(first > 0 && last > first);
    // With rows 96 to 125 visible, a page is 30 rows. Going down, 126 to 155 follow. Going up, 95
    // down to 66 follow, nearest row first.
    const int page = last - first + 1;
    QStringList expected;
    for (int row = first; row <= last; ++row)
        expected.append(fixture.model.item(row).mediaName());
    if (backwards) {
        for (int row = first - 1; row >= std::max(0, first - page); --row)
            expected.append(fixture.model.item(row).mediaName());
    } else {
        for (int row = last + 1; row <= last + page; ++row)
            expected.append(fixture.model.item(row).mediaName());
    }
    QCOMPARE(order.taken(), expected);
    // Rows from before the scroll were not decoded again, and nothing else was.
    QCOMPARE(loader->thumbnail(fixture.model.item(first)).state, ISThumbnailLoader::State::Ready);
}

void TestISImageBrowserView::rotatedItemIsDecodedAgain()
{
    GridFixture fixture(rowNames(10));
    QVERIFY(waitForThumbnails(fixture.grid));
    DecodeOrder order;
    // Swapped in once the ten thumbnails are ready, so the record starts empty and holds what the
    // rotation causes.
    fixture.grid->thumbnailLoader()->setDecodeFunction(order.function());

    ISMediaObject turned = fixture.model.item(3);
    turned.setMediaAngle(90);
    fixture.model.setItem(3, turned);
    QVERIFY(waitForThumbnails(fixture.grid));
    // A single name shows that the other nine rows kept their thumbnails.
    QCOMPARE(order.taken(), QStringList({turned.mediaName()}));
    QCOMPARE(fixture.grid->thumbnailLoader()->thumbnail(turned).state,
             ISThumbnailLoader::State::Ready);
}

void TestISImageBrowserView::cellShowsItsThumbnail()
{
    GridFixture fixture(rowNames(3));
    QVERIFY(waitForThumbnails(fixture.grid));
    const QRect cell = fixture.grid->visualRect(fixture.model.index(0));
    const QImage shot = fixture.grid->viewport()->grab().toImage();
    const QRect frame = fixture.grid->cell()->imageFrame(cell);
    QCOMPARE(shot.pixelColor(frame.center()), QColor(Qt::red));
    // Two pixels in from the cell's corner lies outside the image frame, so the background must
    // show there.
    QVERIFY(sameColour(shot.pixelColor(cell.left() + 2, cell.top() + 2), background()));
}

void TestISImageBrowserView::waitingIconAboveTheMiddle_data()
{
    QTest::addColumn<bool>("invalid");

    QTest::newRow("being made") << false;
    QTest::newRow("could not be made") << true;
}

void TestISImageBrowserView::waitingIconAboveTheMiddle()
{
    QFETCH(bool, invalid);

    const QImage &icon = ISImageBrowserCell::waitingIcon();
    if (icon.isNull())
        QSKIP("the waiting icon is not among the resources");
    GridFixture fixture({u"a"_s});
    // Starts with no permits, so acquire() blocks. Sharing the ownership with the decode function
    // keeps the semaphore alive for as long as the loader holds that function.
    auto block = std::make_shared<QSemaphore>();
    fixture.grid->thumbnailLoader()->clear();
    fixture.grid->thumbnailLoader()->setDecodeFunction(
        [invalid, block](const ISMediaObject &, const QSize &) {
            if (!invalid)
                block->acquire();
            // A null image tells the loader that no thumbnail could be made.
            return QImage();
        });
    // A new name makes the grid ask for a thumbnail it has not had, so the red image of the first
    // item cannot appear.
    fixture.model.setItems(fixture.model.itemsNamed({u"b"_s}));
    if (invalid)
        QVERIFY(waitForThumbnails(fixture.grid));
    fixture.grid->viewport()->repaint();

    const QRect cell = fixture.grid->visualRect(fixture.model.index(0));
    const QSize iconSize = icon.deviceIndependentSize().toSize();
    // Centred across the cell and 20 pixels above the middle. In a cell of 120 by 150, an icon of
    // 32 by 32 starts at 44, 39.
    const QRect expected((cell.width() - iconSize.width()) / 2,
                         (cell.height() - iconSize.height()) / 2 - 20, iconSize.width(),
                         iconSize.height());
    // Paints the icon over the background colour just as the cell should, so translucent edges
    // blend alike and the images can be compared exactly.
    QImage composed(iconSize, QImage::Format_ARGB32_Premultiplied);
    composed.fill(background());
    {
        QPainter painter(&composed);
        painter.drawImage(QRect(QPoint(), iconSize), icon);
    }
    // Images in different formats do not compare as equal, so the grab is brought to the format of
    // the expected ones.
    const QImage shot = fixture.grid->viewport()->grab().toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = shot.copy(expected.translated(cell.topLeft()));
    // An item that failed shows bare background where the icon would be, so a user is not left
    // waiting for it.
    if (invalid) {
        QImage plain(iconSize, QImage::Format_ARGB32_Premultiplied);
        plain.fill(background());
        QCOMPARE(drawn, plain);
    } else {
        QCOMPARE(drawn, composed);
    }
    // Lets the blocked decode finish before the loader is torn down. In the failed case nobody
    // waits and the permit stays unused.
    block->release();
}

void TestISImageBrowserView::titlesStayInTheirCell()
{
    GridFixture fixture({u"a"_s, u"b"_s});
    // The first item has a title and description far too long for its cell, the second has
    // neither. White below the second image must then have spilled over from the first.
    QList<ISMediaObject> items = fixture.model.itemsNamed({QString(80, u'W'), QString()});
    items[0].setMediaDesc(QString(80, u'M'));
    items[1].setMediaDesc(QString());
    fixture.model.setItems(items);
    fixture.grid->viewport()->repaint();

    const QRect first = fixture.grid->visualRect(fixture.model.index(0));
    const QRect second = fixture.grid->visualRect(fixture.model.index(1));
    const QImage shot = fixture.grid->viewport()->grab().toImage();
    // The texts stand in the lowest part of the cell, so a band 40 pixels high leaves the image
    // out of the search.
    const QRect firstText(first.left(), first.bottom() - 40, first.width(), 40);
    const QRect secondText(second.left(), second.bottom() - 40, second.width(), 40);
    // Makes sure that text is drawn at all, without which the check on the neighbour would pass
    // for nothing.
    QVERIFY(hasWhite(shot, firstText));
    QVERIFY(!hasWhite(shot, secondText));
}

void TestISImageBrowserView::selectedCellIsFramed()
{
    GridFixture fixture(rowNames(3));
    fixture.select(1);
    QVERIFY(waitForThumbnails(fixture.grid));
    fixture.grid->viewport()->repaint();
    const QImage shot = fixture.grid->viewport()->grab().toImage();
    const QRect selected = fixture.grid->visualRect(fixture.model.index(1));
    const QRect other = fixture.grid->visualRect(fixture.model.index(2));
    // Halfway down, the outermost pixel columns belong to the sides of the frame, away from its
    // corners.
    const int middle = selected.center().y();

    QVERIFY(
        sameColour(shot.pixelColor(selected.left(), middle), ISImageBrowserCell::selectionColor()));
    QVERIFY(sameColour(shot.pixelColor(selected.right(), middle),
                       ISImageBrowserCell::selectionColor()));
    // The unselected neighbour begins right beside the frame, so its left edge also shows that the
    // frame does not spill over.
    QVERIFY(sameColour(shot.pixelColor(other.left(), middle), background()));
}

void TestISImageBrowserView::favoriteCellShowsAHeart_data()
{
    QTest::addColumn<bool>("strip");

    QTest::newRow("grid") << false;
    // The preview's strip shows the thumbnail alone.
    QTest::newRow("preview strip") << true;
}

void TestISImageBrowserView::favoriteCellShowsAHeart()
{
    QFETCH(bool, strip);

    GridFixture fixture(rowNames(2));
    ISMediaObject favorite = fixture.model.item(0);
    favorite.setMediaFavorite(true);
    fixture.model.setItem(0, favorite);
    MMListImageBrowserView list;
    // Both views are reached through the same base type, so one set of checks serves the grid and
    // the strip.
    MMImageBrowserView *view = fixture.grid;
    if (strip) {
        list.setModel(&fixture.model);
        // The strip draws from the grid's loader, so waiting for the grid's thumbnails below
        // covers the strip as well.
        list.setThumbnailLoader(fixture.grid->thumbnailLoader());
        list.resize(400, list.sizeHint().height());
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        view = &list;
    }
    QVERIFY(waitForThumbnails(fixture.grid));
    view->viewport()->repaint();
    const QImage shot = view->viewport()->grab().toImage();

    for (int row : {0, 1}) {
        const QRect image = view->cell()->imageFrame(view->visualRect(fixture.model.index(row)));
        const QRect heart = ISImageBrowserCell::favoriteFrame(image);
        QVERIFY(image.contains(heart));
        // Row 1 is not a favorite and serves as the counterexample. In the strip neither row may
        // show white there.
        QCOMPARE(hasWhite(shot, heart), !strip && row == 0);
        // The rest of the thumbnail is as it was.
        QCOMPARE(shot.pixelColor(image.center()), QColor(Qt::red));
    }
}

void TestISImageBrowserView::drops_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("handed");

    // The names are out of alphabetical order, so sorting would show. The text file among them
    // shows that the grid hands paths on without choosing by file type.
    const QUrl b = QUrl::fromLocalFile(u"/p/b.jpg"_s);
    const QUrl a = QUrl::fromLocalFile(u"/p/a.txt"_s);
    const QUrl c = QUrl::fromLocalFile(u"/p/c.png"_s);
    const QUrl web(u"https://example.org/x.jpg"_s);
    QTest::newRow("files in drop order")
        << QList<QUrl>({b, a, c}) << true
        << QStringList({u"/p/b.jpg"_s, u"/p/a.txt"_s, u"/p/c.png"_s});
    QTest::newRow("web address among files")
        << QList<QUrl>({b, web, a}) << true << QStringList({u"/p/b.jpg"_s, u"/p/a.txt"_s});
    // With no local file in the data the drag itself is refused, and the delegate hears nothing.
    QTest::newRow("web address alone") << QList<QUrl>({web}) << false << QStringList();
}

void TestISImageBrowserView::drops()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    QFETCH(QStringList, handed);

    GridFixture fixture(rowNames(5));
    // The window would take drops itself, so counts of zero below mean that the grid kept the
    // events back.
    fixture.window.setAcceptDrops(true);
    EventCounter windowEnter(&fixture.window, QEvent::DragEnter);
    EventCounter windowDrop(&fixture.window, QEvent::Drop);
    const std::unique_ptr<QMimeData> data(urlData(urls));

    QCOMPARE(dropOnto(fixture.grid, data.get()), taken);
    // Handed over after the drop has ended, not during it.
    QVERIFY(fixture.delegate.drops.isEmpty());
    // Gives the event loop time to deliver the paths, which the grid hands over later.
    QTest::qWait(20);
    // One drop makes one list of paths. A refused drop makes no entry, which is not the same as an
    // empty list being handed over.
    QCOMPARE(fixture.delegate.drops,
             handed.isEmpty() ? QList<QStringList>() : QList<QStringList>({handed}));
    // The window behind the grid does not see the drag, so nothing is imported twice.
    QCOMPARE(windowEnter.count, 0);
    QCOMPARE(windowDrop.count, 0);
}

void TestISImageBrowserView::dropsRefusedWhileADialogIsUp_data()
{
    QTest::addColumn<bool>("onGridWindow");

    QTest::newRow("sheet on the grid's window") << true;
    QTest::newRow("modal dialog of another window") << false;
}

void TestISImageBrowserView::dropsRefusedWhileADialogIsUp()
{
    QFETCH(bool, onGridWindow);

    GridFixture fixture(rowNames(5));
    QWidget other;
    other.show();
    // The parent decides the case: a sheet belongs to the grid's own window, the other dialog to a
    // window the grid has nothing to do with.
    ISModalWindow *dialog = new ISModalWindow(onGridWindow ? &fixture.window : &other);
    if (onGridWindow) {
        dialog->beginSheet();
    } else {
        // Modality has to be set before the dialog is shown, since Qt does not apply a change to a
        // visible window.
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const std::unique_ptr<QMimeData> data(urlData({QUrl::fromLocalFile(u"/p/a.jpg"_s)}));

    QVERIFY(fixture.grid->isDialogShown());
    QVERIFY(!dropOnto(fixture.grid, data.get()));
    // A handover would come after the drop, so the test waits before it concludes that none was
    // made.
    QTest::qWait(20);
    QVERIFY(fixture.delegate.drops.isEmpty());

    dialog->close();
    QTRY_VERIFY(!fixture.grid->isDialogShown());
    // The same data is taken once the dialog is gone, so the dialog was the reason for the
    // refusal.
    QVERIFY(dropOnto(fixture.grid, data.get()));
    QTRY_COMPARE(fixture.delegate.drops.size(), 1);
    delete dialog;
}

void TestISImageBrowserView::savesImages_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("fileName");
    // An empty format means that saving must fail.
    QTest::addColumn<QByteArray>("expectedFormat");

    QTest::newRow("png") << int(ISImageBrowserView::BitmapFileType::Png) << u"a.png"_s
                         << QByteArray("png");
    QTest::newRow("jpeg") << int(ISImageBrowserView::BitmapFileType::Jpeg) << u"a.jpg"_s
                          << QByteArray("jpeg");
    // The file type decides the format, not the ending of the name.
    QTest::newRow("png under any name")
        << int(ISImageBrowserView::BitmapFileType::Png) << u"a.jpg"_s << QByteArray("png");
    // The image library writes no GIF: the failure is told, not hidden.
    QTest::newRow("gif") << int(ISImageBrowserView::BitmapFileType::Gif) << u"a.gif"_s
                         << QByteArray();
    QTest::newRow("no such folder")
        << int(ISImageBrowserView::BitmapFileType::Png) << u"missing/a.png"_s << QByteArray();
}

void TestISImageBrowserView::savesImages()
{
    QFETCH(int, fileType);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, expectedFormat);

    QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    // Width and height differ, so an image saved with its sides swapped would fail the size check.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::green);
    QString error;
    const bool saved = ISImageBrowserView::saveImageWithName(
        image, ISImageBrowserView::BitmapFileType(fileType), path, &error);

    QCOMPARE(saved, !expectedFormat.isEmpty());
    // An error text must come with a failure and must be absent after a success.
    QCOMPARE(error.isEmpty(), saved);
    if (saved) {
        QImageReader reader(path);
        // The reader falls back on the content when the ending misleads, so a.jpg with PNG data is
        // reported as png.
        QCOMPARE(reader.format(), expectedFormat);
        QCOMPARE(reader.read().size(), image.size());
    } else {
        // A failed save must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(path));
    }
}

void TestISImageBrowserView::stripIsOneRow()
{
    GridFixture fixture(rowNames(30));
    MMListImageBrowserView strip;
    strip.setModel(&fixture.model);
    strip.setThumbnailLoader(fixture.grid->thumbnailLoader());
    strip.resize(400, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));

    const int top = strip.visualRect(fixture.model.index(0)).top();
    for (int row = 1; row < 30; ++row) {
        const QRect cell = strip.visualRect(fixture.model.index(row));
        QCOMPARE(cell.top(), top);
        // Cells stand side by side from the left, shifted by the scroll position. At scroll 0 with
        // a grid width of 120, row 3 starts at 360.
        QCOMPARE(cell.left(),
                 row * strip.gridSize().width() - strip.horizontalScrollBar()->value());
    }
    // Thirty cells do not fit into 400 pixels, so the strip must scroll sideways instead of
    // wrapping to a second line.
    QVERIFY(strip.horizontalScrollBar()->maximum() > 0);

    // One photo at a time: Shift does not extend the selection.
    strip.setFocus();
    strip.setCurrentIndex(fixture.model.index(2));
    QTest::keyClick(&strip, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(strip.currentIndex().row(), 3);
    QCOMPARE(strip.selectionModel()->selectedIndexes().size(), 1);
    // The strip's visible thumbnails come from the grid's loader.
    QTRY_COMPARE(fixture.grid->thumbnailLoader()->thumbnail(fixture.model.item(5)).state,
                 ISThumbnailLoader::State::Ready);
}

void TestISImageBrowserView::stripOutlivesTheSharedLoader()
{
    ISTestMediaModel model;
    model.setItems(ISTestMediaModel::itemsNamed(rowNames(10)));
    MMListImageBrowserView strip;
    strip.setModel(&model);
    // Remembered before sharing, to check later that the strip returns to this very loader and not
    // to a new one.
    ISThumbnailLoader *own = strip.thumbnailLoader();
    auto shared = std::make_unique<ISThumbnailLoader>();
    strip.setThumbnailLoader(shared.get());
    QCOMPARE(strip.thumbnailLoader(), shared.get());
    // Destroys the shared loader while the strip still uses it. The strip does not own it and has
    // to notice its end.
    shared.reset();

    QCOMPARE(strip.thumbnailLoader(), own);
    // Showing and painting make the strip use its loader, so a pointer kept to the destroyed one
    // would be followed here.
    strip.resize(300, strip.sizeHint().height());
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    strip.viewport()->repaint();
}

void TestISImageBrowserView::scrollBarsShowNoTrack()
{
    GridFixture fixture(rowNames(1000));
    QScrollBar *bar = fixture.grid->verticalScrollBar();
    QVERIFY(bar->isVisible());
    // With the knob in the middle, there is track below it to look at.
    bar->setValue(bar->maximum() / 2);
    // Filled in by hand, because the scroll bar's own method for it is protected. The style needs
    // range, position and page step to place the knob.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect knob = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                    QStyle::SC_ScrollBarSlider, bar);
    QVERIFY(knob.isValid());
    const QImage shot = fixture.window.grab().toImage();
    // The knob is in the bar's coordinates and the picture in the window's, so this offset is
    // added when pixels are read.
    const QPoint origin = bar->mapTo(&fixture.window, QPoint());
    const int x = origin.x() + bar->width() / 2;

    int drawnOutsideKnob = 0;
    // Looks down the middle of the bar below the knob, leaving two pixels for its soft end. With
    // the knob's bottom at 300, counting starts at 303. Rows above the knob are not counted.
    for (int y = 0; y < bar->height(); ++y)
        if (!knob.contains(bar->width() / 2, y) && y > knob.bottom() + 2 &&
            !sameColour(shot.pixelColor(x, origin.y() + y), background()))
            ++drawnOutsideKnob;
    QCOMPARE(drawnOutsideKnob, 0);
    // The knob itself must be visible, or a bar that draws nothing would pass.
    QVERIFY(!sameColour(shot.pixelColor(origin + knob.center()), background()));
}

HF_WIDGETTEST_MAIN(TestISImageBrowserView)
#include "tst_ISImageBrowserView.moc"
