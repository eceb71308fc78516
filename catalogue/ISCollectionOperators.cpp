/*
 * Turns a key path into a call of one of two templates: "@sum.fileSize" loses its five-character
 * prefix, and "fileSize" is summed over the records.
 */
#include "catalogue/ISCollectionOperators.h"

using namespace Qt::StringLiterals;

QVariant ISCollectionOperators::valueForKeyPath(const QList<ISManagedObject *> &records,
                                                const QString &keyPath)
{
    static const QString sumPrefix = u"@sum."_s;
    static const QString distinctPrefix = u"@distinctUnionOfObjects."_s;
    if (keyPath.startsWith(sumPrefix))
        return QVariant(sum(records, keyPath.mid(sumPrefix.size())));
    if (keyPath.startsWith(distinctPrefix))
        return QVariant(distinctUnionOfObjects(records, keyPath.mid(distinctPrefix.size())));
    return QVariant();
}
