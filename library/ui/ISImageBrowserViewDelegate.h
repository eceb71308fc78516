#pragma once

#include <QStringList>

class ISImageBrowserView;
class QContextMenuEvent;
class QKeyEvent;

// What the library's grid tells its delegate (the library view). Every method is optional: the
// defaults do nothing, and keyDownEvent answers false so that the grid handles the key. The
// drop methods have the signatures of ISViewController's, so that a screen taking drops both
// from the window and from the grid handles them in one place. Main thread only.
class ISImageBrowserViewDelegate
{
public:
    virtual ~ISImageBrowserViewDelegate() = default;

    // Asked before the grid handles a key; true consumes it.
    virtual bool keyDownEvent(ISImageBrowserView *imageBrowser, QKeyEvent *event)
    {
        (void)imageBrowser;
        (void)event;
        return false;
    }
    virtual void cellWasDoubleClickedAtIndex(ISImageBrowserView *imageBrowser, int index)
    {
        (void)imageBrowser;
        (void)index;
    }
    // The cell is selected by then.
    virtual void cellWasRightClickedAtIndex(ISImageBrowserView *imageBrowser, int index,
                                            QContextMenuEvent *event)
    {
        (void)imageBrowser;
        (void)index;
        (void)event;
    }
    virtual void backgroundWasRightClickedWithEvent(ISImageBrowserView *imageBrowser,
                                                    QContextMenuEvent *event)
    {
        (void)imageBrowser;
        (void)event;
    }
    // Paths of files dropped on the grid, in drop order, after the drop has ended.
    virtual void dragOperation(const QStringList &paths) { (void)paths; }
    // Paths of images saved from a drag.
    virtual void dragDownloadOperation(const QStringList &paths) { (void)paths; }
};
