#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISManagedObjectModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ISSQLiteConnection;

// The store file of the catalogue, an SQLite database in WAL mode, and the connection through
// which the main context reads and writes it. A file that exists is opened, checked and kept as it
// is when it is not a usable catalogue; a new file is made (mode 0600) only where none exists.
//
// Sealed columns: in a vault with a vault key, ISPhotoFile's fileDisplayName, fileOriginalPath
// and fileUTI and ISAlbum's albumName hold sealed blobs (ISCatalogueSeal), opened after a fetch;
// no SQL (predicate, order or index use) may depend on them. Every other column is plain.
//
// Thread: made on any thread; the write connection is used by the main context's thread only.
// openReadConnection may be called from any thread.
class ISPersistentStoreCoordinator
{
public:
    static constexpr char16_t kStoreFileName[] = u"Hollowfern3.storedata";

    // Opens (or, when no file exists, creates) the store at the path. Null with *error on failure;
    // the file is then left exactly as it was.
    static std::unique_ptr<ISPersistentStoreCoordinator>
    addStore(const ISManagedObjectModel &model, const QString &storePath, ISError *error);
    ~ISPersistentStoreCoordinator();

    const ISManagedObjectModel &managedObjectModel() const { return m_model; }
    const QString &storePath() const { return m_storePath; }

    ISSQLiteConnection *writeConnection() const { return m_connection.get(); }

    // How far a walk over the store's rows has come: the last row seen of each entity, in the
    // order of their row numbers. A new cursor starts at the first row.
    struct RowCursor
    {
        QHash<QString, qint64> after;
        bool done = false; // every row of every entity seen
    };
    // The upgrade of a vault that gained a vault key: seals the values of sealed columns still
    // stored as text in the next maxRows rows after the cursor (every entity in turn), in one
    // transaction, and moves the cursor past them; *sealedRows says how many rows had a value
    // sealed. A call looks at no more rows than maxRows, so its time does not grow with the
    // store. Through the connection given (one of openWriteConnection, on its thread) or the
    // write connection on the main thread, under the installed key; false with *error when the
    // key is missing or the store cannot be written (nothing is then changed, the cursor stays).
    [[nodiscard]] bool sealPlainValues(int maxRows, RowCursor *cursor, int *sealedRows,
                                       QString *error, ISSQLiteConnection *connection = nullptr);
    // Rewrites the texts of the entity's plain columns in the next maxRows rows after the
    // cursor to what `rewrite` answers (nullopt: kept), in one transaction, and moves the cursor
    // past them; *changedRows says how many rows changed. Through the connection given or the
    // write connection, as sealPlainValues; false with *error for a column that is unknown or
    // sealed, or when the store cannot be written (nothing is then changed).
    using TextRewrite = std::function<std::optional<QString>(const QString &)>;
    [[nodiscard]] bool rewriteTexts(const QString &entityName, const QStringList &columns,
                                    const TextRewrite &rewrite, int maxRows, RowCursor *cursor,
                                    int *changedRows, QString *error,
                                    ISSQLiteConnection *connection = nullptr);
    // A new read-write connection to the same file, set up as the write connection is (its
    // saves as durable, what it frees overwritten), for work on another thread. SQLite lets one
    // connection write at a time: the others wait for its transaction (the busy timeout). Null
    // with *error when it cannot be opened.
    std::unique_ptr<ISSQLiteConnection> openWriteConnection(QString *error) const;
    // Whether a sealed column still holds a value as text; false also when it cannot be read.
    // Reads through a connection of its own: any thread.
    bool hasPlainValues() const;
    // Rewrites the file without its free pages (VACUUM) and empties the write-ahead log into it
    // (a truncating checkpoint), so that nothing a save replaced stays readable anywhere in the
    // store's files. Through a connection of its own, on any thread: the main connection reads
    // on meanwhile, and a save of the main context waits (the busy timeout) until the rewrite
    // has committed. When *cancel turns true the rewrite is given up and nothing changes. False
    // with *error when either step failed or was given up (a reader still on an older snapshot
    // keeps the log).
    [[nodiscard]] bool compact(QString *error, const std::atomic<bool> *cancel = nullptr) const;
    // A new read-only connection to the same file, for a child context's thread.
    std::unique_ptr<ISSQLiteConnection> openReadConnection() const;

    // SQLite's full integrity check of the store file, read-only, on any thread: true when it
    // answers "ok"; otherwise false with what it found in *problems (the first 20 lines), or
    // with a message in *problems when the file cannot be opened or checked.
    // readError, when asked, says why the file could not be read at all (an I/O error, a folder
    // that cannot be written): no verdict on its integrity then, and problems stays empty.
    [[nodiscard]] static bool checkIntegrity(const QString &storePath, QStringList *problems,
                                             QString *readError = nullptr);

private:
    ISPersistentStoreCoordinator(const ISManagedObjectModel &model, QString storePath,
                                 std::unique_ptr<ISSQLiteConnection> connection);

    const ISManagedObjectModel &m_model;
    const QString m_storePath;
    std::unique_ptr<ISSQLiteConnection> m_connection;
};
