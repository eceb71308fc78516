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
    // The import ran to its end; the controller's result() holds the imported photos.
    virtual void importFinished(ISImportController *controller) { (void)controller; }
    // The import was stopped; result() holds what was imported before.
    virtual void importCanceled(ISImportController *controller) { (void)controller; }
    // Declared for completeness; an import of files and folders never fails as a whole.
    virtual void importFailed(ISImportController *controller, const ISError &error)
    {
        (void)controller;
        (void)error;
    }
};
