#pragma once

#include <QString>

#include <functional>

// What the vault needs to know of the volume a folder lives on before it may keep the vault
// there: whether the user can detach it, and whether its file system keeps the vault's private
// modes. forPath() asks the system through QStorageInfo and /sys; tests put an inspector of their
// own in its place.
//
// A value type. forPath() and setInspector() are for the main thread; inspect() and the checks
// may run on any thread.
struct ISVolumeInfo
{
    bool isValid = false;
    QString rootPath;       // where the volume is mounted
    QString device;         // "/dev/sda1", "server:/export", ...
    QString fileSystemType; // as the mount table names it: "ext4", "vfat", "fuse.sshfs", ...
    // The backing disk says it is removable, or it hangs on a USB bus.
    bool isRemovableDisk = false;

    // Volumes the user can detach: a removable or USB disk, a user mount (under /media or
    // /run/media) or a network file system.
    bool isDetachable() const;
    bool isNetwork() const;
    bool isUserMount() const;
    // File systems the vault cannot live on: NTFS in any form, and those that cannot keep the
    // modes 0700 and 0600 (FAT, exFAT).
    bool hasUnsupportedFileSystem() const;

    // The volume of the path, from the inspector in place.
    static ISVolumeInfo forPath(const QString &path);
    using Inspector = std::function<ISVolumeInfo(const QString &path)>;
    // Replaces the system's inspector; a null one puts it back.
    static void setInspector(Inspector inspector);

    // The system's answer: the mount from QStorageInfo, the disk from sysfsRoot ("/sys").
    static ISVolumeInfo inspect(const QString &path, const QString &sysfsRoot = QString());
    // Whether the block device (a node such as "/dev/sdb1", or a name such as "sdb1") is, or is
    // made of, a removable or USB disk, as the sysfs tree under sysfsRoot tells. Device-mapper
    // and RAID devices are followed to the disks under them.
    static bool isRemovableBlockDevice(const QString &device, const QString &sysfsRoot);
};
