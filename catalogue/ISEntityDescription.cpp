/*
 * Builds the fixed layout of one entity and fits outside values to it. The constructor gives the
 * attributes their slots, which records later use to find a value in their per-kind arrays.
 * coerce() depends on no entity; it turns a loose QVariant into the form those arrays take.
 */
#include "catalogue/ISEntityDescription.h"

#include "catalogue/ISManagedObject.h"

#include <QDateTime>

#include <limits>

ISEntityDescription::ISEntityDescription(QString name, QList<ISAttributeDescription> attributes,
                                         Factory factory)
    : m_name(std::move(name)), m_attributes(std::move(attributes)), m_factory(factory)
{
    // Attributes are numbered per kind, in column order. Types String, Date, String, Integer32,
    // Integer64 get slots 0, 0, 1, 0, 1, and the counters end as the size of each array: 2, 1, 2.
    for (const ISAttributeDescription &attribute : std::as_const(m_attributes))
        m_slots.append(m_slotCounts[int(slotKind(attribute.type))]++);
}

int ISEntityDescription::indexOfAttribute(const QString &name) const
{
    for (int i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes.at(i).name == name)
            return i;
    }
    return -1;
}

bool ISEntityDescription::coerce(ISAttributeType type, const QVariant &value, QVariant *out)
{
    if (!value.isValid() || value.isNull()) {
        *out = QVariant();
        return true;
    }
    switch (type) {
    case ISAttributeType::String:
        if (value.canConvert<QString>()) {
            const QString text = value.toString();
            *out = text.isNull() ? QVariant() : QVariant(text);
            return true;
        }
        break;
    case ISAttributeType::Date:
        if (value.typeId() == QMetaType::QDateTime) {
            // An invalid date is no date, as a null text is no text.
            *out = value.toDateTime().isValid() ? value : QVariant();
            return true;
        }
        break;
    case ISAttributeType::Integer32:
    case ISAttributeType::Integer64: {
        bool ok = false;
        // Text that reads as a number converts too: "12" gives 12, while "abc" clears ok and falls
        // through to the failure below.
        const qlonglong number = value.toLongLong(&ok);
        if (ok) {
            if (type == ISAttributeType::Integer32) {
                // A number too large for the column is refused, not cut: 3000000000 fails as
                // Integer32 but passes as Integer64.
                if (number < std::numeric_limits<int>::min() ||
                    number > std::numeric_limits<int>::max())
                    break;
                *out = QVariant(int(number));
            } else {
                *out = QVariant(qint64(number));
            }
            return true;
        }
        break;
    }
    }
    *out = QVariant();
    return false;
}

std::unique_ptr<ISManagedObject> ISEntityDescription::makeObject() const
{
    return m_factory();
}
