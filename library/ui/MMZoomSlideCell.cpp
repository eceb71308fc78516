/*
 * Paints a slider as a rounded bar with an oval knob on top, in place of the base style's drawing.
 * The base style still decides where groove and handle lie, so the painted shapes stay in line
 * with where the mouse grabs the handle. Other controls go to the base style.
 */
#include "library/ui/MMZoomSlideCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyleOptionSlider>

MMZoomSlideCell::MMZoomSlideCell(QStyle *base) : QProxyStyle(base) {}

MMZoomSlideCell::~MMZoomSlideCell() = default;

void MMZoomSlideCell::install(QSlider *slider)
{
    auto *style = new MMZoomSlideCell;
    // Setting a style on a widget leaves ownership with the caller; the parent ties its lifetime
    // to the slider.
    style->setParent(slider);
    slider->setStyle(style);
}

QRectF MMZoomSlideCell::barRect(const QRect &groove, const QRect &handle,
                                Qt::Orientation orientation)
{
    // Length comes from the groove and thickness from the handle. Example: a handle with top 2 and
    // height 20 gives a horizontal bar with top 5 and height 14.
    if (orientation == Qt::Horizontal)
        return QRectF(groove.left(), handle.top(), groove.width(), handle.height())
            .adjusted(0, 3, 0, -3);
    return QRectF(handle.left(), groove.top(), handle.width(), groove.height())
        .adjusted(3, 0, -3, 0);
}

QRectF MMZoomSlideCell::knobRect(const QRect &handle)
{
    return QRectF(handle).adjusted(2, 2, -2, -2);
}

void MMZoomSlideCell::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                         QPainter *painter, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_Slider || !slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QRect groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(barRect(groove, handle, slider->orientation), 4, 4);
    painter->fillPath(bar, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
    painter->strokePath(bar, QPen(QColor::fromRgbF(0.15f, 0.15f, 0.15f), 1));
    // The knob has no outline, and its inset of 2 against the bar's 3 lets it stand out by 1 on
    // either side.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    painter->drawEllipse(knobRect(handle));
    painter->restore();
}
