#pragma once

#include "operations/ISLibraryTypeInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

class ISManagedObjectContext;

// The statistics of the whole vault: the number of photos, their total size, and one row per
// file type in display order. A plain value; `gather` runs on a background thread in a context
// of that thread.
class ISLibraryInfo
{
public:
    const QList<ISLibraryTypeInfo> &typeInfos() const { return m_typeInfos; }
    void setTypeInfos(const QList<ISLibraryTypeInfo> &value) { m_typeInfos = value; }
    qint64 fileCount() const { return m_fileCount; }
    void setFileCount(qint64 value) { m_fileCount = value; }
    qint64 fileTotalSize() const { return m_fileTotalSize; }
    void setFileTotalSize(qint64 value) { m_fileTotalSize = value; }

    // Fetches every photo record once and groups them by type in memory. A failed fetch (or no
    // context) reads as an empty vault. Thread: that of the context. Icons are not set.
    static ISLibraryInfo gather(ISManagedObjectContext *context);
    // Display order of type identifiers: "public.jpeg" first, the rest case-insensitively.
    static QStringList sortedTypeIdentifiers(QStringList typeIdentifiers);

private:
    QList<ISLibraryTypeInfo> m_typeInfos;
    qint64 m_fileCount = 0;
    qint64 m_fileTotalSize = 0;
};
