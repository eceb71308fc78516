/*
 * Builds a fixed-size window with a spinner above a label, and holds its caller in a nested event
 * loop while the window shows. startAnimation() publishes its stack-local loop through m_loop, and
 * endAnimation() and the destructor quit the loop through that pointer. m_ended is set once and
 * never cleared, so a controller serves a single run. Meanwhile the timer drives animate(), and
 * the window's cancelRequested signal leads to cancel(), which by itself leaves the loop running.
 */
#include "operations/ui/ISWaitingWindowController.h"

#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowBackgroundView.h"
#include "platform/ui/MMSpinnerView.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {
// Integer division: twelve steps give 83 ms, so a full turn takes 996 ms.
constexpr std::chrono::milliseconds kAnimationInterval{1000 / MMSpinnerView::kSteps};
}

ISWaitingWindowController::ISWaitingWindowController(QObject *parent)
    : QObject(parent), m_window(std::make_unique<ISWaitingBorderlessWindow>())
{
    m_window->setObjectName(u"ISWaitingWindowController"_s);
    auto *background = new ISWaitingWindowBackgroundView(m_window.get());
    auto *windowLayout = new QVBoxLayout(m_window.get());
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(background);

    m_waitingIndicator = new MMSpinnerView(background);
    m_waitingIndicator->setObjectName(u"waitingIndicator"_s);
    m_waitingIndicator->setFixedSize(32, 32);
    m_waitingIndicator->setEnabled(false);
    m_waitingLabel = new QLabel(qtTrId("IDS_LOADING"), background);
    m_waitingLabel->setObjectName(u"waitingLabel"_s);
    m_waitingLabel->setAlignment(Qt::AlignCenter);
    m_waitingLabel->setStyleSheet(u"color: white;"_s);

    auto *layout = new QVBoxLayout(background);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(10);
    layout->addWidget(m_waitingIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(m_waitingLabel);
    // Taken once the layouts are filled, as the hint depends on them. Each dimension keeps the
    // larger value: a hint of 120 x 110 gives 160 x 110.
    m_window->setFixedSize(m_window->sizeHint().expandedTo(QSize(160, 100)));

    m_animationTimer.setObjectName(u"animationTimer"_s);
    m_animationTimer.setInterval(kAnimationInterval);
    m_animationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_animationTimer, &QTimer::timeout, this, &ISWaitingWindowController::animate);
    connect(m_window.get(), &ISWaitingBorderlessWindow::cancelRequested, this,
            &ISWaitingWindowController::cancel);
}

ISWaitingWindowController::~ISWaitingWindowController()
{
    // Only asks the loop to return; startAnimation() is still on the stack and resumes after this
    // destructor has finished.
    if (m_loop)
        m_loop->quit();
}

void ISWaitingWindowController::setCancelAction(std::function<void()> action)
{
    m_cancelAction = std::move(action);
}

void ISWaitingWindowController::startAnimation(QWidget *parent)
{
    // A second call during a run would overwrite m_loop and leave the first loop out of
    // endAnimation()'s reach.
    if (m_ended || m_loop)
        return;
    m_window->center(parent);
    if (parent) {
        // A transient parent keeps the window above its parent without the parent owning it.
        m_window->winId();
        // The handle exists only once the native window does, which the winId() call forces before
        // the first show.
        if (QWindow *handle = m_window->windowHandle())
            handle->setTransientParent(parent->window()->windowHandle());
    }
    m_animationTimer.start();
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus(Qt::ActiveWindowFocusReason);

    QEventLoop loop;
    m_loop = &loop;
    const QPointer<ISWaitingWindowController> self(this);
    loop.exec(QEventLoop::DialogExec);
    // A null self means the controller died inside the loop, so writing the member would touch
    // freed memory.
    if (self)
        m_loop = nullptr;
}

void ISWaitingWindowController::endAnimation()
{
    m_ended = true;
    // Null when the window was never created, as when the end comes before the start.
    if (QWindow *handle = m_window->windowHandle())
        handle->setTransientParent(nullptr);
    m_animationTimer.stop();
    m_window->hide();
    if (m_loop)
        m_loop->quit();
}

void ISWaitingWindowController::cancel()
{
    // A copy: the action may clear itself or drop this controller.
    const std::function<void()> action = m_cancelAction;
    if (action)
        action();
}

void ISWaitingWindowController::animate()
{
    m_waitingIndicator->advance();
}
