#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISManagedObjectModel.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ISManagedObjectContext;
class ISPersistentStoreCoordinator;

// The catalogue's store stack for the application delegate: the model, the coordinator over the
// store file and the main context, each made on first use and kept for the life of the stack. A
// failed set-up is tried again on the next call. It answers errors; the caller presents them.
//
// Thread: the main thread.
class ISStoreStack
{
public:
    enum class TerminateReply
    {
        TerminateNow,
        TerminateCancel, // pending edits could not be committed
        SaveFailed,      // the save at quit failed; the caller presents the error and asks
    };

    // The store lives in databaseFolder, or in fallbackFolder when databaseFolder is empty. The
    // databaseFolder is the vault folder: opening the store first deals with the import journals
    // left in it (ISImportJournal::recover).
    ISStoreStack(QString databaseFolder, QString fallbackFolder);
    ~ISStoreStack();

    // Asked before each save; answering false means pending edits could not be committed.
    void setCommitEditingHandler(std::function<bool()> handler);

    const ISManagedObjectModel *managedObjectModel() const;
    // Null with *error when the folder or the store cannot be used.
    ISPersistentStoreCoordinator *persistentStoreCoordinator(ISError *error = nullptr);
    // Null when there is no store; *errorsToPresent gets the errors in the order to present them
    // (the store's own error, then the "Failed to initialize the store" error).
    ISManagedObjectContext *managedObjectContext(QList<ISError> *errorsToPresent = nullptr);
    // True when the main context exists (it is not made by asking this).
    bool hasManagedObjectContext() const { return m_context != nullptr; }

    QString storeFolder() const;
    QString storeFilePath() const;

    // The save command: commits pending edits, then saves the main context. False with *error
    // when the save failed (nothing to present when there is no context).
    [[nodiscard]] bool saveAction(ISError *error = nullptr);
    // The quit flow: saves when there are changes; with no changes nothing is written.
    TerminateReply applicationShouldTerminate(ISError *error = nullptr);

private:
    bool commitEditing() const;

    const QString m_databaseFolder;
    const QString m_fallbackFolder;
    std::function<bool()> m_commitEditing;
    std::unique_ptr<ISPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<ISManagedObjectContext> m_context;
};
