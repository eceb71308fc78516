/*
 * A frameless dialog that never ends itself: both Escape and a close request are turned into
 * cancelRequested(), and the window stays up until its owner hides it.
 */
#include "operations/ui/ISWaitingBorderlessWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

ISWaitingBorderlessWindow::ISWaitingBorderlessWindow(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFocusPolicy(Qt::StrongFocus);
}

QPointF ISWaitingBorderlessWindow::centredOrigin(const QRectF &frame, const QSizeF &size)
{
    // Half the spare room goes on each side: a 200 wide window on a frame at x 100, 800 wide,
    // lands at 100 + 600 / 2 = 400. A window larger than the frame starts before the frame's edge.
    return {frame.x() + (frame.width() - size.width()) / 2,
            frame.y() + (frame.height() - size.height()) / 2};
}

void ISWaitingBorderlessWindow::center(const QWidget *reference)
{
    QRect frame;
    if (reference)
        frame = reference->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame = screen->geometry();
    // Uses the size the window has now, so a later resize needs another call.
    move(centredOrigin(QRectF(frame), QSizeF(size())).toPoint());
}

void ISWaitingBorderlessWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelRequested();
        return;
    }
    event->ignore();
}

void ISWaitingBorderlessWindow::closeEvent(QCloseEvent *event)
{
    // Only the owner ends the wait (by hiding the window); a close from outside is a request.
    event->ignore();
    emit cancelRequested();
}
