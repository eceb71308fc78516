#pragma once

#include "platform/ISError.h"

#include <QString>

// Domains and codes of the catalogue's errors.
namespace ISErrors {
// Store set-up errors that the application delegate presents.
inline constexpr char16_t kAppDomain[] = u"YOUR_ERROR_DOMAIN";
inline constexpr int kFolderIsFileCode = 101;
inline constexpr int kStoreInitFailedCode = 9999;

// Errors of the file system (code: the errno value).
inline constexpr char16_t kFileDomain[] = u"ISFileSystemErrorDomain";

// Errors of the object store itself.
inline constexpr char16_t kStoreDomain[] = u"ISObjectStoreErrorDomain";
enum StoreCode : int
{
    StoreCannotOpen = 1,    // the file could not be opened at all
    StoreDamaged = 2,       // not a catalogue, or damaged
    StoreIncompatible = 3,  // made by a newer schema version
    StoreSaveFailed = 4,    // a save was rolled back
    StoreFetchFailed = 5,   // a fetch could not run (bad predicate, I/O error)
    StoreNoContext = 6,     // an operation without a usable context
    StoreRecordMissing = 7, // the record to change is not in the catalogue
};

ISError folderIsFile(const QString &folderPath);
ISError storeInitFailed();
ISError folderNotCreated(const QString &folderPath, int errnoValue);
ISError folderNotChecked(const QString &folderPath, int errnoValue);
// The catalogue could not be opened; cause says why, when known (storeFailureCause).
ISError storeCannotOpen(const QString &storePath, const QString &cause = {});
ISError storeDamaged(const QString &storePath);
ISError storeIncompatible(const QString &storePath);
ISError storeSaveFailed(const QString &cause = {});
// Why SQLite or the system failed (a result code, an errno value, or both; 0 when unknown), in
// the user's words: "The disk is full.", "The vault folder cannot be written.", or the system's
// or SQLite's text.
QString storeFailureCause(int sqliteCode, int errnoValue);
// Whether SQLite's result code says the file itself is damaged, not that it could not be read or
// written.
bool isStoreDamage(int sqliteCode);
ISError storeFetchFailed();
ISError noContext();
ISError recordMissing();
} // namespace ISErrors
