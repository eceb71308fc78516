#pragma once

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

// A use of a prepared statement owned by a connection's statement cache: binds values, steps, and
// on destruction resets the statement and clears its bindings so the cache can hand it out again.
// Thread: that of the connection.
class ISSQLiteStatement
{
public:
    explicit ISSQLiteStatement(sqlite3_stmt *statement) : m_statement(statement) {}
    ~ISSQLiteStatement();
    ISSQLiteStatement(const ISSQLiteStatement &) = delete;
    ISSQLiteStatement &operator=(const ISSQLiteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    sqlite3_stmt *handle() const { return m_statement; }

    // Binds strings as text, dates as milliseconds since the epoch (UTC), numbers as integers,
    // lists as a JSON array text, null as NULL. Index counts from 1.
    bool bind(int index, const QVariant &value);
    // The SQLite result code of sqlite3_step (SQLITE_ROW, SQLITE_DONE or an error).
    int step();

private:
    sqlite3_stmt *m_statement;
};
