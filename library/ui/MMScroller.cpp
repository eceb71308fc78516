/*
 * Draws scroll bars through the base style with every part but the knob masked out, and passes
 * other controls on unchanged.
 */
#include "library/ui/MMScroller.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

MMScroller::MMScroller(QStyle *base) : QProxyStyle(base) {}

MMScroller::~MMScroller() = default;

void MMScroller::install(QAbstractScrollArea *area)
{
    auto *style = new MMScroller;
    // QWidget::setStyle() does not take ownership, so the parent is what frees the style, which
    // both bars share.
    style->setParent(area);
    area->verticalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyle(style);
}

void MMScroller::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionSlider knobOnly = *bar;
    // The option is const and belongs to the caller, so the mask goes on a copy. If the slider was
    // not requested, no part remains.
    knobOnly.subControls &= SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &knobOnly, painter, widget);
}
