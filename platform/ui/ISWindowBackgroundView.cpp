#include "platform/ui/ISWindowBackgroundView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

ISWindowBackgroundView::ISWindowBackgroundView(QWidget *parent) : QWidget(parent)
{
    QPalette palette = this->palette();
    const QColor text = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    // Only the active and inactive texts: greyed-out controls keep their dimmer colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    setPalette(palette);
}

ISWindowBackgroundView::~ISWindowBackgroundView() = default;

QColor ISWindowBackgroundView::backgroundColor()
{
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f);
}

void ISWindowBackgroundView::paintEvent(QPaintEvent *)
{
    // Opaque and square: without a compositor, cleared corners of a window show as black.
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor());
}

void ISWindowBackgroundView::mousePressEvent(QMouseEvent *event)
{
    // The background is the dialog's handle: a press on it starts moving the window.
    if (event->button() == Qt::LeftButton) {
        // The handle is null until the window has a native one; the press then goes to the base
        // class.
        if (QWindow *handle = window()->windowHandle()) {
            handle->startSystemMove();
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
