// The thumbnail grid with 100,000 rows, offscreen at 1280 by 800, zoom 0.5, in icon mode and in
// list mode with a wrapping flow: the first layout and paint, a relayout after the width changes,
// scrolling one screen per frame (frame times), and at each stop the time until the visible
// thumbnails are in. Thumbnails are decoded from one JPEG in memory at the cell's size, the way
// the items decode theirs, without the vault's files and cipher.

#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserView.h"
#include "tests/ISTestMediaModel.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Has to give well over 60 screens of rows, because a scroll bar stops at its maximum and later
// frames would then repaint without moving.
constexpr int rowCount = 100000;
constexpr int frames = 60;

// Takes its own copy, since it sorts. For 60 values the index is 60 * 0.95 = 57, the third
// largest; a single value gives index 0, and an empty list gives 0.
double percentile95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95)));
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The painter has to end before the image is saved. The 4:3 picture is encoded once, and every
// thumbnail is decoded from these bytes.
QByteArray sampleJpeg()
{
    QImage image(512, 384, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 512, 384);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Runs the event loop until the loader has nothing queued or running.
void waitForThumbnails(ISThumbnailLoader *loader)
{
    QApplication::processEvents();
    while (loader->queuedCount() > 0 || loader->runningCount() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The relayout figure is the slower of two width changes; the P95 figures are taken over the
// scrolled frames.
struct Figures
{
    double layoutMs = 0;
    double relayoutMs = 0;
    double frameP95 = 0;
    double thumbsP95 = 0;
};

// Builds a new view for each mode and runs the same steps on it, so the two modes differ only in
// the view mode. The model belongs to the caller and outlives the view.
Figures measure(bool listMode, ISTestMediaModel &model, const QByteArray &jpeg)
{
    ISImageBrowserView view;
    view.setViewMode(listMode ? QListView::ListMode : QListView::IconMode);
    view.setFlow(QListView::LeftToRight);
    view.setWrapping(true);
    view.setMovement(QListView::Static);
    view.setResizeMode(QListView::Adjust);
    // The lambda holds its own reference to the bytes, and each call has its own buffer and
    // reader, so calls share no reading position. The reader scales as it decodes, keeping the
    // proportions: a 200x200 request yields 200x150.
    view.thumbnailLoader()->setDecodeFunction([jpeg](const ISMediaObject &, const QSize &size) {
        QBuffer buffer;
        buffer.setData(jpeg);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "JPEG");
        reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
        return reader.read();
    });
    view.setZoomValue(0.5);
    view.resize(1280, 800);
    view.show();
    // Handles the events of showing the empty view now, so that they stay out of the first
    // layout's time.
    QApplication::processEvents();

    Figures figures;
    QElapsedTimer timer;
    timer.start();
    view.setModel(&model);
    // Layout and painting are forced here because the view would otherwise put them off to the
    // event loop, after the clock is read.
    view.doItemsLayout();
    view.viewport()->repaint();
    figures.layoutMs = elapsedMs(timer);
    // Waiting after the clock is read keeps decoding out of the layout figure, and leaves no work
    // over to disturb the next one.
    waitForThumbnails(view.thumbnailLoader());

    // Both steps change the width, and the second returns to the 1280 pixels that the scrolling is
    // measured at.
    for (const int width : {1100, 1280}) {
        timer.start();
        view.resize(width, 800);
        QApplication::sendPostedEvents(&view, QEvent::Resize);
        view.doItemsLayout();
        view.viewport()->repaint();
        figures.relayoutMs = std::max(figures.relayoutMs, elapsedMs(timer));
        waitForThumbnails(view.thumbnailLoader());
    }

    QList<double> frameTimes;
    QList<double> thumbTimes;
    QScrollBar *bar = view.verticalScrollBar();
    for (int frame = 0; frame < frames; ++frame) {
        timer.start();
        bar->setValue(bar->value() + view.viewport()->height());
        view.viewport()->repaint();
        // The frame time ends before any waiting, so it is the cost of scrolling and painting with
        // whatever thumbnails are there.
        frameTimes.append(elapsedMs(timer));
        // The second clock runs until the visible thumbnails are decoded and painted. The next
        // scroll starts only then, with the loader idle.
        timer.start();
        waitForThumbnails(view.thumbnailLoader());
        view.viewport()->repaint();
        thumbTimes.append(elapsedMs(timer));
    }
    figures.frameP95 = percentile95(frameTimes);
    figures.thumbsP95 = percentile95(thumbTimes);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object picks its platform plugin when it is made, so this has to come before
    // it. A platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<ISMediaObject> items;
    items.reserve(rowCount);
    for (int row = 0; row < rowCount; ++row) {
        ISMediaObject item;
        item.setMediaID(QStringLiteral("%1").arg(row, 8, 10, QLatin1Char('0')));
        item.setMediaName(QStringLiteral("IMG_%1.jpg").arg(row, 6, 10, QLatin1Char('0')));
        item.setMediaDesc(QStringLiteral("12 Mar 2021"));
        items.append(item);
    }
    ISTestMediaModel model;
    model.setItems(items);
    const QByteArray jpeg = sampleJpeg();

    const Figures icon = measure(false, model, jpeg);
    const Figures list = measure(true, model, jpeg);

    for (const auto &[name, figures] : {std::pair{"icon", icon}, std::pair{"list", list}})
        std::printf("%s mode: layout %.1f ms, relayout %.1f ms, frame p95 %.2f ms, thumbnails "
                    "after a stop p95 %.2f ms\n",
                    name, figures.layoutMs, figures.relayoutMs, figures.frameP95,
                    figures.thumbsP95);

    // Read after both modes have run, so the peak covers the two together.
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("RESULT rows=%d icon_layout_ms=%.1f list_layout_ms=%.1f icon_relayout_ms=%.1f "
                "list_relayout_ms=%.1f icon_frame_ms_p95=%.2f list_frame_ms_p95=%.2f "
                "icon_thumbs_after_stop_ms_p95=%.2f list_thumbs_after_stop_ms_p95=%.2f "
                "peak_rss_mb=%.0f\n",
                rowCount, icon.layoutMs, list.layoutMs, icon.relayoutMs, list.relayoutMs,
                icon.frameP95, list.frameP95, icon.thumbsP95, list.thumbsP95,
                double(usage.ru_maxrss) / 1024.0);
    return 0;
}
