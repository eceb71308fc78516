#pragma once

// Reads a catalogue file behind the store's back, through a connection of its own, so that tests
// check what is really on disk.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace ISStoreTest {

// Each result row's columns joined by '|'; an empty list with *ok false when the query fails.
inline QStringList query(const QString &path, const QString &sql, bool *ok = nullptr)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    bool success = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                   nullptr) == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    success = success && sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement,
                                            nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    while (success && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
            columns.append(text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
        rows.append(columns.join(QLatin1Char('|')));
    }
    success = success && rc == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (ok)
        *ok = success;
    return success ? rows : QStringList();
}

// Runs statements on a read-write connection of its own; false on error.
inline bool exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    bool success = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   nullptr) == SQLITE_OK;
    success = success &&
              sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return success;
}

} // namespace ISStoreTest
