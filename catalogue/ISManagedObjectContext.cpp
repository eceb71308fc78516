/*
 * Keeps records of the model's entities in memory, tracks their unsaved changes and moves these
 * from child contexts through a main context into an SQLite store. saveChild only queues a copy of
 * its changes on the parent; saveMain merges that queue in sequence order, then writes what is
 * pending in one transaction. A fetch lays unsaved state over the stored rows in layers, for a
 * child the parent's pending changes, its own queued saves, then its own pending changes, so the
 * nearest layer wins. Where two mutexes are nested, the child's is taken before the parent's.
 * Change scopes log earlier values and restore them unless a save clears the log first.
 */
#include "catalogue/ISManagedObjectContext.h"

#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISManagedObjectModel.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISRecordBatch.h"
#include "catalogue/ISSQLiteConnection.h"

#include <QDateTime>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtDebug>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A big fetch reads its rows into batches on the calling thread while other threads fill the
// records from the batches already read; a small one fills them as it reads.
constexpr qsizetype kInlineRows = 4096;
// Counted after the inline rows: a fetch of 10000 rows fills 4096 as it reads and puts the other
// 5904 into two batches, of 4096 and 1808 records.
constexpr qsizetype kFillBatchRows = 4096;

// A pool of its own: a fetch often runs on the global pool (a load's batches), and waiting there
// for work queued behind it would wait for ever. Its tasks wait on nothing.
QThreadPool &fillPool()
{
    // One core is left for the calling thread and the pool stops at four: 8 cores give 7, clamped
    // to 4; 4 cores give 3; a single core gives 0, raised to 1 so that queued batches still run.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

// Rows read for records that a pool thread fills; only that thread touches them until done.
struct FillBatch
{
    ISRecordBatch rows;
    QList<ISManagedObject *> records;
    // The pool thread only collects these two lists; the calling thread joins them with those of
    // the inline rows and opens the values in one go once the batches are done.
    QList<ISCatalogueSeal::Opening> openings;
    QList<ISRecordBatch::SealedTarget> targets;
};

std::atomic<quint64> g_nextContextID{1};
// Temporary IDs come from one counter for the whole process, so a child's ID can serve as a key in
// its parent without clashing with the parent's own. Counting starts at 1 because 0 stands for "no
// ID", as it does for row IDs.
std::atomic<qint64> g_nextTempID{1};

// Change masks hold one bit for each attribute index, bit 0 for the first, so an entity can have
// at most 64 attributes that are tracked.
constexpr quint64 kAllAttributes = ~quint64(0);

// The columns follow attribute order, and the other code relies on it: attribute i is parameter i
// + 1 in an INSERT and, after the leading pk, column i + 1 of a SELECT.
QString columnList(const ISEntityDescription &entity)
{
    QStringList columns;
    for (const ISAttributeDescription &attribute : entity.attributes())
        columns.append(u'"' + attribute.name + u'"');
    return columns.join(u", "_s);
}

// The statements of one entity, built once; the connections prepare each once.
struct EntitySql
{
    QString select;
    QString selectRow;
    QString insert;
    QString update;
    QString remove;
};

// Parameters are numbered from 1 in attribute order, and the row ID comes last in an UPDATE: with
// two attributes the values are ?1 and ?2 and the pk is ?3. The INSERT names no pk, so SQLite
// assigns the row ID and saveMain asks for it afterwards.
EntitySql buildSql(const ISEntityDescription &entity)
{
    const QString table = u'"' + entity.name() + u'"';
    const int count = entity.attributeCount();
    QStringList parameters;
    QStringList assignments;
    for (int i = 0; i < count; ++i) {
        parameters.append(u'?' + QString::number(i + 1));
        assignments.append(u'"' + entity.attributes().at(i).name + u"\" = ?"_s +
                           QString::number(i + 1));
    }
    EntitySql sql;
    sql.select = u"SELECT pk, "_s + columnList(entity) + u" FROM "_s + table;
    sql.selectRow = sql.select + u" WHERE pk = ?1"_s;
    sql.insert = u"INSERT INTO "_s + table + u" ("_s + columnList(entity) + u") VALUES ("_s +
                 parameters.join(u", "_s) + u')';
    sql.update = u"UPDATE "_s + table + u" SET "_s + assignments.join(u", "_s) +
                 u" WHERE pk = ?"_s + QString::number(count + 1);
    sql.remove = u"DELETE FROM "_s + table + u" WHERE pk = ?1"_s;
    return sql;
}

const EntitySql &sqlFor(const ISEntityDescription &entity)
{
    // The keys are addresses, and the lookup below is not checked for a miss: the entity must be
    // the model's own object, not a copy of it. The table is built on first use and not changed
    // later, so the returned reference stays valid.
    static const QHash<const ISEntityDescription *, EntitySql> statements = [] {
        QHash<const ISEntityDescription *, EntitySql> result;
        for (const ISEntityDescription *e : ISManagedObjectModel::hollowfernModel().entities())
            result.insert(e, buildSql(*e));
        return result;
    }();
    return *statements.constFind(&entity);
}

// The update of the given columns only (all of them: the entity's own statement).
QString updateSql(const ISEntityDescription &entity, const QList<int> &columns)
{
    // Only the number of columns is compared, so the list must be in ascending order without
    // repeats; the entity's own statement then numbers its parameters the same way. Columns 0 and
    // 3 of a larger entity become ?1 and ?2, with the pk as ?3.
    if (columns.size() == entity.attributeCount())
        return sqlFor(entity).update;
    QStringList assignments;
    for (qsizetype c = 0; c < columns.size(); ++c)
        assignments.append(u'"' + entity.attributes().at(columns.at(c)).name + u"\" = ?"_s +
                           QString::number(c + 1));
    return u"UPDATE \""_s + entity.name() + u"\" SET "_s + assignments.join(u", "_s) +
           u" WHERE pk = ?"_s + QString::number(columns.size() + 1);
}

QList<QVariant> valuesOf(const ISManagedObject *object)
{
    const int count = object->entity().attributeCount();
    QList<QVariant> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(object->valueAt(i));
    return values;
}

} // namespace

// Unsaved state of one entity as a context sees it: rows whose values differ from the file, rows
// deleted, and records inserted (by identity at insertion), in order.
struct ISManagedObjectContext::Overlay
{
    // Kept in a list, not a hash, because the order of insertion is the order in which a fetch
    // shows these records after the stored rows.
    struct Inserted
    {
        qint64 tempID;
        QList<QVariant> values;
    };
    QHash<qint64, QList<QVariant>> changedRows;
    QSet<qint64> deletedRows;
    QList<Inserted> inserted;

    bool isEmpty() const
    {
        return changedRows.isEmpty() && deletedRows.isEmpty() && inserted.isEmpty();
    }
    // Copies the values whose bit is set and leaves the others: mask 5 (binary 101) replaces
    // attributes 0 and 2. The shorter of the two lists bounds the loop.
    static void applyMasked(QList<QVariant> *target, quint64 mask, const QList<QVariant> &values)
    {
        for (int i = 0; i < values.size() && i < target->size(); ++i) {
            if (mask & (quint64(1) << i))
                (*target)[i] = values.at(i);
        }
    }
    // A record that is already listed takes the new values but keeps its place, so a second layer
    // that holds the same insertion neither doubles nor moves it.
    void insert(qint64 tempID, const QList<QVariant> &values)
    {
        for (Inserted &entry : inserted) {
            if (entry.tempID == tempID) {
                entry.values = values;
                return;
            }
        }
        inserted.append(Inserted{tempID, values});
    }
    // A row the overlay does not hold yet takes the full list of values whatever the mask says,
    // since each change carries a complete copy of its record; the mask matters only on top of an
    // earlier layer. Without a row ID the change goes to the insertion with that temporary ID, and
    // is dropped if there is none.
    void update(qint64 rowID, qint64 tempID, quint64 mask, const QList<QVariant> &values)
    {
        if (rowID > 0) {
            auto it = changedRows.find(rowID);
            if (it == changedRows.end())
                changedRows.insert(rowID, values);
            else
                applyMasked(&it.value(), mask, values);
            return;
        }
        for (Inserted &entry : inserted) {
            if (entry.tempID == tempID) {
                applyMasked(&entry.values, mask, values);
                return;
            }
        }
    }
    void remove(qint64 rowID, qint64 tempID)
    {
        // The changed values must go as well: a fetch adds changedRows without looking at
        // deletedRows, so a row left there would reappear.
        if (rowID > 0) {
            changedRows.remove(rowID);
            deletedRows.insert(rowID);
            return;
        }
        inserted.removeIf([tempID](const Inserted &entry) { return entry.tempID == tempID; });
    }
};

ISManagedObjectContext::ISManagedObjectContext(ISPersistentStoreCoordinator *coordinator)
    : m_coordinator(coordinator), m_parent(nullptr), m_id(g_nextContextID++)
{
    // Each entity gets its registry up front. snapshotForChild uses its lookup unchecked, and
    // methods hold references to a registry across calls, which a later insertion into this hash
    // could invalidate.
    for (const ISEntityDescription *entity : ISManagedObjectModel::hollowfernModel().entities())
        m_registry.insert(entity, Registry());
}

// A child shares its parent's coordinator and goes back to the parent on each fetch and each save
// that has changes, so the parent must outlive it.
ISManagedObjectContext::ISManagedObjectContext(ISManagedObjectContext *parent)
    : m_coordinator(parent ? parent->m_coordinator : nullptr), m_parent(parent),
      m_id(g_nextContextID++)
{
    for (const ISEntityDescription *entity : ISManagedObjectModel::hollowfernModel().entities())
        m_registry.insert(entity, Registry());
}

ISManagedObjectContext::~ISManagedObjectContext() = default;

// The context owns the record from here on. The returned pointer survives growth of m_objects,
// since the list holds pointers, and stays good until saveMain lets the record go or the context
// is destroyed.
ISManagedObject *ISManagedObjectContext::adopt(std::unique_ptr<ISManagedObject> object)
{
    object->m_context = this;
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

// Gives null for an entity name the model does not know. The new record has no row ID until a save
// writes it, and it starts with all change bits set so that later layers treat each value as
// changed.
ISManagedObject *ISManagedObjectContext::insertNewObject(const QString &entityName)
{
    const ISEntityDescription *entity =
        ISManagedObjectModel::hollowfernModel().entityForName(entityName);
    if (!entity)
        return nullptr;
    QMutexLocker locker(&m_mutex);
    ISManagedObject *object = adopt(entity->makeObject());
    object->m_tempID = g_nextTempID++;
    object->m_state = ISManagedObject::State::Inserted;
    object->m_changedMask = kAllAttributes;
    // The caller gets a pointer, so saveMain must not free this record in its clean-up.
    object->m_handedOut = true;
    registry(entity).byTempID.insert(object->m_tempID, object);
    m_pending.append(object);
    // Each open scope notes that the record did not exist before, so a rollback drops it instead
    // of restoring values.
    for (UndoLog *log : m_undoLogs) {
        Prior prior;
        prior.existed = false;
        log->insert(object, prior);
    }
    return object;
}

void ISManagedObjectContext::deleteObject(ISManagedObject *object)
{
    if (!object || object->m_context != this)
        return;
    QMutexLocker locker(&m_mutex);
    deleteObjectLocked(object);
}

// Expects m_mutex to be held. An unsaved insertion leaves the registry and the pending list at
// once, as the store has no row to delete; a record with a row stays pending as Deleted until a
// save. The change mask is left alone, which lets undoDeletions tell an edited record from a clean
// one.
void ISManagedObjectContext::deleteObjectLocked(ISManagedObject *object)
{
    using State = ISManagedObject::State;
    // Must come before the state changes, because the log records the state it finds; -1 stands
    // for a deletion, not an attribute.
    noteChangeLocked(object, -1);
    switch (object->m_state) {
    case State::Inserted:
        object->m_state = State::Removed;
        registry(&object->entity()).byTempID.remove(object->m_tempID);
        m_pending.removeOne(object);
        break;
    case State::Clean:
        object->m_state = State::Deleted;
        m_pending.append(object);
        break;
    case State::Updated:
        object->m_state = State::Deleted;
        break;
    case State::Deleted:
    case State::Removed:
        break;
    }
}

// The value is converted to the attribute's type before the lock is taken, and one that does not
// convert leaves the record as it was. Setting an equal value still gives true. The index must be
// a valid attribute index, as it is used unchecked.
bool ISManagedObjectContext::setObjectValue(ISManagedObject *object, int index,
                                            const QVariant &value)
{
    QVariant coerced;
    if (!ISEntityDescription::coerce(object->entity().attributes().at(index).type, value, &coerced))
        return false;
    QMutexLocker locker(&m_mutex);
    if (object->isDeleted())
        return false;
    setObjectValueLocked(object, index, coerced);
    return true;
}

void ISManagedObjectContext::setObjectValueLocked(ISManagedObject *object, int index,
                                                  const QVariant &value)
{
    // An equal value is no change: it sets no bit, logs nothing and does not make a clean record
    // pending, so merging the same save content twice costs no write.
    if (object->holds(index, value))
        return;
    // The log reads the old value from the record, so it has to run before storeAt.
    noteChangeLocked(object, index);
    object->storeAt(index, value);
    object->m_changedMask |= quint64(1) << index;
    // Only a clean record joins the pending list here; an inserted or updated one is in it
    // already, and an inserted one must stay Inserted so that it is written with INSERT.
    if (object->m_state == ISManagedObject::State::Clean) {
        object->m_state = ISManagedObject::State::Updated;
        m_pending.append(object);
    }
}

bool ISManagedObjectContext::hasChangesLocked() const
{
    // Saves that children have queued here count as changes even before they are merged, since
    // saveMain would write them.
    return !m_pending.isEmpty() || !m_queuedSaves.isEmpty();
}

bool ISManagedObjectContext::hasChanges() const
{
    QMutexLocker locker(&m_mutex);
    return hasChangesLocked();
}

void ISManagedObjectContext::addDidSaveObserver(DidSaveObserver observer)
{
    // Observers are run by saveChild after it has released both locks; saveMain does not call
    // them.
    m_observers.push_back(std::move(observer));
}

// Runs last when an overlay is built, so this context's own values replace those of the parent's
// layers. Updates pass the full mask for that reason: the record as held here is what its own
// fetch must show. The caller holds m_mutex.
void ISManagedObjectContext::buildOwnOverlay(const ISEntityDescription *entity,
                                             Overlay *overlay) const
{
    using State = ISManagedObject::State;
    for (const ISManagedObject *object : m_pending) {
        if (&object->entity() != entity)
            continue;
        switch (object->m_state) {
        case State::Inserted:
            overlay->insert(object->m_tempID, valuesOf(object));
            break;
        case State::Updated:
            overlay->update(object->m_rowID, object->m_tempID, kAllAttributes, valuesOf(object));
            break;
        case State::Deleted:
            overlay->remove(object->m_rowID, object->m_tempID);
            break;
        case State::Clean:
        case State::Removed:
            break;
        }
    }
}

// Called on the parent with the parent's mutex held. It gives the child the parent's pending state
// and also the row IDs of records that the child knows by temporary ID alone but that the parent
// has saved meanwhile.
void ISManagedObjectContext::snapshotForChild(const ISEntityDescription *entity, quint64 childID,
                                              const QList<qint64> &unresolvedTempIDs,
                                              Overlay *overlay,
                                              QHash<qint64, qint64> *resolved) const
{
    const Registry &own = *m_registry.constFind(entity);
    // Looks at the live record first and then at the IDs of past saves, which remain after
    // saveMain has let the record itself go. A result of 0 means that there is no row yet.
    auto rowForTemp = [&](qint64 tempID) -> qint64 {
        if (const ISManagedObject *object = own.byTempID.value(tempID))
            return object->m_rowID;
        return m_savedTempIDs.value(tempID);
    };
    for (const qint64 tempID : unresolvedTempIDs) {
        if (const qint64 rowID = rowForTemp(tempID))
            resolved->insert(tempID, rowID);
    }
    buildOwnOverlay(entity, overlay);
    // The child's own saves that wait to be merged: the child goes on seeing what it saved.
    for (const ISSaveNotification &save : m_queuedSaves) {
        // Other children's queued saves stay hidden until they are merged, so siblings see each
        // other's work only through the parent.
        if (save.contextID != childID)
            continue;
        for (const ISObjectChange &change : save.insertedObjects) {
            if (change.entity == entity)
                overlay->insert(change.tempID, change.values);
        }
        for (const ISObjectChange &change : save.updatedObjects) {
            if (change.entity == entity) {
                // The change was copied when the child saved, perhaps before its record had a row.
                // If the parent has written it since, the row ID found now makes the overlay treat
                // it as a stored row and not as a missing insertion.
                const qint64 rowID = change.rowID ? change.rowID : rowForTemp(change.tempID);
                overlay->update(rowID, change.tempID, change.changedMask, change.values);
            }
        }
        for (const ISObjectChange &change : save.deletedObjects) {
            if (change.entity == entity) {
                const qint64 rowID = change.rowID ? change.rowID : rowForTemp(change.tempID);
                overlay->remove(rowID, change.tempID);
            }
        }
    }
}

// The main context reads through the coordinator's write connection. A child opens a connection of
// its own on first use and keeps it, which lets it hold a read transaction apart from the main
// context's writes.
ISSQLiteConnection *ISManagedObjectContext::readConnection(ISError *error)
{
    if (!m_coordinator) {
        if (error)
            *error = ISErrors::noContext();
        return nullptr;
    }
    if (isMainContext())
        return m_coordinator->writeConnection();
    if (!m_readConnection)
        m_readConnection = m_coordinator->openReadConnection();
    if (!m_readConnection && error)
        *error = ISErrors::storeFetchFailed();
    return m_readConnection.get();
}

// Checks the request, picks the connection and, for a child, collects the parent's layers of the
// overlay and starts a read transaction. When readStarted comes back true the caller must end that
// transaction on each path out. The main context gets neither, as its own pending state is its
// whole overlay.
ISSQLiteConnection *ISManagedObjectContext::beginFetch(const ISFetchRequest &request,
                                                       const ISEntityDescription **entityOut,
                                                       Overlay *overlay, bool *readStarted,
                                                       ISError *error)
{
    using State = ISManagedObject::State;
    const ISEntityDescription *entity =
        ISManagedObjectModel::hollowfernModel().entityForName(request.entityName);
    if (!entity || !request.predicate.isValidFor(*entity) || request.fetchLimit < 0) {
        if (error)
            *error = ISErrors::storeFetchFailed();
        return nullptr;
    }
    *entityOut = entity;
    ISSQLiteConnection *connection = readConnection(error);
    if (!connection)
        return nullptr;
    if (isMainContext())
        return connection;

    // The unsaved state this fetch must show, and for a child the file as it was at that moment:
    // the read transaction starts while the parent cannot save, so that a row is never seen both
    // as pending in the parent and as stored.
    Registry &own = registry(entity);
    QList<qint64> unresolved;
    for (const ISManagedObject *object : std::as_const(own.byTempID)) {
        // These are records this context has saved to the parent, or has seen pending there, whose
        // row was not known at the time. Its own unsaved insertions are left out, because no one
        // else can have given them a row.
        if (object->m_rowID == 0 && object->m_state != State::Inserted)
            unresolved.append(object->m_tempID);
    }
    QHash<qint64, qint64> resolved;
    {
        QMutexLocker parentLocker(&m_parent->m_mutex);
        m_parent->snapshotForChild(entity, m_id, unresolved, overlay, &resolved);
        if (connection->exec("BEGIN")) {
            // A plain BEGIN in SQLite takes no snapshot until something is read. This small SELECT
            // forces the read while the parent's mutex is still held; without it the parent could
            // save between here and the caller's first row.
            ISSQLiteStatement begin =
                connection->statement(u"SELECT count(*) FROM sqlite_schema"_s);
            *readStarted = begin.step() == SQLITE_ROW;
            if (!*readStarted)
                connection->exec("ROLLBACK");
        }
    }
    if (!*readStarted) {
        qCWarning(lcCatalogue, "ISManagedObjectContext: cannot read the store (%s)",
                  qPrintable(connection->errorMessage()));
        if (error)
            *error = ISErrors::storeFetchFailed();
        return nullptr;
    }
    // Taken only after the parent's mutex is released. saveChild holds its own mutex while it
    // takes the parent's, so nesting them the other way round here could deadlock.
    QMutexLocker locker(&m_mutex);
    for (auto it = resolved.cbegin(); it != resolved.cend(); ++it) {
        if (ISManagedObject *object = own.byTempID.value(it.key())) {
            object->m_rowID = it.value();
            // The record is now found by its row as well, so the coming fetch reuses this object
            // and does not make a second one for the same row.
            own.byRowID.insert(it.value(), object);
        }
    }
    return connection;
}

QString ISManagedObjectContext::fetchSql(const ISFetchRequest &request,
                                         const ISEntityDescription &entity, const Overlay &overlay,
                                         QVariantList *bindings)
{
    // Rows that the overlay shows differently are left out of the SQL result and evaluated in
    // memory; the limit is widened by their number so that enough rows remain.
    // Terms on sealed columns are matched in memory once the values are open, so they leave the
    // number of stored rows needed open: no limit then.
    QString sql = sqlFor(entity).select;
    const ISPredicate stored = request.predicate.storedTerms(entity);
    // Terms that cannot be put into SQL become WHERE 0: no stored row is returned, in place of
    // every row.
    if (!stored.isEmpty())
        sql += u" WHERE "_s + stored.sqlWhere(entity, 1, bindings).value_or(u"0"_s);
    // Both fetch paths merge changed rows into this result by row ID, which works only if the rows
    // arrive in ascending order.
    sql += u" ORDER BY pk"_s;
    if (request.fetchLimit > 0 && request.predicate.sealedTerms(entity).isEmpty()) {
        // With a limit of 10, three changed rows and one deleted row the SQL asks for 14: even if
        // the first rows returned include those four, ten are left.
        const qint64 limit =
            qint64(request.fetchLimit) + overlay.changedRows.size() + overlay.deletedRows.size();
        sql += u" LIMIT "_s + QString::number(limit);
    }
    return sql;
}

// Returns one object for each row or pending insertion, reusing the ones this context already has,
// so repeated fetches give the same pointers. Clean records are refreshed from the store, while
// edited ones keep their unsaved values. Stored and changed rows come in row order, insertions
// after them. Nothing is returned on failure, as opposed to an empty list when no record matches.
std::optional<QList<ISManagedObject *>>
ISManagedObjectContext::executeFetchRequest(const ISFetchRequest &request, ISError *error)
{
    using State = ISManagedObject::State;
    const ISEntityDescription *entity = nullptr;
    Overlay overlay;
    bool readStarted = false;
    ISSQLiteConnection *connection = beginFetch(request, &entity, &overlay, &readStarted, error);
    if (!connection)
        return std::nullopt;
    Registry &own = registry(entity);

    QMutexLocker locker(&m_mutex);
    buildOwnOverlay(entity, &overlay);
    QVariantList bindings;
    const QString sql = fetchSql(request, *entity, overlay, &bindings);

    QList<ISManagedObject *> stored;
    bool ok = true;
    {
        ISSQLiteStatement statement = connection->statement(sql);
        for (int i = 0; ok && i < bindings.size(); ++i)
            ok = statement.bind(i + 1, bindings.at(i));
        ok = ok && statement.isValid();
        QList<ISRecordBatch::TextCache> caches(entity->attributeCount());
        QList<ISCatalogueSeal::Opening> openings;
        QList<ISRecordBatch::SealedTarget> targets;
        std::vector<std::unique_ptr<FillBatch>> batches;
        QSemaphore filled;
        // The task gets a plain pointer to the batch. That pointer stays good while the list of
        // batches grows, because each batch is allocated on its own. The task also refers to the
        // local semaphore, so this block must not be left before each started task has released
        // it.
        const auto startFill = [&batches, &filled] {
            FillBatch *batch = batches.back().get();
            fillPool().start([batch, &filled] {
                batch->rows.fillRecords(batch->records, &batch->openings, &batch->targets);
                // The rows are wiped as soon as the records have their values, before the waiting
                // thread is told that the batch is done.
                batch->rows.wipe();
                filled.release();
            });
        };
        int rc = SQLITE_DONE;
        while (ok && (rc = statement.step()) == SQLITE_ROW) {
            const qint64 rowID = sqlite3_column_int64(statement.handle(), 0);
            if (overlay.changedRows.contains(rowID) || overlay.deletedRows.contains(rowID))
                continue;
            // The reference into the hash is used again a few lines down, so nothing in between
            // may add to byRowID; adopt touches only m_objects.
            ISManagedObject *&slot = own.byRowID[rowID];
            ISManagedObject *object = slot;
            if (!object) {
                object = adopt(entity->makeObject());
                object->m_rowID = rowID;
                slot = object;
            } else if (object->m_state != State::Clean) {
                continue; // shown through the overlay, or gone
            }
            stored.append(object);
            if (stored.size() <= kInlineRows) {
                ISRecordBatch::readRow(statement.handle(), object, &caches, &openings, &targets);
                continue;
            }
            // Starts a batch at the first row past the inline ones and again whenever the current
            // one is full. The full batch is handed to the pool first, and this thread does not
            // touch it again until the wait below.
            if (batches.empty() || batches.back()->records.size() >= kFillBatchRows) {
                if (!batches.empty())
                    startFill();
                batches.push_back(std::make_unique<FillBatch>());
                batches.back()->rows = ISRecordBatch(entity, kFillBatchRows);
                batches.back()->records.reserve(kFillBatchRows);
            }
            batches.back()->rows.appendRow(statement.handle());
            batches.back()->records.append(object);
        }
        ok = ok && rc == SQLITE_DONE;
        // The last batch is started even after a read error: the wait below expects one release
        // for each batch and would otherwise not return.
        if (!batches.empty())
            startFill();
        // Every batch is filled before its records are seen or the rows' statement goes.
        filled.acquire(int(batches.size()));
        // Openings and targets are joined in the same batch order, and opened once for the whole
        // fetch after the tasks have finished.
        for (const std::unique_ptr<FillBatch> &batch : batches) {
            openings.append(std::move(batch->openings));
            targets.append(batch->targets);
        }
        batches.clear();
        ISRecordBatch::openInto(&openings, targets);
    }
    if (readStarted)
        connection->exec("COMMIT");
    if (!ok) {
        qCWarning(lcCatalogue, "ISManagedObjectContext: fetch failed (%s)",
                  qPrintable(connection->errorMessage()));
        if (error)
            *error = ISErrors::storeFetchFailed();
        return std::nullopt;
    }

    // Stored rows that the terms on sealed columns leave out, now that their values are open.
    const ISPredicate sealedTerms = request.predicate.sealedTerms(*entity);
    if (!sealedTerms.isEmpty()) {
        const ISPredicate::Matcher sealedMatcher(sealedTerms, *entity);
        stored.removeIf([&sealedMatcher](const ISManagedObject *object) {
            return !sealedMatcher.matches(*object);
        });
    }

    // Overlay rows that match, merged into store order.
    const ISPredicate::Matcher matcher(request.predicate, *entity);
    // Changed rows were kept out of the SQL result, so the full predicate is applied to their
    // unsaved values here. An edit can thus bring a row into the result or take it out, whatever
    // the file still says.
    if (!overlay.changedRows.isEmpty()) {
        QList<qint64> rows;
        for (auto it = overlay.changedRows.cbegin(); it != overlay.changedRows.cend(); ++it) {
            if (matcher.matches(it.value().constData()))
                rows.append(it.key());
        }
        std::sort(rows.begin(), rows.end());
        QList<ISManagedObject *> changed;
        for (const qint64 rowID : std::as_const(rows)) {
            ISManagedObject *object = own.byRowID.value(rowID);
            if (!object) {
                object = adopt(entity->makeObject());
                object->m_rowID = rowID;
                own.byRowID.insert(rowID, object);
            }
            // A clean record takes the values of the overlay, which come from the parent's layers.
            // One with edits of its own already holds what the overlay has, since its values were
            // the last layer.
            if (object->m_state == State::Clean) {
                const QList<QVariant> &values = overlay.changedRows[rowID];
                object->storeValues(values);
            } else if (object->isDeleted()) {
                continue;
            }
            changed.append(object);
        }
        QList<ISManagedObject *> merged;
        merged.reserve(stored.size() + changed.size());
        // Both lists are in ascending row order and share no row: stored rows 2, 5, 9 and changed
        // rows 3, 7 give 2, 3, 5, 7, 9.
        std::merge(stored.cbegin(), stored.cend(), changed.cbegin(), changed.cend(),
                   std::back_inserter(merged),
                   [](const ISManagedObject *a, const ISManagedObject *b) {
                       return a->m_rowID < b->m_rowID;
                   });
        stored = std::move(merged);
    }
    // Insertions have no row ID to sort by, so they follow the stored rows in the order they were
    // made.
    for (const Overlay::Inserted &entry : std::as_const(overlay.inserted)) {
        if (!matcher.matches(entry.values.constData()))
            continue;
        ISManagedObject *object = own.byTempID.value(entry.tempID);
        if (!object) {
            object = adopt(entity->makeObject());
            object->m_tempID = entry.tempID;
            own.byTempID.insert(entry.tempID, object);
        }
        if (object->m_state == State::Clean)
            object->storeValues(entry.values);
        else if (object->isDeleted())
            continue;
        stored.append(object);
    }
    // The limit is applied last, after the overlay has added its rows; cutting earlier could drop
    // a changed row with a low row ID.
    if (request.fetchLimit > 0 && stored.size() > request.fetchLimit)
        stored.resize(request.fetchLimit);
    // Set after the cut, so records beyond the limit stay unmarked and saveMain may free them in
    // the main context.
    for (ISManagedObject *object : std::as_const(stored))
        object->m_handedOut = true;
    return stored;
}

bool ISManagedObjectContext::enumerateFetchRequest(const ISFetchRequest &request,
                                                   const RecordVisitor &visit, ISError *error)
{
    // Small batches: a visitor that stops early leaves few rows read for nothing.
    constexpr qsizetype kBatchSize = 64;
    const ISEntityDescription *entity =
        ISManagedObjectModel::hollowfernModel().entityForName(request.entityName);
    // An unknown entity also goes this way, so that beginFetch reports the error in one place.
    if (!entity || request.fetchLimit <= 0 || request.predicate.sealedTerms(*entity).isEmpty())
        return enumerateFetchRequestInBatches(
            request, kBatchSize,
            [&visit](const ISRecordBatch &batch) { return batch.forEachRecord(visit); }, error);
    // Terms on sealed columns are matched in memory: the limit counts what they let through.
    ISFetchRequest unlimited = request;
    unlimited.fetchLimit = 0;
    int left = request.fetchLimit;
    return enumerateFetchRequestInBatches(
        unlimited, kBatchSize,
        [&visit, &left](const ISRecordBatch &batch) {
            return batch.forEachRecord([&visit, &left](const ISManagedObject &record) {
                // The visitor runs first and the count drops only for a record it accepted. With a
                // limit of 3 the third record brings left to 0 and ends the run; a visitor that
                // gives false ends it sooner.
                return visit(record) && --left > 0;
            });
        },
        error);
}

// Walks the same result as executeFetchRequest, in the same order, but passes values on in batches
// and adds no objects to the context. The visitor runs without this context's lock. The result is
// true also when the visitor stops early or the limit is reached, and false only when the fetch
// fails.
bool ISManagedObjectContext::enumerateFetchRequestInBatches(const ISFetchRequest &request,
                                                            qsizetype batchSize,
                                                            const BatchVisitor &visit,
                                                            ISError *error)
{
    const ISEntityDescription *entity = nullptr;
    Overlay overlay;
    bool readStarted = false;
    ISSQLiteConnection *connection = beginFetch(request, &entity, &overlay, &readStarted, error);
    if (!connection)
        return false;
    // Only this context's thread changes its own pending state, and the visitor may take its
    // time: the lock is held just while that state is copied.
    {
        QMutexLocker locker(&m_mutex);
        buildOwnOverlay(entity, &overlay);
    }
    QVariantList bindings;
    const QString sql = fetchSql(request, *entity, overlay, &bindings);
    // A batch's sealed values open after it is handed over, so terms on them are matched as its
    // records are seen, and a limit could not be kept here.
    std::shared_ptr<const ISPredicate::Matcher> sealedFilter;
    if (const ISPredicate sealedTerms = request.predicate.sealedTerms(*entity);
        !sealedTerms.isEmpty()) {
        // enumerateFetchRequest avoids this refusal by taking the limit off the request and
        // counting the matching records itself. The read transaction is already open here, so it
        // has to be ended before returning.
        if (request.fetchLimit > 0) {
            qCWarning(lcCatalogue,
                      "ISManagedObjectContext: no limit on batches matched on sealed columns");
            if (error)
                *error = ISErrors::storeFetchFailed();
            if (readStarted)
                connection->exec("COMMIT");
            return false;
        }
        sealedFilter = std::make_shared<const ISPredicate::Matcher>(sealedTerms, *entity);
    }

    const ISPredicate::Matcher matcher(request.predicate, *entity);
    QList<qint64> changedRows;
    for (auto it = overlay.changedRows.cbegin(); it != overlay.changedRows.cend(); ++it) {
        if (matcher.matches(it.value().constData()))
            changedRows.append(it.key());
    }
    std::sort(changedRows.begin(), changedRows.end());

    // Records go into the batch in fetch order; a full batch is handed over at once, the last
    // one at the end. `going` turns false once the visitor stops or the limit is reached.
    const qsizetype size = std::max<qsizetype>(1, batchSize);
    const qsizetype expected =
        request.fetchLimit > 0 ? std::min<qsizetype>(size, request.fetchLimit) : size;
    ISRecordBatch batch(entity, expected);
    batch.setFilter(sealedFilter);
    batch.setSkipsSealed(!request.opensSealedValues);
    int seen = 0;
    bool going = true;
    auto handOver = [&] {
        if (batch.isEmpty())
            return;
        // The visitor is called before `going` is tested. In the other order the last batch would
        // be lost, since reaching the limit has already turned `going` false when that batch is
        // handed over.
        going = visit(std::as_const(batch)) && going;
        // Each batch starts from new, so the filter and the sealed setting have to be given to it
        // again.
        batch = ISRecordBatch(entity, expected);
        batch.setFilter(sealedFilter);
        batch.setSkipsSealed(!request.opensSealedValues);
    };
    // With a size of 4 and a limit of 10 the visitor gets batches of 4, 4 and 2: the tenth record
    // turns `going` false, and that hands over the part batch at once.
    auto added = [&] {
        ++seen;
        if (request.fetchLimit > 0 && seen >= request.fetchLimit)
            going = false;
        if (batch.size() >= size || !going)
            handOver();
    };
    auto addValues = [&](const QList<QVariant> &values) {
        batch.appendValues(values);
        added();
    };

    bool ok = true;
    qsizetype nextChanged = 0;
    {
        ISSQLiteStatement statement = connection->statement(sql);
        for (int i = 0; ok && i < bindings.size(); ++i)
            ok = statement.bind(i + 1, bindings.at(i));
        ok = ok && statement.isValid();
        int rc = SQLITE_DONE;
        while (ok && going && (rc = statement.step()) == SQLITE_ROW) {
            const qint64 rowID = sqlite3_column_int64(statement.handle(), 0);
            if (overlay.changedRows.contains(rowID) || overlay.deletedRows.contains(rowID))
                continue;
            // Changed rows that belong before this stored row go first: stored rows 5 and 9 with
            // changed rows 3 and 7 come out as 3, 5, 7, 9.
            while (going && nextChanged < changedRows.size() && changedRows.at(nextChanged) < rowID)
                addValues(overlay.changedRows[changedRows.at(nextChanged++)]);
            // The limit may have been reached by a changed row, and then the stored row just read
            // is not part of the result.
            if (!going)
                break;
            batch.appendRow(statement.handle());
            added();
        }
        // Leaving the loop early is a success although the last step gave a row; otherwise the
        // statement must have run to its end.
        ok = ok && (!going || rc == SQLITE_DONE);
    }
    if (readStarted)
        connection->exec("COMMIT");
    if (!ok) {
        // What was read before the failure is still seen.
        handOver();
        qCWarning(lcCatalogue, "ISManagedObjectContext: fetch failed (%s)",
                  qPrintable(connection->errorMessage()));
        if (error)
            *error = ISErrors::storeFetchFailed();
        return false;
    }
    // What remains are changed rows above the last stored row that was read, then the matching
    // insertions.
    while (going && nextChanged < changedRows.size())
        addValues(overlay.changedRows[changedRows.at(nextChanged++)]);
    for (qsizetype i = 0; going && i < overlay.inserted.size(); ++i) {
        const Overlay::Inserted &entry = overlay.inserted.at(i);
        if (matcher.matches(entry.values.constData()))
            addValues(entry.values);
    }
    // When `going` is false there is nothing left to pass on: the batch was handed over at the
    // moment it turned false.
    if (going)
        handOver();
    return true;
}

// Brings one row in by its ID so that a child's change can be applied to it. Gives null if the row
// is no longer stored. The record is not marked as handed out, so the next successful saveMain
// lets it go again unless a fetch returns it first.
ISManagedObject *ISManagedObjectContext::loadRowLocked(const ISEntityDescription *entity,
                                                       qint64 rowID)
{
    ISSQLiteConnection *connection = m_coordinator ? m_coordinator->writeConnection() : nullptr;
    if (!connection)
        return nullptr;
    ISSQLiteStatement statement = connection->statement(sqlFor(*entity).selectRow);
    if (!statement.bind(1, QVariant(rowID)) || statement.step() != SQLITE_ROW)
        return nullptr;
    ISManagedObject *object = adopt(entity->makeObject());
    object->m_rowID = rowID;
    QList<ISCatalogueSeal::Opening> openings;
    QList<ISRecordBatch::SealedTarget> targets;
    ISRecordBatch::readRow(statement.handle(), object, nullptr, &openings, &targets);
    ISRecordBatch::openInto(&openings, targets);
    registry(entity).byRowID.insert(rowID, object);
    return object;
}

// Finds the record a child means, loading it if need be. Say a child inserted temporary ID 7, and
// the parent saved it as row 42 and freed the object: a later change that still says row 0 and ID
// 7 leads through m_savedTempIDs to row 42. Null means that the ID is unknown here or the row is
// gone.
ISManagedObject *ISManagedObjectContext::objectForKey(const ISEntityDescription *entity,
                                                      qint64 rowID, qint64 tempID)
{
    Registry &own = registry(entity);
    if (rowID == 0) {
        if (ISManagedObject *object = own.byTempID.value(tempID))
            return object;
        rowID = m_savedTempIDs.value(tempID);
        if (rowID == 0)
            return nullptr;
    }
    if (ISManagedObject *object = own.byRowID.value(rowID))
        return object;
    return loadRowLocked(entity, rowID);
}

// Replays a child's save on this context's records, so the results become pending here and are
// written by the next saveMain. Records deleted here stay deleted whatever the child changed in
// them. The undo logs get no entry for a new record, as a child's insertion is not a scope's to
// take back.
void ISManagedObjectContext::applyChildSaveLocked(const ISSaveNotification &notification)
{
    using State = ISManagedObject::State;
    for (const ISObjectChange &change : notification.insertedObjects) {
        ISManagedObject *object = objectForKey(change.entity, 0, change.tempID);
        if (!object) {
            object = adopt(change.entity->makeObject());
            object->m_tempID = change.tempID;
            object->m_state = State::Inserted;
            object->m_changedMask = kAllAttributes;
            registry(change.entity).byTempID.insert(change.tempID, object);
            object->storeValues(change.values);
            m_pending.append(object);
            continue;
        }
        if (object->isDeleted())
            continue;
        // The record is known already, so the insertion is treated as an edit of each value; equal
        // values change nothing.
        for (int i = 0; i < change.values.size(); ++i)
            setObjectValueLocked(object, i, change.values.at(i));
    }
    for (const ISObjectChange &change : notification.updatedObjects) {
        ISManagedObject *object = objectForKey(change.entity, change.rowID, change.tempID);
        if (!object || object->isDeleted())
            continue;
        for (int i = 0; i < change.values.size(); ++i) {
            // Only attributes the child changed are copied, so an edit made here to another
            // attribute of the same record survives the merge.
            if (change.changedMask & (quint64(1) << i))
                setObjectValueLocked(object, i, change.values.at(i));
        }
    }
    for (const ISObjectChange &change : notification.deletedObjects) {
        if (ISManagedObject *object = objectForKey(change.entity, change.rowID, change.tempID))
            deleteObjectLocked(object);
    }
}

void ISManagedObjectContext::applyQueuedSavesLocked(quint64 upToSequence)
{
    while (!m_queuedSaves.isEmpty() && m_queuedSaves.constFirst().sequence <= upToSequence) {
        const ISSaveNotification save = m_queuedSaves.takeFirst();
        // Tells noteChangeLocked that the coming changes are a child's, so open scopes do not take
        // them for their own.
        m_applyingChildSave = true;
        applyChildSaveLocked(save);
        m_applyingChildSave = false;
        m_mergedSequence = save.sequence;
    }
}

// Only the sequence number of the notification is used; the values come from the queue. Merging
// number 5 first merges 3 and 4 if they still wait, which keeps saves in order. A save that was
// merged earlier, by saveMain for instance, gives true and changes nothing.
bool ISManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const ISSaveNotification &notification)
{
    if (!isMainContext() || notification.parentID != m_id)
        return false;
    QMutexLocker locker(&m_mutex);
    if (notification.sequence > m_mergedSequence)
        applyQueuedSavesLocked(notification.sequence);
    return true;
}

// Takes back the deletions of one child save, whether it still waits in the queue or is merged but
// not yet written. A deletion that saveMain has written is left as it is.
bool ISManagedObjectContext::undoDeletions(const ISSaveNotification &notification)
{
    using State = ISManagedObject::State;
    if (!isMainContext() || notification.parentID != m_id)
        return false;
    QMutexLocker locker(&m_mutex);
    dropQueuedLocked(notification, &ISSaveNotification::deletedObjects);
    for (const ISObjectChange &change : notification.deletedObjects) {
        Registry &own = registry(change.entity);
        ISManagedObject *object = nullptr;
        if (change.rowID != 0)
            object = own.byRowID.value(change.rowID);
        if (!object && change.tempID != 0)
            object = own.byTempID.value(change.tempID);
        if (!object && change.tempID != 0) {
            // A pending insertion that the deletion dropped from the registry.
            for (const std::unique_ptr<ISManagedObject> &owned : m_objects) {
                if (owned->m_tempID == change.tempID && owned->m_rowID == 0 &&
                    owned->m_state == State::Removed && &owned->entity() == change.entity) {
                    object = owned.get();
                    break;
                }
            }
            if (object) {
                object->m_state = State::Inserted;
                own.byTempID.insert(object->m_tempID, object);
                restorePendingLocked(object);
            }
            continue;
        }
        // Removed: written by a save, no longer to undo.
        if (!object || object->m_state != State::Deleted)
            continue;
        // The change mask outlived the deletion: bits still set mean edits that wait to be saved,
        // so the record stays pending as Updated. With none set it matches the file again and
        // leaves the pending list.
        object->m_state = object->m_changedMask != 0 ? State::Updated : State::Clean;
        if (object->m_state == State::Clean)
            m_pending.removeOne(object);
    }
    return true;
}

void ISManagedObjectContext::dropQueuedLocked(const ISSaveNotification &notification,
                                              QList<ISObjectChange> ISSaveNotification::*changes)
{
    // Not merged yet: it never will be, but for its other changes.
    for (ISSaveNotification &queued : m_queuedSaves) {
        // Clears the chosen list in the queued copy only. If the save has been merged already
        // nothing matches here, and the caller goes on to undo it on the records.
        if (queued.sequence == notification.sequence && queued.contextID == notification.contextID)
            (queued.*changes).clear();
    }
}

// The counterpart for insertions. A record taken back stays owned by the context in state Removed,
// so a pointer a caller holds to it does not dangle at this point.
bool ISManagedObjectContext::undoInsertions(const ISSaveNotification &notification)
{
    using State = ISManagedObject::State;
    if (!isMainContext() || notification.parentID != m_id)
        return false;
    QMutexLocker locker(&m_mutex);
    dropQueuedLocked(notification, &ISSaveNotification::insertedObjects);
    for (const ISObjectChange &change : notification.insertedObjects) {
        Registry &own = registry(change.entity);
        ISManagedObject *object = own.byTempID.value(change.tempID);
        // Written by a save (clean now), or dropped already.
        if (!object || object->m_state != State::Inserted)
            continue;
        object->m_state = State::Removed;
        own.byTempID.remove(object->m_tempID);
        m_pending.removeOne(object);
    }
    return true;
}

bool ISManagedObjectContext::save(ISError *error)
{
    return isMainContext() ? saveMain(error) : saveChild();
}

// Hands the pending changes to the parent without touching the file, so it cannot fail on the
// store. Its own mutex is held from copying the changes until they are cleared, so no edit made in
// between can be marked as saved without being queued.
bool ISManagedObjectContext::saveChild()
{
    using State = ISManagedObject::State;
    ISSaveNotification notification;
    {
        QMutexLocker locker(&m_mutex);
        if (m_pending.isEmpty())
            return true;
        for (const ISManagedObject *object : std::as_const(m_pending)) {
            ISObjectChange change{&object->entity(), object->m_rowID, object->m_tempID,
                                  object->m_changedMask, valuesOf(object)};
            switch (object->m_state) {
            case State::Inserted:
                notification.insertedObjects.append(std::move(change));
                break;
            case State::Updated:
                notification.updatedObjects.append(std::move(change));
                break;
            case State::Deleted:
                notification.deletedObjects.append(std::move(change));
                break;
            case State::Clean:
            case State::Removed:
                break;
            }
        }
        notification.contextID = m_id;
        notification.parentID = m_parent->m_id;
        {
            QMutexLocker parentLocker(&m_parent->m_mutex);
            // The number is drawn and the save appended under the same parent lock, which keeps
            // the queue sorted by sequence; applyQueuedSavesLocked stops at the first number above
            // its bound and depends on that.
            notification.sequence = ++m_parent->m_lastSequence;
            m_parent->m_queuedSaves.append(notification);
        }
        clearPendingLocked();
    }
    // Both mutexes are released by now, so an observer can merge the save into the parent, which
    // locks the parent's mutex.
    for (const DidSaveObserver &observer : m_observers)
        observer(notification);
    return true;
}

// Writes the whole pending list or none of it. On failure the records keep their states, masks and
// missing row IDs, so the same save can be tried again.
bool ISManagedObjectContext::saveMain(ISError *error)
{
    using State = ISManagedObject::State;
    QMutexLocker locker(&m_mutex);
    // Waiting child saves are merged first, whether or not their notifications have arrived, so
    // the file gets everything saved up to now.
    applyQueuedSavesLocked(std::numeric_limits<quint64>::max());
    if (m_pending.isEmpty())
        return true;
    ISSQLiteConnection *connection = m_coordinator ? m_coordinator->writeConnection() : nullptr;
    if (!connection) {
        if (error)
            *error = ISErrors::storeSaveFailed();
        return false;
    }

    // In a vault with a vault key the values of sealed columns are written sealed, or not at all:
    // a save that would need the key while it is wiped fails.
    const bool sealing = ISCatalogueSeal::sealsValues();
    const std::optional<ISSecretBytes> key =
        sealing ? ISCatalogueSeal::key() : std::optional<ISSecretBytes>();
    bool sealFailed = false;
    // Binds plain columns as they are and sealed ones in sealed form. sealFailed separates a value
    // that could not be sealed from an SQLite error when the failure is logged.
    auto bindValue = [&](ISSQLiteStatement &statement, int parameter, const ISManagedObject *object,
                         int index) {
        const ISEntityDescription &entity = object->entity();
        if (!sealing || !entity.attributes().at(index).sealed)
            return statement.bind(parameter, object->valueAt(index));
        const std::optional<QVariant> sealed = ISCatalogueSeal::sealed(
            object->valueAt(index), ISCatalogueSeal::place(*object, index), key);
        sealFailed = !sealed;
        return sealed && statement.bind(parameter, *sealed);
    };

    // The new row IDs are kept aside until COMMIT has succeeded. Set earlier, they would remain on
    // the records after a rollback and point to rows that do not exist.
    QList<std::pair<ISManagedObject *, qint64>> newRows;
    // IMMEDIATE takes the write lock at the start, so a busy store shows itself here and not
    // halfway through the list.
    bool ok = connection->exec("BEGIN IMMEDIATE");
    for (int p = 0; ok && p < m_pending.size(); ++p) {
        ISManagedObject *object = m_pending.at(p);
        const ISEntityDescription &entity = object->entity();
        const int count = entity.attributeCount();
        switch (object->m_state) {
        case State::Inserted: {
            ISSQLiteStatement statement = connection->statement(sqlFor(entity).insert);
            for (int i = 0; ok && i < count; ++i)
                ok = bindValue(statement, i + 1, object, i);
            ok = ok && statement.step() == SQLITE_DONE;
            // SQLite remembers just the latest insertion of the connection, so the ID must be read
            // before the next INSERT runs.
            if (ok)
                newRows.append({object, sqlite3_last_insert_rowid(connection->handle())});
            break;
        }
        case State::Updated: {
            // Only the changed columns: a sealed value that is not changed stays as stored (also
            // one that did not open and so reads as unset).
            QList<int> changed;
            for (int i = 0; i < count; ++i) {
                if (object->m_changedMask & (quint64(1) << i))
                    changed.append(i);
            }
            if (changed.isEmpty())
                break;
            ISSQLiteStatement statement = connection->statement(updateSql(entity, changed));
            for (int c = 0; ok && c < changed.size(); ++c)
                ok = bindValue(statement, c + 1, object, changed.at(c));
            ok = ok && statement.bind(int(changed.size()) + 1, QVariant(object->m_rowID)) &&
                 statement.step() == SQLITE_DONE;
            break;
        }
        case State::Deleted: {
            // A record without a row was never written by this context, so there is nothing to
            // delete in the file.
            if (object->m_rowID == 0)
                break;
            ISSQLiteStatement statement = connection->statement(sqlFor(entity).remove);
            ok = statement.bind(1, QVariant(object->m_rowID)) && statement.step() == SQLITE_DONE;
            break;
        }
        case State::Clean:
        case State::Removed:
            break;
        }
    }
    ok = ok && connection->exec("COMMIT");
    if (!ok) {
        // Before the rollback, which has an outcome of its own.
        const QString cause = connection->failureCause();
        qCWarning(lcCatalogue, "ISManagedObjectContext: save failed, nothing written (%s)",
                  sealFailed ? "a value could not be sealed: the vault is locked"
                             : qPrintable(connection->errorMessage()));
        connection->exec("ROLLBACK");
        if (error)
            *error = ISErrors::storeSaveFailed(cause);
        return false;
    }

    for (const auto &[object, rowID] : std::as_const(newRows)) {
        object->m_rowID = rowID;
        registry(&object->entity()).byRowID.insert(rowID, object);
        // Children may go on using the temporary ID after the record here has been freed; this map
        // leads them to the row.
        m_savedTempIDs.insert(object->m_tempID, rowID);
    }
    // Has to come before the clean-up below: the pending list and the undo logs hold plain
    // pointers to records that may be freed there.
    clearPendingLocked();

    // Records that only merges or saves brought in were never handed to a caller: let them go,
    // so the main context does not grow with every import.
    std::erase_if(m_objects, [this](const std::unique_ptr<ISManagedObject> &object) {
        if (object->m_handedOut)
            return false;
        Registry &own = registry(&object->entity());
        // The entry is removed only if it points to this very record, so another record registered
        // under the same ID is not lost.
        if (own.byRowID.value(object->m_rowID) == object.get())
            own.byRowID.remove(object->m_rowID);
        if (own.byTempID.value(object->m_tempID) == object.get())
            own.byTempID.remove(object->m_tempID);
        return true;
    });
    return true;
}

// Shared by both kinds of save. A saved deletion becomes Removed and leaves both registries; other
// records become clean. In a child an inserted record is then clean with no row ID, and beginFetch
// asks the parent for that ID on later fetches.
void ISManagedObjectContext::clearPendingLocked()
{
    // Saved: nothing of it is left to undo.
    for (UndoLog *log : m_undoLogs)
        log->clear();
    for (ISManagedObject *object : std::as_const(m_pending)) {
        object->m_changedMask = 0;
        if (object->m_state == ISManagedObject::State::Deleted) {
            object->m_state = ISManagedObject::State::Removed;
            Registry &own = registry(&object->entity());
            own.byRowID.remove(object->m_rowID);
            own.byTempID.remove(object->m_tempID);
        } else {
            object->m_state = ISManagedObject::State::Clean;
        }
    }
    m_pending.clear();
}

// Must be called before the change, as it copies the current state and value into each open
// scope's log. An index of -1 means a deletion.
void ISManagedObjectContext::noteChangeLocked(ISManagedObject *object, int index)
{
    for (UndoLog *log : m_undoLogs) {
        auto it = log->find(object);
        if (m_applyingChildSave) {
            // A child's change is not the scope's to undo, even of a record the scope changed.
            if (it == log->end())
                continue;
            if (index < 0)
                it->deletedByChild = true;
            else
                it->values.remove(index);
            continue;
        }
        if (it == log->end()) {
            Prior prior;
            prior.state = object->m_state;
            prior.changedMask = object->m_changedMask;
            it = log->insert(object, prior);
        }
        // Only the first change of an attribute is logged: going from 1 to 2 to 3 keeps 1, the
        // value from before the scope. Records the scope itself inserted need no values, since a
        // rollback drops them.
        if (index >= 0 && it->existed && !it->values.contains(index))
            it->values.insert(index, object->valueAt(index));
    }
}

void ISManagedObjectContext::restorePendingLocked(ISManagedObject *object)
{
    // An insertion goes back among the insertions in the order they were made, which is the
    // order of their rows once saved.
    const auto later =
        std::find_if(m_pending.begin(), m_pending.end(), [object](const ISManagedObject *other) {
            return other->m_state == ISManagedObject::State::Inserted &&
                   other->m_tempID > object->m_tempID;
        });
    // With insertions 3 and 8 pending, restoring 5 puts it before 8. If no later insertion is
    // pending, the record goes to the end.
    m_pending.insert(later, object);
}

// Returns each logged record to its state before the scope, except for what child saves changed
// meanwhile. The log is empty afterwards but stays registered, so the scope can record new changes
// after an explicit rollback.
void ISManagedObjectContext::rollbackLocked(UndoLog *log)
{
    using State = ISManagedObject::State;
    for (auto it = log->cbegin(); it != log->cend(); ++it) {
        ISManagedObject *object = it.key();
        const Prior &prior = it.value();
        Registry &own = registry(&object->entity());
        if (!prior.existed) {
            if (object->m_state == State::Inserted) {
                object->m_state = State::Removed;
                own.byTempID.remove(object->m_tempID);
                m_pending.removeOne(object);
            }
            continue;
        }
        // Already deleted and saved when the scope began: nothing the scope did to undo.
        if (prior.state == State::Removed)
            continue;
        quint64 scopeBits = 0;
        for (auto value = prior.values.cbegin(); value != prior.values.cend(); ++value) {
            object->storeAt(value.key(), value.value());
            scopeBits |= quint64(1) << value.key();
        }
        // Bits of attributes restored here go back to their earlier setting, the others stay. Say
        // bit 0 was set before, the scope changed attribute 2 and a child attribute 3: 1101 with
        // scope bit 0100 becomes 1001, so the child's change is still saved.
        object->m_changedMask =
            (object->m_changedMask & ~scopeBits) | (prior.changedMask & scopeBits);
        // The state is worked out anew: an earlier insertion is Inserted again unless a child
        // deleted it, a deletion from before the scope or by a child stands, and otherwise the
        // remaining change bits decide between Updated and Clean.
        State state = State::Clean;
        if (prior.state == State::Inserted) {
            if (object->m_state == State::Removed && !prior.deletedByChild)
                own.byTempID.insert(object->m_tempID, object);
            state = prior.deletedByChild ? object->m_state : State::Inserted;
        } else if (prior.state == State::Deleted || prior.deletedByChild) {
            state = State::Deleted;
        } else if (object->m_changedMask != 0) {
            state = State::Updated;
        }
        object->m_state = state;
        const bool pending =
            state == State::Inserted || state == State::Updated || state == State::Deleted;
        // Brings the pending list in line with the new state. The check for presence matters, as a
        // record listed twice would be written twice.
        if (!pending) {
            m_pending.removeOne(object);
        } else if (!m_pending.contains(object)) {
            restorePendingLocked(object);
        }
    }
    log->clear();
}

ISManagedObjectContext::ChangeScope::ChangeScope(ISManagedObjectContext *context)
    : m_context(context)
{
    if (!m_context)
        return;
    QMutexLocker locker(&m_context->m_mutex);
    // The context keeps the address of the log, so the scope must stay where it was built and must
    // end before the context does. With no context the scope does nothing.
    m_context->m_undoLogs.push_back(&m_log);
}

ISManagedObjectContext::ChangeScope::~ChangeScope()
{
    if (!m_context)
        return;
    QMutexLocker locker(&m_context->m_mutex);
    // Leaving the scope takes back what no save has confirmed. After a successful save the log was
    // cleared, so nothing is undone here except changes made since.
    m_context->rollbackLocked(&m_log);
    std::erase(m_context->m_undoLogs, &m_log);
}

void ISManagedObjectContext::ChangeScope::rollback()
{
    if (!m_context)
        return;
    QMutexLocker locker(&m_context->m_mutex);
    m_context->rollbackLocked(&m_log);
}
