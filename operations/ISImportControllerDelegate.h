#pragma once

struct ISError;
class ISImportController;

// What an import tells its requester, always on the main thread. Every method does nothing by
// default; importShouldCancel() refuses by default. Never owned by the controller.
class ISImportControllerDelegate
{
public:
    virtual ~ISImportControllerDelegate() = default;

    // The user asks to stop the import; true stops it, false lets it go on.
    virtual bool importShouldCancel(ISImportController *controller)
    {
        (void)controller;
        return false;
    }
    // A batch has ended: done of the total photos collected are through, imported or left out
    // because they failed. Sent after each batch once collection has ended (so total is final),
    // never after a stop. The controller must not be destroyed here.
    virtual void importProgress(ISImportController *controller, qint64 done, qint64 total)
    {
        (void)controller;
        (void)done;
        (void)total;
    }
    // The import ran to its end; the controller's result() holds the imported photos.
    virtual void importFinished(ISImportController *controller) { (void)controller; }
    // The import was stopped; result() holds what was imported before.
    virtual void importCanceled(ISImportController *controller) { (void)controller; }
    // The import ran, but the catalogue could not be saved: its photos are not stored, and
    // result() must not be taken as imported.
    virtual void importFailed(ISImportController *controller, const ISError &error)
    {
        (void)controller;
        (void)error;
    }
};
