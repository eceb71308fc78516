/*
 * Reads and writes the values of one catalogue record, held in three typed arrays that the
 * subclass provides. An attribute's index leads through the entity to its kind and slot. Public
 * writes go to the owning context, whereas storeAt(), storeValues() and clearAt() change the
 * arrays directly and tell nobody. Unset values have their own form per kind, which hasValueAt()
 * recognises and clearAt() restores.
 */
#include "catalogue/ISManagedObject.h"

#include "catalogue/ISManagedObjectContext.h"

// Only addresses are kept, so the entity and the arrays must last as long as the record.
ISManagedObject::ISManagedObject(const ISEntityDescription &entity, QString *texts,
                                 QDateTime *dates, qint64 *numbers)
    : m_entity(&entity), m_texts(texts), m_dates(dates), m_numbers(numbers)
{
}

ISManagedObject::~ISManagedObject() = default;

QVariant ISManagedObject::value(const QString &key) const
{
    const int index = m_entity->indexOfAttribute(key);
    return index < 0 ? QVariant() : valueAt(index);
}

bool ISManagedObject::setValue(const QString &key, const QVariant &value)
{
    const int index = m_entity->indexOfAttribute(key);
    return index >= 0 && setValueAt(index, value);
}

QVariant ISManagedObject::valueAt(int index) const
{
    // The range is tested first because hasValueAt() uses the index unchecked.
    if (index < 0 || index >= m_entity->attributeCount() || !hasValueAt(index))
        return QVariant();
    switch (m_entity->attributes().at(index).type) {
    case ISAttributeType::String:
        return QVariant(stringAt(index));
    case ISAttributeType::Date:
        return QVariant(dateAt(index));
    case ISAttributeType::Integer32:
        // Numbers are held as 64 bits; the narrowing loses nothing for a value that went through
        // coerce(), which keeps Integer32 within the range of int.
        return QVariant(int(integerAt(index)));
    case ISAttributeType::Integer64:
        return QVariant(qint64(integerAt(index)));
    }
    return QVariant();
}

bool ISManagedObject::setValueAt(int index, const QVariant &value)
{
    if (index < 0 || index >= m_entity->attributeCount())
        return false;
    // A record without a context refuses changes, as there is nobody to note them.
    if (!m_context)
        return false;
    return m_context->setObjectValue(this, index, value);
}

bool ISManagedObject::hasValueAt(int index) const
{
    switch (ISEntityDescription::slotKind(m_entity->attributes().at(index).type)) {
    case ISEntityDescription::Slot::Text:
        return !stringAt(index).isNull();
    case ISEntityDescription::Slot::Date:
        return dateAt(index).isValid();
    case ISEntityDescription::Slot::Number:
        // The bit follows the attribute's index, not its slot: a number at index 5 uses bit 5 even
        // if its slot is 0. This tells a stored 0 from an unset number, and requires number
        // attributes to have an index below 64.
        return m_numberSet & (quint64(1) << index);
    }
    return false;
}

void ISManagedObject::storeAt(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        clearAt(index);
        return;
    }
    switch (ISEntityDescription::slotKind(m_entity->attributes().at(index).type)) {
    case ISEntityDescription::Slot::Text:
        storeText(index, value.toString());
        break;
    case ISEntityDescription::Slot::Date:
        storeDate(index, value.toDateTime());
        break;
    case ISEntityDescription::Slot::Number:
        storeNumber(index, value.toLongLong());
        break;
    }
}

void ISManagedObject::storeValues(const QList<QVariant> &values)
{
    // Surplus values are ignored, and a list that is too short leaves the remaining attributes as
    // they were.
    const int count = std::min(m_entity->attributeCount(), int(values.size()));
    for (int i = 0; i < count; ++i)
        storeAt(i, values.at(i));
}

void ISManagedObject::clearAt(int index)
{
    switch (ISEntityDescription::slotKind(m_entity->attributes().at(index).type)) {
    case ISEntityDescription::Slot::Text:
        m_texts[m_entity->slotOf(index)] = QString();
        break;
    case ISEntityDescription::Slot::Date:
        m_dates[m_entity->slotOf(index)] = QDateTime();
        break;
    case ISEntityDescription::Slot::Number:
        // Clearing the bit makes the number unset; the 0 is needed too, as integerAt() reads the
        // slot without looking at the bit.
        m_numbers[m_entity->slotOf(index)] = 0;
        m_numberSet &= ~(quint64(1) << index);
        break;
    }
}

bool ISManagedObject::holds(int index, const QVariant &value) const
{
    const bool unset = !value.isValid() || value.isNull();
    // If either side is unset, they agree only when both are. Storing null over a number 0 is
    // therefore a change.
    if (unset || !hasValueAt(index))
        return unset == !hasValueAt(index);
    switch (ISEntityDescription::slotKind(m_entity->attributes().at(index).type)) {
    case ISEntityDescription::Slot::Text:
        // The type is compared as well, so a number 5 does not count as equal to the text "5".
        return value.typeId() == QMetaType::QString && stringAt(index) == value.toString();
    case ISEntityDescription::Slot::Date:
        return value.typeId() == QMetaType::QDateTime && dateAt(index) == value.toDateTime();
    case ISEntityDescription::Slot::Number:
        return integerAt(index) == value.toLongLong();
    }
    return false;
}
