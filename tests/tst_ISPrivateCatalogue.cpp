/*
 * Runs two vault sessions and then searches the files on disk for the names the catalogue was
 * given. One session imports photos into a new vault with a vault key; the other starts from an
 * older vault without one, gets the key at the unlock and has the sealer seal the stored records.
 * Both also read the names back through the catalogue, so a store that simply lost them would not
 * pass. The key, the configuration and the data centre are shared by the whole process, so each
 * test is framed by a reset.
 */
#include "ISImportTestHelpers.h"
#include "ISKeyFileTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISCatalogueSeal.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISImportController.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ISVaultSealer.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace ISImportTest;
using namespace ISKeyFileTest;

namespace {

// The texts belong to different fields, so a hit points to what was written out: the folder is
// part of the original path, the album gives the album name, the photo the display name and the
// type the UTI.
const QString kFolder = u"Trip to Lisbon"_s;
const QString kAlbum = u"Divorce Evidence"_s;
const QString kPhoto = u"Lisbon harbour"_s;
const QString kType = u"public.jpeg"_s;

// Records the successful end alone. A failed or cancelled import leaves finished false, and the
// test stops on that.
class Done : public ISImportControllerDelegate
{
public:
    void importFinished(ISImportController *) override { finished = true; }
    void importCanceled(ISImportController *) override {}
    void importFailed(ISImportController *, const ISError &) override {}
    bool finished = false;
};

// Every file under the home folder (the vault folder, the store's files and the settings among
// them) that holds one of the texts, in UTF-8 or UTF-16, with the text found.
QStringList filesTelling(const QStringList &texts)
{
    QStringList found;
    // Without the hidden flag the iterator would pass over dot files, and a name left in one would
    // go unnoticed.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = readBytes(path);
        for (const QString &text : texts) {
            // utf16() gives units of two bytes in the machine's byte order, hence twice the size:
            // the 14 characters of the photo name make 28 bytes.
            const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            if (bytes.contains(text.toUtf8()) || bytes.contains(utf16))
                found.append(path + u": "_s + text);
        }
    }
    return found;
}

} // namespace

// The end of it all: after a session of a vault with a vault key, nothing on disk tells what its
// photos are or where they came from.
class TestISPrivateCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void importTellsNothingOnDisk();
    void upgradedVaultTellsNothingOnDisk();
};

void TestISPrivateCatalogue::init()
{
    // The state in memory and the folders are cleared first. The manager reloads last, so that it
    // sees the emptied state and not that of the previous test.
    ISMediaKey::clear();
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
}

void TestISPrivateCatalogue::cleanup()
{
    // A failed check returns from a test at once, and the upgrade test does not reset the context
    // itself, so the shared data centre is made to let go of it here.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    ISMediaKey::clear();
}

void TestISPrivateCatalogue::importTellsNothingOnDisk()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"a long pass phrase"_s));
    // Guards the premise: if no vault key were required, the search below would say nothing about
    // a sealed vault.
    QVERIFY(ISMediaKey::isVaultKeyRequired());
    // The photos come from outside the home folder, which is searched.
    QTemporaryDir sources;
    // The album is expected to take the name of the inner folder. The outer one then turns up in
    // the original paths alone.
    const QString folder = sources.filePath(kFolder + u'/' + kAlbum);
    for (int i = 1; i <= 3; ++i)
        QVERIFY(writeJpeg(folder + u"/%1 %2.jpg"_s.arg(kPhoto).arg(i), 32, 24, i));
    {
        // The stack lives in an inner block, so it has shut down and been destroyed before the
        // files are searched.
        ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                           ISUserManager::applicationFilesDirectory());
        ISManagedObjectContext *main = stack.managedObjectContext();
        QVERIFY(main);
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
        Done done;
        ISImportController controller;
        controller.setDelegate(&done);
        controller.setAlbumForEachFolder(true);
        controller.import({QUrl::fromLocalFile(folder)}, true);
        // Nothing waits before this check, so import() has to finish the import before it returns.
        QVERIFY(done.finished);
        QCOMPARE(controller.result().size(), 3);
        QCoreApplication::sendPostedEvents();

        // The library sees every name.
        const QList<ISAlbum *> albums = main->fetch<ISAlbum>();
        QCOMPARE(albums.size(), 1);
        QCOMPARE(albums.constFirst()->albumName(), kAlbum);
        const QList<ISPhotoFile *> photos = main->fetch<ISPhotoFile>();
        QCOMPARE(photos.size(), 3);
        QVERIFY(photos.constFirst()->fileDisplayName().startsWith(kPhoto));
        QVERIFY(photos.constFirst()->fileOriginalPath().contains(kFolder));
        QCOMPARE(photos.constFirst()->fileUTI(), kType);
        QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
        // The data centre must forget the context before the stack that handed it out goes out of
        // scope.
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    }
    // A missing store would hold no names either, so its presence is checked before the search can
    // count for anything.
    QVERIFY(QFileInfo::exists(ISUserManager::databaseFilesDirectory() + u'/' +
                              QString::fromUtf16(ISPersistentStoreCoordinator::kStoreFileName)));
    QCOMPARE(filesTelling({kFolder, kAlbum, kPhoto, kType}), QStringList());
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);
}

void TestISPrivateCatalogue::upgradedVaultTellsNothingOnDisk()
{
    // A vault of the older kind: its password record, and a catalogue with plain names.
    const QString fixture = QStringLiteral(HF_TEST_DATA_DIR) + u"/old-vault"_s;
    // Just the key file is copied from the fixture; the catalogue is built below. The manager must
    // find no vault key in it, or the unlock would have nothing to upgrade.
    QVERIFY(writeBytes(keyFilePath(), readBytes(fixture + u"/support/Hollowfern.USD"_s)));
    manager().reload();
    QVERIFY(!manager().hasVaultKey());
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    for (int i = 0; i < 3; ++i) {
        auto *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(u"P%1"_s.arg(i));
        record->setFileDisplayName(u"%1 %2.jpg"_s.arg(kPhoto).arg(i));
        // The arg() with two texts fills %1 and %2 in one step and the next one fills %3, so
        // record 2 gets /home/someone/Trip to Lisbon/Lisbon harbour 2.jpg.
        record->setFileOriginalPath(u"/home/someone/%1/%2 %3.jpg"_s.arg(kFolder, kPhoto).arg(i));
        record->setFileUTI(kType);
        record->setFileFormat(ISMediaCipher::Sealed); // no file to seal: the values alone
    }
    QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(kAlbum, u"A1"_s, main));
    // Saving puts the plain names on disk. The check after it also proves that filesTelling() can
    // find a name at all, without which the empty result at the end would mean little.
    QVERIFY(main->save());
    QVERIFY(!filesTelling({kAlbum}).isEmpty()); // what the upgrade must take away

    // The unlock gives it its vault key; the sealer seals what the catalogue holds.
    ISUserManager::setVaultKeyPreparer(
        [main] { return ISVaultSealer::markConfiguredKeyFiles(main); });
    // The preparer is held by ISUserManager and captures main. The guard is declared after the
    // stack and so destroyed before it, which removes the preparer while the context is still
    // there.
    const auto forget = qScopeGuard([] { ISUserManager::setVaultKeyPreparer({}); });
    QVERIFY(verifies(u"old-fern-1"_s));
    QVERIFY(ISMediaKey::isInstalled());
    {
        ISVaultSealer sealer;
        QSignalSpy finished(&sealer, &ISVaultSealer::finished);
        sealer.start();
        // The sealer may have finished inside start(), and wait() notices later signals only, so
        // the spy is looked at first. Otherwise it allows ten seconds.
        QVERIFY(!finished.isEmpty() || finished.wait(10000));
    }
    // The search follows the stack's shutdown, as in the import test, but here the stack object
    // stays in scope because the catalogue is read once more.
    QCOMPARE(stack.applicationShouldTerminate(), ISStoreStack::TerminateReply::TerminateNow);
    QCOMPARE(filesTelling({kFolder, kAlbum, kPhoto, kType}), QStringList());

    // And the catalogue still knows them.
    ISManagedObjectContext reader(main);
    const QList<ISPhotoFile *> photos = reader.fetch<ISPhotoFile>();
    QCOMPARE(photos.size(), 3);
    // Index 2 is the last record made above, named with i = 2. This relies on the fetch returning
    // the records in the order they were inserted.
    QCOMPARE(photos.at(2)->fileDisplayName(), kPhoto + u" 2.jpg"_s);
    QCOMPARE(reader.fetch<ISAlbum>().constFirst()->albumName(), kAlbum);
    QCOMPARE(ISCatalogueSeal::failureCount(), 0);
}

HF_GUITEST_MAIN(TestISPrivateCatalogue)

#include "tst_ISPrivateCatalogue.moc"
