/*
 * Opens, creates, upgrades and maintains the SQLite file that holds the catalogue. addStore takes
 * a path through inspection, connection settings and schema, and only then hands the connection to
 * a new coordinator. sealPlainValues and rewriteTexts walk tables by primary key in batches: each
 * batch is one transaction, and the caller's RowCursor carries the position to the next call. Both
 * use the coordinator's connection unless they are given another, while hasPlainValues and compact
 * open their own on the same path. checkIntegrity needs no coordinator and reads a file by its
 * path.
 */
#include "catalogue/ISPersistentStoreCoordinator.h"

#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISSQLiteConnection.h"
#include "platform/ISPrivateFiles.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtDebug>

#include <sqlite3.h>

#include <cerrno>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The schema and the column check take the name from here, but the SELECT and UPDATE statements of
// the batch walks spell out pk themselves, so the two must change together.
constexpr char16_t kPrimaryKey[] = u"pk";
// A cursor's mark for an entity whose rows have all been seen.
constexpr qint64 kWalked = std::numeric_limits<qint64>::max();

// Builds the CREATE TABLE statement from the model. An entity E with a String attribute a and
// another attribute b of a different type gives: CREATE TABLE "E" (pk INTEGER PRIMARY KEY
// AUTOINCREMENT, "a" TEXT, "b" INTEGER);
QString schemaSql(const ISEntityDescription &entity)
{
    // AUTOINCREMENT does not hand out the number of a deleted row again, so a row added during a
    // batch walk lands after the cursor's position and not behind it.
    QStringList columns{QString::fromUtf16(kPrimaryKey) + u" INTEGER PRIMARY KEY AUTOINCREMENT"_s};
    for (const ISAttributeDescription &attribute : entity.attributes()) {
        // A sealed attribute keeps its TEXT column: SQLite stores a blob there unconverted, which
        // lets the type of a stored value tell sealed from plain. upgradeSchema makes the same
        // choice of type and must stay in step.
        const bool text = attribute.type == ISAttributeType::String;
        columns.append(u'"' + attribute.name + (text ? u"\" TEXT"_s : u"\" INTEGER"_s));
    }
    return u"CREATE TABLE \""_s + entity.name() + u"\" ("_s + columns.join(u", "_s) + u");"_s;
}

// Indexes for the fetches the application makes: photos by id and by rating, albums by id and by
// name, memberships by album (with the photo) and by photo.
const char *const kIndexSql =
    "CREATE INDEX ISPhotoFile_fileID ON ISPhotoFile(fileID);"
    "CREATE INDEX ISPhotoFile_fileRating ON ISPhotoFile(fileRating);"
    "CREATE INDEX ISAlbum_albumID ON ISAlbum(albumID);"
    "CREATE INDEX ISAlbum_albumName ON ISAlbum(albumName);"
    "CREATE INDEX ISAlbumFile_albumID_fileID ON ISAlbumFile(albumID, fileID);"
    "CREATE INDEX ISAlbumFile_fileID ON ISAlbumFile(fileID);";

// Reads the first column of the first row. When the statement fails or yields no row the result is
// false and *value keeps what the caller put there, so callers start it with a default.
bool queryInt(ISSQLiteConnection *connection, const char *sql, qint64 *value)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), sql, -1, &statement, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the statement null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        return false;
    }
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        *value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return rc == SQLITE_ROW;
}

// Appends the first column of each row to *values without clearing it. When a step fails midway
// the result is false but the rows read so far stay in the list; checkIntegrity makes use of that.
bool queryTexts(ISSQLiteConnection *connection, const QString &sql, QStringList *values)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(connection->handle(), utf8.constData(), -1, &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    // The loop ends on the last row as well as on an error, so the code of the last step has to be
    // kept to tell the two apart.
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        values->append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

// The verdict of checkStore. addStore goes on with Usable and Empty and turns each of the others
// into an error for the caller.
enum class Check
{
    // The schema may still be older than this version's; upgradeSchema then adds what is missing.
    Usable,
    // No tables and version 0, which is also how a file of zero bytes looks to SQLite.
    Empty,
    Damaged,
    Incompatible,
    Unreadable, // could not be read (I/O error, a folder that cannot be written), not damaged
};

// A query that failed: damage only when SQLite says the file is damaged.
Check failedQuery(ISSQLiteConnection *connection)
{
    // The error code belongs to the connection's latest call, so this must run before anything
    // else is asked of the connection.
    return ISErrors::isStoreDamage(connection->errorCode()) ? Check::Damaged : Check::Unreadable;
}

// Reads the file without writing to it: is it a catalogue of this schema, an empty database, or
// something else?
Check checkStore(const ISManagedObjectModel &model, ISSQLiteConnection *connection)
{
    qint64 tableCount = 0;
    // SQLite reads the file at the first query and not when it is opened, so a file that is no
    // database shows itself here.
    if (!queryInt(connection, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'",
                  &tableCount))
        return failedQuery(connection);
    qint64 version = 0;
    if (!queryInt(connection, "PRAGMA user_version", &version))
        return failedQuery(connection);
    // Both must be 0. Tables with version 0 fall through to the test for a version below 1, and a
    // version without tables fails on the missing primary key column; both count as damaged.
    if (tableCount == 0 && version == 0)
        return Check::Empty;
    // Tested before the columns, since a newer schema may differ from this model without being
    // damaged.
    if (version > ISManagedObjectModel::kSchemaVersion)
        return Check::Incompatible;
    if (version < 1)
        return Check::Damaged;
    for (const ISEntityDescription *entity : model.entities()) {
        QStringList columns;
        if (!queryTexts(connection,
                        u"SELECT name FROM pragma_table_info('"_s + entity->name() + u"')"_s,
                        &columns))
            return failedQuery(connection);
        const QSet<QString> present(columns.cbegin(), columns.cend());
        if (!present.contains(QString::fromUtf16(kPrimaryKey)))
            return Check::Damaged;
        for (const ISAttributeDescription &attribute : entity->attributes()) {
            // A column may be absent only when it came after the file's version. In a file of
            // version 2, a missing attribute with sinceVersion 3 is left to upgradeSchema, while
            // one with sinceVersion 2 means damage. Columns unknown to the model are ignored.
            if (!present.contains(attribute.name) && attribute.sinceVersion <= version)
                return Check::Damaged;
        }
    }
    // Comes last because it goes through the whole file, while the tests above read little. A
    // sound file gives the single row "ok"; otherwise the rows describe the problems.
    QStringList integrity;
    if (!queryTexts(connection, u"PRAGMA quick_check"_s, &integrity))
        return failedQuery(connection);
    if (integrity != QStringList{u"ok"_s})
        return Check::Damaged;
    return Check::Usable;
}

// Ends a schema change begun with BEGIN IMMEDIATE: with the store marked as of this version when
// every step went through, else undone.
bool commitAtThisVersion(ISSQLiteConnection *connection, bool ok)
{
    ok = ok && connection->exec(QByteArray("PRAGMA user_version = " +
                                           QByteArray::number(ISManagedObjectModel::kSchemaVersion))
                                    .constData());
    // COMMIT itself can fail, for instance on a full disk; the transaction is then rolled back
    // like one with a failed step.
    if (ok && connection->exec("COMMIT"))
        return true;
    connection->exec("ROLLBACK");
    return false;
}

// Makes tables, indexes and version in one transaction. If it is interrupted the file stays empty,
// and the next addStore finds it Empty and starts over.
bool createSchema(const ISManagedObjectModel &model, ISSQLiteConnection *connection)
{
    if (!connection->exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    // After the first failure the remaining statements are skipped, and commitAtThisVersion undoes
    // what went before.
    for (const ISEntityDescription *entity : model.entities())
        ok = ok && connection->exec(schemaSql(*entity).toUtf8().constData());
    // The indexes name the tables, so they can be made only after them.
    ok = ok && connection->exec(kIndexSql);
    return commitAtThisVersion(connection, ok);
}

// Brings a store of an older schema version up to this one: the columns of later attributes are
// added (unset in every record), in one transaction with the new version.
bool upgradeSchema(const ISManagedObjectModel &model, ISSQLiteConnection *connection)
{
    qint64 version = 0;
    if (!queryInt(connection, "PRAGMA user_version", &version))
        return false;
    // A store already at this version is left without taking the write lock.
    if (version >= ISManagedObjectModel::kSchemaVersion)
        return true;
    if (!connection->exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    for (const ISEntityDescription *entity : model.entities()) {
        QStringList columns;
        ok = ok && queryTexts(connection,
                              u"SELECT name FROM pragma_table_info('"_s + entity->name() + u"')"_s,
                              &columns);
        for (const ISAttributeDescription &attribute : entity->attributes()) {
            // From version 2 to 3, only attributes with sinceVersion 3 are added. A column that is
            // already there is passed over, because adding it twice would be an error and undo the
            // whole upgrade.
            if (!ok || attribute.sinceVersion <= version || columns.contains(attribute.name))
                continue;
            const bool text = attribute.type == ISAttributeType::String;
            // ADD COLUMN without a default changes the table's definition and leaves the stored
            // rows alone; they read as NULL in the new column.
            ok = connection->exec((u"ALTER TABLE \""_s + entity->name() + u"\" ADD COLUMN \""_s +
                                   attribute.name + (text ? u"\" TEXT"_s : u"\" INTEGER"_s))
                                      .toUtf8()
                                      .constData());
        }
    }
    return commitAtThisVersion(connection, ok);
}

} // namespace

// Only keeps what it is given: addStore has checked the file and set up the connection by the time
// it calls this.
ISPersistentStoreCoordinator::ISPersistentStoreCoordinator(
    const ISManagedObjectModel &model, QString storePath,
    std::unique_ptr<ISSQLiteConnection> connection)
    : m_model(model), m_storePath(std::move(storePath)), m_connection(std::move(connection))
{
}

// Defined here, where ISSQLiteConnection is a complete type, as the owning pointer needs to delete
// it.
ISPersistentStoreCoordinator::~ISPersistentStoreCoordinator() = default;

// The order matters: the file is made or examined, checked, opened for writing, given its
// settings, and only then is its schema created or upgraded. On failure the result is null and
// *error, when given, holds the reason.
std::unique_ptr<ISPersistentStoreCoordinator>
ISPersistentStoreCoordinator::addStore(const ISManagedObjectModel &model, const QString &storePath,
                                       ISError *error)
{
    auto fail = [&](ISError e) {
        if (error)
            *error = std::move(e);
        return nullptr;
    };

    // A new store file is made here, readable by its owner only, so that SQLite opens it (and
    // gives its journal files the same mode) and never creates a file itself.
    bool created = false;
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (!ISPrivateFiles::statNoFollow(storePath, &status, &errorNumber))
        return fail(
            ISErrors::storeCannotOpen(storePath, ISErrors::storeFailureCause(0, errorNumber)));
    if (!status.exists) {
        ISPrivateFiles::File file;
        // EEXIST means that the file appeared after the look at the path. It then counts as one
        // that was already there: checked through a read-only connection and not removed on
        // failure.
        if (ISPrivateFiles::createExclusive(storePath, 0600, &file, &errorNumber))
            created = true;
        else if (errorNumber != EEXIST)
            return fail(
                ISErrors::storeCannotOpen(storePath, ISErrors::storeFailureCause(0, errorNumber)));
    } else if (!status.isRegular) {
        // Something other than a regular file, such as a folder, is refused before SQLite gets to
        // open it.
        return fail(ISErrors::storeCannotOpen(storePath));
    }
    // Removes only a file this call has made; a store that was there before stays whatever goes
    // wrong. Once a connection is open it must be closed first, so that SQLite has let go of the
    // file and its journal.
    auto discardCreated = [&] {
        int removeError = 0;
        if (created && !ISPrivateFiles::removeFile(storePath, &removeError))
            qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: %s not removed (%s)",
                      qPrintable(storePath), qPrintable(ISPrivateFiles::errorText(removeError)));
    };

    // A file that was there is looked at through a read-only connection first: closing a
    // writable one would fold a pending write-ahead log into a store we then refuse to use.
    int rc = SQLITE_OK;
    // A file made just now has no log or content to preserve, so it is opened for writing at once
    // and the reopening below is skipped.
    auto connection = ISSQLiteConnection::open(
        storePath, created ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, &rc);
    if (!connection) {
        qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: cannot open the store (%s)",
                  sqlite3_errstr(rc));
        discardCreated();
        return fail(ISErrors::storeCannotOpen(storePath, ISSQLiteConnection::openFailureCause(rc)));
    }
    switch (checkStore(model, connection.get())) {
    case Check::Unreadable:
        qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: the store cannot be read (%s)",
                  qPrintable(connection->errorMessage()));
        return fail(ISErrors::storeCannotOpen(storePath, connection->failureCause()));
    case Check::Damaged:
        qCWarning(lcCatalogue,
                  "ISPersistentStoreCoordinator: the store is damaged or not a catalogue (%s)",
                  qPrintable(connection->errorMessage()));
        return fail(ISErrors::storeDamaged(storePath));
    case Check::Incompatible:
        qCWarning(lcCatalogue,
                  "ISPersistentStoreCoordinator: the store has a newer schema version");
        return fail(ISErrors::storeIncompatible(storePath));
    case Check::Empty:
    case Check::Usable:
        break;
    }
    // The check is over, so the read-only connection is closed and replaced by the writable one
    // that the coordinator will keep.
    if (!created) {
        connection.reset();
        connection = ISSQLiteConnection::open(storePath, SQLITE_OPEN_READWRITE, &rc);
        if (!connection) {
            qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: cannot open the store (%s)",
                      sqlite3_errstr(rc));
            return fail(
                ISErrors::storeCannotOpen(storePath, ISSQLiteConnection::openFailureCause(rc)));
        }
    }

    // WAL: children read while the main context writes, and a commit is one atomic append.
    // synchronous=FULL: a save has reached the disk before it returns, so a photo whose record
    // was saved stays catalogued after a power loss (the user may delete originals after import).
    // secure_delete: what a save replaces or removes (a plain name before it was sealed) is
    // overwritten with zeros, not left in free pages.
    qint64 ignored = 0;
    QStringList mode;
    // When SQLite cannot switch to WAL it answers with the mode still in force and need not report
    // an error, so the answer itself is compared. The final query's value is not used; it makes
    // sure that the store can be read under the new settings.
    if (!queryTexts(connection.get(), u"PRAGMA journal_mode = WAL"_s, &mode) ||
        mode != QStringList{u"wal"_s} || !connection->exec("PRAGMA synchronous = FULL") ||
        !connection->exec("PRAGMA secure_delete = ON") ||
        !queryInt(connection.get(), "PRAGMA user_version", &ignored)) {
        qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: cannot set up the store (%s)",
                  qPrintable(connection->errorMessage()));
        // Taken before the reset, since the connection carries the text of its error.
        const QString cause = connection->failureCause();
        connection.reset();
        discardCreated();
        return fail(ISErrors::storeCannotOpen(storePath, cause));
    }
    // Counted on the writable connection to choose between the two steps below: 0 leads to
    // createSchema, more to upgradeSchema. The count is not renewed after createSchema, so a new
    // store does not go through the upgrade as well.
    qint64 tableCount = 0;
    queryInt(connection.get(), "SELECT count(*) FROM sqlite_schema WHERE type = 'table'",
             &tableCount);
    if (tableCount == 0 && !createSchema(model, connection.get())) {
        qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: cannot create the store (%s)",
                  qPrintable(connection->errorMessage()));
        const QString cause = connection->failureCause();
        connection.reset();
        discardCreated();
        return fail(ISErrors::storeCannotOpen(storePath, cause));
    }
    if (tableCount > 0 && !upgradeSchema(model, connection.get())) {
        qCWarning(lcCatalogue, "ISPersistentStoreCoordinator: cannot upgrade the store (%s)",
                  qPrintable(connection->errorMessage()));
        return fail(ISErrors::storeCannotOpen(storePath));
    }
    // The mask picks the rights of group and others: 0644 & 0077 is 0044, so the file is narrowed
    // to its owner, while 0600 gives 0 and is left alone.
    if (created || (status.mode & 0077) != 0)
        QFile::setPermissions(storePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::unique_ptr<ISPersistentStoreCoordinator>(
        new ISPersistentStoreCoordinator(model, storePath, std::move(connection)));
}

// Seals one batch of at most maxRows examined rows. The caller repeats it with the same cursor
// until cursor->done. *sealedRows counts rows and not values, and may be 0 for a batch that found
// nothing plain. On failure the batch is undone and the cursor stays where it was, so the same
// call can be made again.
bool ISPersistentStoreCoordinator::sealPlainValues(int maxRows, RowCursor *cursor, int *sealedRows,
                                                   QString *error, ISSQLiteConnection *connection)
{
    *sealedRows = 0;
    // Fetched once, before the transaction, so the whole batch is sealed with one key, and a
    // locked vault ends the call with nothing to undo.
    const std::optional<ISSecretBytes> key = ISCatalogueSeal::key();
    if (!key) {
        if (error)
            *error = u"the vault is locked"_s;
        return false;
    }
    if (!connection)
        connection = m_connection.get();
    // The walk advances a copy, which replaces the caller's cursor only after the COMMIT;
    // otherwise a batch rolled back would be skipped by the next call.
    RowCursor next = *cursor;
    int examined = 0;
    bool allSeen = true;
    // IMMEDIATE takes the write lock before the first read, so no other connection can change a
    // value between its SELECT and its UPDATE.
    bool ok = connection->exec("BEGIN IMMEDIATE");
    for (const ISEntityDescription *entity : m_model.entities()) {
        QList<int> sealed;
        QStringList columns;
        for (int i = 0; i < entity->attributeCount(); ++i) {
            if (!entity->attributes().at(i).sealed)
                continue;
            // The two lists run in parallel: columns.at(c) is the quoted name of the attribute at
            // index sealed.at(c).
            sealed.append(i);
            columns.append(u'"' + entity->attributes().at(i).name + u'"');
        }
        // A table not yet begun starts after 0, which is before the first number SQLite gives out.
        const qint64 after = next.after.value(entity->name(), 0);
        if (sealed.isEmpty() || !ok || after == kWalked)
            continue;
        // The tables share the batch. With maxRows 500, a first table that ends after 200 rows
        // leaves 300 for the next; one that fills all 500 leaves 0, and the next waits for another
        // call.
        const int budget = maxRows - examined;
        if (budget <= 0) {
            allSeen = false;
            break;
        }
        // Rows in the order of their numbers, every one looked at (never a predicate on a sealed
        // column): a batch costs the same at the start of the table and at its end.
        const QString identifier = u'"' + entity->attributes().at(0).name + u'"';
        const QString table = u'"' + entity->name() + u'"';
        // Result column 0 is the row number, 1 the entity's first attribute, and the sealed ones
        // follow from 2. The first attribute serves as the record's identifier in the sealing, so
        // its place in the model matters.
        const QString select = u"SELECT pk, "_s + identifier + u", "_s + columns.join(u", "_s) +
                               u" FROM "_s + table + u" WHERE pk > ?1 ORDER BY pk LIMIT ?2"_s;
        struct Row
        {
            qint64 pk;
            // One entry for each sealed attribute, in the order of columns; an empty byte array
            // means that the column is not to be written.
            QVariantList values;
        };
        QList<Row> rows;
        int seen = 0;
        qint64 last = after;
        {
            // The inner block ends this statement before the updates begin, so the table is not
            // changed while it is being walked.
            ISSQLiteStatement statement = connection->statement(select);
            ok = statement.isValid() && statement.bind(1, QVariant(after)) &&
                 statement.bind(2, QVariant(budget));
            int rc = SQLITE_DONE;
            while (ok && (rc = statement.step()) == SQLITE_ROW) {
                sqlite3_stmt *handle = statement.handle();
                ++seen;
                last = sqlite3_column_int64(handle, 0);
                const QString recordID = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(handle, 1)));
                Row row{last, {}};
                bool plain = false;
                for (qsizetype c = 0; ok && c < sealed.size(); ++c) {
                    const int column = int(c) + 2;
                    // Text is a value still plain; a sealed one is a blob and an unset one NULL.
                    if (sqlite3_column_type(handle, column) != SQLITE_TEXT) {
                        row.values.append(QVariant(QByteArray())); // kept as stored
                        continue;
                    }
                    const QString text = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(handle, column)));
                    // The entity, the attribute and the record's identifier go into the sealing
                    // along with the text, so the identifier has to come from the same row.
                    const std::optional<QVariant> blob = ISCatalogueSeal::sealed(
                        text,
                        {entity->name(), entity->attributes().at(sealed.at(c)).name, recordID},
                        key);
                    // A value that cannot be sealed stops the walk and the updates, and the whole
                    // batch is rolled back.
                    ok = blob.has_value();
                    plain = true;
                    row.values.append(blob.value_or(QVariant()));
                }
                if (plain)
                    rows.append(row);
            }
            // A walk broken off by an SQLite error leaves another code than SQLITE_DONE and must
            // not pass for the end of the table.
            ok = ok && rc == SQLITE_DONE;
        }
        for (const Row &row : std::as_const(rows)) {
            for (qsizetype c = 0; ok && c < sealed.size(); ++c) {
                if (row.values.at(c).toByteArray().isEmpty())
                    continue;
                // One statement per value, because a column name cannot be bound and a row may
                // have some columns plain and others already sealed.
                ISSQLiteStatement update = connection->statement(
                    u"UPDATE "_s + table + u" SET "_s + columns.at(c) + u" = ?1 WHERE pk = ?2"_s);
                ok = update.bind(1, row.values.at(c)) && update.bind(2, QVariant(row.pk)) &&
                     update.step() == SQLITE_DONE;
            }
        }
        examined += seen;
        *sealedRows += int(rows.size());
        // Fewer rows than asked for means the table has ended. With a budget of 300, 120 rows mark
        // it as walked; exactly 300 keep the last number, even if no row follows, and the next
        // batch then finds 0 rows and marks it.
        if (seen < budget) {
            next.after.insert(entity->name(), kWalked);
        } else {
            next.after.insert(entity->name(), last);
            allSeen = false;
        }
    }
    ok = ok && connection->exec("COMMIT");
    if (!ok) {
        // Read before the ROLLBACK, which would replace the connection's message with its own.
        if (error)
            *error = connection->errorMessage();
        connection->exec("ROLLBACK");
        *sealedRows = 0;
        return false;
    }
    next.done = allSeen;
    *cursor = next;
    return true;
}

// Passes the texts of the named columns through rewrite, one batch of one entity at a time, with
// the cursor handled as in sealPlainValues. rewrite returns nothing, or the same text, to leave a
// value as it is. It is called inside the write transaction, so a slow one keeps other writers
// waiting.
bool ISPersistentStoreCoordinator::rewriteTexts(const QString &entityName,
                                                const QStringList &columns,
                                                const TextRewrite &rewrite, int maxRows,
                                                RowCursor *cursor, int *changedRows, QString *error,
                                                ISSQLiteConnection *connection)
{
    *changedRows = 0;
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const ISEntityDescription *entity = m_model.entityForName(entityName);
    if (!entity || columns.isEmpty())
        return fail(u"no such entity: %1"_s.arg(entityName));
    // Only names of the model go into the statements.
    QStringList quoted;
    for (const QString &column : columns) {
        const int index = entity->indexOfAttribute(column);
        // Sealed columns are refused: their values are blobs, and a text written there would be a
        // plain value again.
        if (index < 0 || entity->attributes().at(index).type != ISAttributeType::String ||
            entity->attributes().at(index).sealed)
            return fail(u"not a plain text column of %1: %2"_s.arg(entityName, column));
        quoted.append(u'"' + column + u'"');
    }
    const qint64 after = cursor->after.value(entityName, 0);
    // Already walked to the end by an earlier call: reported as done without touching the
    // database.
    if (after == kWalked) {
        cursor->done = true;
        return true;
    }
    if (!connection)
        connection = m_connection.get();
    const QString table = u'"' + entityName + u'"';
    struct Change
    {
        qint64 pk;
        // Index into quoted; in the SELECT the same column stands one place further on, after pk.
        int column;
        QString text;
    };
    QList<Change> changes;
    int seen = 0;
    qint64 last = after;
    bool ok = connection->exec("BEGIN IMMEDIATE");
    if (ok) {
        ISSQLiteStatement statement =
            connection->statement(u"SELECT pk, "_s + quoted.join(u", "_s) + u" FROM "_s + table +
                                  u" WHERE pk > ?1 ORDER BY pk LIMIT ?2"_s);
        ok = statement.isValid() && statement.bind(1, QVariant(after)) &&
             statement.bind(2, QVariant(maxRows));
        int rc = SQLITE_DONE;
        while (ok && (rc = statement.step()) == SQLITE_ROW) {
            sqlite3_stmt *handle = statement.handle();
            ++seen;
            last = sqlite3_column_int64(handle, 0);
            // Counts the row once, however many of its columns change: two changed texts in one
            // row make two entries in changes but add 1 to *changedRows.
            bool changed = false;
            for (int c = 0; c < int(quoted.size()); ++c) {
                if (sqlite3_column_type(handle, c + 1) != SQLITE_TEXT)
                    continue;
                const QString text = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(handle, c + 1)));
                std::optional<QString> replaced = rewrite(text);
                if (replaced && *replaced != text) {
                    changes.append({last, c, std::move(*replaced)});
                    changed = true;
                }
            }
            *changedRows += changed ? 1 : 0;
        }
        ok = ok && rc == SQLITE_DONE;
    }
    for (const Change &change : std::as_const(changes)) {
        if (!ok)
            break;
        ISSQLiteStatement update =
            connection->statement(u"UPDATE "_s + table + u" SET "_s + quoted.at(change.column) +
                                  u" = ?1 WHERE pk = ?2"_s);
        ok = update.bind(1, QVariant(change.text)) && update.bind(2, QVariant(change.pk)) &&
             update.step() == SQLITE_DONE;
    }
    ok = ok && connection->exec("COMMIT");
    if (!ok) {
        const QString message = connection->errorMessage();
        connection->exec("ROLLBACK");
        *changedRows = 0;
        return fail(message);
    }
    // With maxRows 100, a full batch whose last row has number 140 makes the next call start after
    // 140; a batch of 30 marks the table as walked and the cursor as done.
    cursor->after.insert(entityName, seen < maxRows ? kWalked : last);
    cursor->done = seen < maxRows;
    return true;
}

// Tells plain from sealed by the type SQLite stored, so it needs no key. EXISTS stops at the first
// match, but a table without plain values is read to its end.
bool ISPersistentStoreCoordinator::hasPlainValues() const
{
    const std::unique_ptr<ISSQLiteConnection> connection = openReadConnection();
    if (!connection)
        return false;
    for (const ISEntityDescription *entity : m_model.entities()) {
        QStringList plain;
        for (const ISAttributeDescription &attribute : entity->attributes()) {
            if (attribute.sealed)
                plain.append(u"typeof(\""_s + attribute.name + u"\") = 'text'"_s);
        }
        qint64 found = 0;
        if (!plain.isEmpty() &&
            queryInt(connection.get(),
                     (u"SELECT EXISTS (SELECT 1 FROM \""_s + entity->name() + u"\" WHERE "_s +
                      plain.join(u" OR "_s) + u')')
                         .toUtf8()
                         .constData(),
                     &found) &&
            found)
            return true;
    }
    return false;
}

// VACUUM rewrites the store without its free pages. In WAL mode the result goes to the log first,
// so the checkpoint then carries it into the main file and cuts the log to zero length. True means
// that both steps were completed.
bool ISPersistentStoreCoordinator::compact(QString *error, const std::atomic<bool> *cancel) const
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QString openError;
    const std::unique_ptr<ISSQLiteConnection> connection = openWriteConnection(&openError);
    if (!connection)
        return fail(openError);
    if (cancel) {
        // Asked every hundred steps of SQLite's machine: a cancel ends the rewrite, rolled back.
        sqlite3_progress_handler(
            connection->handle(), 100,
            [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool> *>(cancel));
    }
    // Stays 1 unless the checkpoint answers with a row, so a failed prepare or step counts as
    // unfinished too.
    qint64 busy = 1;
    if (!connection->exec("VACUUM"))
        return fail(connection->errorMessage());
    // While the checkpoint waits for a reader of an older snapshot, saves wait too: not for
    // long, the caller tries again later.
    sqlite3_busy_timeout(connection->handle(), 100);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        busy = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (busy == 0)
        return true;
    // A checkpoint held up by a reader is an ordinary result row and not an error, so the
    // connection then has no message and the reason is put into words here.
    return fail(connection->errorCode() != SQLITE_OK
                    ? connection->errorMessage()
                    : u"the write-ahead log is still being read"_s);
}

// These two settings belong to a connection and not to the file, so addStore's do not carry over
// to this one. The WAL mode is stored in the file and needs no repeating.
std::unique_ptr<ISSQLiteConnection>
ISPersistentStoreCoordinator::openWriteConnection(QString *error) const
{
    int rc = SQLITE_OK;
    std::unique_ptr<ISSQLiteConnection> connection =
        ISSQLiteConnection::open(m_storePath, SQLITE_OPEN_READWRITE, &rc);
    if (!connection) {
        if (error)
            *error = ISSQLiteConnection::openFailureCause(rc);
        return nullptr;
    }
    if (!connection->exec("PRAGMA synchronous = FULL") ||
        !connection->exec("PRAGMA secure_delete = ON")) {
        if (error)
            *error = connection->failureCause();
        return nullptr;
    }
    return connection;
}

// Null when the store cannot be opened; the SQLite code is not passed on.
std::unique_ptr<ISSQLiteConnection> ISPersistentStoreCoordinator::openReadConnection() const
{
    int rc = SQLITE_OK;
    return ISSQLiteConnection::open(m_storePath, SQLITE_OPEN_READONLY, &rc);
}

// True only when SQLite finds nothing wrong. A false result has two forms: with *readError set,
// the file could not be read and *problems is untouched; otherwise *problems lists what was found.
// A caller that passes no readError gets read failures among the problems.
bool ISPersistentStoreCoordinator::checkIntegrity(const QString &storePath, QStringList *problems,
                                                  QString *readError)
{
    QStringList found;
    int rc = SQLITE_OK;
    const auto connection = ISSQLiteConnection::open(storePath, SQLITE_OPEN_READONLY, &rc);
    // Settles whether a failure is one of reading and not of damage. True means that the cause has
    // been handed to the caller and there is nothing to list.
    const auto unread = [readError](int code, const QString &cause) {
        if (!readError || ISErrors::isStoreDamage(code))
            return false;
        *readError = cause;
        return true;
    };
    if (!connection) {
        if (unread(rc, ISSQLiteConnection::openFailureCause(rc)))
            return false;
        // Without a connection there is no message to ask for, so the text comes from the result
        // code.
        found.append(QString::fromUtf8(sqlite3_errstr(rc)));
    } else if (!queryTexts(connection.get(), u"PRAGMA integrity_check(20)"_s, &found)) {
        if (unread(connection->errorCode(), connection->failureCause()))
            return false;
        // Added after the problems that were read before the query failed, so those are reported
        // too.
        found.append(connection->errorMessage());
    } else if (found == QStringList{u"ok"_s}) {
        return true;
    }
    if (problems)
        *problems = found;
    return false;
}
