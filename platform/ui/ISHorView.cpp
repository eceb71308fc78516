/*
 * Covers the widget with copies of one stored image, laid out from the top left corner.
 */
#include "platform/ui/ISHorView.h"

#include <QPainter>

ISHorView::ISHorView(QWidget *parent) : QWidget(parent) {}

ISHorView::~ISHorView() = default;

void ISHorView::setBgImage(const QImage &image)
{
    m_bgImage = image;
    update();
}

void ISHorView::paintEvent(QPaintEvent *)
{
    if (m_bgImage.isNull())
        return;
    // Tile size in device-independent pixels, truncated to whole numbers.
    const QSizeF logical = m_bgImage.deviceIndependentSize();
    const int tileWidth = int(logical.width());
    const int tileHeight = int(logical.height());
    // The tile sides are the loop steps below; a side truncated to 0, such as 0.5, would keep a
    // loop from ever ending.
    if (tileWidth < 1 || tileHeight < 1)
        return;
    QPainter painter(this);
    for (int y = 0; y <= height(); y += tileHeight) {
        for (int x = 0; x <= width(); x += tileWidth)
            painter.drawImage(QRect(x, y, tileWidth, tileHeight), m_bgImage);
    }
}
