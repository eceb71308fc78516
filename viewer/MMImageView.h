#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <vector>

class QPainter;

// The document of the preview's image area: one image, scaled by a zoom factor and turned by a
// multiple of 90 degrees (counter-clockwise on screen for a positive angle, as the thumbnails
// are). It is not a widget: the image clip places it (its frame, in the clip's coordinates, is
// kept in doubles and never rounded) and has it paint itself into the clip.
//
// The image may be a reduced copy of the picture (a photo read for the image area's size): the
// zoom refers to the picture, and needsWholePicture says when the zoom wants more pixels than the
// copy holds.
//
// Painting never scales the whole image per frame. Zoomed out, it blits a copy scaled to the
// zoom and turned, made on a worker thread; until that copy is ready it draws from the nearest
// of a set of pre-scaled halves (made on a worker when the image is set), or from the image
// itself, and only the part that is exposed. Zoomed in, it draws only the visible source
// rectangle of the image.
//
// Main thread only; the workers see copies of the images, never this object.
class MMImageView : public QObject
{
    Q_OBJECT

public:
    static constexpr double kMinimumZoom = 0.01;
    static constexpr double kMaximumZoom = 100.0;

    explicit MMImageView(QObject *parent = nullptr);
    ~MMImageView() override;

    // A null image empties the view. The image may be a reduced copy of a picture of
    // `pictureSize` pixels (by default its own size): the zoom and the frame refer to the picture.
    void setImage(const QImage &image, int rotationAngle, const QSize &pictureSize = {});
    const QImage &image() const { return m_image; }
    // The picture's pixel size as seen on screen: width and height exchanged at 90 and 270
    // degrees.
    QSizeF originalSize() const;
    // Whether the current zoom at this pixel ratio shows more pixels than a reduced image holds:
    // the whole picture should be set.
    bool needsWholePicture(qreal devicePixelRatio) const;
    double zoom() const { return m_zoom; }
    // Factors outside kMinimumZoom ... kMaximumZoom are refused (false) and change nothing.
    bool setZoom(double factor);
    int angle() const { return m_angle; }
    void setAngle(int degrees);
    // An invalid colour means none: black.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    // The frame in the clip's coordinates; its size is originalSize() times the zoom.
    QRectF frame() const { return QRectF(m_origin, m_size); }
    QSizeF frameSize() const { return m_size; }
    void setFrameOrigin(const QPointF &origin);

    // Maps image pixels to the document's own coordinates for the current angle and zoom.
    QTransform transformWithRotationInDegrees() const;

    // Paints the part of the frame inside `exposed` (clip coordinates). Without `smooth` (during
    // a live resize or a gesture) it interpolates fast and starts no scaled copy.
    void draw(QPainter &painter, const QRectF &exposed, bool smooth);

    // Whether the scaled copy for the current image, angle and zoom at this pixel ratio is
    // ready (only zoomed out is there one).
    bool hasScaledCopy(qreal devicePixelRatio) const;

signals:
    // The frame's size changed: the clip places the document again.
    void frameSizeChanged();
    // Something to paint changed.
    void needsDisplay();

private:
    struct CopyKey
    {
        qint64 image = 0;
        double zoom = 0;
        int angle = 0;
        qreal devicePixelRatio = 0;
        bool operator==(const CopyKey &) const = default;
    };
    struct ScaledCopy
    {
        CopyKey key;
        QImage image;
    };

    void updateSize();
    int normalizedAngle() const;
    CopyKey copyKey(qreal devicePixelRatio) const;
    void requestCopy(const CopyKey &key);
    void startCopy(const CopyKey &key);
    void copyFinished();
    void halvesFinished();
    // The smallest of the image and its halves that still holds `scale` pixels per image pixel.
    const QImage &sourceFor(double scale) const;
    // Device pixels per pixel of the image held (not of the picture) at the current zoom.
    double imageScale(qreal devicePixelRatio) const;

    QImage m_image;
    QSize m_pictureSize;
    int m_angle = 0;
    double m_zoom = 1.0;
    QColor m_backgroundColor;
    QPointF m_origin;
    QSizeF m_size;

    // Halves of m_image: 1/2, 1/4, ... while larger than a few hundred pixels.
    std::vector<QImage> m_halves;
    ScaledCopy m_copy;
    // The copy being made, and whether another one was asked for meanwhile.
    CopyKey m_copyKey;
    bool m_copyPending = false;
    QFutureWatcher<ScaledCopy> m_copyWatcher;
    QFutureWatcher<std::vector<QImage>> m_halvesWatcher;
    qint64 m_halvesFor = 0;
};
