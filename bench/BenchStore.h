#pragma once

// The baseline that the catalogue and library benchmarks compare their loads with: SQLite alone.

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace BenchStore {

struct RawRead
{
    qint64 ns = 0;
    int rows = 0;
    qint64 textBytes = 0;
};

// Reads every column of every photo row of the catalogue file with SQLite alone.
inline RawRead rawRead(const QString &path)
{
    RawRead read;
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM ISPhotoFile", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
                sqlite3_column_text(statement, c);
                read.textBytes += sqlite3_column_bytes(statement, c);
            } else {
                read.textBytes += sqlite3_column_int64(statement, c) & 1;
            }
        }
        ++read.rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    read.ns = timer.nsecsElapsed();
    return read;
}

} // namespace BenchStore
