/*
 * Builds the ISError values that the catalogue reports, each with a domain, a code, a description
 * for the user and a reason. The texts come from the string table, with the English wording kept
 * here as the fallback. storeFailureCause() turns result codes into a sentence that
 * storeCannotOpen() and storeSaveFailed() can take as their cause, and isStoreDamage() sorts
 * damage from other failures.
 */
#include "catalogue/ISError.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The string table's text for the key, or the English text when the table has none.
QString text(const char *key, const QString &english)
{
    // qtTrId gives back the key itself when no translation is loaded for it, so a result equal to
    // the key counts as missing, as does an empty one.
    const QString translated = qtTrId(key);
    return translated == QLatin1StringView(key) || translated.isEmpty() ? english : translated;
}

ISError make(const char16_t *domain, int code, QString description, QString reason)
{
    return ISError{QString::fromUtf16(domain), code, std::move(description), std::move(reason)};
}

// Takes the errno value as an argument because later system calls may overwrite errno itself.
QString systemText(int errnoValue)
{
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

} // namespace

namespace ISErrors {

ISError folderIsFile(const QString &folderPath)
{
    // The path is put in after the lookup, so a translated text needs its own %1 to show it.
    return make(kAppDomain, kFolderIsFileCode,
                text("IDS_STORE_FOLDER_IS_FILE",
                     u"Expected a folder to store application data, found a file (%1)."_s)
                    .arg(folderPath),
                QString());
}

ISError storeInitFailed()
{
    return make(
        kAppDomain, kStoreInitFailedCode,
        text("IDS_STORE_INIT_FAILED", u"Failed to initialize the store"_s),
        text("IDS_STORE_INIT_FAILED_REASON", u"There was an error building up the data file."_s));
}

ISError folderNotCreated(const QString &folderPath, int errnoValue)
{
    return make(
        kFileDomain, errnoValue,
        text("IDS_STORE_FOLDER_NOT_CREATED", u"The folder %1 could not be made."_s).arg(folderPath),
        systemText(errnoValue));
}

ISError folderNotChecked(const QString &folderPath, int errnoValue)
{
    return make(kFileDomain, errnoValue,
                text("IDS_STORE_FOLDER_NOT_CHECKED", u"The folder %1 could not be checked."_s)
                    .arg(folderPath),
                systemText(errnoValue));
}

ISError storeCannotOpen(const QString &storePath, const QString &cause)
{
    // A known cause takes the place of the standard reason; with an empty one the user is told
    // that the file was left unchanged.
    return make(
        kStoreDomain, StoreCannotOpen,
        text("IDS_STORE_CANNOT_OPEN", u"The catalogue %1 could not be opened."_s).arg(storePath),
        cause.isEmpty()
            ? text("IDS_STORE_LEFT_UNCHANGED_REASON", u"The file has been left unchanged."_s)
            : cause);
}

ISError storeDamaged(const QString &storePath)
{
    return make(kStoreDomain, StoreDamaged,
                text("IDS_STORE_DAMAGED", u"The catalogue %1 is damaged or is not a catalogue."_s)
                    .arg(storePath),
                text("IDS_STORE_LEFT_UNCHANGED_REASON", u"The file has been left unchanged."_s));
}

ISError storeIncompatible(const QString &storePath)
{
    return make(kStoreDomain, StoreIncompatible,
                text("IDS_STORE_INCOMPATIBLE",
                     u"The catalogue %1 was made by a newer version of the application."_s)
                    .arg(storePath),
                text("IDS_STORE_LEFT_UNCHANGED_REASON", u"The file has been left unchanged."_s));
}

ISError storeSaveFailed(const QString &cause)
{
    const QString failed = text("IDS_STORE_SAVE_FAILED", u"The catalogue could not be saved."_s);
    // The cause joins the description, since the reason is taken up by what became of the changes:
    // "The catalogue could not be saved. The disk is full."
    return make(kStoreDomain, StoreSaveFailed, cause.isEmpty() ? failed : failed + u' ' + cause,
                text("IDS_STORE_SAVE_FAILED_REASON",
                     u"The catalogue on disk is unchanged; your changes are still in memory."_s));
}

QString storeFailureCause(int sqliteCode, int errnoValue)
{
    // SQLite's extended codes keep the primary code in the low byte: SQLITE_READONLY_DBMOVED,
    // 1032, becomes 8, SQLITE_READONLY. Without the mask the comparisons below would miss such
    // codes.
    const int primary = sqliteCode & 0xff;
    // Either source is enough, and a full disk is tested first, so it wins when the two values
    // point to different causes.
    if (primary == SQLITE_FULL || errnoValue == ENOSPC || errnoValue == EDQUOT)
        return text("IDS_DISK_FULL", u"The disk is full."_s);
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || errnoValue == EROFS ||
        errnoValue == EACCES || errnoValue == EPERM)
        return text("IDS_VAULT_FOLDER_NOT_WRITABLE", u"The vault folder cannot be written."_s);
    // The system's text is preferred to SQLite's. SQLite gets the whole code, not the masked one,
    // and two zeros give a null string, which the callers above treat as no known cause.
    if (errnoValue != 0)
        return systemText(errnoValue);
    return sqliteCode != 0 ? QString::fromUtf8(sqlite3_errstr(sqliteCode)) : QString();
}

bool isStoreDamage(int sqliteCode)
{
    // Extended codes count as well: SQLITE_CORRUPT_VTAB, 267, masks to 11, SQLITE_CORRUPT.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

ISError storeFetchFailed()
{
    return make(kStoreDomain, StoreFetchFailed,
                text("IDS_STORE_FETCH_FAILED", u"The catalogue could not be read."_s), QString());
}

ISError noContext()
{
    // The user reads the same text as for a failed fetch; the code alone tells the two apart.
    return make(kStoreDomain, StoreNoContext,
                text("IDS_STORE_FETCH_FAILED", u"The catalogue could not be read."_s), QString());
}

ISError recordMissing()
{
    return make(kStoreDomain, StoreRecordMissing,
                text("IDS_STORE_RECORD_MISSING", u"The item is no longer in the catalogue."_s),
                QString());
}

} // namespace ISErrors
