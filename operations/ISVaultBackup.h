#pragma once

#include "catalogue/ISError.h"
#include "operations/ISBackupManifest.h"
#include "operations/ISVaultActivity.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class ISSQLiteConnection;
struct sqlite3_backup;

// How a backup ended.
struct ISVaultBackupResult
{
    enum class Outcome
    {
        Done,
        DoneWithProblems, // the backup is in place; `problems` names what is missing or damaged
        Failed,           // nothing changed in the backup; `error` says why
        Stopped,          // nothing changed in the backup
    };
    Outcome outcome = Outcome::Failed;
    ISError error; // of the backup domain (ISBackupErrors.h); shown as its description
    QStringList problems;
    qint64 photoCount = 0;
    qint64 filesCopied = 0;  // written anew
    qint64 filesKept = 0;    // already in the backup, unchanged
    qint64 filesRemoved = 0; // of photos deleted since the last backup
    qint64 bytesWritten = 0;
};

// Backs the open vault up into a folder that is a vault folder of its own: the catalogue as a
// consistent snapshot, "vault.key", and the sealed payloads and thumbnails the snapshot names.
//
//   1. (main thread) the catalogue is copied through SQLite's online backup API from the
//      running store's connection, a few pages per turn of the event loop, into a temporary
//      file in the backup folder;
//   2. (worker) every file the snapshot names is copied unless the manifest of the previous
//      backup lists it with the same size and checksum; a copy is written under a temporary
//      name, synced, then named, and its folder synced;
//   3. (worker) every file is read back and authenticated (sealed files open only when every
//      byte is right); a file that fails is copied again once, then reported;
//   4. (worker) the snapshot takes the catalogue's name, then the manifest is written, and only
//      then are the files that the new catalogue no longer names removed, of those an earlier
//      manifest listed (a file the backup never wrote is never removed).
// Until step 4 the previous backup is complete: a Stop, a crash or a full disk leaves it as it
// was, with at most new files beside it, which the next backup uses. The folder is refused when
// it holds another vault's backup, or a link where the backup keeps a folder.
//
// Only a vault whose files are all sealed is backed up (the older cipher cannot be verified); a
// vault still being upgraded is refused with that reason. One backup at a time, none while the
// vault moves or is checked; the backup holds an ISVaultActivity scope, so that the vault does
// not move meanwhile and a lock lets it finish. Main thread only, except the step hook. Going
// away stops a running backup and waits for its thread.
class ISVaultBackup : public QObject
{
    Q_OBJECT

public:
    enum class Step
    {
        Snapshot,
        Copy, // before each file that is written
        Verify,
        PlaceCatalogue,
        WriteManifest,
        RemoveDeleted,
        Finish,
    };
    static constexpr char16_t kSnapshotName[] = u"Hollowfern3.storedata.partial";

    explicit ISVaultBackup(QObject *parent = nullptr);
    ~ISVaultBackup() override;

    // For tests: called as each step begins, on the thread that runs it.
    using StepHook = void (*)(Step);
    static void setStepHook(StepHook hook);

    // Whether the folder may take a backup of the vault: missing (it is made), empty, or holding
    // an earlier backup; never the vault folder, inside it or around it. False with the reason.
    [[nodiscard]] static bool checkFolder(const QString &folder, ISError *error);

    // Begins backing up into the folder; the end comes as finished(). False with *error, and
    // nothing written, when it cannot begin: one runs already, the vault moves or is checked, no
    // catalogue is open or it cannot be saved, the key is not at hand, or the folder is refused.
    [[nodiscard]] bool start(const QString &folder, ISError *error);
    // The Stop button: takes effect at the next chunk or file; once the catalogue is placed the
    // backup runs to its end. Any thread.
    void cancel() { m_cancelled.store(true); }
    bool isRunning() const { return m_running; }
    QString folder() const { return m_folder; }

signals:
    // Files handled so far (copied or found unchanged, then verified) of all there are to handle.
    void progressChanged(qint64 done, qint64 total);
    void finished(const ISVaultBackupResult &result);

private:
    struct File
    {
        QString path; // inside the backup folder
        QString fileID;
        int purpose = 0; // ISMediaCipher::Purpose; none for the catalogue and the key
        bool sealed = false;
    };

    void snapshotStep();
    void snapshotEnded(const QString &error);
    void runWorker();
    void workerEnded();
    void end();

    [[nodiscard]] bool listFiles(ISError *error);
    [[nodiscard]] bool copyAll(ISError *error);
    [[nodiscard]] bool copyFile(const File &file, bool force, ISError *error);
    void verifyAll();
    bool verifyFile(const File &file, QString *problem) const;
    [[nodiscard]] bool land(ISError *error);
    void removeDeleted();
    bool isCancelled() const { return m_cancelled.load(); }
    void reportProgress();

    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    std::thread m_thread;
    std::optional<ISVaultActivity::Scope> m_activity;
    std::optional<ISVaultActivity::Exclusive> m_exclusive;
    std::unique_ptr<ISSQLiteConnection> m_snapshot;
    sqlite3_backup *m_sqliteBackup = nullptr;

    // Set on the main thread before the worker starts; the worker's own while it runs.
    QString m_folder;
    QString m_vaultFolder;
    ISBackupManifest m_previous;
    ISBackupManifest m_manifest;
    QList<File> m_files;
    std::atomic<qint64> m_done{0};
    qint64 m_total = 0;
    bool m_placed = false;
    bool m_listsDeleted = false; // the manifest still names files about to be removed
    ISVaultBackupResult m_result;
};

Q_DECLARE_METATYPE(ISVaultBackupResult)
