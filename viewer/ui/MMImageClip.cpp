/*
 * Turns mouse, wheel and pinch input into either a new centre point or a call to the delegate, and
 * paints the document over a plain background. Drags go through setCenter(), which clamps the
 * point and has placeDocument() recompute the document's origin and ask for a repaint. Zoom input
 * changes nothing here: the delegate acts on it, and a resulting frameSizeChanged from the
 * document leads back to placeDocument(). Resizes and pinches also restart one shared timer, and
 * paintEvent() draws coarsely while it runs.
 */
#include "viewer/ui/MMImageClip.h"

#include "viewer/MMImageView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kWheelStep = 120;

double clampThousandths(double value)
{
    return std::clamp(value, 0.0, 1000.0);
}

} // namespace

MMImageClip::MMImageClip(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the area before painting, so paintEvent() must fill the whole exposed
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    grabGesture(Qt::PinchGesture);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleInterval);
    // Settled: draw smoothly again.
    connect(&m_settle, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    updateCursor();
}

MMImageClip::~MMImageClip() = default;

QColor MMImageClip::clipBackgroundColor()
{
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f);
}

void MMImageClip::setDocument(MMImageView *document)
{
    if (m_document == document)
        return;
    // Deleting null does nothing, so the first document needs no special case.
    delete m_document.data();
    m_document = document;
    if (document) {
        document->setParent(this);
        // The centre is stored as a proportion, so when the document is resized the same image
        // point stays in the middle.
        connect(document, &MMImageView::frameSizeChanged, this, &MMImageClip::placeDocument);
        connect(document, &MMImageView::needsDisplay, this, [this] {
            updateCursor();
            update();
        });
    }
    placeDocument();
    updateCursor();
}

void MMImageClip::setCenter(const QPointF &center)
{
    m_center = QPointF(clampThousandths(center.x()), clampThousandths(center.y()));
    placeDocument();
}

void MMImageClip::centerImage()
{
    m_center = QPointF(500, 500);
    placeDocument();
}

QPointF MMImageClip::normalizedCenter() const
{
    if (!m_document)
        return {};
    const QSizeF size = m_document->frameSize();
    // At centre (500, 500), a 2000 x 1000 document gives (1000, 500).
    return QPointF(m_center.x() / 1000.0 * size.width(), m_center.y() / 1000.0 * size.height());
}

void MMImageClip::placeDocument()
{
    if (!m_document)
        return;
    // With an 800 x 600 area and that point at (1000, 500), the origin is (-600, -200).
    m_document->setFrameOrigin(QPointF(width() / 2.0, height() / 2.0) - normalizedCenter());
    update();
}

bool MMImageClip::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Gesture:
        gestureEvent(static_cast<QGestureEvent *>(event));
        return true;
    case QEvent::NativeGesture:
        nativeGestureEvent(static_cast<QNativeGestureEvent *>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void MMImageClip::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), clipBackgroundColor());
    if (m_document)
        m_document->draw(painter, event->rect(), !isLiveInteraction());
}

void MMImageClip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    settleLater();
    placeDocument();
    // Told last, so the delegate finds the document already placed for the new size.
    if (m_clipDelegate)
        m_clipDelegate->imageClipDidResize(this);
}

void MMImageClip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Each move is measured from the press point and the centre at that time, so rounding and
    // clamping do not build up during a drag.
    m_dragStart = event->scenePosition();
    m_dragCenter = m_center;
    m_dragging = true;
    updateCursor();
    event->accept();
}

void MMImageClip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton) || !m_document) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QSizeF size = m_document->frameSize();
    // An empty document would mean dividing by zero below.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QPointF position = event->scenePosition();
    // Moving 100 to the right over a document 2000 wide takes the centre from 500 to 450, which
    // shifts the origin 100 to the right.
    setCenter(
        QPointF((m_dragStart.x() - position.x()) / size.width() * 1000.0 + m_dragCenter.x(),
                (m_dragStart.y() - position.y()) / size.height() * 1000.0 + m_dragCenter.y()));
    event->accept();
}

void MMImageClip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        updateCursor();
    }
    event->accept();
}

void MMImageClip::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Stands for the second press: it goes to the delegate and starts no drag.
    m_dragging = false;
    updateCursor();
    event->accept();
    if (event->button() == Qt::LeftButton && m_clipDelegate)
        m_clipDelegate->imageClipDoubleClick(this);
}

void MMImageClip::wheelEvent(QWheelEvent *event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        // A change of direction starts counting again.
        if ((m_zoomWheel > 0 && delta < 0) || (m_zoomWheel < 0 && delta > 0))
            m_zoomWheel = 0;
        // Fine-grained wheels send parts of a step: three deltas of 50 make 150, which is one step
        // with 30 kept. Division truncates towards zero, so -150 likewise gives -1 and keeps -30.
        m_zoomWheel += delta;
        const int steps = m_zoomWheel / kWheelStep;
        m_zoomWheel -= steps * kWheelStep;
        if (steps != 0 && m_clipDelegate)
            m_clipDelegate->imageClipZoomSteps(this, steps);
        return;
    }
    if (delta == 0)
        return;
    const quint64 now = event->timestamp();
    // The stamps are unsigned, so an earlier one must be ruled out before subtracting. Dropped
    // events do not move the stamp: after one sent at 1000, those up to 1300 are dropped and one
    // at 1301 passes.
    if (m_lastScroll && now >= *m_lastScroll && now - *m_lastScroll <= kScrollInterval)
        return;
    m_lastScroll = now;
    if (m_clipDelegate)
        m_clipDelegate->imageClipScrollWheel(this, double(float(delta) / float(kWheelStep)));
}

void MMImageClip::gestureEvent(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return;
    event->accept(pinch);
    // A touchpad's own zoom gesture already reports this pinch.
    if (m_nativeGesture)
        return;
    settleLater();
    // The factor is relative to the previous update, so 1.05 is passed on as 0.05. Without the
    // flag check, an update that only moves or rotates could apply a scale again.
    if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)
        magnify(pinch->scaleFactor() - 1.0);
    if (pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled)
        update();
}

void MMImageClip::nativeGestureEvent(QNativeGestureEvent *event)
{
    event->accept();
    switch (event->gestureType()) {
    case Qt::BeginNativeGesture:
        m_nativeGesture = true;
        break;
    case Qt::EndNativeGesture:
        m_nativeGesture = false;
        update();
        break;
    case Qt::ZoomNativeGesture:
        settleLater();
        // The value is already a change of scale around 0, so nothing is subtracted as it is for a
        // pinch.
        magnify(event->value());
        break;
    default:
        break;
    }
}

void MMImageClip::magnify(double magnification)
{
    if (m_clipDelegate)
        m_clipDelegate->imageClipMagnify(this, magnification);
}

void MMImageClip::settleLater()
{
    // Starting a running timer restarts it, so the interval counts from the latest event.
    m_settle.start();
}

void MMImageClip::updateCursor()
{
    if (!m_document || m_document->image().isNull())
        unsetCursor();
    else
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}
