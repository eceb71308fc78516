#pragma once

#include <QStringList>

// What every screen of the library (the host, the library view, the preview) answers to the
// main window: whether file drops are taken, the dropped paths, and the keyboard focus.
// Every method is optional. Main thread only.
class ISViewController
{
public:
    virtual ~ISViewController() = default;
    virtual bool supportDragDrop() const { return false; }
    // Paths of files dropped on the main window, in drop order.
    virtual void dragOperation(const QStringList &paths) { (void)paths; }
    // Paths of images saved from a drag.
    virtual void dragDownloadOperation(const QStringList &paths) { (void)paths; }
    virtual void setFocus() {}
};
