#pragma once

#include "operations/ISImportWaitingUI.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class ISImportController;
class ISWaitingWindowController;

// The waiting window of an import: the modal "loading" window over the given window, whose
// Escape asks the import's delegate whether to stop. Owns its waiting window controller while
// the window is up. Main thread only.
class ISImportWaitingWindow final : public ISImportWaitingUI
{
public:
    explicit ISImportWaitingWindow(QWidget *window);
    ~ISImportWaitingWindow() override;

    // Runs the import over the window and returns after the import's delegate callback (the
    // controller may be gone by then).
    static void import(ISImportController *controller, const QList<QUrl> &items,
                       bool isIncludeSubfolder, QWidget *window);

    void startWaiting(std::function<void()> cancelAction) override;
    void endWaiting() override;

    // The waiting window controller while the window is up, else null.
    ISWaitingWindowController *waitingWindowController() const { return m_controller.get(); }

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<ISWaitingWindowController> m_controller;
    bool m_ended = false;
};
