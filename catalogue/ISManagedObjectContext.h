#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISFetchRequest.h"
#include "catalogue/ISManagedObject.h"
#include "catalogue/ISSaveNotification.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ISPersistentStoreCoordinator;
class ISRecordBatch;
class ISSQLiteConnection;

// A scratch pad of catalogue records. Two kinds:
// - the main context, attached to the store coordinator: used on the main thread only; saving it
//   writes every pending change to the store file in one transaction.
// - a child context, whose parent is the main context: made for one unit of background work and
//   used on that unit's thread only. It reads the file through a connection of its own and sees
//   its own unsaved changes on top of the main context's unsaved changes. Saving it hands its
//   changes to the main context as a did-save notification, which reaches the main context when
//   merged (mergeChangesFromContextDidSaveNotification on the main thread), or at the latest at
//   the main context's next save.
//
// The context owns its records; a record's address stays valid while the context lives. The main
// context must outlive its children. The main context's pending state is guarded by a lock, so
// that children can read it from their threads.
class ISManagedObjectContext
{
public:
    using DidSaveObserver = std::function<void(const ISSaveNotification &)>;
    // Sees one record of a streamed fetch; answers false to stop the fetch.
    using RecordVisitor = std::function<bool(const ISManagedObject &)>;
    // Sees one batch of a streamed fetch; answers false to stop the fetch.
    using BatchVisitor = std::function<bool(const ISRecordBatch &)>;

    explicit ISManagedObjectContext(ISPersistentStoreCoordinator *coordinator);
    explicit ISManagedObjectContext(ISManagedObjectContext *parent);
    ~ISManagedObjectContext();
    ISManagedObjectContext(const ISManagedObjectContext &) = delete;
    ISManagedObjectContext &operator=(const ISManagedObjectContext &) = delete;

    bool isMainContext() const { return m_parent == nullptr; }
    ISManagedObjectContext *parentContext() const { return m_parent; }
    ISPersistentStoreCoordinator *persistentStoreCoordinator() const { return m_coordinator; }
    quint64 contextID() const { return m_id; }

    // A new record of the entity, pending insertion; null for an unknown entity name.
    ISManagedObject *insertNewObject(const QString &entityName);
    template <class T> T *insertNewObject()
    {
        return static_cast<T *>(insertNewObject(T::entityName()));
    }
    // Marks a record of this context for deletion (an inserted, unsaved one is simply dropped).
    void deleteObject(ISManagedObject *object);

    // The matching records in store order, unsaved changes included. Nullopt with *error when the
    // request names an unknown entity or attribute, or the store cannot be read.
    [[nodiscard]] std::optional<QList<ISManagedObject *>>
    executeFetchRequest(const ISFetchRequest &request, ISError *error = nullptr);
    // The same records in the same order, handed one at a time to `visit` without this context
    // keeping them: for reading a large source straight into values. The record seen is a
    // scratch copy, valid only during the call; `visit` must not use this context. True when
    // every record was seen or `visit` stopped; false with *error as executeFetchRequest.
    [[nodiscard]] bool enumerateFetchRequest(const ISFetchRequest &request,
                                             const RecordVisitor &visit, ISError *error = nullptr);
    // The same records in the same order, read on this thread and handed to `visit` in batches of
    // up to batchSize, their rows as the store holds them, so that the costlier work of turning
    // them into records can go to other threads (the batches keep no tie to this context).
    // Answers like enumerateFetchRequest; `visit` answers false to stop.
    [[nodiscard]] bool enumerateFetchRequestInBatches(const ISFetchRequest &request,
                                                      qsizetype batchSize,
                                                      const BatchVisitor &visit,
                                                      ISError *error = nullptr);
    // Typed convenience: a failed fetch reads as no records.
    template <class T> QList<T *> fetch(const ISPredicate &predicate = {}, int fetchLimit = 0)
    {
        QList<T *> result;
        if (const auto objects = executeFetchRequest({T::entityName(), predicate, fetchLimit})) {
            result.reserve(objects->size());
            for (ISManagedObject *object : *objects)
                result.append(static_cast<T *>(object));
        }
        return result;
    }

    template <class T>
    [[nodiscard]] bool enumerate(const std::function<bool(const T &)> &visit,
                                 const ISPredicate &predicate = {}, ISError *error = nullptr)
    {
        return enumerateFetchRequest(
            {T::entityName(), predicate, 0},
            [&visit](const ISManagedObject &object) {
                return visit(static_cast<const T &>(object));
            },
            error);
    }

    template <class T>
    [[nodiscard]] bool enumerateInBatches(qsizetype batchSize, const BatchVisitor &visit,
                                          const ISPredicate &predicate = {},
                                          ISError *error = nullptr)
    {
        return enumerateFetchRequestInBatches({T::entityName(), predicate, 0}, batchSize, visit,
                                              error);
    }

    // True when a save would change something (for the main context: also when a child's save is
    // waiting to be merged).
    bool hasChanges() const;
    // Main context: writes all changes in one transaction; on failure nothing is written and the
    // changes stay pending. Child: hands its changes to the main context and tells the observers.
    [[nodiscard]] bool save(ISError *error = nullptr);
    // Main context only: applies the child saves into this context up to and including the one
    // of the notification, in the order they were saved. Applying one twice changes nothing.
    [[nodiscard]] bool
    mergeChangesFromContextDidSaveNotification(const ISSaveNotification &notification);
    // Called on the saving thread after each save of this (child) context that carried changes.
    void addDidSaveObserver(DidSaveObserver observer);
    // Main context only: the deletions of a child's save that no save of this context has
    // written are undone (merged or not yet), so that a deletion whose save was refused is not
    // written by a later one; the records are as they were before, with any other pending change.
    // The save's insertions and updates are not touched.
    bool undoDeletions(const ISSaveNotification &notification);
    // Main context only: the insertions of a child's save that no save of this context has
    // written are dropped (merged or not yet), so that records whose save was refused are not
    // written by a later save of something else. Records already written stay.
    bool undoInsertions(const ISSaveNotification &notification);

private:
    // A record as it was before a scope's first change of it.
    struct Prior
    {
        bool existed = true; // false: inserted in the scope
        bool deletedByChild = false;
        ISManagedObject::State state = ISManagedObject::State::Clean;
        quint64 changedMask = 0;
        QHash<int, QVariant> values; // the attributes the scope changed
    };
    using UndoLog = QHash<ISManagedObject *, Prior>;

public:
    // The inserts, updates and deletes made through the context while the scope lives, kept so
    // that a change whose save is refused is not written by a later save of something else. On
    // rollback (and when the scope ends) what of them is still unsaved is undone: the records
    // read again as they did when the scope began, at the same addresses. What child saves bring
    // in meanwhile, and what was pending before, stays pending. Used on the context's thread.
    class ChangeScope
    {
    public:
        explicit ChangeScope(ISManagedObjectContext *context);
        ~ChangeScope();
        ChangeScope(const ChangeScope &) = delete;
        ChangeScope &operator=(const ChangeScope &) = delete;

        void rollback();

    private:
        ISManagedObjectContext *m_context;
        UndoLog m_log;
    };

private:
    friend class ISManagedObject;
    struct Overlay;
    struct Registry
    {
        QHash<qint64, ISManagedObject *> byRowID;
        QHash<qint64, ISManagedObject *> byTempID;
    };

    bool setObjectValue(ISManagedObject *object, int index, const QVariant &value);
    void setObjectValueLocked(ISManagedObject *object, int index, const QVariant &value);
    ISManagedObject *adopt(std::unique_ptr<ISManagedObject> object);
    Registry &registry(const ISEntityDescription *entity) { return m_registry[entity]; }
    void deleteObjectLocked(ISManagedObject *object);
    bool hasChangesLocked() const;
    // After a save: every pending record is clean again, and deleted ones leave the registry.
    void clearPendingLocked();
    // Remembers the record (and the attribute, or -1) before a change, for every scope open.
    void noteChangeLocked(ISManagedObject *object, int index);
    void rollbackLocked(UndoLog *log);
    // Puts a record that left the pending list back into it.
    void restorePendingLocked(ISManagedObject *object);

    void buildOwnOverlay(const ISEntityDescription *entity, Overlay *overlay) const;
    // The first half of every fetch: checks the request and, for a child, takes the parent's
    // unsaved state and starts the read transaction in step with it. Null with *error on failure.
    ISSQLiteConnection *beginFetch(const ISFetchRequest &request,
                                   const ISEntityDescription **entity, Overlay *overlay,
                                   bool *readStarted, ISError *error);
    static QString fetchSql(const ISFetchRequest &request, const ISEntityDescription &entity,
                            const Overlay &overlay, QVariantList *bindings);
    void snapshotForChild(const ISEntityDescription *entity, quint64 childID,
                          const QList<qint64> &unresolvedTempIDs, Overlay *overlay,
                          QHash<qint64, qint64> *resolved) const;
    ISSQLiteConnection *readConnection(ISError *error);
    ISManagedObject *objectForKey(const ISEntityDescription *entity, qint64 rowID, qint64 tempID);
    ISManagedObject *loadRowLocked(const ISEntityDescription *entity, qint64 rowID);
    void applyChildSaveLocked(const ISSaveNotification &notification);
    void applyQueuedSavesLocked(quint64 upToSequence);
    // Empties one kind of change (insertions, deletions) of the child save while it is queued.
    void dropQueuedLocked(const ISSaveNotification &notification,
                          QList<ISObjectChange> ISSaveNotification::*changes);
    [[nodiscard]] bool saveMain(ISError *error);
    [[nodiscard]] bool saveChild();

    ISPersistentStoreCoordinator *m_coordinator;
    ISManagedObjectContext *m_parent;
    const quint64 m_id;
    std::unique_ptr<ISSQLiteConnection> m_readConnection; // children only
    mutable QMutex m_mutex;
    std::vector<std::unique_ptr<ISManagedObject>> m_objects;
    QHash<const ISEntityDescription *, Registry> m_registry;
    QList<ISManagedObject *> m_pending; // records with unsaved changes, in order of first change
    std::vector<DidSaveObserver> m_observers;
    std::vector<UndoLog *> m_undoLogs; // of the scopes open
    bool m_applyingChildSave = false;
    // Main context only.
    QList<ISSaveNotification> m_queuedSaves;
    quint64 m_lastSequence = 0;
    quint64 m_mergedSequence = 0;
    QHash<qint64, qint64> m_savedTempIDs; // identity at insertion -> stored row
};
