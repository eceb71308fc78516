#pragma once

#include "catalogue/ISEntityDescription.h"

#include <QVariant>

class ISManagedObjectContext;

// One record of the catalogue. A record belongs to the context that fetched or inserted it, which
// owns it and keeps it alive (at the same address) for the context's lifetime; within a context
// each stored row is one object. Values are kept in a fixed array, one QVariant per attribute, in
// the entity's column order; an unset attribute is a null QVariant.
//
// Thread: the thread that uses the owning context. Setting a value marks the context as changed.
class ISManagedObject
{
public:
    virtual ~ISManagedObject();
    ISManagedObject(const ISManagedObject &) = delete;
    ISManagedObject &operator=(const ISManagedObject &) = delete;

    const ISEntityDescription &entity() const { return *m_entity; }
    ISManagedObjectContext *managedObjectContext() const { return m_context; }

    // Key-value access by attribute name; an unknown key reads as an invalid QVariant.
    virtual QVariant value(const QString &key) const;
    // False, and nothing changed, for an unknown key or a value of the wrong type.
    bool setValue(const QString &key, const QVariant &value);

    const QVariant &valueAt(int index) const { return m_values[index]; }
    bool setValueAt(int index, const QVariant &value);

    bool isDeleted() const { return m_state == State::Deleted || m_state == State::Removed; }

protected:
    ISManagedObject(const ISEntityDescription &entity, QVariant *storage);

    // The held value itself where it has the attribute's type, as stored values do: a load reads
    // every text of every record, and QVariant's conversions cost more than the copy.
    QString stringAt(int index) const
    {
        const QVariant &value = m_values[index];
        return value.typeId() == QMetaType::QString
                   ? *static_cast<const QString *>(value.constData())
                   : value.toString();
    }
    qint64 integerAt(int index) const
    {
        const QVariant &value = m_values[index];
        switch (value.typeId()) {
        case QMetaType::Int:
            return *static_cast<const int *>(value.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong *>(value.constData());
        default:
            return value.toLongLong();
        }
    }

private:
    friend class ISManagedObjectContext;
    friend class ISRecordBatch;

    enum class State : quint8
    {
        Clean,    // as fetched (or as last saved)
        Inserted, // inserted, not yet saved
        Updated,  // changed, not yet saved
        Deleted,  // deleted, not yet saved
        Removed,  // deleted and saved; no longer part of any fetch
    };

    const ISEntityDescription *m_entity;
    QVariant *m_values;
    ISManagedObjectContext *m_context = nullptr;
    qint64 m_rowID = 0;  // the stored row, 0 while not known
    qint64 m_tempID = 0; // identity given at insertion, before the row exists; 0 for fetched rows
    quint64 m_changedMask = 0;
    State m_state = State::Clean;
    bool m_handedOut = false; // returned to a caller, who may hold its address
};
