#include "platform/ISVolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace {

ISVolumeInfo::Inspector &installedInspector()
{
    static ISVolumeInfo::Inspector inspector;
    return inspector;
}

QString lowerType(const ISVolumeInfo &volume)
{
    return volume.fileSystemType.trimmed().toLower();
}

// The sysfs entry of a block device by its kernel name, followed to the disks under it.
bool removableByName(const QString &name, const QString &sysfs, int depth)
{
    // A stack of mapped devices is never this deep; the bound keeps a looping tree harmless.
    if (depth > 8 || name.isEmpty() || name.contains(u'/') || name == ".."_L1 || name == "."_L1)
        return false;
    const QString real = QFileInfo(sysfs + u"/class/block/"_s + name).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(sysfs + u'/'))
        return false;
    // A disk on a USB bus sits below a "usbN" node of the device tree.
    if (real.mid(sysfs.size()).contains("/usb"_L1))
        return true;
    // A partition's disk is the folder above it.
    const QString disk = QFileInfo::exists(real + u"/partition"_s) ? QFileInfo(real).path() : real;
    QFile removable(disk + u"/removable"_s);
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return true;
    const QStringList slaves =
        QDir(real + u"/slaves"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &slave : slaves)
        if (removableByName(slave, sysfs, depth + 1))
            return true;
    return false;
}

} // namespace

bool ISVolumeInfo::isDetachable() const
{
    return isRemovableDisk || isUserMount() || isNetwork();
}

bool ISVolumeInfo::isNetwork() const
{
    static const QStringList types{u"nfs"_s,   u"nfs4"_s,  u"cifs"_s,      u"smb3"_s,
                                   u"smbfs"_s, u"sshfs"_s, u"fuse.sshfs"_s};
    return types.contains(lowerType(*this));
}

bool ISVolumeInfo::isUserMount() const
{
    return rootPath == "/media"_L1 || rootPath.startsWith("/media/"_L1) ||
           rootPath.startsWith("/run/media/"_L1);
}

bool ISVolumeInfo::hasUnsupportedFileSystem() const
{
    static const QStringList noPrivateModes{u"vfat"_s, u"exfat"_s, u"msdos"_s};
    const QString type = lowerType(*this);
    // NTFS through the kernel ("ntfs", "ntfs3") or a FUSE driver ("fuseblk", "fuse.ntfs-3g").
    return type.contains("ntfs"_L1) || type == "fuseblk"_L1 || noPrivateModes.contains(type);
}

ISVolumeInfo ISVolumeInfo::forPath(const QString &path)
{
    const Inspector &inspector = installedInspector();
    return inspector ? inspector(path) : inspect(path);
}

void ISVolumeInfo::setInspector(Inspector inspector)
{
    installedInspector() = std::move(inspector);
}

ISVolumeInfo ISVolumeInfo::inspect(const QString &path, const QString &sysfsRoot)
{
    const QStorageInfo storage(path);
    ISVolumeInfo volume;
    volume.isValid = storage.isValid();
    if (!volume.isValid)
        return volume;
    volume.rootPath = storage.rootPath();
    volume.device = QString::fromLocal8Bit(storage.device());
    volume.fileSystemType = QString::fromLatin1(storage.fileSystemType());
    if (volume.device.startsWith("/dev/"_L1))
        volume.isRemovableDisk =
            isRemovableBlockDevice(volume.device, sysfsRoot.isEmpty() ? u"/sys"_s : sysfsRoot);
    return volume;
}

bool ISVolumeInfo::isRemovableBlockDevice(const QString &device, const QString &sysfsRoot)
{
    const QString sysfs = QFileInfo(sysfsRoot).canonicalFilePath();
    if (sysfs.isEmpty())
        return false;
    // "/dev/mapper/x" and "/dev/disk/by-uuid/..." are links to the kernel's node.
    QString name = device;
    if (device.startsWith(u'/')) {
        const QString node = QFileInfo(device).canonicalFilePath();
        name = QFileInfo(node.isEmpty() ? device : node).fileName();
    }
    return removableByName(name, sysfs, 0);
}
