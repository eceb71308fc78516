#pragma once

#include "operations/ISImportWaitingUI.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class ISImportController;
class ISWaitingWindowController;
class QMessageBox;
class QProgressBar;

// The waiting window of an import: the modal window over the given window with the spinner, the
// count of photos done ("n of N photos"), a bar and a Stop button. Stop and Escape ask "Stop
// importing?" in a window-modal question; only its Stop button performs the import's cancel
// action (which asks the import's delegate). Any other end of the question (its other button,
// Escape, the import ending, the window locking) lets the import go on. Owns its waiting window
// controller while the window is up. Main thread only.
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
    void setProgress(qint64 done, qint64 total) override;

    // The waiting window controller while the window is up, else null.
    ISWaitingWindowController *waitingWindowController() const { return m_controller.get(); }

private:
    void addProgressViews();
    // Stop and Escape: asks before stopping; a question already open is brought forward.
    void askToStop();
    void closeQuestion();

    QPointer<QWidget> m_window;
    std::unique_ptr<ISWaitingWindowController> m_controller;
    std::function<void()> m_cancelAction;
    QProgressBar *m_progressIndicator = nullptr; // owned by the waiting window
    QPointer<QMessageBox> m_question;
    bool m_ended = false;
};
