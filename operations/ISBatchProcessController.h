#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISSaveNotification.h"
#include "operations/ISVaultActivity.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ISBatchProcessController;
class QThread;

// What one batch operation did. Codes 0, 1 and 3 fill `items` (the fileID of each deleted
// record, the path of each exported file, the mediaPath of each item whose source file was
// removed); code 2 fills `images` (each photo turned by its stored angle) and, at the same
// index, `imageNames` (the photo's display name). `error` tells why an operation refused to do
// its work (code 3 while the catalogue cannot be saved; code 0 when the deletion could not be
// journalled or saved); it is null when the operation ran. Code 0 also fills `filesToRemove`
// (the vault files of the deleted records) and `journals` (the files that name them until they
// are gone).
struct ISBatchProcessed
{
    QStringList items;
    QList<QImage> images;
    QStringList imageNames;
    ISError error;
    QStringList filesToRemove;
    QStringList journals;
    // Code 0: the deletions as saved into the main context, undone there when its save fails.
    ISSaveNotification deletions;
    // Export: the folder written into, and the files that got a new name there because theirs
    // was taken ("beach (2).PNG").
    QString exportFolder;
    QStringList renamedFiles;
};

// Told on the main thread when an operation has ended. By then the progress sheet is closed and
// the main store context has been saved if it had changes. The receiver may drop the controller
// inside the callback.
class ISBatchProcessControllerDelegate
{
public:
    virtual ~ISBatchProcessControllerDelegate() = default;
    virtual void processFinished(ISBatchProcessController *, int, const ISBatchProcessed &) {}
    // After a stop: what was done before the stop took effect.
    virtual void processCanceled(ISBatchProcessController *, int, const ISBatchProcessed &) {}
};

// The window an operation runs over: the export folder panel and the progress sheet. The widgets
// side implements it (ISBatchProcessSheet); without one an operation runs with no panel and no
// sheet. Main thread only.
class ISBatchProcessWindow
{
public:
    virtual ~ISBatchProcessWindow() = default;
    // Asks for the export folder and calls `chosen` once with its path, or with an empty text when
    // the panel was dismissed.
    virtual void chooseExportFolder(std::function<void(const QString &folderPath)> chosen)
    {
        chosen(QString());
    }
    // Shows the progress sheet; `ended` is called when the sheet ends, however it ends.
    virtual void beginProgressSheet(std::function<void()> /*ended*/) {}
    virtual void setProgress(double) {}
    virtual void endProgressSheet() {}
};

// Runs one long operation over photos on a processing thread of its own:
//   0 delete photos from the vault (photo identifiers): the records first, then, once their
//     removal is in the store file, the files; a journal names the files in between, so that
//     after a crash the store's start-up sweep removes those whose records are gone,
//   1 export them, deciphered, into a folder the user chooses (photo identifiers),
//   2 decode them for mail (photo identifiers),
//   3 delete the source files of just-imported photos (the import's media items).
// Any other code does nothing. Progress and the end are posted to the main thread without
// waiting; a stop from the sheet (or cancel()) is tested by the thread between items, and what
// is done stays done and is reported.
//
// Made by the caller for one run and dropped when a callback arrives; going away stops the thread
// and waits for it. The delegate is not owned; the window is. Main thread only, except for the
// thread bodies, which run on any thread and use a child store context of their own.
class ISBatchProcessController : public QObject
{
    Q_OBJECT

public:
    enum Operation
    {
        DeleteFiles = 0,
        ExportFiles = 1,
        MailFiles = 2,
        DeleteSourceFiles = 3,
    };

    explicit ISBatchProcessController(ISBatchProcessControllerDelegate *delegate = nullptr,
                                      QObject *parent = nullptr);
    ~ISBatchProcessController() override;

    ISBatchProcessControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISBatchProcessControllerDelegate *delegate) { m_delegate = delegate; }

    // Codes 0, 1 and 2 over photo identifiers. Returns at once; the progress sheet shows on the
    // window when there are at least 2 items. For code 1 the folder panel comes first.
    void batchProcess(const QStringList &fileIDs, int operation,
                      std::unique_ptr<ISBatchProcessWindow> modalWindow = nullptr);
    // Code 3 over an import's media items. Saves the main store context first; when it has no
    // store or cannot be saved, no source file is removed: the callback lists none and carries
    // the reason in `error`.
    void batchProcess(const QList<ISMediaObject> &mediaItems, int operation,
                      std::unique_ptr<ISBatchProcessWindow> modalWindow = nullptr);

    // Stops the running thread at its next test (the end handler of the sheet).
    void cancel();
    int operation() const { return m_operation; }
    bool isRunning() const;
    ISBatchProcessWindow *modalWindow() const { return m_window.get(); }

    // --- Thread bodies: each takes a child store context of its own where it needs one ---

    struct Worker
    {
        std::function<bool()> isCancelled = [] { return false; };
        std::function<void(double fraction)> progress = [](double) {};
    };
    // Names the photos' thumbnail and payload files in import journals, then removes each
    // photo's album memberships and its record and saves the child context once; the files stay
    // for removeDeletedFiles() once the main context is saved. Only files right inside the
    // vault's "ISF.package" and "IST.package" are named (links and ".." resolved); a record
    // naming any other file leaves that file in place. When the journal cannot be written
    // nothing is deleted and `error` says why. Progress k / n after item k (from 0).
    static ISBatchProcessed deleteFiles(const QStringList &fileIDs, const Worker &worker);
    // Removes the files of a deletion whose records are no longer in the store file, then its
    // journals. False with *error (the first failure) when a file could not be removed; the
    // journals then stay for the next start.
    [[nodiscard]] static bool removeDeletedFiles(const ISBatchProcessed &deleted, QString *error);
    // Writes each photo's stored bytes (never turned) into the folder under the name of its source
    // file; a taken name gets the first free "name (2).ext", "name (3).ext", ...; no file is ever
    // replaced. Photos whose payload does not decipher are skipped. Progress k / n.
    static ISBatchProcessed decryptFiles(const QStringList &fileIDs, const QString &folderPath,
                                         const Worker &worker);
    // Decodes each photo in memory and turns it by its stored angle. Progress k / n.
    static ISBatchProcessed mailFiles(const QStringList &fileIDs, const Worker &worker);
    // Removes each item's source file, but only while the vault holds the same bytes under the
    // item's payload path. Progress h / n after item h (from 1).
    static ISBatchProcessed deleteFilesOnDisk(const QList<ISMediaObject> &mediaItems,
                                              const Worker &worker);

    // --- Export helpers ---

    // The file name for an exported photo: the last component of its source path (else the
    // display name, else "Photo"), without control characters; never "." or "..", never a path.
    static QString exportFileName(const QString &originalPath, const QString &displayName);
    // Creates a new file in the folder under the name, or the first free "base (N).ext", with the
    // bytes. Creation is exclusive, so an existing file is never replaced; a failed write removes
    // the partial file. The path written, or none.
    static std::optional<QString> writeNewFile(const QString &folderPath, const QString &fileName,
                                               const QByteArray &bytes);

    // Hands the images of a finished mail operation to the mail program; false with a text for
    // the user when nothing can be sent or no mail program starts. A mail program that starts and
    // then fails is told through failedLater (see ISMailComposer::compose).
    [[nodiscard]] static bool composeMail(const ISBatchProcessed &processed, QString *error,
                                          QObject *context = nullptr,
                                          std::function<void(const QString &)> failedLater = {});

    // For test helpers that stop a deletion where a crash is most telling; nothing else sets it.
    enum class Milestone
    {
        JournalWritten, // on the processing thread, the files named, no record changed
        RecordsSaved, // on the main thread, the deletion in the store file, every file still there
        FileRemoved,  // on the processing thread, after each file removed
    };
    using MilestoneHook = void (*)(Milestone);
    static void setMilestoneHook(MilestoneHook hook);

private:
    void start(std::function<ISBatchProcessed(const Worker &)> body);
    void beginSheetIfNeeded(qsizetype itemCount);
    void processProgress(double fraction);
    void processEnded(bool cancelled, const ISBatchProcessed &processed);

    ISBatchProcessControllerDelegate *m_delegate = nullptr;
    std::unique_ptr<ISBatchProcessWindow> m_window;
    std::unique_ptr<QThread> m_processThread;
    QStringList m_fileIDs;
    QList<ISMediaObject> m_mediaItems;
    int m_operation = -1;
    bool m_sheetShown = false;
    bool m_removingFiles = false;                     // a deletion's second run, after the save
    bool m_cancelled = false;                         // a stop during the deletion's first run
    std::optional<ISVaultActivity::Scope> m_activity; // while the thread runs
};
