/*
 * Draws one image at a zoom and a quarter turn, with slow scaling moved to two worker threads.
 * setImage starts the halves; a smooth draw that is zoomed out requests a scaled copy and
 * meanwhile paints from the best source at hand. When a worker finishes, needsDisplay brings on
 * another paint, which finds the new result. Results carry or are matched to the image's cache
 * key, so one made for an earlier image is not taken up. Changes of zoom, angle or image pass
 * through updateSize, which keeps m_size in step.
 */
#include "viewer/MMImageView.h"

#include <QPaintDevice>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// Halves are made while they stay at least this large on their longer side.
constexpr int kSmallestHalf = 256;

// The viewer's own workers, so that scaling never waits behind other work.
QThreadPool *scalingPool()
{
    static QThreadPool pool;
    // Initialising a static runs once, so the thread limit is set on the first call and not again.
    static const bool configured = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)configured;
    return &pool;
}

bool swapsSides(int normalizedAngle)
{
    return normalizedAngle == 90 || normalizedAngle == 270;
}

// Scales each half from the one before, which costs less than starting from the full image. 4000 x
// 3000 gives 2000 x 1500, 1000 x 750 and 500 x 375, then stops because the next longer side, 250,
// is below kSmallestHalf.
std::vector<QImage> makeHalves(const QImage &image)
{
    std::vector<QImage> halves;
    QImage current = image;
    // A panorama's short side ends at one pixel, never at none.
    while (std::max(current.width(), current.height()) / 2 >= kSmallestHalf &&
           std::min(current.width(), current.height()) >= 2) {
        current = current.scaled(current.width() / 2, current.height() / 2, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        halves.push_back(current);
    }
    return halves;
}

} // namespace

MMImageView::MMImageView(QObject *parent) : QObject(parent)
{
    connect(&m_copyWatcher, &QFutureWatcherBase::finished, this, &MMImageView::copyFinished);
    connect(&m_halvesWatcher, &QFutureWatcherBase::finished, this, &MMImageView::halvesFinished);
}

MMImageView::~MMImageView() = default;

void MMImageView::setImage(const QImage &image, int rotationAngle, const QSize &pictureSize)
{
    // The cache key identifies the pixel data, so setting the same image again, say at another
    // angle, keeps its halves. The old scaled copy stays too, and its own key decides whether it
    // still fits.
    if (image.cacheKey() != m_image.cacheKey() || image.isNull()) {
        m_halves.clear();
        m_copy = {};
        m_halvesFor = 0;
    }
    // No image: the finished results the watchers hold go too (they would outlive a lock).
    if (image.isNull()) {
        m_halvesWatcher.setFuture(QFuture<std::vector<QImage>>());
        m_copyWatcher.setFuture(QFuture<ScaledCopy>());
    }
    m_image = image;
    m_pictureSize = pictureSize.isEmpty() ? image.size() : pictureSize;
    m_angle = rotationAngle;
    // m_halvesFor remembers the image whose halves were asked for, so a second setImage with it
    // does not start the work again while the first run is under way.
    if (!m_image.isNull() && m_halves.empty() && m_halvesFor != m_image.cacheKey() &&
        std::max(m_image.width(), m_image.height()) / 2 >= kSmallestHalf) {
        m_halvesFor = m_image.cacheKey();
        m_halvesWatcher.setFuture(
            QtConcurrent::run(scalingPool(), [image = m_image] { return makeHalves(image); }));
    }
    updateSize();
    emit needsDisplay();
}

QSizeF MMImageView::originalSize() const
{
    const QSizeF size = m_pictureSize;
    return swapsSides(normalizedAngle()) ? size.transposed() : size;
}

bool MMImageView::setZoom(double factor)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(factor >= kMinimumZoom && factor <= kMaximumZoom))
        return false;
    m_zoom = factor;
    updateSize();
    emit needsDisplay();
    return true;
}

void MMImageView::setAngle(int degrees)
{
    m_angle = degrees;
    updateSize();
    emit needsDisplay();
}

void MMImageView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    emit needsDisplay();
}

void MMImageView::setFrameOrigin(const QPointF &origin)
{
    m_origin = origin;
}

void MMImageView::updateSize()
{
    // A half turn leaves the size as it is and sends no frameSizeChanged, which is why the callers
    // emit needsDisplay themselves.
    const QSizeF size = originalSize() * m_zoom;
    if (size == m_size)
        return;
    m_size = size;
    emit frameSizeChanged();
}

int MMImageView::normalizedAngle() const
{
    return ((m_angle % 360) + 360) % 360;
}

QTransform MMImageView::transformWithRotationInDegrees() const
{
    // QTransform applies the last step added first: scale, move the centre to the origin, turn,
    // move to the centre of the frame. For a 400 x 300 picture at zoom 0.5 and 90 degrees, the
    // corner (0, 0) goes to (-100, -75), then (-75, 100), and ends at (0, 200), the frame's bottom
    // left.
    const QSizeF unturned = QSizeF(m_pictureSize) * m_zoom;
    QTransform transform;
    transform.translate(m_size.width() / 2, m_size.height() / 2);
    // Qt's y axis points down: a counter-clockwise turn on screen is a negative rotation.
    transform.rotate(-m_angle);
    transform.translate(-unturned.width() / 2, -unturned.height() / 2);
    transform.scale(m_zoom, m_zoom);
    return transform;
}

MMImageView::CopyKey MMImageView::copyKey(qreal devicePixelRatio) const
{
    // The normalized angle lets 90 and 450 degrees share one copy.
    return {m_image.cacheKey(), m_zoom, normalizedAngle(), devicePixelRatio};
}

bool MMImageView::hasScaledCopy(qreal devicePixelRatio) const
{
    return !m_image.isNull() && !m_copy.image.isNull() && m_copy.key == copyKey(devicePixelRatio);
}

double MMImageView::imageScale(qreal devicePixelRatio) const
{
    if (m_image.isNull())
        return m_zoom * devicePixelRatio;
    // A picture 6000 wide held as an image 1500 wide, at zoom 0.25 and pixel ratio 2, gives 2.0:
    // each image pixel would cover two device pixels, so needsWholePicture is true.
    return m_zoom * devicePixelRatio * m_pictureSize.width() / m_image.width();
}

bool MMImageView::needsWholePicture(qreal devicePixelRatio) const
{
    // A little above one: a reduced image covers the fit, up to rounding.
    return !m_image.isNull() && m_image.size() != m_pictureSize &&
           imageScale(devicePixelRatio) > 1.01;
}

const QImage &MMImageView::sourceFor(double scale) const
{
    // The halves run from large to small, so the search ends at the first one that is too coarse.
    // For scale 0.3 the 1/2 half passes and the 1/4 half fails, which leaves the 1/2 half.
    const QImage *best = &m_image;
    double factor = 1.0;
    for (const QImage &half : m_halves) {
        factor /= 2;
        if (factor < scale)
            break;
        best = &half;
    }
    return *best;
}

void MMImageView::draw(QPainter &painter, const QRectF &exposed, bool smooth)
{
    const QRectF area = exposed & frame();
    if (area.isEmpty())
        return;
    painter.save();
    painter.fillRect(area, m_backgroundColor.isValid() ? m_backgroundColor : QColor(Qt::black));
    if (m_image.isNull()) {
        painter.restore();
        return;
    }
    // Source-over at every angle: a transparent photo shows the background, turned or not.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // On whole device pixels, so that a copy or an image at zoom 1.0 is blitted one to one.
    const QPointF origin(std::round(m_origin.x() * ratio) / ratio,
                         std::round(m_origin.y() * ratio) / ratio);
    const double scale = imageScale(ratio);
    if (scale < 1.0) {
        const CopyKey key = copyKey(ratio);
        // The copy is already scaled, turned and marked with its pixel ratio, so it needs no
        // transform. Without a match this paint goes on below with a live transform.
        if (!m_copy.image.isNull() && m_copy.key == key) {
            painter.drawImage(origin, m_copy.image);
            painter.restore();
            return;
        }
        if (smooth)
            requestCopy(key);
    }

    const QImage &source = scale < 1.0 ? sourceFor(scale) : m_image;
    // The product applies from left to right: source pixels to picture pixels, then to the turned
    // frame, then to the clip. The first factor lets a half or a reduced image stand in for the
    // whole picture.
    const QTransform sourceToClip =
        QTransform::fromScale(double(m_pictureSize.width()) / source.width(),
                              double(m_pictureSize.height()) / source.height()) *
        transformWithRotationInDegrees() * QTransform::fromTranslate(origin.x(), origin.y());
    bool invertible = false;
    const QTransform clipToSource = sourceToClip.inverted(&invertible);
    if (invertible) {
        // Only the visible part, with a margin for the interpolation at its edges.
        const QRect visible =
            clipToSource.mapRect(area).adjusted(-2, -2, 2, 2).toAlignedRect() & source.rect();
        if (!visible.isEmpty()) {
            painter.setTransform(sourceToClip, true);
            painter.drawImage(QRectF(visible), source, QRectF(visible));
        }
    }
    painter.restore();
}

void MMImageView::requestCopy(const CopyKey &key)
{
    // One copy at a time: a request meanwhile is made again by the paint after it.
    if (m_copyWatcher.isRunning()) {
        // Asking again for the copy being made clears the mark, so returning to that zoom causes
        // no extra round.
        m_copyPending = !(m_copyKey == key);
        return;
    }
    startCopy(key);
}

void MMImageView::startCopy(const CopyKey &key)
{
    m_copyPending = false;
    m_copyKey = key;
    // The worker gets its own QImage handle, which shares the pixels and keeps them alive if the
    // view changes its image meanwhile.
    const QImage source = sourceFor(imageScale(key.devicePixelRatio));
    // Device pixels before the turn. The minimum matters for thin pictures: 6000 x 20 at zoom 0.01
    // would round to 60 x 0 and becomes 60 x 1.
    const QSize target = QSize(qRound(m_pictureSize.width() * key.zoom * key.devicePixelRatio),
                               qRound(m_pictureSize.height() * key.zoom * key.devicePixelRatio))
                             .expandedTo(QSize(1, 1));
    m_copyWatcher.setFuture(QtConcurrent::run(scalingPool(), [source, target, key] {
        QImage image = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (key.angle != 0)
            image = image.transformed(QTransform().rotate(-key.angle));
        // Premultiplied alpha is the form QPainter blends quickly, and converting here keeps that
        // cost off the main thread.
        if (image.hasAlphaChannel())
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(key.devicePixelRatio);
        return ScaledCopy{key, image};
    }));
}

void MMImageView::copyFinished()
{
    // An emptied watcher holds a cancelled future, which has no result to fetch.
    if (!m_copyWatcher.isFinished() || m_copyWatcher.isCanceled())
        return;
    const ScaledCopy copy = m_copyWatcher.result();
    // Still what is shown: keep it. A copy for an earlier zoom or photo is dropped.
    if (copy.key == copyKey(copy.key.devicePixelRatio)) {
        m_copy = copy;
        emit needsDisplay();
    }
    if (m_copyPending) {
        // The key asked for meanwhile is not stored. The repaint works out the key valid by then
        // and requests that one.
        m_copyPending = false;
        emit needsDisplay();
    }
}

void MMImageView::halvesFinished()
{
    // Halves of an image replaced since are ignored, as sourceFor would otherwise draw the wrong
    // photo.
    if (!m_halvesWatcher.isFinished() || m_halvesWatcher.isCanceled() ||
        m_halvesFor != m_image.cacheKey() || m_image.isNull())
        return;
    m_halves = m_halvesWatcher.result();
    emit needsDisplay();
}
