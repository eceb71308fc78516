#include "library/ui/ISLibraryController.h"

#include "platform/ISMenuAction.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

ISLibraryController::ISLibraryController(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ISLibraryController"_s);
    setFocusPolicy(Qt::StrongFocus);
}

ISLibraryController::~ISLibraryController() = default;

bool ISLibraryController::supportDragDrop() const
{
    return false;
}

void ISLibraryController::dragOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryController::dragDownloadOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryController::setFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

void ISLibraryController::import(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::newAlbum(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::orderBy(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::zoomIn(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::zoomOut(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::zoomActual(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::zoomFit(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::rotateLeft(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::rotateRight(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::slideshow(QAction *sender)
{
    (void)sender;
}

void ISLibraryController::menuNeedsUpdate(QMenu *menu)
{
    (void)menu;
}

bool ISLibraryController::validateMenuItem(const QAction *item) const
{
    // The library view is the only screen so far: the photo commands wait for the preview.
    switch (ISMenuActions::menuAction(item)) {
    case ISMenuAction::ZoomIn:
    case ISMenuAction::ZoomOut:
    case ISMenuAction::ZoomActual:
    case ISMenuAction::ZoomFit:
    case ISMenuAction::RotateLeft:
    case ISMenuAction::RotateRight:
        return false;
    default:
        return true;
    }
}

void ISLibraryController::keyDown(QKeyEvent *event)
{
    event->ignore();
}

void ISLibraryController::checkBookmark() {}

void ISLibraryController::requestLock()
{
    if (m_delegate)
        m_delegate->lockLibraryController(this);
}
