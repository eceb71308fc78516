#pragma once

#include "catalogue/ISMediaObject.h"
#include "platform/ui/ISViewController.h"

#include <QList>

#include <limits>

class QAction;
class QWidget;
class ISPreviewScreen;

// What the preview asks of the library host. Optional.
class ISPreviewViewControllerDelegate
{
public:
    virtual ~ISPreviewViewControllerDelegate() = default;
    virtual void lockPreviewViewController(ISPreviewScreen *preview) { (void)preview; }
    // The user is done with the preview: show the library again.
    virtual void leavePreviewViewController(ISPreviewScreen *preview) { (void)preview; }
    // The preview changed one of its items (a turn, already saved): the library's copy, found by
    // mediaID, should follow.
    virtual void previewDidChangeMedia(ISPreviewScreen *preview, const ISMediaObject &item)
    {
        (void)preview;
        (void)item;
    }
};

// The one-photo screen as the library host sees it. The viewer implements it; the host makes
// it on first use through a factory, so the library does not depend on the viewer. Every
// command is optional. Main thread only.
class ISPreviewScreen : public ISViewController
{
public:
    // The screen's widget; the host parents and places it.
    virtual QWidget *view() = 0;
    virtual void setPreviewDelegate(ISPreviewViewControllerDelegate *delegate) = 0;
    // The photos to show and the one to start at; NotFound means the first of them.
    virtual void setMedia(const QList<ISMediaObject> &items, qint64 index) = 0;
    // The library view's content changed under the preview (a rotation, say): the latest items.
    virtual QList<ISMediaObject> media() const { return {}; }
    // The index of the photo shown in media(); NotFound when none is.
    virtual qint64 currentIndex() const { return NotFound; }
    // The vault locked: every photo, name and image the screen holds goes; setMedia() brings
    // them back.
    virtual void forget() {}

    virtual void back(QAction *sender) { (void)sender; }
    virtual void orderBy(QAction *sender) { (void)sender; }
    virtual void zoomIn(QAction *sender) { (void)sender; }
    virtual void zoomOut(QAction *sender) { (void)sender; }
    virtual void zoomActual(QAction *sender) { (void)sender; }
    virtual void zoomFit(QAction *sender) { (void)sender; }
    virtual void rotateLeft(QAction *sender) { (void)sender; }
    virtual void rotateRight(QAction *sender) { (void)sender; }
    virtual void slideshow(QAction *sender) { (void)sender; }

    // The index meaning "no clicked item": start at the first of the items given.
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();
};
