#pragma once

#include "catalogue/ISEntityDescription.h"

#include <QDateTime>
#include <QVariant>

#include <array>

class ISManagedObjectContext;

// The values of a record with T texts, D dates and N numbers, each kept in its attribute's type:
// a fetch fills them straight from the row, and reading one converts nothing.
template <int T, int D, int N> struct ISRecordValues
{
    std::array<QString, T> texts;
    std::array<QDateTime, D> dates;
    std::array<qint64, N> numbers{};
};

// One record of the catalogue. A record belongs to the context that fetched or inserted it, which
// owns it and keeps it alive (at the same address) for the context's lifetime; within a context
// each stored row is one object. Its values live in the subclass's ISRecordValues, placed by the
// entity (ISEntityDescription::slotOf); an unset attribute is a null text, an invalid date or a
// number whose bit is clear, and reads as a null QVariant.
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

    // The value in the attribute's QVariant type (int for Integer32, qint64 for Integer64), or
    // an invalid QVariant when unset.
    QVariant valueAt(int index) const;
    bool setValueAt(int index, const QVariant &value);

    // Typed reads without a QVariant. Each is for attributes of its kind only; an unset text is
    // null, an unset date invalid, an unset number 0.
    bool hasValueAt(int index) const;
    const QString &stringAt(int index) const { return m_texts[m_entity->slotOf(index)]; }
    const QDateTime &dateAt(int index) const { return m_dates[m_entity->slotOf(index)]; }
    qint64 integerAt(int index) const { return m_numbers[m_entity->slotOf(index)]; }

    bool isInserted() const { return m_state == State::Inserted; }
    bool isUpdated() const { return m_state == State::Updated; }
    bool isDeleted() const { return m_state == State::Deleted || m_state == State::Removed; }

protected:
    template <int T, int D, int N>
    ISManagedObject(const ISEntityDescription &entity, ISRecordValues<T, D, N> &values)
        : ISManagedObject(entity, values.texts.data(), values.dates.data(), values.numbers.data())
    {
        using Slot = ISEntityDescription::Slot;
        Q_ASSERT(entity.slotCount(Slot::Text) == T && entity.slotCount(Slot::Date) == D &&
                 entity.slotCount(Slot::Number) == N);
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

    ISManagedObject(const ISEntityDescription &entity, QString *texts, QDateTime *dates,
                    qint64 *numbers);

    // Stores without telling the context. `value` is null (unset) or of the attribute's type, as
    // ISEntityDescription::coerce gives it and valueAt reads it.
    void storeAt(int index, const QVariant &value);
    void storeValues(const QList<QVariant> &values);
    void storeText(int index, const QString &text) { m_texts[m_entity->slotOf(index)] = text; }
    void storeDate(int index, const QDateTime &date) { m_dates[m_entity->slotOf(index)] = date; }
    void storeNumber(int index, qint64 number)
    {
        m_numbers[m_entity->slotOf(index)] = number;
        m_numberSet |= quint64(1) << index;
    }
    void clearAt(int index);
    // Whether storing `value` (as storeAt takes it) would change nothing.
    bool holds(int index, const QVariant &value) const;

    const ISEntityDescription *m_entity;
    QString *m_texts;
    QDateTime *m_dates;
    qint64 *m_numbers;
    ISManagedObjectContext *m_context = nullptr;
    qint64 m_rowID = 0;  // the stored row, 0 while not known
    qint64 m_tempID = 0; // identity given at insertion, before the row exists; 0 for fetched rows
    quint64 m_changedMask = 0;
    quint64 m_numberSet = 0; // bit i: number attribute i has a value
    State m_state = State::Clean;
    bool m_handedOut = false; // returned to a caller, who may hold its address
};
