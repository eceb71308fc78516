#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISManagedObjectModel.h"

#include <QString>
#include <QStringList>

#include <memory>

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
    // The upgrade of a vault that gained a vault key: seals the values of sealed columns still
    // stored as text, at most maxRows records, in one transaction; *sealedRows says how many
    // (0: none is left). Main thread, under the installed key; false with *error when the key is
    // missing or the store cannot be written (nothing is then changed).
    [[nodiscard]] bool sealPlainValues(int maxRows, int *sealedRows, QString *error);
    // Whether a sealed column still holds a value as text; false also when it cannot be read.
    bool hasPlainValues() const;
    // Rewrites the file without its free pages (VACUUM) and empties the write-ahead log into it
    // (a truncating checkpoint), so that nothing a save replaced stays readable anywhere in the
    // store's files. Main thread, no save running; false with *error when either step failed
    // (a child still reading keeps the log).
    [[nodiscard]] bool compact(QString *error);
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
