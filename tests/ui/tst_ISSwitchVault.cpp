/*
 * Takes the running application from one vault to another through its own windows: menu,
 * preferences, question, password dialog. initTestCase() makes the other vault once, copies it to
 * a folder and wipes the default place; each data row then builds a new current vault there,
 * starts the application on it and tries the switch with one password. Key, catalogue and user
 * record are process-wide, so every row first sets them back. Both folders are recorded beforehand
 * and compared at the end, whether or not the switch took place.
 */
#include "ISCheckTestVault.h"
#include "ISTestSandbox.h"
#include "ISVaultFolderCopy.h"

#include "app/GuideWindowController.h"
#include "app/ISAppDelegate.h"
#include "app/ISPasswordPanel.h"
#include "app/ISPreferenceController.h"
#include "app/ISPreferenceWindowController.h"
#include "app/ISWindow.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISRecentlyDeleted.h"
#include "library/ISSourceTreeModel.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"
#include "operations/ISVaultActivity.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISVolumeInfo.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using ISVaultFolderCopy::copyFolder;
using ISVaultFolderCopy::vaultFiles;

// Opens the current vault, which every row makes anew; kOtherPassword belongs to the vault made
// once in initTestCase(). They must differ, as the tests tell the vaults apart by which one
// verifies.
const QString kPassword = u"fern-2024"_s;
const QString kOtherPassword = u"the other vault"_s;

// All three are needed: the library can be the chosen view while the lock still covers it.
bool libraryShowing(const ISWindow &window)
{
    return window.viewIndex() == ISWindow::LibraryView && !window.isLocked() &&
           window.libraryController()->isVisible();
}

// Goes through the lock screen's field as a user would. Text left from an earlier try is cleared
// first. False means that the library did not appear within 20 seconds, for whatever reason.
bool unlock(ISWindow &window, const QString &password)
{
    QLineEdit *field = window.lockViewController()->passwordField();
    field->clear();
    QTest::keyClicks(field, password);
    QTest::keyClick(field, Qt::Key_Return);
    return QTest::qWaitFor([&window] { return libraryShowing(window); }, 20000);
}

// A fixed local disk, wherever the test's folders are.
ISVolumeInfo localDisk(const QString &path)
{
    // The same answer for every path, so that a temporary folder on some other file system does
    // not change how the choice of folder is judged.
    ISVolumeInfo disk;
    disk.isValid = true;
    disk.rootPath = path;
    disk.fileSystemType = u"ext4"_s;
    return disk;
}

// The sidebar's album names and whether it shows Recently Deleted, as "Recently Deleted" first.
QStringList sidebar(const ISWindow &window)
{
    const ISSourceTreeModel *model = window.libraryController()
                                         ->libraryViewController()
                                         ->libraryOutlineView()
                                         ->sourceTreeController();
    QStringList rows;
    // The section exists only while something is in it, so its absence from the result is itself a
    // finding.
    if (model->sectionIndex(MMChildNode::RecentlyDeleted).isValid())
        rows.append(u"Recently Deleted"_s);
    const QModelIndex albums = model->sectionIndex(MMChildNode::AlbumsSection);
    for (int row = 0; row < model->rowCount(albums); ++row)
        rows.append(model->index(row, 0, albums).data().toString());
    return rows;
}

bool verifies(const QString &password)
{
    bool isCorrect = false;
    // Both parts count: the returned value and the verdict in isCorrect, which starts as false so
    // that a check that could not be made is no match.
    return ISUserManager::sharedISUserManager().verifyPassword(password, &isCorrect) && isCorrect;
}

} // namespace

// Preferences > Account > Choose with a folder that holds another vault: after the question and
// that vault's password the application runs on it, with its password; the current vault stays
// where it is, untouched. A wrong password changes nothing.
class TestISSwitchVault : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesAfterItsPassword_data();
    void switchesAfterItsPassword();

private:
    // Lives as long as the test object, so the other vault, and the damaged copy made from it, are
    // there for all rows.
    QTemporaryDir m_folders;
    QString m_other;
    // The ids of the three imported photos, looked up again after the switch.
    QStringList m_otherPhotos;
    // The key's bytes as they were when the vault was made, to show that the switch brings in that
    // very key.
    QByteArray m_otherKey;
};

void TestISSwitchVault::initTestCase()
{
    ISVaultConfig::reset();
    GuideWindowController::setShowGuide(false);
    QVERIFY(m_folders.isValid());
    m_other = m_folders.filePath(u"other vault"_s);

    // Another vault, made here and kept only in its folder.
    ISUserManager &users = ISUserManager::sharedISUserManager();
    QString error;
    QVERIFY2(users.setUsername(ISCurrentUser::loginName(), kOtherPassword, &error),
             qPrintable(error));
    // Read now, while the new vault's key is in memory; it is cleared at the end of this function.
    m_otherKey = ISMediaKey::vaultKey().value().bytes();
    {
        // The inner block closes the catalogue before its folder is copied.
        ISCheckTestVault vault(ISUserManager::databaseFilesDirectory());
        m_otherPhotos = vault.importPhotos(3);
        QCOMPARE(m_otherPhotos.size(), 3);
        QVERIFY(vault.addAlbum(u"Over there"_s, u"album-there"_s));
    }
    QVERIFY(copyFolder(ISVaultFolders::defaultVaultFolder(), m_other));
    // With this file, the default folder and the key gone, reload() leaves no user behind, and the
    // first row can set one up as on a new machine.
    QVERIFY(QFile::remove(ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s));
    QVERIFY(QDir(ISVaultFolders::defaultVaultFolder()).removeRecursively());
    ISMediaKey::clear();
    users.reload();
}

// The four rows that must not switch each stop at a different point: two at the password, one at
// the catalogue behind a correct password, one because the vault has become busy.
void TestISSwitchVault::switchesAfterItsPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("switches");
    QTest::addColumn<bool>("damagedCatalogue");
    QTest::addColumn<bool>("busyMeanwhile"); // an import begins while the password is checked
    QTest::newRow("a wrong password") << u"not a password"_s << false << false << false;
    QTest::newRow("the current vault's password") << kPassword << false << false << false;
    QTest::newRow("its password, its catalogue damaged")
        << kOtherPassword << false << true << false;
    QTest::newRow("its password, an import begun meanwhile")
        << kOtherPassword << false << false << true;
    QTest::newRow("the other vault's password") << kOtherPassword << true << false << false;
}

void TestISSwitchVault::switchesAfterItsPassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, switches);
    QFETCH(bool, damagedCatalogue);
    QFETCH(bool, busyMeanwhile);
    QString other = m_other;
    if (damagedCatalogue) {
        other = m_folders.filePath(u"damaged vault"_s);
        // Clears what an earlier run of the row may have left, so that the copy starts from
        // nothing.
        QDir(other).removeRecursively();
        QVERIFY(copyFolder(m_other, other));
        // The write-ahead log goes too, since SQLite could take sound pages from it.
        QFile::remove(other + u"/Hollowfern3.storedata-wal"_s);
        QFile store(other + u"/Hollowfern3.storedata"_s);
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 bytes without a SQLite header. The rest of the copy is whole, so its password is
        // accepted and the failure comes only on opening the catalogue.
        QVERIFY(store.write(QByteArray(8192, '\x7f')) == 8192);
    }

    // The current vault, with photos of its own.
    QString error;
    // Goes back to the default place before that folder is emptied, because a preceding row may
    // have left the application on the other vault.
    QVERIFY(ISVaultFolders::restoreDataLocation(QString(), &error, QString()));
    QDir(ISVaultFolders::defaultVaultFolder()).removeRecursively();
    QFile::remove(ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s);
    ISMediaKey::clear();
    ISUserManager &users = ISUserManager::sharedISUserManager();
    users.reload();
    QVERIFY(users.setUsername(ISCurrentUser::loginName(), kPassword, &error));
    const QByteArray currentKey = ISMediaKey::vaultKey().value().bytes();
    QStringList currentPhotos;
    {
        ISCheckTestVault vault(ISUserManager::databaseFilesDirectory());
        currentPhotos = vault.importPhotos(2);
        QCOMPARE(currentPhotos.size(), 2);
        QVERIFY(vault.addAlbum(u"Only here"_s, u"album-here"_s));
        ISError deleted;
        // One of the two photos is put among the recently deleted, so that this vault's sidebar
        // has a section which the other's lacks.
        QVERIFY2(ISDataCenter::sharedISDataCenter()->setDeletionDate(
                     {currentPhotos[1]}, ISRecentlyDeleted::now(), vault.main(), &deleted),
                 qPrintable(deleted.description));
    }
    const QString current = ISVaultFolders::vaultFolder();
    // Taken once the block above has closed the catalogue and before the application opens it. The
    // comparison at the end is against these contents.
    const QMap<QString, QByteArray> currentFiles = vaultFiles(current);
    const QMap<QString, QByteArray> otherFiles = vaultFiles(other);
    // The application is to start locked, so the key left from making the vault must not be there.
    ISMediaKey::clear();
    users.reload();

    ISAppDelegate delegate;
    ISWindow window;
    ISPreferenceController preferences;
    preferences.setMainWindow(&window);
    // The preferences only know this function; the switch itself is done by the delegate, which
    // both the window and the preferences share.
    preferences.setVaultSwitcher([&delegate](const QString &folder, QString *switchError) {
        return delegate.switchVaultFolder(folder, switchError);
    });
    delegate.setPreferenceController(&preferences);
    delegate.setWindow(&window);
    window.setWindowDelegate(&delegate);
    ISVolumeInfo::setInspector(localDisk);
    // Runs on every way out, failed checks included, and before the window and the delegate are
    // destroyed, as it is declared after them. Without it the window would keep a pointer to a
    // delegate that is gone.
    const auto detach = qScopeGuard([&window] {
        ISVolumeInfo::setInspector(nullptr);
        ISSlideshowWindow::stopAll();
        window.setWindowDelegate(nullptr);
    });
    window.show();
    QApplication::setActiveWindow(&window);
    delegate.applicationDidFinishLaunching();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(unlock(window, kPassword));
    // The sidebar shows this vault's album and Recently Deleted, which is selected.
    ISLibraryOutlineView *outline =
        window.libraryController()->libraryViewController()->libraryOutlineView();
    outline->expand(outline->sourceTreeController()->sectionIndex(MMChildNode::AlbumsSection));
    const QStringList currentSidebar{u"Recently Deleted"_s, u"Only here"_s};
    QTRY_COMPARE(sidebar(window), currentSidebar);
    // Selected on purpose: the other vault has no such section, so a successful switch has to move
    // the selection elsewhere.
    outline->setCurrentIndex(
        outline->sourceTreeController()->sectionIndex(MMChildNode::RecentlyDeleted));
    QTRY_COMPARE(window.libraryController()->libraryViewController()->selectedSourceType(),
                 int(ISLibraryLoader::RecentlyDeletedSource));

    window.menuItem(ISMenuAction::ShowPreference)->trigger();
    ISPreferenceWindowController *prefs = preferences.preferenceWindowController();
    QVERIFY(QTest::qWaitForWindowExposed(prefs));
    QVERIFY(prefs->selectPane(u"ACCOUNT"_s));
    ISPasswordPanel *account = preferences.passwordPanel();
    account->chooseDataLocation(other);

    // The question says that the current vault stays where it is; nothing moves.
    QMessageBox *question = account->alert();
    QVERIFY(question);
    QCOMPARE(question->objectName(), u"switchVaultQuestion"_s);
    QVERIFY(question->text().contains(QDir::toNativeSeparators(current)));
    // Choosing a folder can also mean moving the vault there; a folder that already holds one must
    // not start that.
    QVERIFY(!account->vaultMover()->isRunning());
    const QList<QAbstractButton *> buttons = question->buttons();
    // Looked up by its label, because the order of a message box's buttons differs between
    // platforms.
    const auto use = std::find_if(buttons.cbegin(), buttons.cend(), [](QAbstractButton *b) {
        return b->text() == qtTrId("IDS_SWITCH_VAULT");
    });
    QVERIFY(use != buttons.cend());
    (*use)->click();

    ISPasswordWindowController *dialog = account->otherVaultPasswordWindow();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->descField()->text().contains(QDir::toNativeSeparators(other)));
    QTest::keyClicks(dialog->secureField(), typed);
    QTest::keyClick(dialog->secureField(), Qt::Key_Return);
    // The check's answer comes through the event loop, after this.
    std::optional<ISVaultActivity::Scope> import;
    // The password has been sent but its answer not yet handled, so the import starts after any
    // check made at the outset. The switch must look again just before it acts.
    if (busyMeanwhile)
        import.emplace();

    // Remembered before the event loop runs; if the same context is still there later, the
    // catalogue was not closed and opened again.
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (!switches) {
        QTRY_VERIFY_WITH_TIMEOUT(dialog->wrongPasswordField()->isVisible(), 20000);
        QVERIFY(!dialog->isChecking());
        // The reason put in place of %1 depends on how the opening failed, so only the text before
        // it is compared.
        if (damagedCatalogue)
            QVERIFY(dialog->wrongPasswordField()->text().startsWith(
                qtTrId("IDS_SWITCH_VAULT_FAILED").section(u"%1"_s, 0, 0)));
        else if (busyMeanwhile)
            QCOMPARE(dialog->wrongPasswordField()->text(),
                     qtTrId("IDS_SWITCH_VAULT_FAILED").arg(qtTrId("IDS_VAULT_MOVE_BUSY")));
        else
            QCOMPARE(dialog->wrongPasswordField()->text(), qtTrId("IDS_PASSWORD_INCORRECT"));
        // Everything as it was: the vault, its key, its password, its photos.
        QCOMPARE(ISVaultFolders::vaultFolder(), current);
        // Empty, as no folder but the default one has been recorded; an aborted switch that had
        // already written its choice would show here and take effect at the next start.
        QCOMPARE(ISVaultFolders::recordedVaultFolder(), QString());
        QCOMPARE(ISMediaKey::vaultKey().value().bytes(), currentKey);
        QCOMPARE(ISDataCenter::sharedISDataCenter()->mainManagedObjectContext(), main);
        QVERIFY(ISDataCenter::sharedISDataCenter()->queryPhotoFile(currentPhotos[0], main));
        // Checked both ways, so a user record replaced halfway would be noticed even though the
        // key in memory is still the old one.
        QVERIFY(verifies(kPassword));
        QVERIFY(!verifies(kOtherPassword));
        import.reset();
        dialog->cancelButn()->click();
        QTRY_VERIFY(!account->otherVaultPasswordWindow());
        QCOMPARE(ISVaultFolders::vaultFolder(), current);
        QCOMPARE(sidebar(window), currentSidebar);
    } else {
        // On success the dialog goes away by itself; on failure it stays open with its message, so
        // this wait would run out.
        QTRY_VERIFY_WITH_TIMEOUT(!account->otherVaultPasswordWindow(), 20000);
        QCOMPARE(ISVaultFolders::vaultFolder(), m_other);
        QCOMPARE(account->databasePathField()->text(), QDir::toNativeSeparators(m_other));
        QCOMPARE(ISMediaKey::vaultKey().value().bytes(), m_otherKey);
        // Fetched again, because the pointer from before belongs to the catalogue of the vault
        // just left.
        main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
        // The slash keeps a neighbouring folder whose name merely begins the same from matching.
        QVERIFY(main->persistentStoreCoordinator()->storePath().startsWith(m_other + u'/'));
        for (const QString &id : std::as_const(m_otherPhotos)) {
            ISPhotoFile *photo = ISDataCenter::sharedISDataCenter()->queryPhotoFile(id, main);
            QVERIFY2(photo, qPrintable(id));
            // The row in the catalogue is not enough: reading the payload shows that the file is
            // found in the new folder and that the new key deciphers it.
            QVERIFY(ISMediaObject::photoObject(*photo).payloadData().has_value());
        }
        QVERIFY(!ISDataCenter::sharedISDataCenter()->queryPhotoFile(currentPhotos[0], main));
        // The sidebar names that vault's albums only, and it has no Recently Deleted; the
        // library shows its photos.
        QTRY_COMPARE(sidebar(window), QStringList{u"Over there"_s});
        ISLibraryViewController *library = window.libraryController()->libraryViewController();
        // The selected Recently Deleted section has vanished with the old vault, and the selection
        // falls back to all photos, whose count is the other vault's three.
        QTRY_COMPARE(library->selectedSourceType(), int(ISLibraryLoader::AllMediaSource));
        QTRY_COMPARE(library->mediaArrayController()->count(), int(m_otherPhotos.size()));
        // The app's password is now that vault's.
        QVERIFY(verifies(kOtherPassword));
        // The old password must stop working, or the application would open one vault with the
        // password of another.
        QVERIFY(!verifies(kPassword));
        // Locked and opened again with it.
        prefs->close();
        window.lockScreen(false);
        // Goes through the lock screen once more, since the checks above ask the user manager
        // directly and do not show that the window follows it.
        QVERIFY(unlock(window, kOtherPassword));
    }
    // The current vault stays where it was, untouched; the other one too.
    QCOMPARE(vaultFiles(current), currentFiles);
    // In the damaged row `other` is the damaged copy, so a failed opening may not repair or add
    // anything there either.
    QCOMPARE(vaultFiles(other), otherFiles);
}

HF_WIDGETTEST_MAIN(TestISSwitchVault)
#include "tst_ISSwitchVault.moc"
