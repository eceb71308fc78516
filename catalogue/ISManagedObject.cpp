/*
 * Reads a record's values straight from its slot array and hands writes to the owning context,
 * which converts them, notes the change and takes the lock.
 */
#include "catalogue/ISManagedObject.h"

#include "catalogue/ISManagedObjectContext.h"

ISManagedObject::ISManagedObject(const ISEntityDescription &entity, QVariant *storage)
    : m_entity(&entity), m_values(storage)
{
}

ISManagedObject::~ISManagedObject() = default;

QVariant ISManagedObject::value(const QString &key) const
{
    const int index = m_entity->indexOfAttribute(key);
    return index < 0 ? QVariant() : m_values[index];
}

bool ISManagedObject::setValue(const QString &key, const QVariant &value)
{
    const int index = m_entity->indexOfAttribute(key);
    return index >= 0 && setValueAt(index, value);
}

bool ISManagedObject::setValueAt(int index, const QVariant &value)
{
    if (index < 0 || index >= m_entity->attributeCount())
        return false;
    // A record without a context refuses the write, because nothing could track the change for a
    // save.
    if (!m_context)
        return false;
    return m_context->setObjectValue(this, index, value);
}
