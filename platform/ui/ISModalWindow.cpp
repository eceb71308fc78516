/*
 * Takes a dialog from opening to its result. beginSheet() sizes, centres and opens it; Return and
 * Enter lead to ok(), Escape and reject() to cancel(), so a subclass that overrides those two
 * slots governs all of these endings.
 */
#include "platform/ui/ISModalWindow.h"

#include <QKeyEvent>
#include <QScreen>

ISModalWindow::ISModalWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
}

ISModalWindow::~ISModalWindow() = default;

void ISModalWindow::beginSheet()
{
    setWindowModality(Qt::WindowModal);
    // The size must be settled before the centring below, which works from the frame's width and
    // height.
    adjustSize();
    if (QWidget *parent = parentWidget()) {
        const QRect parentFrame = parent->window()->frameGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(parentFrame.center());
        move(frame.topLeft());
    }
    open();
    // A sheet takes the keyboard from the window it covers.
    activateWindow();
}

void ISModalWindow::ok()
{
    done(1);
}

void ISModalWindow::cancel()
{
    done(0);
}

void ISModalWindow::reject()
{
    // cancel() ends through done(), not reject(); an override that called reject() would come
    // straight back here.
    cancel();
}

void ISModalWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter on the keypad carries KeypadModifier; without the mask it would not count as a plain
    // key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ok();
            return;
        case Qt::Key_Escape:
            cancel();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}
