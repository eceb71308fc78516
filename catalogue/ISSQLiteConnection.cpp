/*
 * Opens databases through the VFS that ISSQLiteFaultVfs names, keeps prepared statements by their
 * SQL text and words failures for the user. The error methods read what SQLite and the VFS hold
 * about the latest failure, so ask them right after the failing call, before other work on the
 * connection.
 */
#include "catalogue/ISSQLiteConnection.h"

#include "catalogue/ISError.h"
#include "catalogue/ISSQLiteFaultVfs.h"

#include <QFile>

#include <sqlite3.h>

std::unique_ptr<ISSQLiteConnection> ISSQLiteConnection::open(const QString &path, int flags,
                                                             int *resultCode)
{
    sqlite3 *db = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(encoded.constData(), &db, flags | SQLITE_OPEN_NOMUTEX,
                                   ISSQLiteFaultVfs::name());
    if (resultCode)
        *resultCode = rc;
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when the open fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // A locked database is retried for up to 10 seconds before the call fails as busy.
    sqlite3_busy_timeout(db, 10000);
    return std::unique_ptr<ISSQLiteConnection>(new ISSQLiteConnection(db));
}

ISSQLiteConnection::~ISSQLiteConnection()
{
    // Finalized before the close, since sqlite3_close_v2 keeps a connection alive while statements
    // remain. Statements handed out must not be used after this.
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

bool ISSQLiteConnection::exec(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

ISSQLiteStatement ISSQLiteConnection::statement(const QString &sql)
{
    auto it = m_statements.constFind(sql);
    // Equal text gives the same sqlite3_stmt, so two users of one SQL text share its position and
    // bindings.
    if (it != m_statements.constEnd())
        return ISSQLiteStatement(it.value());
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        // A text that fails is not cached, so the next call prepares it again.
        sqlite3_finalize(statement);
        return ISSQLiteStatement(nullptr);
    }
    m_statements.insert(sql, statement);
    return ISSQLiteStatement(statement);
}

QString ISSQLiteConnection::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int ISSQLiteConnection::errorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

int ISSQLiteConnection::systemErrorNumber() const
{
    // SQLite keeps the system's error for some failures only (not for a failed commit).
    const int kept = sqlite3_system_errno(m_db);
    const int taken = ISSQLiteFaultVfs::takeLastError();
    // The low byte is the primary code: SQLITE_IOERR_WRITE, 778, gives 10, SQLITE_IOERR.
    const int primary = errorCode() & 0xff;
    // The VFS's number counts only for an I/O error or a full disk for which SQLite kept none.
    if (kept != 0 || (primary != SQLITE_IOERR && primary != SQLITE_FULL))
        return kept;
    return taken;
}

QString ISSQLiteConnection::openFailureCause(int resultCode)
{
    return ISErrors::storeFailureCause(resultCode, ISSQLiteFaultVfs::takeLastError());
}

QString ISSQLiteConnection::failureCause() const
{
    return ISErrors::storeFailureCause(errorCode(), systemErrorNumber());
}
