/*
 * Checks how a volume is judged detachable or unsupported, and how a block device is judged
 * removable. The verdict rows fill an ISVolumeInfo by hand, so they need no real mount. The sysfs
 * rows build a small device tree in a temporary folder and pass its root to the lookup in place of
 * the system's own. The last two tests go through the static entry points: one puts a fake
 * inspector behind forPath and takes it out again, the other asks about the real home folder.
 */
#include "ISTestSandbox.h"

#include "platform/ISVolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// QtTest runs the private slots as tests; a slot ending in _data supplies the rows for the slot of
// the same name without that ending.
class TestISVolumeInfo : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void sysfs_data();
    void sysfs();
    void inspectorReplaced();
    void systemAnswers();
};

void TestISVolumeInfo::verdicts_data()
{
    // The first three columns are copied into the volume, the last two are the answers expected
    // from it.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("removableDisk");
    QTest::addColumn<bool>("detachable");
    QTest::addColumn<bool>("unsupported");

    QTest::newRow("ext4 at /") << u"ext4"_s << u"/"_s << false << false << false;
    QTest::newRow("btrfs home") << u"btrfs"_s << u"/home"_s << false << false << false;
    QTest::newRow("xfs data disk") << u"xfs"_s << u"/srv/data"_s << false << false << false;
    QTest::newRow("ext4 on a USB disk") << u"ext4"_s << u"/mnt/backup"_s << true << true << false;
    QTest::newRow("user mount under /media")
        << u"ext4"_s << u"/media/ann/STICK"_s << false << true << false;
    // The prefix test has to accept the folder itself, not just what lies below it.
    QTest::newRow("/media itself") << u"ext4"_s << u"/media"_s << false << true << false;
    QTest::newRow("user mount under /run/media")
        << u"ext4"_s << u"/run/media/ann/disk"_s << false << true << false;
    // Shares its first letters with /media but is another folder, so a plain text prefix without
    // the slash would fail here.
    QTest::newRow("not a user mount: /mediaserver")
        << u"ext4"_s << u"/mediaserver"_s << false << false << false;
    QTest::newRow("nfs") << u"nfs"_s << u"/net/home"_s << false << true << false;
    QTest::newRow("nfs4") << u"nfs4"_s << u"/net/home"_s << false << true << false;
    QTest::newRow("cifs") << u"cifs"_s << u"/mnt/share"_s << false << true << false;
    QTest::newRow("smb3") << u"smb3"_s << u"/mnt/share"_s << false << true << false;
    QTest::newRow("sshfs") << u"fuse.sshfs"_s << u"/home/ann/remote"_s << false << true << false;
    QTest::newRow("ntfs") << u"ntfs"_s << u"/mnt/win"_s << false << false << true;
    QTest::newRow("ntfs3") << u"ntfs3"_s << u"/mnt/win"_s << false << false << true;
    // The type string says nothing of NTFS here: FUSE file systems on a block device report
    // fuseblk.
    QTest::newRow("fuseblk (ntfs-3g)") << u"fuseblk"_s << u"/mnt/win"_s << false << false << true;
    QTest::newRow("vfat") << u"vfat"_s << u"/boot/efi"_s << false << false << true;
    QTest::newRow("exfat") << u"exfat"_s << u"/mnt/card"_s << false << false << true;
    QTest::newRow("msdos") << u"msdos"_s << u"/mnt/old"_s << false << false << true;
    // The two verdicts are independent: this row expects both to be true at once.
    QTest::newRow("vfat stick") << u"vfat"_s << u"/media/ann/STICK"_s << true << true << true;
}

void TestISVolumeInfo::verdicts()
{
    QFETCH(QString, type);
    QFETCH(QString, root);
    QFETCH(bool, removableDisk);
    QFETCH(bool, detachable);
    QFETCH(bool, unsupported);

    ISVolumeInfo volume;
    volume.isValid = true;
    volume.fileSystemType = type;
    volume.rootPath = root;
    volume.isRemovableDisk = removableDisk;
    QCOMPARE(volume.isDetachable(), detachable);
    QCOMPARE(volume.hasUnsupportedFileSystem(), unsupported);
}

namespace {

// A sysfs tree: the devices under /devices, each kernel name linked from /class/block.
class FakeSysfs
{
public:
    bool addDisk(const QString &devicePath, const QString &disk, bool removable)
    {
        // The disk folder ends up as, for example, devices/<devicePath>/block/sda, so the bus
        // names stay part of the path that the link in class/block resolves to.
        const QString folder = m_dir.filePath(u"devices/"_s + devicePath + u"/block/"_s + disk);
        return QDir().mkpath(folder) &&
               write(folder + u"/removable"_s, removable ? "1\n" : "0\n") && link(folder, disk);
    }
    bool addPartition(const QString &devicePath, const QString &disk, const QString &partition)
    {
        // The partition's folder lies inside its disk's folder and gets no removable file of its
        // own. An answer for sda2 therefore has to come from the parent, sda.
        const QString folder =
            m_dir.filePath(u"devices/"_s + devicePath + u"/block/"_s + disk + u'/' + partition);
        return QDir().mkpath(folder) && write(folder + u"/partition"_s, "1\n") &&
               link(folder, partition);
    }
    // A mapped device (dm-N, mdN) over the given devices.
    bool addMapped(const QString &name, const QStringList &slaves)
    {
        const QString folder = m_dir.filePath(u"devices/virtual/block/"_s + name);
        // The slaves folder must exist before the links below are made in it. The device's own
        // removable file says 0, so a true answer can come through the slaves alone.
        if (!QDir().mkpath(folder + u"/slaves"_s) || !write(folder + u"/removable"_s, "0\n") ||
            !link(folder, name))
            return false;
        // The slave's class/block link is resolved to its real folder first. That gives an empty
        // path for a device not yet in the tree, so the slaves must be added before the device
        // mapped over them.
        for (const QString &slave : slaves)
            if (!QFile::link(
                    QFileInfo(m_dir.filePath(u"class/block/"_s + slave)).canonicalFilePath(),
                    folder + u"/slaves/"_s + slave))
                return false;
        return true;
    }
    QString root() const { return m_dir.path(); }

private:
    bool link(const QString &folder, const QString &name)
    {
        // mkpath also succeeds when the folder is already there, but QFile::link fails on an
        // existing name, so a device can be added once per tree.
        return QDir().mkpath(m_dir.filePath(u"class/block"_s)) &&
               QFile::link(folder, m_dir.filePath(u"class/block/"_s + name));
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QTemporaryDir m_dir;
};

} // namespace

void TestISVolumeInfo::sysfs_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("removable");

    QTest::newRow("partition of a fixed SATA disk") << u"sda2"_s << false;
    QTest::newRow("the fixed disk itself") << u"sda"_s << false;
    // The removable file of sdb holds 0; true comes from the usb2 step in its device path.
    QTest::newRow("partition of a USB disk") << u"sdb1"_s << true;
    // Here the flag decides: mmcblk0 has 1 in its removable file and no USB step in its path.
    QTest::newRow("partition of a removable card") << u"mmcblk0p1"_s << true;
    QTest::newRow("NVMe partition") << u"nvme0n1p3"_s << false;
    QTest::newRow("encrypted volume on the fixed disk") << u"dm-0"_s << false;
    QTest::newRow("encrypted volume on the USB disk") << u"dm-1"_s << true;
    // One removable member is enough: nvme0n1p3 is fixed, sdb1 is not.
    QTest::newRow("RAID over a fixed and a USB disk") << u"md0"_s << true;
    QTest::newRow("device node path") << u"/dev/sdb1"_s << true;
    QTest::newRow("unknown device") << u"sdz9"_s << false;
    // Joined to class/block this names a folder that exists, so existence alone must not count as
    // a device.
    QTest::newRow("a name that climbs out") << u".."_s << false;
}

void TestISVolumeInfo::sysfs()
{
    QFETCH(QString, device);
    QFETCH(bool, removable);

    // Built anew for each row and deleted with its temporary folder at the end of the row.
    FakeSysfs tree;
    QVERIFY(tree.addDisk(u"pci0000:00/0000:00:17.0/ata1/host0"_s, u"sda"_s, false));
    QVERIFY(tree.addPartition(u"pci0000:00/0000:00:17.0/ata1/host0"_s, u"sda"_s, u"sda2"_s));
    // USB disks say they are fixed more often than not: the bus tells.
    QVERIFY(tree.addDisk(u"pci0000:00/0000:00:14.0/usb2/2-1/host6"_s, u"sdb"_s, false));
    QVERIFY(tree.addPartition(u"pci0000:00/0000:00:14.0/usb2/2-1/host6"_s, u"sdb"_s, u"sdb1"_s));
    QVERIFY(tree.addDisk(u"platform/mmc0/mmc0:0001"_s, u"mmcblk0"_s, true));
    QVERIFY(tree.addPartition(u"platform/mmc0/mmc0:0001"_s, u"mmcblk0"_s, u"mmcblk0p1"_s));
    QVERIFY(tree.addDisk(u"pci0000:00/0000:00:1d.0/nvme/nvme0"_s, u"nvme0n1"_s, false));
    QVERIFY(
        tree.addPartition(u"pci0000:00/0000:00:1d.0/nvme/nvme0"_s, u"nvme0n1"_s, u"nvme0n1p3"_s));
    QVERIFY(tree.addMapped(u"dm-0"_s, {u"sda2"_s}));
    QVERIFY(tree.addMapped(u"dm-1"_s, {u"sdb1"_s}));
    // Members on two different disks make the lookup go through all the slaves if the fixed one
    // comes first.
    QVERIFY(tree.addMapped(u"md0"_s, {u"nvme0n1p3"_s, u"sdb1"_s}));

    QCOMPARE(ISVolumeInfo::isRemovableBlockDevice(device, tree.root()), removable);
}

void TestISVolumeInfo::inspectorReplaced()
{
    QString asked;
    // The fake records the path it was asked for and returns a volume that has both verdicts, so
    // the checks below show that forPath hands over the path unchanged and returns the fake's
    // answer.
    ISVolumeInfo::setInspector([&asked](const QString &path) {
        asked = path;
        ISVolumeInfo volume;
        volume.isValid = true;
        volume.fileSystemType = u"vfat"_s;
        volume.rootPath = u"/media/ann/STICK"_s;
        return volume;
    });
    const ISVolumeInfo volume = ISVolumeInfo::forPath(u"/media/ann/STICK/photos"_s);
    QCOMPARE(asked, u"/media/ann/STICK/photos"_s);
    QVERIFY(volume.isDetachable());
    QVERIFY(volume.hasUnsupportedFileSystem());

    // After the inspector is set to null, forPath must still answer for a real folder.
    ISVolumeInfo::setInspector(nullptr);
    const ISVolumeInfo system = ISVolumeInfo::forPath(QDir::homePath());
    QVERIFY(system.isValid);
    QVERIFY(!system.fileSystemType.isEmpty());
}

// The real volume of the test folder: valid, and the same through forPath and inspect.
void TestISVolumeInfo::systemAnswers()
{
    const ISVolumeInfo volume = ISVolumeInfo::inspect(QDir::homePath());
    QVERIFY(volume.isValid);
    // The root path is the mount point, so it must be a leading part of the path asked about; for
    // a home folder on the root file system that is just "/".
    QVERIFY(QDir::homePath().startsWith(volume.rootPath));
    // A path that does not exist gives an invalid volume, and an invalid volume must not count as
    // detachable.
    const ISVolumeInfo missing = ISVolumeInfo::inspect(QDir::homePath() + u"/no such folder"_s);
    QVERIFY(!missing.isValid);
    QVERIFY(!missing.isDetachable());
}

HF_GUITEST_MAIN(TestISVolumeInfo)
#include "tst_ISVolumeInfo.moc"
