#pragma once

#include <QtGlobal>

#include <functional>

// What an import shows while it runs (the waiting window, on the widgets side). The controller
// calls startWaiting() from import(); it runs a modal loop and returns once endWaiting() has been
// called (at once if it already has). endWaiting() is called inside that loop, before the
// delegate hears of the end. Main thread only.
class ISImportWaitingUI
{
public:
    virtual ~ISImportWaitingUI() = default;

    // Shows the waiting UI; cancelAction is what its cancel command (Escape) performs.
    virtual void startWaiting(std::function<void()> cancelAction) = 0;
    // Clears the cancel action, ends the modal loop and closes the UI.
    virtual void endWaiting() = 0;
    // done of total photos are through; called after each batch once the total is known, only
    // between startWaiting() and endWaiting(). Shows nothing by default.
    virtual void setProgress(qint64 done, qint64 total)
    {
        (void)done;
        (void)total;
    }
};
