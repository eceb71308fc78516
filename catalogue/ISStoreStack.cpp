/*
 * Sets up the catalogue's store on demand and saves it. managedObjectContext() relies on
 * persistentStoreCoordinator(), which prepares the folder, opens the store and works through
 * leftover import journals before it hands the coordinator out. Both results are kept in members,
 * and later calls return them directly. Saving and quitting first ask the commit handler, then
 * work on the main context if there is one.
 */
#include "catalogue/ISStoreStack.h"

#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISImportJournal.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "platform/ISPrivateFiles.h"

#include <QDir>
#include <QtDebug>

#include <cerrno>

using namespace Qt::StringLiterals;

ISStoreStack::ISStoreStack(QString databaseFolder, QString fallbackFolder)
    : m_databaseFolder(std::move(databaseFolder)), m_fallbackFolder(std::move(fallbackFolder))
{
}

ISStoreStack::~ISStoreStack()
{
    // Children must be gone by now; the context goes before the store it writes to.
    m_context.reset();
    m_coordinator.reset();
}

void ISStoreStack::setCommitEditingHandler(std::function<bool()> handler)
{
    m_commitEditing = std::move(handler);
}

bool ISStoreStack::commitEditing() const
{
    // Without a handler there is nothing to commit, which counts as success.
    return !m_commitEditing || m_commitEditing();
}

const ISManagedObjectModel *ISStoreStack::managedObjectModel() const
{
    return &ISManagedObjectModel::hollowfernModel();
}

QString ISStoreStack::storeFolder() const
{
    return m_databaseFolder.isEmpty() ? m_fallbackFolder : m_databaseFolder;
}

QString ISStoreStack::storeFilePath() const
{
    return QDir(storeFolder())
        .filePath(QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName));
}

ISPersistentStoreCoordinator *ISStoreStack::persistentStoreCoordinator(ISError *error)
{
    if (m_coordinator)
        return m_coordinator.get();
    const ISManagedObjectModel *model = managedObjectModel();
    if (!model) {
        qCWarning(lcCatalogue, "%s:%s No model to generate a store from", "ISStoreStack",
                  "persistentStoreCoordinator");
        return nullptr;
    }
    // Lets each failure below report its error, if the caller wants it, and return null in one
    // statement.
    auto fail = [error](ISError e) -> ISPersistentStoreCoordinator * {
        if (error)
            *error = std::move(e);
        return nullptr;
    };
    const QString folder = storeFolder();
    // Happens when both folders given to the constructor are empty; it is caught before the file
    // system is asked.
    if (folder.isEmpty())
        return fail(ISErrors::folderNotCreated(folder, ENOENT));
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    // False means the check itself failed. A folder that is merely absent succeeds with
    // status.exists false and is created below.
    if (!ISPrivateFiles::statFollowingLinks(folder, &status, &errorNumber))
        return fail(ISErrors::folderNotChecked(folder, errorNumber));
    if (!status.exists) {
        if (!ISPrivateFiles::makeFolders(folder, &errorNumber))
            return fail(ISErrors::folderNotCreated(folder, errorNumber));
    } else if (!status.isFolder) {
        return fail(ISErrors::folderIsFile(folder));
    }
    ISError storeError;
    m_coordinator = ISPersistentStoreCoordinator::addStore(*model, storeFilePath(), &storeError);
    if (!m_coordinator)
        return fail(storeError);
    // Before anything reads the store: an import that was stopped half-way may have left vault
    // files without records behind, and its journals name them.
    if (!m_databaseFolder.isEmpty()) {
        // A short-lived context of its own, so that recovery does not create the main one and
        // hasManagedObjectContext() stays false.
        ISManagedObjectContext records(m_coordinator.get());
        QString journalError;
        // A failed recovery is only logged and the store is still used. As the coordinator is now
        // kept, this stack does not run recovery again.
        if (!ISImportJournal::recover(m_databaseFolder, &records, &journalError))
            qCWarning(lcCatalogue, "ISStoreStack: %s", qPrintable(journalError));
    }
    return m_coordinator.get();
}

ISManagedObjectContext *ISStoreStack::managedObjectContext(QList<ISError> *errorsToPresent)
{
    if (m_context)
        return m_context.get();
    ISError storeError;
    ISPersistentStoreCoordinator *coordinator = persistentStoreCoordinator(&storeError);
    if (!coordinator) {
        if (errorsToPresent) {
            // If the folder turns out to be a file, the list gets that error and then the general
            // one; without a specific error it gets only the general one.
            if (!storeError.isNull())
                errorsToPresent->append(storeError);
            errorsToPresent->append(ISErrors::storeInitFailed());
        }
        return nullptr;
    }
    // The context is given a plain pointer to the coordinator, which is why the destructor
    // releases the context first.
    m_context = std::make_unique<ISManagedObjectContext>(coordinator);
    return m_context.get();
}

bool ISStoreStack::saveAction(ISError *error)
{
    // Unlike at quit, a refused commit does not stop the save: what the context already holds is
    // still written.
    if (!commitEditing())
        qCWarning(lcCatalogue, "%s:%s unable to commit editing before saving", "ISStoreStack",
                  "saveAction");
    if (!m_context)
        return true;
    return m_context->save(error);
}

ISStoreStack::TerminateReply ISStoreStack::applicationShouldTerminate(ISError *error)
{
    // With no main context there is nothing to save, so the commit handler is not asked either.
    if (!m_context)
        return TerminateReply::TerminateNow;
    // Comes before hasChanges(), so that edits the handler commits into the context are counted. A
    // refusal cancels the quit and leaves *error untouched.
    if (!commitEditing()) {
        qCWarning(lcCatalogue, "%s:%s unable to commit editing to terminate", "ISStoreStack",
                  "applicationShouldTerminate");
        return TerminateReply::TerminateCancel;
    }
    if (!m_context->hasChanges())
        return TerminateReply::TerminateNow;
    if (m_context->save(error))
        return TerminateReply::TerminateNow;
    return TerminateReply::SaveFailed;
}
