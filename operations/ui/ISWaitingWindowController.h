#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QEventLoop;
class QLabel;
class ISWaitingBorderlessWindow;
class MMSpinnerView;

// The small modal "loading" window shown over a window while long work runs, with a spinner that
// turns once a second in twelve steps. startAnimation() runs an application-modal loop that
// endAnimation() (or destroying the controller) ends. The controller owns its window. Made for one
// run by its requester; main thread only.
class ISWaitingWindowController : public QObject
{
    Q_OBJECT

public:
    explicit ISWaitingWindowController(QObject *parent = nullptr);
    ~ISWaitingWindowController() override;

    // The action that cancel() performs; an empty function clears it.
    void setCancelAction(std::function<void()> action);
    // Centres the window on parent, keeps it above it, starts the spinner and runs the modal loop.
    // Returns when endAnimation() is called, at once if it has been called already. The
    // controller may be destroyed while the loop runs (for example by a completion handler
    // called inside it); the call then returns without touching it.
    void startAnimation(QWidget *parent);
    // Detaches the window from its parent, stops the spinner, hides the window and ends the loop.
    void endAnimation();
    // Performs the cancel action, if one is set. Escape in the window comes here.
    void cancel();

    bool isRunning() const { return m_loop != nullptr; }
    ISWaitingBorderlessWindow *window() const { return m_window.get(); }
    MMSpinnerView *waitingIndicator() const { return m_waitingIndicator; }
    QLabel *waitingLabel() const { return m_waitingLabel; }
    QTimer *animationTimer() { return &m_animationTimer; }

public slots:
    // Turns the spinner on by one twelfth.
    void animate();

private:
    std::unique_ptr<ISWaitingBorderlessWindow> m_window;
    MMSpinnerView *m_waitingIndicator = nullptr; // owned by m_window
    QLabel *m_waitingLabel = nullptr;            // owned by m_window
    QTimer m_animationTimer;
    std::function<void()> m_cancelAction;
    QEventLoop *m_loop = nullptr; // the running modal loop, on startAnimation()'s stack
    bool m_ended = false;
};
