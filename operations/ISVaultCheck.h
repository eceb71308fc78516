#pragma once

#include "operations/ISVaultActivity.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ISManagedObjectContext;
class QThread;

// One thing the check found wrong, and the photo, album or file it concerns.
struct ISVaultCheckFinding
{
    enum Kind
    {
        PayloadMissing,         // a record whose payload file is not there
        PayloadDamaged,         // a payload that does not decipher, or not to the recorded size
        PayloadUndecodable,     // deciphers, but a picture of a decodable type does not decode
        ThumbnailMissing,       // a record without a thumbnail file
        ThumbnailDamaged,       // a thumbnail that does not decipher or decode
        OrphanPayload,          // a file in "ISF.package" that no record names
        OrphanThumbnail,        // a file in "IST.package" that no record names, without payload
        CatalogueDamaged,       // the catalogue fails SQLite's integrity check
        MembershipPhotoMissing, // an album membership of a photo that is not in the catalogue
        MembershipAlbumMissing, // an album membership in an album that is not in the catalogue
        // A payload or thumbnail the system could not read (an I/O error): not known to be
        // damaged, so repair leaves it and its record alone.
        PayloadUnreadable,
        ThumbnailUnreadable,
        // Found by the check from the terminal, which writes neither (the application's unlock
        // does): a "vault.key" that is missing or cannot be used although the key file holds
        // the vault key, and a key file that is missing or damaged (the vault opened with
        // "vault.key").
        VaultKeyDamaged,
        KeyFileMissing,
    };
    static constexpr int kKindCount = KeyFileMissing + 1;

    Kind kind = PayloadMissing;
    QString fileID;      // the photo's id (for an orphan, the id its file name carries)
    QString albumID;     // memberships only
    QString displayName; // the photo's name, when it has a record
    QString path;        // the file concerned (the catalogue file for CatalogueDamaged)
    QString detail;      // why, where there is more to say

    // The kind's name for people ("Payload missing").
    static QString kindText(Kind kind);
    // One line: the kind, then the photo and the file.
    // Without paths, a file is named by its name alone.
    QString text(bool withPaths = true) const;
};

// What one check found. Sound when the check ran to its end and found nothing.
struct ISVaultCheckReport
{
    QDate checkDate;
    qint64 photoCount = 0;
    qint64 albumCount = 0;
    qint64 membershipCount = 0;
    qint64 payloadFileCount = 0;
    qint64 thumbnailFileCount = 0;
    QList<ISVaultCheckFinding> findings;
    bool stopped = false;
    // Why the check could not be made (no catalogue, records that cannot be read); empty when it
    // ran.
    QString error;

    bool isChecked() const { return error.isEmpty() && !stopped; }
    bool isSound() const { return isChecked() && findings.isEmpty(); }
    int count(ISVaultCheckFinding::Kind kind) const;
    // The findings that repair() changes without asking, and those it removes records for.
    int repairableCount() const;
    int removableCount() const;
    // The whole report as text, for the terminal and the clipboard: a summary, the count of each
    // kind found, then one line per finding (naming files without their folders unless
    // withPaths).
    QString text(bool withPaths = true) const;
};

// What repair() did, and every thing it could not do.
struct ISVaultRepairResult
{
    int thumbnailsRebuilt = 0;
    QStringList restoredFileIDs; // orphan payloads brought back as photos
    QString albumID;             // the album they were put in; empty when none were
    QString albumName;
    bool albumCreatedBefore = false; // the album of that name was there already
    QStringList removedFileIDs;      // records removed (their payload missing or damaged)
    int membershipsRemoved = 0;
    QStringList failures; // one text per failure, for the user
    bool stopped = false;
};

// The vault's health check, and the repairs it offers.
//
// The check reads every photo record's payload and thumbnail (deciphered and decoded in memory
// only), every file of the payload and thumbnail folders, the catalogue's integrity and the
// album memberships, and changes nothing. Repair does only what it is asked: it rebuilds missing
// and damaged thumbnails from their payloads, brings orphan payloads back as photos (new records
// with a new thumbnail, in one album named after the day of the check), removes dangling album
// memberships and, only when `removeRecords` is set (the user has confirmed), removes the records
// whose payload is missing or damaged with their memberships. A file that could not be read is
// reported apart and never acted on: the disk, not the file, may be at fault. Repair deletes no
// file: a damaged
// payload, and the thumbnail of a photo it removes, are moved, unchanged, into the vault folder's
// "damaged-payloads".
//
// Both run on a worker thread of their own, with a child store context from the data center,
// and hold an ISVaultActivity scope while they run; progress and the end come on the main thread.
// A Stop is tested between photos; what repair did by then stays done and is reported. Made by
// the caller for one run or more (one at a time), main thread only, except the static bodies.
// Going away stops a running thread and waits for it.
class ISVaultCheck : public QObject
{
    Q_OBJECT

public:
    struct Worker
    {
        std::function<bool()> isCancelled = [] { return false; };
        std::function<void(qint64 done, qint64 total)> progress = [](qint64, qint64) {};
        // Called before each photo is looked at; tests hold a check there.
        std::function<void(qint64 done)> beforePhoto = [](qint64) {};
    };
    // Where the vault is. The catalogue is read through the data center's contexts; storePath is
    // only opened (read-only) for the integrity check.
    struct Folders
    {
        QString storePath;
        QString payloadFolder;
        QString thumbnailFolder;
        QString vaultFolder; // where "damaged-payloads" goes
    };
    struct RepairRequest
    {
        bool removeRecords = false; // the user has confirmed removing photos without payload
        QString albumName;          // for photos brought back; empty: the check's date
    };

    static constexpr char16_t kDamagedFolderName[] = u"damaged-payloads";

    explicit ISVaultCheck(QObject *parent = nullptr);
    ~ISVaultCheck() override;

    // The folders of the running application's vault and its open catalogue; none (with *error)
    // when no catalogue is open.
    [[nodiscard]] static std::optional<Folders> currentFolders(QString *error);

    // Starts a check of the folders; the end comes as checkFinished(). False with *error when one
    // is running already or there is no catalogue.
    [[nodiscard]] bool start(const Folders &folders, QString *error = nullptr);
    // Starts repairing what the report found; the end comes as repairFinished(), after the main
    // context has been saved.
    [[nodiscard]] bool startRepair(const Folders &folders, const ISVaultCheckReport &report,
                                   const RepairRequest &request, QString *error = nullptr);
    // Stops at the next photo; any thread.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // For tests: the Worker::beforePhoto of the runs started afterwards, on their thread.
    void setBeforePhotoHook(std::function<void(qint64 done)> hook) { m_hook = std::move(hook); }

    // --- The bodies, on any thread; each reads through a child context of its own ---

    static ISVaultCheckReport check(const Folders &folders, const Worker &worker);
    static ISVaultRepairResult repair(const Folders &folders, const ISVaultCheckReport &report,
                                      const RepairRequest &request, const Worker &worker);

signals:
    void progressChanged(qint64 done, qint64 total);
    void checkFinished(const ISVaultCheckReport &report);
    void repairFinished(const ISVaultRepairResult &result);

private:
    void run(std::function<void(const Worker &)> body);
    void ended();

    std::unique_ptr<QThread> m_thread;
    std::optional<ISVaultActivity::Scope> m_activity;
    std::function<void(qint64 done)> m_hook;
};

Q_DECLARE_METATYPE(ISVaultCheckReport)
Q_DECLARE_METATYPE(ISVaultRepairResult)
