#pragma once

#include "operations/ISVaultActivity.h"
#include "platform/ISError.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// Moves the vault folder into another folder the user chose, so that at every moment one
// complete vault is where the recorded data location says:
//   1. (main thread) refuse a target that holds a vault or lies inside the vault, and save the
//      catalogue;
//   2. (worker) copy every file and folder of the vault folder into <folder>/<bundle
//      identifier>, each file synced, then the folders; verify every copied file against its
//      source (size and SHA-256); rewrite the stored paths of every photo record (filePath,
//      fileThumbnail, fileStorage) in the copy's catalogue, in one transaction;
//   3. (main thread) record the folder as the data location, and switch the running
//      application to the copy;
//   4. (worker) only then remove the old vault folder.
// A failure or a Stop before the record is complete removes the partial copy and leaves the old
// vault exactly as it was; a failure of the record or the switch puts the old record back first.
// A Stop after the record is ignored: by then the move has happened.
//
// A marker, "vault.moving" in the support folder and the same inside the copy, names the vault
// folder and its copy from before the copy is made until the move has ended, so that a move cut
// off by a crash is finished at the next start (finishInterruptedMove) or move: a copy that the
// recorded data location does not point at is removed, and when it does, what is left of the
// old vault folder. The marker is a binary property list: "ISVaultMoveVersion" integer 1,
// "ISVaultMoveSource" and "ISVaultMoveTarget" strings, the two vault folders' absolute paths.
//
// copyIn() brings another vault folder (a backup, a copy from another computer) into the default
// place the same way, but leaves its source alone and records nothing: the copy is made, synced
// and verified under its marker, the marker inside it goes last (the copy is then whole), then
// the support folder's. Its marker is of version 2: a cut-off copy in is removed at the next
// start while it holds its marker, and its source is never touched.
//
// Only one move at a time, and none while an import or batch operation runs (ISVaultActivity);
// the caller also makes sure no slideshow runs. Main thread only, except the step hook. Going
// away stops a running move and waits for its thread.
class ISVaultMover : public QObject
{
    Q_OBJECT

public:
    enum class Step
    {
        Copy,
        Verify,
        Rewrite,
        Record,
        Switch,
        RemoveOld,
        Finish, // the old folder removed, the markers not yet
        Commit, // a copy in: copied and verified, its marker not yet removed
    };
    static constexpr char16_t kMarkerName[] = u"vault.moving";
    // Switches the running application to the vault folder given; false with the reason, the
    // application then still runs on the old one.
    using Switcher = std::function<bool(const QString &vaultFolder, QString *error)>;

    explicit ISVaultMover(QObject *parent = nullptr);
    ~ISVaultMover() override;

    void setSwitcher(Switcher switcher) { m_switcher = std::move(switcher); }
    // For tests: called as each step begins (the copy once the new vault folder is made), on
    // the thread that runs the step. Thread-safe calls only: cancel() is one.
    void setStepHook(std::function<void(Step)> hook) { m_stepHook = std::move(hook); }

    // The vault folder a move into the folder would make; empty with *error when the vault may
    // not go there: the folder is missing, is where the vault already is, lies inside the vault
    // folder, or already holds a vault folder.
    static QString targetVaultFolder(const QString &folderPath, QString *error);

    // Finishes a move that a crash cut off, as its marker in the support folder tells, and
    // removes the marker: with the data location at the copy, removes what is left of the old
    // vault folder; otherwise removes the copy, but only one that holds the marker (or an empty
    // folder). True when there was nothing to do or all is done; false with *error, the marker
    // then kept for the next try. Main thread, while no move runs and before the store opens.
    [[nodiscard]] static bool finishInterruptedMove(QString *error);

    // Begins moving the vault into the folder; the end comes as finished(). False with *error,
    // and nothing changed, when the move cannot begin: one is running already, an import or a
    // batch operation runs, the target is refused, or the catalogue cannot be saved.
    [[nodiscard]] bool moveTo(const QString &folderPath, QString *error);
    // Begins copying the vault folder given into the default vault folder, which must not
    // exist; the end comes as finished() (moved: the copy is whole). Nothing else changes: the
    // caller records and opens the copy. False with a VaultCopyNotBegun error (ISVaultErrors.h)
    // when it cannot begin.
    [[nodiscard]] bool copyIn(const QString &sourceVaultFolder, ISError *error);
    // The Stop button: takes effect at the next chunk of the copy or verification, or when
    // they are done; once the new place is recorded it changes nothing. Any thread.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // From 0 to 1 while the move runs.
    void progressChanged(double fraction);
    // The move has ended. moved: the vault is at the new place and the application uses it;
    // then a non-empty message warns that the old folder could not be removed entirely.
    // Otherwise the old vault is untouched; the message says why, and is empty after a Stop.
    void finished(bool moved, bool stopped, const QString &message);

private:
    struct Entry
    {
        QString relativePath;
        bool isFolder = false;
        qint64 size = 0;
    };
    enum class Outcome
    {
        Done,
        Failed,
        Stopped,
    };

    // Refused while a move or other vault work runs; finishes what an earlier move left.
    [[nodiscard]] bool mayStart(QString *error);
    // Names the copy in the marker, then copies on the worker; m_source, m_target and the
    // locations are set.
    [[nodiscard]] bool startCopy(bool copyIn, QString *error);
    void runCopy();
    void copyFinished(Outcome outcome, const QString &message);
    void oldFolderRemoved(bool removed);
    void end(bool moved, bool stopped, const QString &message);
    // Undoes a record that was made, then removes the copy if the old place is in force again.
    void undo(const QString &message);

    Outcome listVault(QString *error);
    Outcome copyVault(QString *error);
    Outcome verifyCopy(QString *error);
    Outcome rewriteCatalogue(QString *error);
    void runStepHook(Step step) const;
    // Drops the markers once the move has ended; the support folder's stays while a copy that
    // never became the vault is still there.
    void removeMarkers(bool moved);
    bool isCancelled() const { return m_cancelled.load(); }
    void reportProgress(double fraction);
    void joinThread();

    Switcher m_switcher;
    std::function<void(Step)> m_stepHook;
    std::thread m_thread;
    std::atomic<bool> m_cancelled{false};
    bool m_running = false;
    std::optional<ISVaultActivity::Exclusive> m_exclusive;
    bool m_recorded = false;
    bool m_copyIn = false;
    int m_lastPermille = -1;

    // Set on the main thread before the worker starts; read by it while it runs.
    QString m_source;          // the vault folder now
    QString m_target;          // the vault folder being made
    QString m_oldLocation;     // the data location now
    QString m_newLocation;     // the folder chosen
    QString m_previousRecord;  // what was recorded before
    QString m_previousVault;   // the vault folder recorded before
    bool m_targetMade = false; // the worker made m_target (only then is it ever removed)
    QList<Entry> m_entries;
    qint64 m_totalBytes = 0;
};
