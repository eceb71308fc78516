/*
 * Takes an operation from request to end callback. A request that needs the password waits in
 * m_requestedOperation and m_requestedItems until the password delegate methods start it or forget
 * it. start() makes a controller, which stays in m_controllers until it finishes, is cancelled or,
 * for a RequestSheet, its folder panel is dismissed. Those ends go through dropController(), which
 * defers the deletion because the call may come from the controller itself.
 */
#include "operations/ui/ISBatchRequests.h"

#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISProgressWindowController.h"

#include <QFileDialog>
#include <QWidget>

namespace {

// The progress sheet, which also says when the export folder panel was dismissed: no callback
// follows then, so the controller is let go at that point.
class RequestSheet : public ISBatchProcessSheet
{
public:
    RequestSheet(QWidget *window, std::function<void()> dismissed)
        : ISBatchProcessSheet(window), m_dismissed(std::move(dismissed))
    {
    }

    void chooseExportFolder(std::function<void(const QString &folderPath)> chosen) override
    {
        // The lambda copies `dismissed` and does not touch this sheet, so the sheet may go while
        // `chosen` runs. The empty path reaches `chosen` first; only then is the controller let
        // go.
        ISBatchProcessSheet::chooseExportFolder(
            [chosen = std::move(chosen), dismissed = m_dismissed](const QString &folderPath) {
                chosen(folderPath);
                if (folderPath.isEmpty() && dismissed)
                    dismissed();
            });
    }

private:
    std::function<void()> m_dismissed;
};

// The password dialog's tag, which tells the two requests apart.
qint64 passwordTag(int operation)
{
    return operation == ISBatchProcessController::ExportFiles ? 1 : 2;
}

} // namespace

ISBatchRequests::ISBatchRequests(QWidget *screen, Ended ended)
    : QObject(screen), m_screen(screen), m_ended(std::move(ended))
{
}

ISBatchRequests::~ISBatchRequests()
{
    // Stops each thread at its next test and waits for it.
    for (ISBatchProcessController *controller : std::as_const(m_controllers)) {
        // No callback may reach this object while it is being destroyed; deleting at once, not
        // with deleteLater(), ends each controller while the members are still there.
        controller->setDelegate(nullptr);
        delete controller;
    }
    if (m_passwordController)
        m_passwordController->setDelegate(nullptr);
}

void ISBatchRequests::request(int operation, Items items)
{
    if (!ISPasswordController::needInputPassword()) {
        start(items ? items() : QStringList(), operation);
        return;
    }
    if (m_passwordController)
        dropPasswordController(m_passwordController);
    m_requestedOperation = operation;
    m_requestedItems = std::move(items);
    auto *controller = new ISPasswordController(this);
    controller->setPasswordTag(passwordTag(operation));
    controller->setDelegate(this);
    m_passwordController = controller;
    controller->inputPassword(m_screen->window());
}

ISBatchProcessController *ISBatchRequests::newController()
{
    auto *controller = new ISBatchProcessController(this, this);
    // Listed and announced before batchProcess() is called, so listeners see a controller that has
    // not started yet.
    m_controllers.append(controller);
    emit runningChanged();
    return controller;
}

void ISBatchRequests::start(const QStringList &mediaIDs, int operation, bool withSheet)
{
    // No controller is made for an empty list, and `ended` is not called.
    if (mediaIDs.isEmpty())
        return;
    ISBatchProcessController *controller = newController();
    if (!withSheet) {
        controller->batchProcess(mediaIDs, operation, nullptr);
        return;
    }
    // The sheet's callback keeps only a weak reference: once the controller is deleted it does
    // nothing.
    const QPointer<ISBatchProcessController> guard(controller);
    auto sheet = std::make_unique<RequestSheet>(m_screen->window(), [this, guard] {
        if (guard)
            dropController(guard);
    });
    controller->batchProcess(mediaIDs, operation, std::move(sheet));
}

void ISBatchRequests::start(const QList<ISMediaObject> &mediaItems, int operation)
{
    if (mediaItems.isEmpty())
        return;
    newController()->batchProcess(mediaItems, operation,
                                  std::make_unique<ISBatchProcessSheet>(m_screen->window()));
}

void ISBatchRequests::passwordCorrect(ISPasswordController *controller)
{
    const int operation = m_requestedOperation;
    // Emptied before anything runs, so a request made while items() or start() is running keeps
    // what it stores.
    const Items items = std::exchange(m_requestedItems, {});
    dropPasswordController(controller);
    start(items ? items() : QStringList(), operation);
}

void ISBatchRequests::passwordCancel(ISPasswordController *controller)
{
    m_requestedItems = {};
    dropPasswordController(controller);
}

void ISBatchRequests::dropPasswordController(ISPasswordController *controller)
{
    if (m_passwordController == controller)
        m_passwordController = nullptr;
    controller->setDelegate(nullptr);
    // It may be inside its own callback: let it finish first.
    controller->deleteLater();
}

void ISBatchRequests::processFinished(ISBatchProcessController *controller, int operation,
                                      const ISBatchProcessed &processed)
{
    // Dropped first, so `ended` already finds it out of controllers(). Its deletion is only
    // scheduled, so the controller still exists while `processed` is handed on.
    dropController(controller);
    if (m_ended)
        m_ended(operation, processed, false);
}

void ISBatchRequests::processCanceled(ISBatchProcessController *controller, int operation,
                                      const ISBatchProcessed &processed)
{
    dropController(controller);
    if (m_ended)
        m_ended(operation, processed, true);
}

void ISBatchRequests::dropController(ISBatchProcessController *controller)
{
    // Makes a second drop harmless: a controller no longer listed is neither scheduled for
    // deletion again nor announced.
    if (!m_controllers.removeOne(controller))
        return;
    controller->setDelegate(nullptr);
    controller->deleteLater();
    emit runningChanged();
}

void ISBatchRequests::endWaiting()
{
    if (ISPasswordController *controller = m_passwordController) {
        if (ISPasswordWindowController *dialog = controller->passwordWindowController())
            dialog->cancel();
        else
            dropPasswordController(controller);
    }
    // Rejecting a panel hands on an empty path, which can end in dropController() and change
    // m_controllers; looping over a copy keeps the iterators valid.
    const QList<ISBatchProcessController *> controllers = m_controllers;
    for (ISBatchProcessController *controller : controllers) {
        // A null window, or one of another type, casts to null, and that controller is passed
        // over.
        const auto *sheet = dynamic_cast<const ISBatchProcessSheet *>(controller->modalWindow());
        if (QFileDialog *panel = sheet ? sheet->folderPanel() : nullptr)
            panel->reject();
    }
}
