/*
 * Fills the whole widget with one stored colour on each paint.
 */
#include "platform/ui/ISBackgroundView.h"

#include <QPainter>

ISBackgroundView::ISBackgroundView(QWidget *parent) : QWidget(parent) {}

ISBackgroundView::~ISBackgroundView() = default;

void ISBackgroundView::setBgColor(const QColor &color)
{
    m_bgColor = color;
    update();
}

void ISBackgroundView::paintEvent(QPaintEvent *)
{
    // An invalid colour given to setBgColor() is replaced by the grey here too.
    if (!m_bgColor.isValid())
        m_bgColor = QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f);
    QPainter painter(this);
    painter.fillRect(rect(), m_bgColor);
}
