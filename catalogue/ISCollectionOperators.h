#pragma once

#include "catalogue/ISManagedObject.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// Collection operators over a list of records, by attribute name. Pure functions; any thread that
// may read the records.
class ISCollectionOperators
{
public:
    // "@sum.<key>": the sum of the key's integer values (unset counts as 0).
    template <class T> static qint64 sum(const QList<T *> &records, const QString &key)
    {
        qint64 total = 0;
        for (const T *record : records)
            total += record->value(key).toLongLong();
        return total;
    }
    // "@distinctUnionOfObjects.<key>": the distinct set values of the key, in first-seen order.
    template <class T>
    static QVariantList distinctUnionOfObjects(const QList<T *> &records, const QString &key)
    {
        QVariantList result;
        QSet<QString> seen;
        for (const T *record : records) {
            const QVariant value = record->value(key);
            if (value.isNull())
                continue;
            const QString identity =
                QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
            if (!seen.contains(identity)) {
                seen.insert(identity);
                result.append(value);
            }
        }
        return result;
    }
    // The key path forms above ("@sum.fileSize", "@distinctUnionOfObjects.fileUTI"); an invalid
    // QVariant for any other key path.
    static QVariant valueForKeyPath(const QList<ISManagedObject *> &records,
                                    const QString &keyPath);
};
