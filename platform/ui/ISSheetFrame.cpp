/*
 * Lays a see-through child over the whole dialog and paints two nested lines along its rim. An
 * event filter on the dialog keeps that child at full size and in front. The dialog's child list
 * is the only record of it, so frameOf() searches there.
 */
#include "platform/ui/ISSheetFrame.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

ISSheetFrame::ISSheetFrame(QWidget *window) : QWidget(window)
{
    setObjectName(u"sheetFrame"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
}

void ISSheetFrame::attach(QWidget *window)
{
    if (!window || !window->isWindow() || frameOf(window))
        return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Dialog && type != Qt::Sheet)
        return;
    new ISSheetFrame(window);
}

ISSheetFrame *ISSheetFrame::frameOf(const QWidget *window)
{
    // Direct children only: a dialog parented to this window can hold a frame of its own further
    // down, which must not count here.
    return window ? window->findChild<ISSheetFrame *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

QColor ISSheetFrame::borderColor()
{
    return QColor::fromRgbF(0.42f, 0.42f, 0.42f);
}

QColor ISSheetFrame::shadowColor()
{
    return QColor::fromRgbF(0.04f, 0.04f, 0.04f);
}

bool ISSheetFrame::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
    case QEvent::ChildAdded:
    case QEvent::Show:
        // Content added later would cover the edge.
        raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ISSheetFrame::paintEvent(QPaintEvent *)
{
    if (window()->windowModality() == Qt::NonModal)
        return;
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(shadowColor());
    // A one-pixel pen draws one pixel past the rectangle's width and height, hence the extra -1:
    // at 200 wide this line spans columns 0 to 199, the inner one 1 to 198.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    painter.setPen(borderColor());
    painter.drawRect(outer.adjusted(1, 1, -2, -2));
}
