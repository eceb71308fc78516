#include "operations/ui/ISImportWaitingWindow.h"

#include "operations/ISImportController.h"
#include "operations/ui/ISWaitingWindowController.h"

ISImportWaitingWindow::ISImportWaitingWindow(QWidget *window) : m_window(window) {}

ISImportWaitingWindow::~ISImportWaitingWindow() = default;

void ISImportWaitingWindow::import(ISImportController *controller, const QList<QUrl> &items,
                                   bool isIncludeSubfolder, QWidget *window)
{
    ISImportWaitingWindow waiting(window);
    controller->import(items, isIncludeSubfolder, &waiting);
}

void ISImportWaitingWindow::startWaiting(std::function<void()> cancelAction)
{
    if (m_ended || m_controller)
        return;
    m_controller = std::make_unique<ISWaitingWindowController>();
    m_controller->setCancelAction(std::move(cancelAction));
    // Returns once endWaiting() has ended the loop and dropped the controller.
    m_controller->startAnimation(m_window);
}

void ISImportWaitingWindow::endWaiting()
{
    m_ended = true;
    if (!m_controller)
        return;
    m_controller->setCancelAction({});
    m_controller->endAnimation();
    // Dropping the controller inside its own loop is safe; startAnimation() then returns.
    m_controller.reset();
}
