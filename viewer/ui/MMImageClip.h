#pragma once

#include "viewer/MMImageView.h"

#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class MMImageClip;
class QGestureEvent;
class QNativeGestureEvent;

// What the image area tells its owner, which decides about zoom. Every method is optional.
class MMImageClipDelegate
{
public:
    virtual ~MMImageClipDelegate() = default;
    virtual void imageClipDoubleClick(MMImageClip *clip) { (void)clip; }
    // A pinch: the change of scale, 0 for none (0.1 is 10 % larger).
    virtual void imageClipMagnify(MMImageClip *clip, double magnification)
    {
        (void)clip;
        (void)magnification;
    }
    // A plain wheel step (vertical, in steps of 120 units), at most one per 0.3 s.
    virtual void imageClipScrollWheel(MMImageClip *clip, double delta)
    {
        (void)clip;
        (void)delta;
    }
    // Ctrl and the wheel: whole zoom steps, positive to zoom in.
    virtual void imageClipZoomSteps(MMImageClip *clip, int steps)
    {
        (void)clip;
        (void)steps;
    }
    // The area's size changed.
    virtual void imageClipDidResize(MMImageClip *clip) { (void)clip; }
};

// The visible frame of the image area: one widget that paints its document (the image view)
// placed so that the document's normalised centre point sits in the middle of the area. A drag
// moves that point, so the image follows the mouse until its edge reaches the middle. Double
// clicks, pinches and wheel steps go to the delegate. Interpolation is fast while the area is
// being resized or pinched and smooth once that stops.
//
// Owns its document (as a child object); the delegate is not owned. Main thread only.
class MMImageClip : public QWidget
{
    Q_OBJECT

public:
    // Plain wheel steps closer than this reach the delegate once.
    static constexpr quint64 kScrollInterval = 300; // ms
    // How long after the last resize or pinch event the area counts as still moving.
    static constexpr int kSettleInterval = 150; // ms

    explicit MMImageClip(QWidget *parent = nullptr);
    ~MMImageClip() override;

    // The area's own background, grey 0.16.
    static QColor clipBackgroundColor();

    MMImageView *document() const { return m_document; }
    // Takes the view (replacing and deleting any previous one) and places it.
    void setDocument(MMImageView *document);

    void setClipDelegate(MMImageClipDelegate *delegate) { m_clipDelegate = delegate; }

    // The centre in thousandths of the document's width and height, each within 0 ... 1000.
    QPointF center() const { return m_center; }
    void setCenter(const QPointF &center);
    // Centre := (500, 500), then placeDocument().
    void centerImage();
    // The centre in document coordinates.
    QPointF normalizedCenter() const;
    // Places the document: its origin is (width / 2, height / 2) - normalizedCenter().
    void placeDocument();

    // The time stamp (ms, of the input events' clock) of the last wheel step sent; none at first.

    // Whether a resize or a pinch is going on (fast interpolation).
    bool isLiveInteraction() const { return m_settle.isActive(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void gestureEvent(QGestureEvent *event);
    void nativeGestureEvent(QNativeGestureEvent *event);
    void magnify(double magnification);
    void settleLater();
    void updateCursor();

    QPointer<MMImageView> m_document;
    MMImageClipDelegate *m_clipDelegate = nullptr;
    QPointF m_center{500, 500};
    QPointF m_dragCenter;
    QPointF m_dragStart;
    bool m_dragging = false;
    std::optional<quint64> m_lastScroll;
    int m_zoomWheel = 0; // Ctrl+wheel units not yet a whole step
    bool m_nativeGesture = false;
    QTimer m_settle;
};
