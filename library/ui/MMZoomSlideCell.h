#pragma once

#include <QProxyStyle>

class QSlider;

// The look of the zoom slider: a rounded bar (radius 4) of light grey with a dark outline, and
// an oval knob of near-white. A style for one slider: install() makes one owned by the slider.
// Main thread only.
class MMZoomSlideCell : public QProxyStyle
{
    Q_OBJECT

public:
    explicit MMZoomSlideCell(QStyle *base = nullptr);
    ~MMZoomSlideCell() override;

    static void install(QSlider *slider);

    // The bar within the groove, as tall as the knob less 3 above and below.
    static QRectF barRect(const QRect &groove, const QRect &handle, Qt::Orientation orientation);
    static QRectF knobRect(const QRect &handle);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
};
