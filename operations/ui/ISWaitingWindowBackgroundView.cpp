/*
 * Paints a translucent rounded panel and leaves the corners outside the curve transparent.
 */
#include "operations/ui/ISWaitingWindowBackgroundView.h"

#include <QPainter>

ISWaitingWindowBackgroundView::ISWaitingWindowBackgroundView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor ISWaitingWindowBackgroundView::fillColour()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.7f);
}

void ISWaitingWindowBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode overwrites the old pixels with transparency; blending transparent over them
    // would change nothing, and the fill could grow darker with repeated painting.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColour());
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}
