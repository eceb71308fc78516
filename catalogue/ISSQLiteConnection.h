#pragma once

#include "catalogue/ISSQLiteStatement.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection with a cache of prepared statements, so that a statement is prepared once
// per connection and not once per row or per call. Owns the connection and the statements.
// Thread: one thread at a time (the connection is opened without SQLite's own mutex).
class ISSQLiteConnection
{
public:
    // Opens the file with the given sqlite3_open_v2 flags; null on failure, with SQLite's result
    // code in *resultCode. Never creates the file unless the flags say so.
    static std::unique_ptr<ISSQLiteConnection> open(const QString &path, int flags,
                                                    int *resultCode);
    ~ISSQLiteConnection();
    ISSQLiteConnection(const ISSQLiteConnection &) = delete;
    ISSQLiteConnection &operator=(const ISSQLiteConnection &) = delete;

    sqlite3 *handle() const { return m_db; }
    // Runs statements without parameters; false on error.
    bool exec(const char *sql);
    // The cached statement for the text, prepared on first use; invalid when it does not prepare.
    ISSQLiteStatement statement(const QString &sql);
    QString errorMessage() const;
    int errorCode() const;
    // The system's error number behind the last I/O failure; 0 when there was none.
    int systemErrorNumber() const;
    // Why the last statement failed, in the user's words: a full disk, a folder that cannot be
    // written, or SQLite's or the system's own text.
    QString failureCause() const;
    // The same for an open that failed with the result code.
    static QString openFailureCause(int resultCode);

private:
    explicit ISSQLiteConnection(sqlite3 *db) : m_db(db) {}

    sqlite3 *m_db;
    QHash<QString, sqlite3_stmt *> m_statements;
};
