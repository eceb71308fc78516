/*
 * Runs vault moves inside the test process, with faults, stops and refusals, and checks that one
 * complete vault is left. The Vault helper makes enciphered photos, keeps their plain bytes and
 * plays the application's part of switching to the store at the new place. Most tests set a
 * switcher or step hook on a mover, call moveTo and wait for the finished signal, whose values are
 * success, stopped and error text. The photos are then compared in the store that is open and in
 * one freshly opened from the recorded location.
 */
#include "ISTestSandbox.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "operations/ISVaultActivity.h"
#include "operations/ISVaultMover.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISPrivateFiles.h"
#include "platform/ISPropertyList.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Step = ISVaultMover::Step;

// The vault is a subfolder of the location, named by the bundle identifier. Records hold the
// location in fileStorage but this folder in their file paths, so the two must not be mixed up.
QString bundleFolder(const QString &location)
{
    return location + u'/' + ISApplicationInfo::bundleIdentifier();
}

QString supportMarker()
{
    return ISUserManager::applicationFilesDirectory() + u'/' +
           QString::fromUtf16(ISVaultMover::kMarkerName);
}

// The vault at the data location as imports leave it, its store open as the application's.
class Vault
{
public:
    Vault() { open(); }
    // This body runs before m_stack is destroyed, so the data centre has dropped the context by
    // the time its stack goes.
    ~Vault() { ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr); }

    bool open()
    {
        auto stack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                                    ISUserManager::applicationFilesDirectory());
        ISManagedObjectContext *context = stack->managedObjectContext();
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(context);
        m_stack = std::move(stack);
        return context != nullptr;
    }
    ISManagedObjectContext *main() const
    {
        return ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    }

    // The application's switch: the store at the new place becomes the main one.
    bool switchTo(const QString &vaultFolder, QString *error)
    {
        // Counts refused calls too. The failure rows expect 1 when the switch itself fails and 0
        // when the move ended before it.
        ++switches;
        switchedTo = vaultFolder;
        // A refusal leaves the data centre and m_stack as they were, so the old store stays open
        // and can be checked after the move has gone back.
        if (refuseSwitch) {
            *error = u"The store could not be opened."_s;
            return false;
        }
        auto stack =
            std::make_unique<ISStoreStack>(vaultFolder, ISUserManager::applicationFilesDirectory());
        QList<ISError> errors;
        ISManagedObjectContext *context = stack->managedObjectContext(&errors);
        if (!context) {
            *error = errors.value(0).description;
            return false;
        }
        // The new context goes in first. Replacing m_stack destroys the old stack, which by then
        // the data centre no longer uses.
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(context);
        m_stack = std::move(stack);
        return true;
    }

    // A photo as an import writes it; the last one is left unsaved, as the move must save it.
    bool addPhoto(const QByteArray &bytes, bool save = true)
    {
        const QString id = MMUtility::createUUID();
        const QString payload = ISUserManager::encryptedFileDirectory() + u'/' + id + u".ISF"_s;
        const QString thumbnail =
            ISUserManager::encryptedThumbnailDirectory() + u'/' + id + u".IST"_s;
        QString error;
        // The files come before the record, and a failure returns before either the store or
        // photos has changed, so the two stay in step.
        if (!ISMediaCipher::encipherOlderDataToFile(bytes, payload, &error) ||
            !ISMediaCipher::encipherOlderDataToFile("thumb-" + id.toUtf8(), thumbnail, &error))
            return false;
        ISPhotoFile *record = main()->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
        record->setFileThumbnail(thumbnail);
        record->setFileStorage(ISUserManager::dataLocation());
        record->setFileDisplayName(id);
        record->setFileSize(bytes.size());
        // Kept whether or not the record is saved, so a photo left pending is still expected after
        // the move.
        photos[id] = bytes;
        return !save || main()->save();
    }

    std::map<QString, QByteArray> photos;
    int switches = 0;
    QString switchedTo;
    bool refuseSwitch = false;

private:
    std::unique_ptr<ISStoreStack> m_stack;
};

// Every photo of the store at the vault folder opens: its record points into that folder and
// its payload and thumbnail decipher to what was imported. Empty when all is well.
QString checkPhotos(ISManagedObjectContext *context, const QString &location,
                    const std::map<QString, QByteArray> &photos)
{
    if (!context)
        return u"no store"_s;
    const QString vault = bundleFolder(location);
    const QList<ISPhotoFile *> records = context->fetch<ISPhotoFile>();
    if (records.size() != qsizetype(photos.size()))
        return u"%1 records, %2 photos"_s.arg(records.size()).arg(photos.size());
    for (const ISPhotoFile *record : records) {
        const auto photo = photos.find(record->fileID());
        if (photo == photos.end())
            return u"unknown record "_s + record->fileID();
        if (record->filePath() != vault + u"/ISF.package/"_s + record->fileID() + u".ISF"_s ||
            record->fileThumbnail() != vault + u"/IST.package/"_s + record->fileID() + u".IST"_s)
            return u"paths of "_s + record->fileID() + u": "_s + record->filePath();
        if (record->fileStorage() != location)
            return u"storage "_s + record->fileStorage();
        // Reading through ISMediaObject deciphers the files, so this also proves that the moved
        // data can still be opened, not just that bytes were copied.
        if (ISMediaObject::photoObject(*record).payloadData() != photo->second)
            return u"payload of "_s + record->fileID();
        if (ISMediaObject::photoObject(*record).thumbnailData() !=
            "thumb-" + record->fileID().toUtf8())
            return u"thumbnail of "_s + record->fileID();
    }
    return {};
}

// What a fresh start finds: the store at the recorded place.
QString checkAfterRestart(const QString &location, const std::map<QString, QByteArray> &photos)
{
    if (ISUserManager::dataLocation() != location)
        return u"data location "_s + ISUserManager::dataLocation();
    // A second stack reads the store from disk, so a record that lives just in the running context
    // is missing here and the count fails.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    return checkPhotos(stack.managedObjectContext(), location, photos);
}

// Gives -1 for a missing path or a failed status, which matches no expected mode. A symbolic link
// is not followed, so its target's mode cannot pass for that of a copied file.
int modeOf(const QString &path)
{
    ISPrivateFiles::Status status;
    return ISPrivateFiles::statNoFollow(path, &status, nullptr) && status.exists ? status.mode : -1;
}

// Hidden and System are needed to see names that start with a dot and broken links; without them a
// leftover could go unnoticed. A missing folder gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class TestISVaultMover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void moveBetweenFolders();
    void failuresLeaveTheOldVault_data();
    void failuresLeaveTheOldVault();
    void stopAfterTheRecordIsIgnored();
    void refusals_data();
    void refusals();
    void markerKeepsItsFormat();
    void markerNamingOtherFoldersRemovesNothing_data();
    void markerNamingOtherFoldersRemovesNothing();

private:
    bool fillVault(Vault &vault);
    // Runs a move to the end; false when it did not end in time.
    static bool runMove(ISVaultMover &mover, const QString &folder, QSignalSpy &finished);

    const QString m_defaultLocation = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    std::unique_ptr<QTemporaryDir> m_folders;
};

void TestISVaultMover::initTestCase()
{
    ISVaultConfig::reset();
}

void TestISVaultMover::init()
{
    QString error;
    QVERIFY(ISVaultFolders::restoreDataLocation(QString(), &error));
    QVERIFY(QDir(bundleFolder(m_defaultLocation)).removeRecursively());
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folders->isValid());
}

void TestISVaultMover::cleanup()
{
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    m_folders.reset();
}

bool TestISVaultMover::fillVault(Vault &vault)
{
    // One payload larger than the copy's chunk, and one record the move has to save first.
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The size is 3145745 bytes, an odd number, so a copy in chunks of an even size ends with a
    // short one. Random content makes chunks that were swapped or repeated show up in the
    // comparison.
    for (char &byte : large)
        byte = char(QRandomGenerator::global()->bounded(256));
    // The unsaved photo has to be last, since the save of a later one would store its record as
    // well. The first failure ends the chain.
    return vault.addPhoto("first photo") && vault.addPhoto(large) &&
           vault.addPhoto(QByteArray(16, 'x')) && vault.addPhoto("not yet saved", false);
}

bool TestISVaultMover::runMove(ISVaultMover &mover, const QString &folder, QSignalSpy &finished)
{
    QString error;
    // moveTo only starts the move. The result comes by signal, so the spy must already be attached
    // when this is called.
    if (!mover.moveTo(folder, &error)) {
        qWarning("refused: %s", qPrintable(error));
        return false;
    }
    return finished.wait(20000);
}

void TestISVaultMover::moveBetweenFolders()
{
    Vault vault;
    QVERIFY(fillVault(vault));
    const QString first = m_folders->filePath(u"first"_s);
    const QString second = m_folders->filePath(u"second"_s);
    QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));

    // From the default place into a chosen folder, then on into another one.
    QString from = m_defaultLocation;
    for (const QString &to : {first, second}) {
        ISVaultMover mover;
        mover.setSwitcher([&vault](const QString &folder, QString *error) {
            return vault.switchTo(folder, error);
        });
        QSignalSpy finished(&mover, &ISVaultMover::finished);
        QSignalSpy progress(&mover, &ISVaultMover::progressChanged);
        QString error;
        QVERIFY(mover.moveTo(to, &error));
        // One move at a time.
        QVERIFY(!mover.moveTo(to, &error));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.constFirst().value(0).toBool(), true);
        QCOMPARE(finished.constFirst().value(1).toBool(), false);
        QCOMPARE(finished.constFirst().value(2).toString(), QString());
        QVERIFY(!mover.isRunning());

        QCOMPARE(vault.switchedTo, bundleFolder(to));
        QCOMPARE(ISUserManager::dataLocation(), to);
        QVERIFY2(!QFileInfo::exists(bundleFolder(from)), qPrintable(bundleFolder(from)));
        // No marker of the move is left, in the support folder or the vault.
        QVERIFY(!QFileInfo::exists(supportMarker()));
        QVERIFY(!QFileInfo::exists(bundleFolder(to) + u'/' +
                                   QString::fromUtf16(ISVaultMover::kMarkerName)));
        // First the store the switcher opened, then one opened anew as after a restart. The
        // running one could be right while the recorded place is wrong.
        const QString running = checkPhotos(vault.main(), to, vault.photos);
        QVERIFY2(running.isEmpty(), qPrintable(running));
        const QString restarted = checkAfterRestart(to, vault.photos);
        QVERIFY2(restarted.isEmpty(), qPrintable(restarted));

        // The copy is as private as the vault was.
        const QString copy = bundleFolder(to);
        QCOMPARE(modeOf(copy), 0700);
        QCOMPARE(modeOf(copy + u"/ISF.package"_s), 0700);
        const QString payload = vault.main()->fetch<ISPhotoFile>().constFirst()->filePath();
        QCOMPARE(modeOf(payload), 0600);

        // Starts below 0 so that a first report of 0 passes. Reports may repeat but not fall, and
        // with no report at all last stays -1 and the check for 1.0 fails.
        double last = -1;
        for (const QList<QVariant> &report : std::as_const(progress)) {
            QVERIFY(report.constFirst().toDouble() >= last);
            last = report.constFirst().toDouble();
        }
        QCOMPARE(last, 1.0);
        from = to;
    }
    // The record is in the settings file itself, where the next start reads it.
    QFile settings(QSettings().fileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains((u"IS_DATA_LOCATION="_s + second).toUtf8()));
}

void TestISVaultMover::failuresLeaveTheOldVault_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("stop");
    QTest::newRow("copy fails") << Step::Copy << false;
    QTest::newRow("verification fails") << Step::Verify << false;
    QTest::newRow("rewrite fails") << Step::Rewrite << false;
    QTest::newRow("record fails") << Step::Record << false;
    QTest::newRow("switch fails") << Step::Switch << false;
    QTest::newRow("stop while copying") << Step::Copy << true;
    QTest::newRow("stop while verifying") << Step::Verify << true;
    // The hook runs as a step begins, so a stop at Rewrite comes when verification is done but
    // nothing is recorded yet. A stop after the recording has its own test, since the move then
    // goes on to the end.
    QTest::newRow("stop once verified") << Step::Rewrite << true;
}

// Each fault is a real one, made at the moment the step begins.
void TestISVaultMover::failuresLeaveTheOldVault()
{
    QFETCH(Step, step);
    QFETCH(bool, stop);

    Vault vault;
    QVERIFY(fillVault(vault));
    const QString chosen = m_folders->filePath(u"chosen"_s);
    QVERIFY(QDir().mkpath(chosen));
    const QString copy = bundleFolder(chosen);
    const QString settingsFile = QSettings().fileName();

    ISVaultMover mover;
    mover.setSwitcher([&vault, step](const QString &folder, QString *error) {
        // The fault of the switch row is made here: the switcher itself refuses. In the other rows
        // the switch must not be reached at all, which the count of switches shows.
        vault.refuseSwitch = step == Step::Switch;
        return vault.switchTo(folder, error);
    });
    // Runs on the mover's threads: it tells what it did rather than checking.
    bool faultMade = false;
    mover.setStepHook([&](Step reached) {
        if (reached != step)
            return;
        if (stop) {
            // Called from inside the hook, so the stop falls exactly at the start of the step and
            // depends on no timing.
            mover.cancel();
            faultMade = true;
            return;
        }
        switch (step) {
        case Step::Copy: {
            // A file where the payload folder is to be made.
            QFile blocker(copy + u"/ISF.package"_s);
            // Opening for writing creates the file, and a folder cannot be made where a file
            // stands. The open fails if the copy's folder is not there yet, and faultMade then
            // stays false.
            faultMade = blocker.open(QIODevice::WriteOnly);
            break;
        }
        case Step::Verify: {
            // A copied payload that changed on its way to the disk.
            const QString payload =
                copy + u"/ISF.package/"_s + entriesOf(copy + u"/ISF.package"_s).constFirst();
            QFile file(payload);
            if (!file.open(QIODevice::ReadWrite))
                break;
            const QByteArray first = file.read(1);
            // Flipping bits with 0x5a gives a different byte whatever the old value was; 0x00
            // becomes 0x5a, for example. The size stays the same, so only a comparison of content
            // can find the change.
            faultMade = first.size() == 1 && file.seek(0) &&
                        file.write(QByteArray(1, char(first.at(0) ^ 0x5a))) == 1;
            break;
        }
        case Step::Rewrite: {
            QFile store(copy + u"/Hollowfern3.storedata"_s);
            // The store is replaced by 8192 bytes that are no database, so the rewrite cannot use
            // it.
            faultMade = store.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                        store.write(QByteArray(8192, '\x7f')) == 8192;
            // The write-ahead log goes too, so that nothing in it can take the place of the
            // overwritten content. It may not exist, so the result is ignored.
            QFile::remove(copy + u"/Hollowfern3.storedata-wal"_s);
            break;
        }
        case Step::Record:
            // The settings cannot be written.
            QFile::remove(settingsFile);
            // A folder in place of the settings file: no file can be written under that name while
            // it is there.
            faultMade = QDir().mkpath(settingsFile);
            break;
        case Step::Switch:
            faultMade = true;
            break;
        case Step::RemoveOld:
        case Step::Finish:
        case Step::Commit:
            break;
        }
    });
    QSignalSpy finished(&mover, &ISVaultMover::finished);
    QVERIFY(runMove(mover, chosen, finished));
    // Takes away the folder the record row made, so that later checks and tests can use the
    // settings again. In the other rows there is no such folder, and rmdir just fails and leaves a
    // settings file alone.
    QDir().rmdir(settingsFile);
    QVERIFY(faultMade);

    QCOMPARE(finished.constFirst().value(0).toBool(), false);
    QCOMPARE(finished.constFirst().value(1).toBool(), stop);
    QCOMPARE(finished.constFirst().value(2).toString().isEmpty(), stop);
    QCOMPARE(vault.switches, step == Step::Switch && !stop ? 1 : 0);

    // No partial copy, nothing recorded, and the old vault opens with every photo, in the
    // running application and after a restart.
    QVERIFY2(!QFileInfo::exists(copy), qPrintable(entriesOf(copy).join(u", "_s)));
    QCOMPARE(entriesOf(chosen), QStringList());
    QCOMPARE(ISVaultFolders::recordedDataLocation(), QString());
    QVERIFY(!QFileInfo::exists(supportMarker()));
    const QString running = checkPhotos(vault.main(), m_defaultLocation, vault.photos);
    QVERIFY2(running.isEmpty(), qPrintable(running));
    const QString restarted = checkAfterRestart(m_defaultLocation, vault.photos);
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
}

// The stop is asked for as the switch begins, after the new place has been recorded. From there
// the move has to run to its end: it reports success, not stopped, and the old vault is removed.
void TestISVaultMover::stopAfterTheRecordIsIgnored()
{
    Vault vault;
    QVERIFY(fillVault(vault));
    const QString chosen = m_folders->filePath(u"chosen"_s);
    QVERIFY(QDir().mkpath(chosen));
    ISVaultMover mover;
    mover.setSwitcher(
        [&vault](const QString &folder, QString *error) { return vault.switchTo(folder, error); });
    mover.setStepHook([&mover](Step reached) {
        if (reached == Step::Switch)
            mover.cancel();
    });
    QSignalSpy finished(&mover, &ISVaultMover::finished);
    QVERIFY(runMove(mover, chosen, finished));
    QCOMPARE(finished.constFirst().value(0).toBool(), true);
    QCOMPARE(finished.constFirst().value(1).toBool(), false);
    const QString restarted = checkAfterRestart(chosen, vault.photos);
    QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    QVERIFY(!QFileInfo::exists(bundleFolder(m_defaultLocation)));
}

void TestISVaultMover::refusals_data()
{
    QTest::addColumn<QString>("folder"); // below the test's folders; "@vault/..." inside the vault
    QTest::addColumn<bool>("busy");
    QTest::newRow("holds a vault") << u"taken"_s << false;
    QTest::newRow("inside the vault") << u"@vault/ISF.package"_s << false;
    QTest::newRow("the vault folder itself") << u"@vault"_s << false;
    QTest::newRow("where the vault is") << u"@location"_s << false;
    QTest::newRow("missing folder") << u"missing"_s << false;
    QTest::newRow("a file") << u"file"_s << false;
    QTest::newRow("an import runs") << u"free"_s << true;
    QTest::newRow("the catalogue is elsewhere") << u"@elsewhere"_s << false;
}

// Each refusal has to come from moveTo itself, with an error text, no signal and nothing changed
// on disk. The folders are set up alike in every row, so the rows differ in the folder asked for,
// the activity and the store in use.
void TestISVaultMover::refusals()
{
    QFETCH(QString, folder);
    QFETCH(bool, busy);

    Vault vault;
    QVERIFY(fillVault(vault));
    const QString taken = bundleFolder(m_folders->filePath(u"taken"_s));
    QVERIFY(QDir().mkpath(taken));
    QVERIFY(QFile(taken + u"/mine"_s).open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkpath(m_folders->filePath(u"free"_s)));
    QVERIFY(QFile(m_folders->filePath(u"file"_s)).open(QIODevice::WriteOnly));
    // The store the application uses is not the vault's own.
    std::unique_ptr<ISStoreStack> elsewhere;
    // Kept because vault.main() asks the data centre, which may name another context below. It
    // goes back before the photos are checked.
    ISManagedObjectContext *own = vault.main();
    if (folder == "@elsewhere"_L1) {
        elsewhere = std::make_unique<ISStoreStack>(m_folders->filePath(u"support"_s), QString());
        QVERIFY(elsewhere->managedObjectContext());
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(
            elsewhere->managedObjectContext());
        // The free folder would otherwise do as a target, so the refusal has to come from the
        // store in use.
        folder = u"free"_s;
    }
    // For the vault rows mid(6) cuts "@vault": "@vault/ISF.package" becomes the vault folder plus
    // "/ISF.package", and "@vault" alone becomes the vault folder itself.
    if (folder == "@location"_L1)
        folder = m_defaultLocation;
    else if (folder.startsWith("@vault"_L1))
        folder = bundleFolder(m_defaultLocation) + folder.mid(6);
    else
        folder = m_folders->filePath(folder);
    const QStringList before = entriesOf(m_folders->path());

    std::optional<ISVaultActivity::Scope> activity;
    // The scope lives to the end of the test, so the vault counts as busy during the call to
    // moveTo.
    if (busy)
        activity.emplace();
    ISVaultMover mover;
    QSignalSpy finished(&mover, &ISVaultMover::finished);
    QString error;
    QVERIFY(!mover.moveTo(folder, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!mover.isRunning());
    // Runs the event loop for a moment, so a signal that was queued would arrive and be counted.
    QTest::qWait(50);
    QCOMPARE(finished.size(), 0);

    // Nothing changed: the taken folder keeps what it holds, and the vault stays.
    QCOMPARE(entriesOf(m_folders->path()), before);
    QCOMPARE(entriesOf(taken), QStringList{u"mine"_s});
    QCOMPARE(ISVaultFolders::recordedDataLocation(), QString());
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(own);
    const QString running = checkPhotos(vault.main(), m_defaultLocation, vault.photos);
    QVERIFY2(running.isEmpty(), qPrintable(running));
}

// The marker a move writes, in the support folder and in the copy, is the committed one's
// format with the move's folders.
void TestISVaultMover::markerKeepsItsFormat()
{
    QFile fixtureFile(QStringLiteral(HF_TEST_DATA_DIR) + u"/vault-move/vault.moving"_s);
    QVERIFY(fixtureFile.open(QIODevice::ReadOnly));
    const std::optional<QVariantMap> fixture = ISPropertyList::parse(fixtureFile.readAll());
    QVERIFY(fixture);
    QCOMPARE(fixture->value(u"ISVaultMoveVersion"_s).toLongLong(), 1);

    Vault vault;
    QVERIFY(fillVault(vault));
    const QString chosen = m_folders->filePath(u"chosen"_s);
    QVERIFY(QDir().mkpath(chosen));
    ISVaultMover mover;
    QList<std::optional<QVariantMap>> markers;
    mover.setStepHook([&](Step step) {
        // Both markers must be there when Verify begins. They are read from the hook because the
        // finished move has deleted them.
        if (step != Step::Verify)
            return;
        for (const QString &path :
             {supportMarker(),
              bundleFolder(chosen) + u'/' + QString::fromUtf16(ISVaultMover::kMarkerName)}) {
            QFile file(path);
            // A file that cannot be opened or parsed adds an empty entry, so the size stays 2 and
            // the check of that marker fails below.
            markers.append(file.open(QIODevice::ReadOnly) ? ISPropertyList::parse(file.readAll())
                                                          : std::nullopt);
        }
    });
    QSignalSpy finished(&mover, &ISVaultMover::finished);
    QVERIFY(runMove(mover, chosen, finished));
    QCOMPARE(markers.size(), 2);
    for (const std::optional<QVariantMap> &marker : std::as_const(markers)) {
        QVERIFY(marker);
        // QVariantMap keeps its keys sorted, so this compares the set of keys, not their order in
        // the file. A key too many fails as well as one missing.
        QCOMPARE(marker->keys(), fixture->keys());
        // Types are compared for every key because the folder values differ from the fixture's. A
        // version written as text, for example, would fail here.
        for (const QString &key : fixture->keys())
            QCOMPARE(marker->value(key).typeId(), fixture->value(key).typeId());
        QCOMPARE(marker->value(u"ISVaultMoveVersion"_s), fixture->value(u"ISVaultMoveVersion"_s));
        QCOMPARE(marker->value(u"ISVaultMoveSource"_s).toString(), bundleFolder(m_defaultLocation));
        QCOMPARE(marker->value(u"ISVaultMoveTarget"_s).toString(), bundleFolder(chosen));
    }
}

void TestISVaultMover::markerNamingOtherFoldersRemovesNothing_data()
{
    QTest::addColumn<QString>("source"); // relative to the temporary folders, '@' for the vault
    QTest::addColumn<qint64>("version");
    QTest::addColumn<bool>("propertyList");
    QTest::newRow("not a vault folder") << u"victim"_s << qint64(1) << true;
    // Leads to the same folder as victim/@, so the spelling of the path alone has to rule it out.
    QTest::newRow("not a clean path") << u"victim/../victim/@"_s << qint64(1) << true;
    QTest::newRow("a relative path") << u"relative:victim/@"_s << qint64(1) << true;
    QTest::newRow("another version") << u"victim/@"_s << qint64(2) << true;
    QTest::newRow("not a property list") << u"victim/@"_s << qint64(1) << false;
}

// A marker is outside input: one that does not name a vault folder's copy as a move writes it
// removes nothing, even when the recorded place is its copy.
void TestISVaultMover::markerNamingOtherFoldersRemovesNothing()
{
    QFETCH(QString, source);
    QFETCH(qint64, version);
    QFETCH(bool, propertyList);

    const QString bundle = ISApplicationInfo::bundleIdentifier();
    const QString victim = m_folders->filePath(u"victim"_s);
    QVERIFY(QDir().mkpath(victim + u'/' + bundle));
    QVERIFY(QFile(victim + u'/' + bundle + u"/photo"_s).open(QIODevice::WriteOnly));
    source.replace(u'@', bundle);
    // The prefix "relative:" has 9 characters, so "relative:victim/@" becomes victim/ and the
    // bundle identifier with no root. The other sources get the temporary folder in front.
    source = source.startsWith(u"relative:"_s) ? source.mid(9) : m_folders->path() + u'/' + source;
    const QString chosen = m_folders->filePath(u"chosen"_s);
    QVERIFY(QDir().mkpath(chosen));
    QString error;
    // The target named by the marker is the recorded place, as after a move that got past its
    // recording. This is the state in which recovery would remove the source.
    QVERIFY2(ISVaultFolders::setDataLocation(chosen, &error), qPrintable(error));
    const QByteArray marker =
        propertyList ? *ISPropertyList::binaryData({{u"ISVaultMoveVersion"_s, version},
                                                    {u"ISVaultMoveSource"_s, source},
                                                    {u"ISVaultMoveTarget"_s, bundleFolder(chosen)}})
                     : QByteArray("ISVaultMoveSource=") + source.toUtf8();
    QVERIFY(ISPrivateFiles::writeAtomically(supportMarker(), marker, &error));

    // A marker that is not accepted is no error for the start: the call has to succeed, delete the
    // marker and leave the victim's photo.
    QVERIFY2(ISVaultMover::finishInterruptedMove(&error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(supportMarker()));
    QVERIFY(QFileInfo::exists(victim + u'/' + bundle + u"/photo"_s));
    QVERIFY(QFileInfo::exists(victim));
}

HF_GUITEST_MAIN(TestISVaultMover)
#include "tst_ISVaultMover.moc"
