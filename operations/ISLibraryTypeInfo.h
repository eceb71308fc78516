#pragma once

#include <QImage>
#include <QString>

// One row of the library statistics: a file type, its display name and the description of its
// photos ("<total size> <count> <photo|photos>"). A plain value; made on the gathering thread,
// read on the main thread, which also sets the icon.
class ISLibraryTypeInfo
{
public:
    const QString &typeIdentifier() const { return m_typeIdentifier; }
    void setTypeIdentifier(const QString &value) { m_typeIdentifier = value; }
    // Null until set on the main thread (icons are drawn into pixmaps there).
    const QImage &infoImage() const { return m_infoImage; }
    void setInfoImage(const QImage &value) { m_infoImage = value; }
    const QString &infoName() const { return m_infoName; }
    void setInfoName(const QString &value) { m_infoName = value; }
    const QString &infoDesc() const { return m_infoDesc; }
    void setInfoDesc(const QString &value) { m_infoDesc = value; }
    qint64 fileCount() const { return m_fileCount; }
    void setFileCount(qint64 value) { m_fileCount = value; }
    qint64 fileTotalSize() const { return m_fileTotalSize; }
    void setFileTotalSize(qint64 value) { m_fileTotalSize = value; }

    // The desktop's icon for files of the type. Main thread only.
    static QImage infoImage(const QString &typeIdentifier);

private:
    QString m_typeIdentifier;
    QImage m_infoImage;
    QString m_infoName;
    QString m_infoDesc;
    qint64 m_fileCount = 0;
    qint64 m_fileTotalSize = 0;
};
