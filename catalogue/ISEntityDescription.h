#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class ISManagedObject;

enum class ISAttributeType
{
    String,
    Date,
    Integer32,
    Integer64
};

struct ISAttributeDescription
{
    QString name;
    ISAttributeType type;
    // Values that repeat from row to row (type identifiers, data locations): a fetch shares one
    // string between equal neighbouring values instead of copying each.
    bool repetitive = false;
    // The schema version that brought the attribute: a store of an older version gains its
    // column, unset in every record, when it is opened.
    int sinceVersion = 1;
    // Says what a photo or album is (its name, where it came from, its type): in a vault with a
    // vault key the column holds the value sealed (ISCatalogueSeal), so no SQL may depend on it.
    bool sealed = false;
};

// One entity of the catalogue: its name (also the table's name), its attributes in column order,
// and how to make an empty record of its class. Immutable after construction; thread-safe.
class ISEntityDescription
{
public:
    using Factory = std::unique_ptr<ISManagedObject> (*)();

    ISEntityDescription(QString name, QList<ISAttributeDescription> attributes, Factory factory);

    const QString &name() const { return m_name; }
    const QList<ISAttributeDescription> &attributes() const { return m_attributes; }
    int attributeCount() const { return int(m_attributes.size()); }
    // -1 when the entity has no attribute of that name.
    int indexOfAttribute(const QString &name) const;
    std::unique_ptr<ISManagedObject> makeObject() const;

    // Where a record keeps an attribute's value, by the attribute's type: a text, a date, or a
    // number (integers of either size); and its index among the record's values of that kind.
    enum class Slot : quint8
    {
        Text,
        Date,
        Number
    };
    static Slot slotKind(ISAttributeType type)
    {
        return type == ISAttributeType::String ? Slot::Text
               : type == ISAttributeType::Date ? Slot::Date
                                               : Slot::Number;
    }
    int slotOf(int index) const { return m_slots[index]; }
    int slotCount(Slot kind) const { return m_slotCounts[int(kind)]; }

    // The value converted to the attribute's type; a null QVariant stays null (unset), and a value
    // that does not convert gives an invalid QVariant and false.
    static bool coerce(ISAttributeType type, const QVariant &value, QVariant *out);

private:
    QString m_name;
    QList<ISAttributeDescription> m_attributes;
    Factory m_factory;
    QList<int> m_slots;
    int m_slotCounts[3] = {};
};
