/*
 * Takes the first-run wizard through opening a vault folder that was copied from elsewhere, then
 * checks the files on disk, the catalogue and the installed key. makeBackup() builds a real vault,
 * copies it to m_backup and removes the original, so the backup is the one source left;
 * chooseAndAnswer() picks the folder and answers the copy-or-in-place question. A password then
 * completes the opening, and StoreDelegate stands in for the application by closing and reopening
 * the catalogue on the wizard's calls. The key, the user manager and the main catalogue context
 * are shared by the whole process, so init() and cleanup() reset them around each test.
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "ISVaultFolderCopy.h"
#include "platform/ISStringTable.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISWindow.h"
#include "catalogue/ISAlbum.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "library/ISMediaArrayController.h"
#include "library/MMChildNode.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISVaultMover.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISVolumeInfo.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISWizardController.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using ISVaultFolderCopy::copyFolder;

const QString kPassword = u"backup password"_s;
const QString kAlbumName = u"Trips"_s;

// What the application's delegate does: the catalogue closes before the vault folder changes,
// and opens again at the vault folder recorded afterwards.
struct StoreDelegate : ISWizardControllerDelegate
{
    // The catalogue is already open when the wizard starts, as it is in the running application.
    StoreDelegate() { open(); }
    ~StoreDelegate() override { close(); }
    // A count rather than a flag: tests wait for it to reach 1, and compare it with 0 after a
    // refusal.
    void wizardFinished(ISWizardController *) override { ++finished; }
    void wizardWillMoveVaultAside(ISWizardController *) override { close(); }
    // The folder passed in is not needed, because open() asks ISUserManager for the current
    // folders each time.
    void wizardDidMoveVaultAside(ISWizardController *, const QString &) override { open(); }
    void open()
    {
        // The old stack has to go first. Assigning to the pointer alone would destroy it only
        // after the new stack was built, with two stacks alive at once.
        close();
        stack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                               ISUserManager::applicationFilesDirectory());
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(
            stack->managedObjectContext());
    }
    void close()
    {
        // The data center holds a plain pointer into the stack, so it is cleared before the stack
        // is destroyed. The same order makes a second close() harmless: both steps accept null.
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
        stack.reset();
    }
    // Null between close() and the next open(), so tests use it to tell whether the catalogue is
    // open.
    ISManagedObjectContext *main() const { return stack ? stack->managedObjectContext() : nullptr; }
    std::unique_ptr<ISStoreStack> stack;
    int finished = 0;
};

// Every file under the folder with its bytes' hash, to tell that nothing in it changed.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> result;
    // Hidden has to be asked for, or a dot file added to the folder would go unnoticed.
    QDirIterator entries(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        QFile file(path);
        // Keys are relative paths, so an added, removed or renamed file changes the map too. A
        // file that cannot be opened gets an empty value, which differs from the 32-byte hash of
        // an empty file.
        result.insert(QDir(folder).relativeFilePath(path),
                      file.open(QIODevice::ReadOnly)
                          ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                          : QByteArray());
    }
    return result;
}

// A fixed local disk, wherever the test's folders are.
ISVolumeInfo localDisk(const QString &path)
{
    ISVolumeInfo disk;
    // isRemovableDisk keeps its default here; the stick in detachableDiskIsOnlyCopied() differs
    // from this disk in that flag alone.
    disk.isValid = true;
    disk.rootPath = path;
    disk.fileSystemType = u"ext4"_s;
    return disk;
}

QString keyFilePath()
{
    // Asked for on each call. makeBackup() removes this file to get back to a first start, and
    // opensCopiedVault() checks that it is written again.
    return ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s;
}

} // namespace

// "Open an Existing Vault…" on the first-run screen, with a vault folder copied from elsewhere
// (a backup): opened by copy and in place, every photo, album and favorite there afterwards;
// folders without a vault and wrong passwords refused, with the wizard still usable.
class TestISOpenExistingVault : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just around each function, and
    // cleanup() also after a failed check.
    void init();
    void cleanup();
    void opensCopiedVault_data();
    void opensCopiedVault();
    void refusals_data();
    void refusals();
    void buttonsFitInEachLanguage_data();
    void buttonsFitInEachLanguage();
    void applicationOpensOnItsLibrary();
    void fullDiskDuringTheCopy();
    void detachableDiskIsOnlyCopied();

private:
    // Makes a vault with photos, an album and a favorite, copies its folder to m_backup, and
    // leaves the sandbox as at a first start: no key file, no vault, an empty catalogue open.
    void makeBackup();
    // The folder must lead to m_backup, either directly or as its parent. Afterwards the question
    // is closed and the wizard waits for the vault's password.
    void chooseAndAnswer(ISWizardController &wizard, const QString &folder, bool copy);

    // Replaced for each row; the earlier folder is deleted from disk with its contents when the
    // pointer lets go of it.
    std::unique_ptr<QTemporaryDir> m_folders;
    // Where makeBackup() puts the copy. Set by init(), and moved one level deeper by the row that
    // chooses the parent folder.
    QString m_backup;
    QStringList m_photos;
    // The first two entries of m_photos, while the favorite is the third and the fourth is in
    // neither group. The library, the favorites and the album therefore show 4, 1 and 2 photos.
    QStringList m_members;
    QString m_favorite;
    QString m_albumID;
    // The key's raw bytes from when the vault was made. Finding the same bytes after opening shows
    // that the vault's own key was recovered and not a new one generated.
    QByteArray m_vaultKey;
};

void TestISOpenExistingVault::init()
{
    // A row that opens its vault in place leaves that folder recorded, so the settings and the
    // data location are reset before the folders are removed. reload() comes last, so the user
    // manager takes its state from the emptied folders.
    ISVaultConfig::reset();
    QString error;
    QVERIFY(ISVaultFolders::restoreDataLocation(QString(), &error, QString()));
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::defaultVaultFolder()).removeRecursively();
    ISMediaKey::clear();
    ISUserManager::sharedISUserManager().reload();
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folders->isValid());
    m_backup = m_folders->filePath(u"Stick backup"_s);
    // With a fixed answer, the choices the wizard offers do not depend on the disk that holds the
    // temporary folder.
    ISVolumeInfo::setInspector(localDisk);
}

void TestISOpenExistingVault::cleanup()
{
    // Tests with a StoreDelegate have cleared this already in its destructor; for the others it
    // keeps the context from reaching the next test.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    ISMediaKey::clear();
    ISVolumeInfo::setInspector(nullptr);
}

void TestISOpenExistingVault::makeBackup()
{
    ISUserManager &users = ISUserManager::sharedISUserManager();
    QString error;
    // Registering the user also installs a vault key, which the next line reads.
    QVERIFY2(users.setUsername(u"someone"_s, kPassword, &error), qPrintable(error));
    // Has to be noted here: the key is cleared at the end of this method.
    m_vaultKey = ISMediaKey::vaultKey().value().bytes();
    {
        // The block ends this object's life before copyFolder() runs, so the folder is not copied
        // under a live catalogue.
        ISCheckTestVault vault(ISUserManager::databaseFilesDirectory());
        QVERIFY(vault.main());
        m_photos = vault.importPhotos(4);
        QCOMPARE(m_photos.size(), 4);
        m_albumID = MMUtility::createUUID();
        QVERIFY(vault.addAlbum(kAlbumName, m_albumID));
        m_members = {m_photos[0], m_photos[1]};
        for (const QString &id : std::as_const(m_members))
            QVERIFY(vault.addMembership(id, m_albumID));
        m_favorite = m_photos[2];
        ISDataCenter::sharedISDataCenter()
            ->queryPhotoFile(m_favorite, vault.main())
            ->setFileRating(1);
        // The rating is changed in the context only; without this save the copied catalogue would
        // have no favorite.
        QVERIFY(vault.main()->save());
    }
    QVERIFY(copyFolder(ISVaultFolders::defaultVaultFolder(), m_backup));

    // Another computer: the vault is only in the backup.
    QVERIFY(QFile::remove(keyFilePath()));
    QVERIFY(QDir(ISVaultFolders::defaultVaultFolder()).removeRecursively());
    ISMediaKey::clear();
    // Follows the removals, so that the two checks below describe the folders as they are now.
    users.reload();
    // The premise of the tests: with a registered user or a vault left in the default place, this
    // would not be a first start.
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(!users.hasOrphanedVault());
}

void TestISOpenExistingVault::chooseAndAnswer(ISWizardController &wizard, const QString &folder,
                                              bool copy)
{
    // The question is expected as soon as this call returns, so it is read without waiting.
    wizard.chooseExistingVault(folder);
    QMessageBox *question = wizard.openVaultAlert();
    QVERIFY(question);
    QCOMPARE(question->objectName(), u"openVaultAlert"_s);
    // Copy is the default answer.
    QCOMPARE(question->defaultButton()->text(), qtTrId("IDS_OPEN_VAULT_COPY"));
    const QString answer = copy ? qtTrId("IDS_OPEN_VAULT_COPY") : qtTrId("IDS_OPEN_VAULT_IN_PLACE");
    // The button is found by its translated text, so this works in whichever language is installed
    // when the question opens.
    const QList<QAbstractButton *> buttons = question->buttons();
    const auto button = std::find_if(buttons.cbegin(), buttons.cend(),
                                     [&](QAbstractButton *b) { return b->text() == answer; });
    QVERIFY(button != buttons.cend());
    (*button)->click();
    // The alert may outlive the click by some turns of the event loop, hence the wait.
    QTRY_VERIFY(!wizard.openVaultAlert());
    // Compared with m_backup and not with the chosen folder: given the parent, the wizard has to
    // settle on the vault folder inside it.
    QCOMPARE(wizard.otherVaultFolder(), m_backup);
    QCOMPARE(wizard.copiesOtherVault(), copy);
    // The vault has its password already, so there is nothing to confirm. isVisibleTo() gives an
    // answer even while the wizard itself is not shown, which isVisible() would not.
    QVERIFY(!wizard.secureConfirmPasswordField()->isVisibleTo(&wizard));
}

void TestISOpenExistingVault::opensCopiedVault_data()
{
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("chooseParent"); // the folder that holds the vault folder is chosen
    QTest::newRow("copied into the default place") << true << false;
    QTest::newRow("opened where it is") << false << false;
    QTest::newRow("the folder holding it chosen, opened where it is") << false << true;
}

void TestISOpenExistingVault::opensCopiedVault()
{
    QFETCH(bool, copy);
    QFETCH(bool, chooseParent);
    const QString chosen =
        chooseParent ? m_folders->filePath(u"from the old computer"_s) : m_backup;
    // Must come before makeBackup(), which copies to m_backup. In this row the vault folder
    // carries the bundle identifier as its name and the wizard is given the folder above it.
    if (chooseParent)
        m_backup = chosen + u'/' + ISApplicationInfo::bundleIdentifier();
    makeBackup();
    // Compared later in the copy row only, because a vault used in place may be written to.
    const QMap<QString, QByteArray> backupBefore = contents(m_backup);
    // Declared before the wizard, and so destroyed after it: the wizard keeps a pointer to its
    // delegate.
    StoreDelegate delegate;
    ISWizardController wizard;
    wizard.setDelegate(&delegate);
    QVERIFY(wizard.openVaultButn()->isVisibleTo(&wizard));
    QCOMPARE(wizard.openVaultButn()->text(), qtTrId("IDS_OPEN_EXISTING_VAULT"));

    chooseAndAnswer(wizard, chosen, copy);
    wizard.securePasswordField()->setText(kPassword);
    QVERIFY(wizard.finishButn()->isEnabled());
    wizard.finishButn()->click();
    // The opening continues after click() returns. The wait runs the event loop until the delegate
    // is told, for 20 seconds at most.
    QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 20000);
    QVERIFY(!wizard.isBusy());

    // The key file is written, private, and opens the vault with the vault's password.
    ISUserManager &users = ISUserManager::sharedISUserManager();
    QVERIFY(ISUserManager::isRegistered());
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(keyFilePath()).constData(), &status), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A
    // file readable by others, such as 0644, would fail here.
    QCOMPARE(status.st_mode & 07777, mode_t(0600));
    QCOMPARE(ISMediaKey::vaultKey().value().bytes(), m_vaultKey);
    // The password must not stay in the field once the vault is open.
    QCOMPARE(wizard.securePasswordField()->text(), QString());

    const QString vault = copy ? ISVaultFolders::defaultVaultFolder() : m_backup;
    QCOMPARE(ISVaultFolders::vaultFolder(), vault);
    // The default place is recorded as an empty string; a folder is recorded by path only when the
    // vault is used elsewhere.
    QCOMPARE(ISVaultFolders::recordedVaultFolder(), copy ? QString() : m_backup);
    // A finished opening leaves the mover's marker neither in the vault nor in the application
    // files folder.
    QVERIFY(!QFileInfo::exists(vault + u'/' + QString::fromUtf16(ISVaultMover::kMarkerName)));
    QVERIFY(!QFileInfo::exists(ISUserManager::applicationFilesDirectory() + u'/' +
                               QString::fromUtf16(ISVaultMover::kMarkerName)));
    if (copy)
        QCOMPARE(contents(m_backup), backupBefore);

    // Every photo (its file deciphered), the album with its members, and the favorite.
    ISManagedObjectContext *main = delegate.main();
    QVERIFY(main);
    // The slash keeps a neighbour with the same beginning from passing: "/a/Vault2/x" starts with
    // "/a/Vault" but not with "/a/Vault/".
    QVERIFY(main->persistentStoreCoordinator()->storePath().startsWith(vault + u'/'));
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    for (const QString &id : std::as_const(m_photos)) {
        ISPhotoFile *photo = center->queryPhotoFile(id, main);
        QVERIFY2(photo, qPrintable(id));
        QVERIFY(ISMediaObject::photoObject(*photo).payloadData().has_value());
        // Compares two truth values, so it fails both when the favorite has lost its rating and
        // when another photo has gained one.
        QCOMPARE(photo->fileRating() == 1, id == m_favorite);
    }
    ISAlbum *album = center->queryAlbum(kAlbumName, main);
    QVERIFY(album);
    QStringList members;
    for (ISAlbumFile *member : center->queryAlbumMedia(album->albumID(), main))
        members.append(member->fileID());
    // Both lists are sorted, since the order in which the query returns members is not under test.
    members.sort();
    QStringList expected = m_members;
    expected.sort();
    QCOMPARE(members, expected);

    // The next start opens the same vault with the same password.
    delegate.close();
    ISMediaKey::clear();
    QVERIFY(users.reload());
    QCOMPARE(ISVaultFolders::vaultFolder(), vault);
    bool isCorrect = false;
    // The return value and isCorrect are separate answers, so both are checked.
    QVERIFY(users.verifyPassword(kPassword, &isCorrect));
    QVERIFY(isCorrect);
    QCOMPARE(ISMediaKey::vaultKey().value().bytes(), m_vaultKey);
}

void TestISOpenExistingVault::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("copy");
    // The copy column has no effect in the first two rows, as no question is reached there.
    QTest::newRow("a folder without a vault") << u"empty"_s << true;
    QTest::newRow("a vault of the older kind") << u"older"_s << true;
    QTest::newRow("a wrong password, by copy") << u"wrong"_s << true;
    QTest::newRow("a wrong password, in place") << u"wrong"_s << false;
}

void TestISOpenExistingVault::refusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, copy);
    if (kind == u"wrong"_s) {
        makeBackup();
    } else {
        // Both refused folders hold this subfolder, so its presence alone must not pass for a
        // vault.
        QVERIFY(QDir().mkpath(m_backup + u"/ISF.package"_s));
        // The file stays empty: its presence is enough for the message about the older kind.
        if (kind == u"older"_s) {
            QFile store(m_backup + u"/Hollowfern3.storedata"_s);
            QVERIFY(store.open(QIODevice::WriteOnly));
        }
    }
    const QMap<QString, QByteArray> backupBefore = contents(m_backup);
    StoreDelegate delegate;
    ISWizardController wizard;
    wizard.setDelegate(&delegate);
    // Really shown, at a fixed size, because the width of the message is measured further down.
    wizard.resize(1100, 700);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));

    if (kind != u"wrong"_s) {
        wizard.chooseExistingVault(m_backup);
        // A refused folder leads to no question and is not kept as the choice; the reason appears
        // in the message row instead.
        QVERIFY(!wizard.openVaultAlert());
        QVERIFY(wizard.otherVaultFolder().isEmpty());
        QVERIFY(wizard.passwordTipsField()->isVisibleTo(&wizard));
        const QString reason =
            qtTrId(kind == u"older"_s ? "IDS_OPEN_VAULT_OLDER_KIND" : "IDS_OPEN_VAULT_NONE")
                .arg(QDir::toNativeSeparators(m_backup));
        QCOMPARE(wizard.passwordTipsField()->text(), reason);
    } else {
        chooseAndAnswer(wizard, m_backup, copy);
        wizard.securePasswordField()->setText(u"not the password"_s);
        wizard.finishButn()->click();
        // Waits for the end of the work and not for the delegate, which is not told of a failure.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard.isBusy(), 20000);
        QCOMPARE(wizard.passwordTipsField()->text(), qtTrId("IDS_PASSWORD_INCORRECT"));
        QVERIFY(wizard.passwordTipsField()->isVisibleTo(&wizard));
        // The chosen folder is kept, so the next attempt needs only another password.
        QCOMPARE(wizard.otherVaultFolder(), m_backup);
        // The row is wide enough for the short message: it is not wrapped into a narrow column.
        const QLabel *tips = wizard.passwordTipsField();
        // Lets the pending layout run, so the label has its final width before it is measured.
        QCoreApplication::processEvents();
        QVERIFY2(tips->width() >= tips->fontMetrics().horizontalAdvance(tips->text()),
                 qPrintable(QString::number(tips->width())));
    }

    // Nothing was written, copied or recorded, and the catalogue stays open.
    QCOMPARE(delegate.finished, 0);
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(!QFileInfo::exists(ISVaultFolders::defaultVaultFolder() + u"/vault.key"_s));
    QCOMPARE(ISVaultFolders::recordedVaultFolder(), QString());
    QCOMPARE(ISVaultFolders::vaultFolder(), ISVaultFolders::defaultVaultFolder());
    QVERIFY(!ISMediaKey::isInstalled());
    QCOMPARE(contents(m_backup), backupBefore);
    QVERIFY(delegate.main());

    // The wizard stays usable: the right password opens it, or a new vault starts.
    if (kind == u"wrong"_s) {
        // The same wizard goes on without choosing the folder again.
        wizard.securePasswordField()->setText(kPassword);
        wizard.finishButn()->click();
        QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 20000);
        QCOMPARE(ISMediaKey::vaultKey().value().bytes(), m_vaultKey);
    } else {
        // After a refused folder the wizard still makes new vaults, which is why the confirmation
        // is filled in as well.
        wizard.securePasswordField()->setText(u"a new password"_s);
        wizard.secureConfirmPasswordField()->setText(u"a new password"_s);
        wizard.finishButn()->click();
        QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 20000);
        QVERIFY(ISUserManager::isRegistered());
    }
}

// The application itself: from the first-run screen to its library of the copied vault, with
// every photo, the favorite and the album.
void TestISOpenExistingVault::buttonsFitInEachLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << u"en"_s;
    QTest::newRow("German") << u"de"_s;
}

void TestISOpenExistingVault::buttonsFitInEachLanguage()
{
    QFETCH(QString, language);
    QVERIFY(ISStringTable::install(language));
    // Runs on an early return from a failed check too; otherwise the tests after it would run in
    // the other language.
    const auto english = qScopeGuard([] { ISStringTable::install(u"en"_s); });
    makeBackup();
    ISWizardController wizard;
    wizard.resize(1100, 700);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // Gives the names of visible buttons narrower than their text and margins need, so a failure
    // shows which ones. A button 90 wide with a hint of 120 would be listed.
    const auto clipped = [&wizard] {
        QStringList names;
        const QList<QPushButton *> buttons = wizard.findChildren<QPushButton *>();
        for (const QPushButton *button : buttons)
            if (button->isVisible() && button->width() < button->sizeHint().width())
                names.append(button->objectName());
        return names;
    };
    // The first page, then the page that asks for the chosen vault's password.
    QCoreApplication::processEvents();
    QCOMPARE(clipped(), QStringList());
    // The layout is checked a second time after this, since the password page shows other buttons
    // than the first page.
    chooseAndAnswer(wizard, m_backup, true);
    QCoreApplication::processEvents();
    QVERIFY(wizard.newVaultButn()->isVisible());
    QCOMPARE(clipped(), QStringList());
}

void TestISOpenExistingVault::applicationOpensOnItsLibrary()
{
    GuideWindowController::setShowGuide(false);
    makeBackup();
    ISAppDelegate delegate;
    ISWindow window;
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    // Declared last and so run first: the window lets go of the delegate before either of them is
    // destroyed.
    const auto detach = qScopeGuard([&window] { window.setWindowDelegate(nullptr); });
    window.show();
    delegate.applicationDidFinishLaunching();
    ISWizardController *wizard = window.wizardController();
    QVERIFY(wizard);
    QTRY_VERIFY(wizard->isVisible());

    chooseAndAnswer(*wizard, m_backup, true);
    QTest::keyClicks(wizard->securePasswordField(), kPassword);
    // Return in the field takes the place of the finish button here, so the keyboard path is
    // covered as well.
    QTest::keyClick(wizard->securePasswordField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(window.viewIndex() == ISWindow::LibraryView && !window.isLocked(),
                             20000);

    ISLibraryViewController *library = window.libraryController()->libraryViewController();
    // Reads the ids from the library's own array controller, sorted so that the display order does
    // not matter.
    const auto shown = [library] {
        QStringList ids;
        for (const ISMediaObject &item : library->mediaArrayController()->arrangedObjects())
            ids.append(item.mediaID());
        ids.sort();
        return ids;
    };
    QStringList all = m_photos;
    all.sort();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), all, 20000);
    // The three expected lists differ, so a list left over from the view before cannot satisfy the
    // next comparison.
    library->reload(MMChildNode::Favorites);
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList{m_favorite}, 20000);
    library->reload(MMChildNode::Album, m_albumID);
    QStringList members = m_members;
    members.sort();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), members, 20000);
    QCOMPARE(ISVaultFolders::vaultFolder(), ISVaultFolders::defaultVaultFolder());
}

// The disk fills during the copy: the copy goes, nothing is installed or written, the backup is
// as it was, and once there is room again the same copy opens the vault.
void TestISOpenExistingVault::fullDiskDuringTheCopy()
{
    makeBackup();
    const QMap<QString, QByteArray> backupBefore = contents(m_backup);
    StoreDelegate delegate;
    ISWizardController wizard;
    wizard.setDelegate(&delegate);
    chooseAndAnswer(wizard, m_backup, true);
    wizard.securePasswordField()->setText(kPassword);
    // Covers an early return from a failed check, which would leave the fault armed for later
    // tests.
    const auto disarm = qScopeGuard([] { ISPrivateFiles::clearFaults(); });
    // Aimed at the default vault folder, where the copy goes; the error is the one a full disk
    // gives.
    ISPrivateFiles::injectFault(
        {ISPrivateFiles::Call::Write, 3, ENOSPC, true, ISVaultFolders::defaultVaultFolder()});
    wizard.finishButn()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!wizard.isBusy(), 20000);
    // Cleared here as well as in the guard, because the second attempt below needs working writes.
    ISPrivateFiles::clearFaults();

    QCOMPARE(delegate.finished, 0);
    QVERIFY(wizard.passwordTipsField()->isVisibleTo(&wizard));
    // Looks for the system's error text within the message, which may say more around it.
    QVERIFY2(wizard.passwordTipsField()->text().contains(ISPrivateFiles::errorText(ENOSPC)),
             qPrintable(wizard.passwordTipsField()->text()));
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(!ISMediaKey::isInstalled());
    // Neither a key nor a marker may remain, or the next start could take the partial copy for a
    // vault.
    QVERIFY(!QFileInfo::exists(ISVaultFolders::defaultVaultFolder() + u"/vault.key"_s));
    QVERIFY(!QFileInfo::exists(ISVaultFolders::defaultVaultFolder() + u'/' +
                               QString::fromUtf16(ISVaultMover::kMarkerName)));
    QVERIFY(!QFileInfo::exists(ISUserManager::applicationFilesDirectory() + u'/' +
                               QString::fromUtf16(ISVaultMover::kMarkerName)));
    QCOMPARE(contents(m_backup), backupBefore);
    QVERIFY(delegate.main());

    // Neither folder nor password is entered again, so the wizard must have kept both after the
    // failure.
    wizard.finishButn()->click();
    QTRY_COMPARE_WITH_TIMEOUT(delegate.finished, 1, 20000);
    QCOMPARE(ISMediaKey::vaultKey().value().bytes(), m_vaultKey);
    QVERIFY(ISDataCenter::sharedISDataCenter()->queryPhotoFile(m_photos[0], delegate.main()));
}

// A backup on a stick is copied: it is not offered to be used where it is.
void TestISOpenExistingVault::detachableDiskIsOnlyCopied()
{
    makeBackup();
    // Set after makeBackup() and before the folder is chosen, which is when the wizard decides
    // what to offer.
    ISVolumeInfo::setInspector([](const QString &path) {
        ISVolumeInfo stick;
        stick.isValid = true;
        stick.rootPath = path;
        stick.fileSystemType = u"ext4"_s;
        stick.isRemovableDisk = true;
        return stick;
    });
    const auto restore = qScopeGuard([] { ISVolumeInfo::setInspector(nullptr); });
    ISWizardController wizard;
    wizard.chooseExistingVault(m_backup);
    QMessageBox *question = wizard.openVaultAlert();
    QVERIFY(question);
    // The two-argument arg() fills both places in one pass, so a percent sign and digit within a
    // path is not replaced.
    QCOMPARE(question->text(),
             qtTrId("IDS_OPEN_VAULT_COPY_ONLY")
                 .arg(QDir::toNativeSeparators(m_backup),
                      QDir::toNativeSeparators(ISVaultFolders::defaultVaultFolder())));
    QStringList answers;
    for (QAbstractButton *button : question->buttons())
        answers.append(button->text());
    QVERIFY(!answers.contains(qtTrId("IDS_OPEN_VAULT_IN_PLACE")));
    QCOMPARE(question->defaultButton()->text(), qtTrId("IDS_OPEN_VAULT_COPY"));
    // No delegate is set and no password given: the test ends with the choice and opens nothing.
    question->defaultButton()->click();
    QTRY_VERIFY(!wizard.openVaultAlert());
    QVERIFY(wizard.copiesOtherVault());
}

HF_WIDGETTEST_MAIN(TestISOpenExistingVault)
#include "tst_ISOpenExistingVault.moc"
