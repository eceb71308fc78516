#pragma once

#include <QList>
#include <QVariant>

class ISEntityDescription;

// One record's change within a save: the entity, which record (the stored row, or the identity it
// was given at insertion while the row does not exist yet), which attributes changed (bit i for
// attribute i) and all of its values after the change.
struct ISObjectChange
{
    const ISEntityDescription *entity = nullptr;
    qint64 rowID = 0;
    qint64 tempID = 0;
    quint64 changedMask = 0;
    QList<QVariant> values;
};

// What a child context's save carried into its parent: the did-save notification. A plain value,
// safe to copy to another thread; merging it into the parent (on the parent's thread) is
// idempotent and keeps the order of the saves.
struct ISSaveNotification
{
    quint64 contextID = 0; // the child that saved
    quint64 parentID = 0;  // the context it was saved into
    quint64 sequence = 0;  // order of the save among all saves into that parent
    QList<ISObjectChange> insertedObjects;
    QList<ISObjectChange> updatedObjects;
    QList<ISObjectChange> deletedObjects;

    bool isEmpty() const
    {
        return insertedObjects.isEmpty() && updatedObjects.isEmpty() && deletedObjects.isEmpty();
    }
};
