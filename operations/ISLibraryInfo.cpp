/*
 * Builds the library statistics from a single fetch of the photo records that have no deletion
 * date. The type identifiers found are put in display order, the records are grouped by type, and
 * each type becomes one row. The overall totals are taken from the same fetched list, so they
 * agree with the rows.
 */
#include "operations/ISLibraryInfo.h"

#include "catalogue/ISCollectionOperators.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kJpeg = u"public.jpeg"_s;
}

QStringList ISLibraryInfo::sortedTypeIdentifiers(QStringList typeIdentifiers)
{
    // A stable sort, so that identifiers equal but for their case keep their input order. For
    // example, public.png, public.jpeg, Public.heic becomes public.jpeg, Public.heic, public.png.
    std::stable_sort(typeIdentifiers.begin(), typeIdentifiers.end(),
                     [](const QString &left, const QString &right) {
                         const bool leftJpeg = left == kJpeg;
                         const bool rightJpeg = right == kJpeg;
                         // The JPEG test is exact, unlike the case-insensitive comparison below;
                         // two equal JPEG entries reach that comparison and count as equal.
                         if (leftJpeg != rightJpeg)
                             return leftJpeg;
                         return left.compare(right, Qt::CaseInsensitive) < 0;
                     });
    return typeIdentifiers;
}

ISLibraryInfo ISLibraryInfo::gather(ISManagedObjectContext *context)
{
    ISLibraryInfo info;
    if (!context)
        return info;
    // Photos in Recently Deleted are no longer the library's.
    const QList<ISPhotoFile *> records =
        context->fetch<ISPhotoFile>(ISPredicate::equal(u"fileDeletionDate"_s, QVariant()));

    QStringList types;
    for (const QVariant &type :
         ISCollectionOperators::distinctUnionOfObjects(records, u"fileUTI"_s))
        types.append(type.toString());
    types = sortedTypeIdentifiers(types);

    // Grouping in one pass spares a fetch, or a walk over all records, for each type.
    QHash<QString, QList<ISPhotoFile *>> byType;
    for (ISPhotoFile *record : records)
        byType[record->fileUTI()].append(record);

    QList<ISLibraryTypeInfo> rows;
    rows.reserve(types.size());
    for (const QString &type : std::as_const(types)) {
        ISLibraryTypeInfo row;
        row.setTypeIdentifier(type);
        const QList<ISPhotoFile *> selected = byType.value(type);
        // A type for which the hash has no records keeps a row with its identifier alone and
        // counts of zero.
        if (!selected.isEmpty()) {
            const qint64 total = ISCollectionOperators::sum(selected, u"fileSize"_s);
            row.setInfoName(MMUtility::utiName(type));
            row.setFileCount(selected.size());
            row.setFileTotalSize(total);
            row.setInfoDesc(u"%1 %2"_s.arg(MMUtility::localizedFileSize(total),
                                           ISMediaObject::photoCountText(selected.size())));
        }
        rows.append(row);
    }
    info.setTypeInfos(rows);
    info.setFileCount(records.size());
    info.setFileTotalSize(ISCollectionOperators::sum(records, u"fileSize"_s));
    return info;
}
