#include "operations/ui/ISWaitingWindowBackgroundView.h"

#include "platform/ui/ISWindowBackgroundView.h"

#include <QPainter>

ISWaitingWindowBackgroundView::ISWaitingWindowBackgroundView(QWidget *parent) : QWidget(parent) {}

QColor ISWaitingWindowBackgroundView::fillColour()
{
    return QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.7f);
}

void ISWaitingWindowBackgroundView::paintEvent(QPaintEvent *)
{
    // Opaque and square: without a compositor, cleared corners of a window show as black.
    QPainter painter(this);
    painter.fillRect(rect(), ISWindowBackgroundView::backgroundColor());
    painter.fillRect(rect(), fillColour());
}
