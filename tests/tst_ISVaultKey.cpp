/*
 * Drives the password and the vault key through the user manager, the key store and the import,
 * with real files. Setting a password on a new vault makes a vault key, wraps it under the
 * password and writes the same record to the key file and to "vault.key". A correct password
 * unwraps the key and installs it in ISMediaKey, where reading a photo finds it. reload() stands
 * for a new start: the installed key is gone and the files are read again. Manager and ISMediaKey
 * are shared by the whole process, so init() empties both folders and reloads before each test.
 */
#include "ISFileModesBind.h"
#include "ISImportTestHelpers.h"
#include "ISKeyFileTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISImportOperation.h"
#include "operations/ISVaultActivity.h"
#include "operations/ISVaultSealer.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISCipherStream.h"
#include "vault/ISKeyDerivation.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISWrappedKey.h"

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>

#include <sys/stat.h>

#include <thread>

using namespace Qt::StringLiterals;
using namespace ISImportTest;
using namespace ISKeyFileTest;

// Photos that only the password opens: the vault key, its two wrapped copies, what damage to
// them does, password changes that fail half-way, vaults of the older kind, and what the
// configured keys can still read without the password.
class TestISVaultKey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void passwordChangeKeepsThePhotos();
    void changeFailureKeepsTheOldPassword_data();
    void changeFailureKeepsTheOldPassword();
    void damagedVaultKeyFile_data();
    void damagedVaultKeyFile();
    void foreignVaultKeyFileOpensNothing();
    void lostKeyFileNeverMakesANewVault();
    void newerVaultKeyFileOpensSealedPhotos();
    void noConfiguredKeyOpensTheVault();
    void oldVault_data();
    void oldVault();
    void oldVaultGetsItsVaultKeyAtUnlock_data();
    void oldVaultGetsItsVaultKeyAtUnlock();
    void mediaKeyIsSetOnce();
    void lockWipesTheKeyWhenUnheld_data();
    void lockWipesTheKeyWhenUnheld();
    void mediaKeyReadFromManyThreads();
    void realParameters();

private:
    // Imports the photos with the import operation, as the library does.
    QList<ISPhotoFile *> import(const QStringList &sources);

    // Gives the catalogue that import() fetches from. The tests use the photo pointers from it
    // without deleting them.
    std::unique_ptr<Vault> m_vault;
    // The source photos, kept until cleanup() because the tests compare deciphered payloads with
    // them.
    std::unique_ptr<QTemporaryDir> m_sources;
};

// The order counts. The folders go before reload(), so that the manager finds neither copy of a
// vault key, and the catalogue is opened last, once the previous vault folder is gone.
void TestISVaultKey::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
    m_sources = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<Vault>();
    QVERIFY(m_vault->main());
}

// Runs after a failed test too, when that test returned early at a QVERIFY. Folders left at 0500
// get their write permission back, as init() could not empty them otherwise, and the test
// derivation parameters return after realParameters().
void TestISVaultKey::cleanup()
{
    m_vault.reset();
    m_sources.reset();
    ISKeyDerivation::setParametersForTesting(kTestDerivation);
    for (const QString &folder :
         {ISVaultFolders::vaultFolder(), ISUserManager::applicationFilesDirectory()})
        ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// Runs the operation on a worker thread while this one waits in join(). Events posted to this
// thread meanwhile are delivered by sendPostedEvents(), before the fetch. The fetch takes no
// filter, so the counts that callers check rely on a catalogue that held no photos before.
QList<ISPhotoFile *> TestISVaultKey::import(const QStringList &sources)
{
    ISImportOperation operation;
    operation.setImportMediaArray(sources);
    operation.setLocation(ISUserManager::dataLocation());
    std::thread worker([&operation] { operation.main(); });
    worker.join();
    QCoreApplication::sendPostedEvents();
    return m_vault->main()->fetch<ISPhotoFile>();
}

// "damage" names the change made to the stored record and is empty for none. With any damage, even
// the right password must be refused.
void TestISVaultKey::opening_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("damage"); // to the key file's record
    QTest::addColumn<bool>("opens");

    const QString password = u"fern-2024"_s;
    QTest::newRow("right password") << password << password << QString() << true;
    QTest::newRow("wrong password") << password << u"fern-2025"_s << QString() << false;
    QTest::newRow("non-ASCII password")
        << u"pässwörd日本"_s << u"pässwörd日本"_s << QString() << true;
    // "é" as one code point and as "e" with a combining accent: no normalisation.
    QTest::newRow("non-ASCII, other normal form")
        << u"caf\u00e9-\u00e9t\u00e9"_s << u"cafe\u0301-e\u0301te\u0301"_s << QString() << false;
    QTest::newRow("GCM tag damaged") << password << password << u"tag"_s << false;
    QTest::newRow("wrapped key damaged") << password << password << u"wrapped"_s << false;
    QTest::newRow("nonce damaged") << password << password << u"nonce"_s << false;
    QTest::newRow("salt damaged") << password << password << u"salt"_s << false;
    QTest::newRow("salt cut short") << password << password << u"short salt"_s << false;
    QTest::newRow("another version") << password << password << u"version 2"_s << false;
    // Out of range: refused before any derivation. 2^40 would take all memory and more, so a
    // derivation that used it would never end.
    QTest::newRow("N 2^40") << password << password << u"N 2^40"_s << false;
    // Far cheaper than 2^40, yet refused as well, so the upper limit for N lies below 2^21. In the
    // same way the row with 2^9 = 512 puts the floor above 512.
    QTest::newRow("N 2^21") << password << password << u"N 2^21"_s << false;
    QTest::newRow("N not a power of two") << password << password << u"N odd"_s << false;
    QTest::newRow("N below the floor") << password << password << u"N 2^9"_s << false;
    QTest::newRow("r 0") << password << password << u"r 0"_s << false;
    QTest::newRow("r 1000000") << password << password << u"r huge"_s << false;
    QTest::newRow("r negative") << password << password << u"r negative"_s << false;
    QTest::newRow("p 1000") << password << password << u"p huge"_s << false;
    // The text reads 131072, which is 2^17 and a valid N; what gets it refused is its type.
    QTest::newRow("N as text") << password << password << u"N text"_s << false;
}

// The vault key is noted before the damage and the reload, so that a successful opening can be
// shown to give back the same 32 bytes and not just some key.
void TestISVaultKey::opening()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(QString, damage);
    QFETCH(bool, opens);

    QVERIFY(manager().setUsername(u"someone"_s, password));
    // An absent key becomes an empty one here, so the size check below fails in an orderly way
    // instead of an empty optional being read.
    const ISSecretBytes vaultKey = ISMediaKey::vaultKey().value_or(ISSecretBytes());
    QCOMPARE(vaultKey.size(), 32);
    if (!damage.isEmpty()) {
        QVariantMap dictionary = keyFileDictionary();
        // Flips the lowest bit of one byte. toByteArray() gives a copy, so without the insert the
        // dictionary would keep the old bytes. The array must be longer than "at".
        auto flip = [&dictionary](const QString &key, qsizetype at) {
            QByteArray bytes = dictionary.value(key).toByteArray();
            bytes[at] = char(bytes.at(at) ^ 0x01);
            dictionary.insert(key, bytes);
        };
        // The wrapped key is 48 bytes long: 32 of enciphered key, then the 16-byte GCM tag. Byte
        // 47 is thus the last of the tag and byte 0 the first of the key. Flipping byte 15 of the
        // salt keeps its length, while left(15) cuts that byte off, which is enough to make the
        // record invalid.
        if (damage == u"tag")
            flip(u"ISVaultKeyWrapped"_s, 47);
        else if (damage == u"wrapped")
            flip(u"ISVaultKeyWrapped"_s, 0);
        else if (damage == u"nonce")
            flip(u"ISVaultKeyNonce"_s, 5);
        else if (damage == u"salt")
            flip(u"ISVaultKeySalt"_s, 15);
        else if (damage == u"short salt")
            dictionary.insert(u"ISVaultKeySalt"_s,
                              dictionary.value(u"ISVaultKeySalt"_s).toByteArray().left(15));
        else if (damage == u"version 2")
            dictionary.insert(u"ISVaultKeyVersion"_s, qint64(2));
        else if (damage == u"N 2^40")
            dictionary.insert(u"ISVaultKeyN"_s, qint64(1) << 40);
        else if (damage == u"N 2^21")
            dictionary.insert(u"ISVaultKeyN"_s, qint64(1) << 21);
        else if (damage == u"N odd")
            dictionary.insert(u"ISVaultKeyN"_s, qint64(1025));
        else if (damage == u"N 2^9")
            dictionary.insert(u"ISVaultKeyN"_s, qint64(512));
        else if (damage == u"r 0")
            dictionary.insert(u"ISVaultKeyR"_s, qint64(0));
        else if (damage == u"r huge")
            dictionary.insert(u"ISVaultKeyR"_s, qint64(1000000));
        else if (damage == u"r negative")
            dictionary.insert(u"ISVaultKeyR"_s, qint64(-8));
        else if (damage == u"p huge")
            dictionary.insert(u"ISVaultKeyP"_s, qint64(1000));
        else if (damage == u"N text")
            dictionary.insert(u"ISVaultKeyN"_s, u"131072"_s);
        QVERIFY(writeKeyFileDictionary(dictionary));
        // The key file's record alone: a whole "vault.key" would open with the password and be
        // written over the key file.
        QVERIFY(QFile::remove(vaultKeyPath()));
        QString reason;
        // fromDictionary() checks kinds and ranges, not whether the bytes belong together; that
        // comes out when a password is tried. The reason is filled exactly when no record comes
        // back.
        const bool whole = ISWrappedKey::fromDictionary(dictionary, &reason).has_value();
        // Damaged bytes still make a record, which no password opens; values out of range or of
        // the wrong kind make none.
        QCOMPARE(whole, damage == u"tag" || damage == u"wrapped" || damage == u"nonce" ||
                            damage == u"salt");
        QCOMPARE(reason.isEmpty(), whole);
    }

    // As at a new start: the vault key is read from the file again, or not at all.
    manager().reload();
    // A record counts as present even if it cannot be used: this holds in all rows, so a vault
    // with a damaged record is not taken for one of the older kind.
    QVERIFY(manager().hasVaultKey());
    QVERIFY(!ISMediaKey::isInstalled());
    QVERIFY(!ISMediaKey::current());
    bool isCorrect = !opens;
    // The return value says that the check was carried out, not that the password was right; the
    // verdict goes to isCorrect. That starts as the opposite of what the row expects, so a call
    // that left it alone would fail the test.
    QVERIFY(manager().verifyPassword(typed, &isCorrect));
    QCOMPARE(isCorrect, opens);
    QCOMPARE(ISMediaKey::isInstalled(), opens);
    if (opens)
        QCOMPARE(ISMediaKey::vaultKey()->bytes(), vaultKey.bytes());
    else
        QVERIFY(!ISMediaKey::current());
}

// A password change wraps the same vault key again under the new password. The stored photos
// depend on the vault key and not on the password, so their bytes must stay the same.
void TestISVaultKey::passwordChangeKeepsThePhotos()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"first password"_s));
    const QStringList sources{m_sources->filePath(u"one.jpg"_s), m_sources->filePath(u"two.jpg"_s)};
    QVERIFY(writeJpeg(sources.at(0), 120, 80, 1));
    QVERIFY(writeJpeg(sources.at(1), 80, 120, 2));
    const QList<ISPhotoFile *> photos = import(sources);
    QCOMPARE(photos.size(), qsizetype(2));
    QMap<QString, QByteArray> stored;
    for (const ISPhotoFile *photo : photos)
        for (const QString &path : {photo->filePath(), photo->fileThumbnail()})
            stored.insert(path, readBytes(path));
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());
    const QVariant wrappedBefore = keyFileDictionary().value(u"ISVaultKeyWrapped"_s);

    QVERIFY(manager().setUsername(u"someone"_s, u"second password"_s));
    // Both copies hold the new record, the same one.
    const QByteArray vaultKeyAfter = readBytes(vaultKeyPath());
    QVERIFY(vaultKeyAfter != vaultKeyBefore);
    const QVariantMap dictionary = keyFileDictionary();
    QVERIFY(dictionary.value(u"ISVaultKeyWrapped"_s) != wrappedBefore);
    // The key file also holds the user name and a password entry, so it cannot be compared whole.
    // fromDictionary() picks out the vault key's record, and turning that back into a dictionary
    // leaves what "vault.key" should contain.
    QCOMPARE(ISPropertyList::parse(vaultKeyAfter).value_or(QVariantMap()),
             ISWrappedKey::fromDictionary(dictionary, nullptr)->dictionary());
    // No photo was enciphered again.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QCOMPARE(readBytes(it.key()), it.value());

    manager().reload();
    // The old password is tried first: once the right one has installed the key, the check that
    // the old one installs nothing would prove nothing.
    QVERIFY(!verifies(u"first password"_s));
    QVERIFY(!ISMediaKey::isInstalled());
    QVERIFY(verifies(u"second password"_s));
    for (const ISPhotoFile *photo : photos) {
        const QString source = photo->fileOriginalPath();
        QCOMPARE(ISMediaObject::photoObject(*photo).payloadData(),
                 std::optional(readBytes(source)));
        QVERIFY(!QImage::fromData(*ISMediaObject::photoObject(*photo).thumbnailData()).isNull());
    }
}

// Each row gets in the way of one of the two copies, either by the permissions of its folder or by
// a folder standing where the file belongs, so that the change is stopped at one copy or the
// other.
void TestISVaultKey::changeFailureKeepsTheOldPassword_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only vault folder") << u"read-only vault folder"_s;
    QTest::newRow("read-only support folder") << u"read-only support folder"_s;
    QTest::newRow("a folder in vault.key's place") << u"vault.key folder"_s;
    QTest::newRow("a folder in the key file's place") << u"key file folder"_s;
}

void TestISVaultKey::changeFailureKeepsTheOldPassword()
{
    QFETCH(QString, fault);

    QVERIFY(manager().setUsername(u"someone"_s, u"old password"_s));
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"one.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    const QByteArray keyFileBefore = readBytes(keyFilePath());
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());

    const QString vault = ISVaultFolders::vaultFolder();
    const QString support = ISUserManager::applicationFilesDirectory();
    // Permission bits do not hold back the superuser, and 0500 would then stop nothing. The test
    // goes on only where the modes take effect.
    ISFileModesBind modesBind;
    QVERIFY(modesBind.isBinding());
    if (fault == u"read-only vault folder") {
        QVERIFY(::chmod(QFile::encodeName(vault).constData(), 0500) == 0);
    } else if (fault == u"read-only support folder") {
        QVERIFY(::chmod(QFile::encodeName(support).constData(), 0500) == 0);
    } else {
        // A path that is a folder cannot be opened for writing, nor can a file be renamed onto it.
        // The real file waits beside it as ".saved".
        const QString path = fault == u"vault.key folder" ? vaultKeyPath() : keyFilePath();
        QVERIFY(QFile::rename(path, path + u".saved"_s));
        QVERIFY(QDir().mkpath(path));
    }

    QString error;
    QVERIFY(!manager().setUsername(u"someone"_s, u"new password"_s, &error));
    QVERIFY(!error.isEmpty());
    // Still in force in this process: the old password, not the new.
    QVERIFY(verifies(u"old password"_s));
    QVERIFY(!verifies(u"new password"_s));

    ::chmod(QFile::encodeName(vault).constData(), 0700);
    ::chmod(QFile::encodeName(support).constData(), 0700);
    // The write permission came back just above, since renaming needs it on the containing folder.
    // A folder at either path is one this test put there; in the read-only rows there is none, and
    // the loop changes nothing.
    for (const QString &path : {vaultKeyPath(), keyFilePath()}) {
        if (QFileInfo(path).isDir()) {
            QVERIFY(QDir(path).removeRecursively());
            QVERIFY(QFile::rename(path + u".saved"_s, path));
        }
    }
    // Both files as they were, and nothing left beside them.
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);
    QCOMPARE(readBytes(vaultKeyPath()), vaultKeyBefore);
    QCOMPARE(entries(support), QStringList{u"Hollowfern.USD"_s});
    QVERIFY(entries(vault).contains(u"vault.key"_s));
    // The vault folder has other entries too, so just the names containing "vault.key" are
    // compared. A leftover temporary copy such as "vault.key.something" would show up as a second
    // name.
    QCOMPARE(entries(vault).filter(u"vault.key"_s), QStringList{u"vault.key"_s});

    // And after a new start, from either copy alone.
    manager().reload();
    QVERIFY(!verifies(u"new password"_s));
    QVERIFY(verifies(u"old password"_s));
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData(),
             std::optional(readBytes(m_sources->filePath(u"one.jpg"_s))));
    QVERIFY(QFile::remove(keyFilePath()));
    manager().reload();
    // With the key file gone, "vault.key" alone must still answer to the old password. Had the
    // failed change been left in that copy, the answers for the two passwords would be swapped.
    QCOMPARE(manager().openVault(u"someone"_s, u"new password"_s, nullptr),
             ISUserManager::OpenResult::WrongPassword);
    QCOMPARE(manager().openVault(u"someone"_s, u"old password"_s, nullptr),
             ISUserManager::OpenResult::Opened);
}

void TestISVaultKey::damagedVaultKeyFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("whole"); // still a record, which no password opens
    QTest::newRow("truncated by one byte") << u"truncated"_s << false;
    QTest::newRow("cut in half") << u"half"_s << false;
    QTest::newRow("empty") << u"empty"_s << false;
    QTest::newRow("not a property list") << u"noise"_s << false;
    QTest::newRow("parameters out of range") << u"parameters"_s << false;
    QTest::newRow("GCM tag damaged") << u"tag"_s << true;
}

void TestISVaultKey::damagedVaultKeyFile()
{
    QFETCH(QString, damage);
    QFETCH(bool, whole);

    QVERIFY(manager().setUsername(u"someone"_s, u"fern-2024"_s));
    const QByteArray good = readBytes(vaultKeyPath());
    QByteArray bytes = good;
    if (damage == u"truncated") {
        bytes.chop(1);
    } else if (damage == u"half") {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == u"empty") {
        bytes.clear();
    } else if (damage == u"noise") {
        // As long as the good file, so its contents and not its size must give it away.
        bytes = QByteArray(bytes.size(), 'x');
    } else {
        QVariantMap record = ISPropertyList::parse(bytes).value_or(QVariantMap());
        if (damage == u"parameters") {
            record.insert(u"ISVaultKeyN"_s, qint64(1) << 30);
        } else {
            QByteArray wrapped = record.value(u"ISVaultKeyWrapped"_s).toByteArray();
            // Byte 40 lies in the GCM tag, which takes bytes 32 to 47, and 0x80 flips its top bit.
            // The record still parses, but its key can no longer be unwrapped.
            wrapped[40] = char(wrapped.at(40) ^ 0x80);
            record.insert(u"ISVaultKeyWrapped"_s, wrapped);
        }
        bytes = *ISPropertyList::binaryData(record);
    }
    QVERIFY(writeBytes(vaultKeyPath(), bytes));
    // Starts as a value that no row expects, so read() has to set it for the comparison to pass.
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    QCOMPARE(ISVaultKeyFile::read(&status, nullptr).has_value(), whole);
    QCOMPARE(status, whole ? ISVaultKeyFile::Status::Read : ISVaultKeyFile::Status::Damaged);

    // With the key file, the vault opens as ever, and a damaged copy is kept aside and written
    // again; so is a whole record that the password does not open, a copy of it kept beside.
    manager().reload();
    QVERIFY(verifies(u"fern-2024"_s));
    const QStringList damagedKept =
        QDir(ISVaultFolders::vaultFolder()).entryList({u"vault.key.damaged-*"_s}, QDir::Files);
    const QStringList replacedKept =
        QDir(ISVaultFolders::vaultFolder()).entryList({u"vault.key.replaced-*"_s}, QDir::Files);
    // The two names keep two cases apart: a file that gives no record is kept as "damaged", a
    // readable record that the password does not open as "replaced". Either way one copy is kept,
    // with the bytes as they were found.
    QCOMPARE(damagedKept.size(), qsizetype(whole ? 0 : 1));
    QCOMPARE(replacedKept.size(), qsizetype(whole ? 1 : 0));
    const QString kept = (whole ? replacedKept : damagedKept).constFirst();
    QCOMPARE(readBytes(ISVaultFolders::vaultFolder() + u'/' + kept), bytes);
    // The key file supplies the record for the rewritten copy, and the result is byte for byte the
    // file from before the damage.
    QCOMPARE(readBytes(vaultKeyPath()), good);
    // Puts the damage back and removes the kept copy for the second half, in which there is no key
    // file to restore from.
    QVERIFY(writeBytes(vaultKeyPath(), bytes));
    QVERIFY(QFile::remove(ISVaultFolders::vaultFolder() + u'/' + kept));

    // Without it, the damaged copy opens nothing, and nothing is written over anything.
    QVERIFY(QFile::remove(keyFilePath()));
    manager().reload();
    QVERIFY(manager().hasOrphanedVault());
    QString error;
    const ISUserManager::OpenResult result =
        manager().openVault(u"someone"_s, u"fern-2024"_s, &error);
    // A damaged tag and a wrong password look alike, as in both cases the unwrapping fails, so a
    // whole record gives WrongPassword. A file that gives no record is told apart as Failed, with
    // a message that names the file.
    QCOMPARE(result,
             whole ? ISUserManager::OpenResult::WrongPassword : ISUserManager::OpenResult::Failed);
    if (!whole)
        QCOMPARE(error,
                 qtTrId("IDS_VAULT_KEY_DAMAGED").arg(QDir::toNativeSeparators(vaultKeyPath())));
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(!ISMediaKey::isInstalled());
    // Even a first password is refused while this "vault.key" is there: a new record written over
    // it would end any chance of getting the old key back from the file.
    QVERIFY(!manager().setUsername(u"someone"_s, u"another one"_s));
    QCOMPARE(readBytes(vaultKeyPath()), bytes);
}

// A "vault.key" put into the vault folder with a key of its own differs from the key file, but
// its key opens none of the photos here: its password opens nothing and changes nothing, and the
// vault's own password puts the vault's record back, the other kept beside it.
void TestISVaultKey::foreignVaultKeyFileOpensNothing()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"fern-2024"_s));
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    QCOMPARE(import({m_sources->filePath(u"one.jpg"_s)}).size(), qsizetype(1));
    const QByteArray keyFile = readBytes(keyFilePath());
    const QByteArray own = readBytes(vaultKeyPath());
    // Random bytes instead of this vault's key, wrapped under a password of their own. The record
    // is valid in itself and foreign in its key alone.
    ISSecretBytes otherKey(ISWrappedKey::kVaultKeyLength);
    QVERIFY(ISCipher::randomBytes(otherKey.data(), int(otherKey.size())));
    const std::optional<ISWrappedKey::Sealed> sealed =
        ISWrappedKey::wrap(otherKey, "other vault", ISKeyDerivation::defaultParameters());
    QVERIFY(sealed);
    QString error;
    // write() replaces "vault.key" and leaves the key file alone, so from here on the two copies
    // disagree.
    QVERIFY2(ISVaultKeyFile::write(sealed->record, &error), qPrintable(error));
    const QByteArray foreign = readBytes(vaultKeyPath());

    manager().reload();
    QVERIFY(!verifies(u"other vault"_s));
    QVERIFY(!ISMediaKey::isInstalled());
    QCOMPARE(readBytes(keyFilePath()), keyFile);
    QCOMPARE(readBytes(vaultKeyPath()), foreign);
    // Nothing beside the key file either, such as an older copy set aside during a replacement.
    QCOMPARE(QDir(ISUserManager::applicationFilesDirectory())
                 .entryList({u"Hollowfern.USD.*"_s}, QDir::Files),
             QStringList());

    QVERIFY(verifies(u"fern-2024"_s));
    QCOMPARE(readBytes(keyFilePath()), keyFile);
    QCOMPARE(readBytes(vaultKeyPath()), own);
    const QStringList kept =
        QDir(ISVaultFolders::vaultFolder()).entryList({u"vault.key.replaced-*"_s}, QDir::Files);
    QCOMPARE(kept.size(), qsizetype(1));
    QCOMPARE(readBytes(ISVaultFolders::vaultFolder() + u'/' + kept.constFirst()), foreign);
}

// A password change stopped after "vault.key" was written: the new password opens the vault from
// that copy, once the sealed thumbnails show that its key is this vault's.
void TestISVaultKey::newerVaultKeyFileOpensSealedPhotos()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"fern-2024"_s));
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"one.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    // What shows that a key belongs to this vault is a sealed thumbnail that it opens, so the test
    // needs a thumbnail in that format.
    QCOMPARE(photos.constFirst()->fileThumbnailFormat(), int(ISMediaCipher::Sealed));
    // This is the vault's own key under a second password, written to "vault.key" alone: the key
    // file still answers to "fern-2024", the newer copy to "fern-2025".
    // foreignVaultKeyFileOpensNothing() takes the same steps with another key, and there the
    // password must fail.
    const std::optional<ISWrappedKey::Sealed> sealed = ISWrappedKey::wrap(
        *ISMediaKey::vaultKey(), "fern-2025", ISKeyDerivation::defaultParameters());
    QVERIFY(sealed);
    QString error;
    QVERIFY2(ISVaultKeyFile::write(sealed->record, &error), qPrintable(error));

    manager().reload();
    QVERIFY(verifies(u"fern-2025"_s));
    QVERIFY(ISMediaKey::isInstalled());
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData(),
             std::optional(readBytes(m_sources->filePath(u"one.jpg"_s))));
}

void TestISVaultKey::lostKeyFileNeverMakesANewVault()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"fern-2024"_s));
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"one.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    const QByteArray vaultKey = readBytes(vaultKeyPath());
    QVERIFY(QFile::remove(keyFilePath()));

    manager().reload();
    QVERIFY(!ISUserManager::isRegistered());
    QVERIFY(manager().hasOrphanedVault());
    // Nothing reads or writes photos under another key meanwhile.
    QVERIFY(ISMediaKey::isVaultKeyRequired());
    // With a vault key required and none installed, reading gives no data and enciphering is
    // refused. Falling back to the configured media key would put files into the vault that its
    // own key does not open.
    QVERIFY(!ISMediaObject::photoObject(*photos.constFirst()).payloadData());
    QString error;
    QVERIFY(!ISMediaCipher::encipherOlderDataToFile("bytes", m_sources->filePath(u"x"_s), &error));
    QCOMPARE(error, qtTrId("IDS_MEDIA_KEY_MISSING"));
    // Setting a password here would start a new vault key and write it over the one remaining copy
    // of the old one, hence the refusal.
    QVERIFY(!manager().setUsername(u"someone"_s, u"new password"_s, &error));
    QCOMPARE(
        error,
        qtTrId("IDS_VAULT_EXISTS").arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder())));
    QCOMPARE(readBytes(vaultKeyPath()), vaultKey);

    // openVault() is given the user name along with the password, because the key file that held
    // the name is gone and is written anew on success.
    QCOMPARE(manager().openVault(u"someone"_s, u"fern-2024"_s, nullptr),
             ISUserManager::OpenResult::Opened);
    QVERIFY(ISUserManager::isRegistered());
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData(),
             std::optional(readBytes(m_sources->filePath(u"one.jpg"_s))));
    // The key file holds the same record as "vault.key" again, and the password.
    const QVariantMap dictionary = keyFileDictionary();
    QCOMPARE(dictionary.value(u"ISKeyUsername"_s), QVariant(u"someone"_s));
    QCOMPARE(ISWrappedKey::fromDictionary(dictionary, nullptr)->dictionary(),
             ISPropertyList::parse(vaultKey).value_or(QVariantMap()));
    manager().reload();
    QVERIFY(verifies(u"fern-2024"_s));

    // Set aside, the old vault is whole under its new name, and a new one may start.
    QVERIFY(QFile::remove(keyFilePath()));
    manager().reload();
    const QString kept = manager().moveVaultAside(&error);
    QVERIFY2(!kept.isEmpty(), qPrintable(error));
    // The new name ends in ".old-" and digits in groups of 4, 2, 2 and 6.
    QVERIFY(QRegularExpression(u"\\.old-\\d{4}-\\d{2}-\\d{2}-\\d{6}$"_s).match(kept).hasMatch());
    QCOMPARE(readBytes(kept + u"/vault.key"_s), vaultKey);
    // The catalogue's path still names the place before the move, so just the file name is taken
    // from it to find the payload in the folder set aside.
    QVERIFY(QFileInfo::exists(kept + u"/ISF.package/"_s +
                              QFileInfo(photos.constFirst()->filePath()).fileName()));
    QVERIFY(!manager().hasOrphanedVault());
    QVERIFY(manager().setUsername(u"someone"_s, u"new password"_s));
    // The new vault has a record of its own, and the one set aside is not touched by it.
    QVERIFY(readBytes(vaultKeyPath()) != vaultKey);
    QCOMPARE(readBytes(kept + u"/vault.key"_s), vaultKey);
    // A vault with a password is never set aside.
    QVERIFY(manager().moveVaultAside(&error).isEmpty());
    // The refusal was an empty path, and the vault is still in its place.
    QVERIFY(QFileInfo::exists(vaultKeyPath()));
}

void TestISVaultKey::noConfiguredKeyOpensTheVault()
{
    const QString password = u"only-the-user-knows"_s;
    QVERIFY(manager().setUsername(u"someone"_s, password));
    const QStringList sources{m_sources->filePath(u"one.jpg"_s), m_sources->filePath(u"two.jpg"_s)};
    QVERIFY(writeJpeg(sources.at(0), 200, 150, 4));
    QVERIFY(writeJpeg(sources.at(1), 150, 200, 5));
    const QList<ISPhotoFile *> photos = import(sources);
    QCOMPARE(photos.size(), qsizetype(2));
    // Filled while the vault key is installed. After reload() the thumbnails could not be read for
    // comparison until the password is given.
    QMap<QString, QByteArray> thumbnails;
    for (const ISPhotoFile *photo : photos)
        thumbnails.insert(photo->fileThumbnail(),
                          ISMediaObject::photoObject(*photo).thumbnailData().value_or(""));

    // Someone with the vault folder and the key file, and every configured default, but not the
    // password.
    manager().reload();
    const QStringList defaults{ISVaultConfig::defaultKeyFileKeyText(),
                               ISVaultConfig::defaultPasswordKeyText(),
                               ISVaultConfig::defaultMediaKeyText()};
    const QByteArray storedPassword = keyFileDictionary().value(u"ISKeyPassword"_s).toByteArray();
    // The 19 bytes of the password fill two 16-byte blocks when padded, which makes 32, and the
    // stored value has 16 bytes more.
    QCOMPARE(storedPassword.size(), 16 + 32);
    for (const QString &keyText : defaults) {
        for (const ISPhotoFile *photo : photos) {
            // decryptWithKey() changes the array it is given, so the file is read afresh for each
            // key; a second attempt on the same array would start from altered bytes.
            QByteArray payload = readBytes(photo->filePath());
            const QByteArray source = readBytes(photo->fileOriginalPath());
            // A wrong key may still report success and leave nonsense behind, so success alone
            // does not count as opening: the result must not be the photo.
            QVERIFY(!ISCipher::decryptWithKey(payload, keyText) || payload != source);
            QByteArray thumbnail = readBytes(photo->fileThumbnail());
            QVERIFY(!ISCipher::decryptWithKey(thumbnail, keyText) ||
                    (thumbnail != thumbnails.value(photo->fileThumbnail()) &&
                     QImage::fromData(thumbnail).isNull()));
        }
        // As the password cipher's key: its bytes as they are, and as 32 bytes.
        for (const QByteArray &key : {keyText.toUtf8(), ISCipherStream::keyBytes(keyText)}) {
            const std::optional<QByteArray> plain =
                ISCipher::decryptedDataUsingAESKey(storedPassword, key);
            // Looks for the password anywhere in the result, so a plain text with other bytes
            // around it would count as a find too.
            QVERIFY(!plain || !plain->contains(password.toUtf8()));
        }
    }
    // Nor does the media cipher, before the password is given.
    for (const ISPhotoFile *photo : photos)
        QVERIFY(!ISMediaObject::photoObject(*photo).payloadData());

    // With the password, both decipher byte for byte.
    QVERIFY(verifies(password));
    // Also shows that the refusals above came from the lack of a key and not from unreadable
    // files.
    for (const ISPhotoFile *photo : photos) {
        QCOMPARE(ISMediaObject::photoObject(*photo).payloadData(),
                 std::optional(readBytes(photo->fileOriginalPath())));
        QCOMPARE(ISMediaObject::photoObject(*photo).thumbnailData(),
                 std::optional(thumbnails.value(photo->fileThumbnail())));
    }
    const QImage thumbnail = QImage::fromData(thumbnails.first());
    QVERIFY(!thumbnail.isNull());
}

void TestISVaultKey::oldVault_data()
{
    QTest::addColumn<bool>("withKeyFile");
    QTest::newRow("key file and vault folder") << true;
    QTest::newRow("vault folder alone, key file lost") << false;
}

void TestISVaultKey::oldVault()
{
    QFETCH(bool, withKeyFile);

    // A vault made before vault keys: the configured keys guard everything (tests/data).
    const QString fixture = QStringLiteral(HF_TEST_DATA_DIR) + u"/old-vault"_s;
    const QString id = u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;
    const QString payload = Vault::payloadFolder() + u'/' + id + u".ISF"_s;
    const QString thumbnail = Vault::thumbnailFolder() + u'/' + id + u".IST"_s;
    // The fixture is copied as bare files and gets no catalogue entry. That is why it is read by
    // path with decipherOlderFile(), and why the import further down finds one photo and not
    // three.
    QVERIFY(writeBytes(payload, readBytes(fixture + u"/vault/ISF.package/"_s + id + u".ISF"_s)));
    QVERIFY(writeBytes(thumbnail, readBytes(fixture + u"/vault/IST.package/"_s + id + u".IST"_s)));
    if (withKeyFile)
        QVERIFY(writeBytes(keyFilePath(), readBytes(fixture + u"/support/Hollowfern.USD"_s)));

    manager().reload();
    // Being registered depends on the key file. Without one, a vault of this kind still does not
    // count as orphaned, as there is no "vault.key" holding a key that a new password could
    // destroy.
    QCOMPARE(ISUserManager::isRegistered(), withKeyFile);
    QVERIFY(!manager().hasVaultKey());
    QVERIFY(!manager().hasOrphanedVault());
    QVERIFY(!ISMediaKey::isVaultKeyRequired());
    if (withKeyFile) {
        QVERIFY(!verifies(u"old-fern-2"_s));
        QVERIFY(verifies(u"old-fern-1"_s));
        // A correct password installs nothing here, as there is no vault key to unwrap. The reads
        // below work without one, in the row that has no key file as well.
        QVERIFY(!ISMediaKey::isInstalled());
    }
    QCOMPARE(ISMediaCipher::decipherOlderFile(payload), std::optional("old photo bytes"_ba));
    QCOMPARE(ISMediaCipher::decipherOlderFile(thumbnail), std::optional("old thumbnail"_ba));

    // A new password (a change, or the wizard's after the key file was lost) keeps the kind.
    QVERIFY(manager().setUsername(u"someone"_s, u"new-fern-2"_s));
    QVERIFY(!QFileInfo::exists(vaultKeyPath()));
    QVERIFY(!ISWrappedKey::isPresent(keyFileDictionary()));
    // For this kind the password itself is stored, enciphered under the default password key;
    // deciphering it shows that the new one went in.
    QCOMPARE(*ISCipher::decryptedDataUsingAESKey(
                 keyFileDictionary().value(u"ISKeyPassword"_s).toByteArray(),
                 ISVaultConfig::defaultPasswordKeyText().toUtf8()),
             "new-fern-2"_ba);
    manager().reload();
    QVERIFY(!verifies(u"old-fern-1"_s));
    QVERIFY(verifies(u"new-fern-2"_s));
    QCOMPARE(ISMediaCipher::decipherOlderFile(payload), std::optional("old photo bytes"_ba));

    // New photos go in as before, under the configured media key.
    QVERIFY(writeJpeg(m_sources->filePath(u"new.jpg"_s), 40, 30));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"new.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    QByteArray stored = readBytes(photos.constFirst()->filePath());
    // Deciphers "stored" in place, so the comparison after it is between the plain photo and its
    // source.
    QVERIFY(ISCipher::decryptWithKey(stored, ISVaultConfig::defaultMediaKeyText()));
    QCOMPARE(stored, readBytes(m_sources->filePath(u"new.jpg"_s)));
}

void TestISVaultKey::oldVaultGetsItsVaultKeyAtUnlock_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("catalogue marked") << true;
    QTest::newRow("catalogue could not be marked") << false;
}

void TestISVaultKey::oldVaultGetsItsVaultKeyAtUnlock()
{
    QFETCH(bool, prepared);
    const QString fixture = QStringLiteral(HF_TEST_DATA_DIR) + u"/old-vault"_s;
    const QString id = u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"_s;
    const QString payload = Vault::payloadFolder() + u'/' + id + u".ISF"_s;
    const QString thumbnail = Vault::thumbnailFolder() + u'/' + id + u".IST"_s;
    QVERIFY(writeBytes(payload, readBytes(fixture + u"/vault/ISF.package/"_s + id + u".ISF"_s)));
    QVERIFY(writeBytes(thumbnail, readBytes(fixture + u"/vault/IST.package/"_s + id + u".IST"_s)));
    QVERIFY(writeBytes(keyFilePath(), readBytes(fixture + u"/support/Hollowfern.USD"_s)));
    // Entered by hand for the fixture's files, with no format set: fileFormat() stays 0 unless the
    // marking below runs.
    auto *record = m_vault->main()->insertNewObject<ISPhotoFile>();
    record->setFileID(id);
    record->setFilePath(payload);
    record->setFileThumbnail(thumbnail);
    QVERIFY(m_vault->main()->save());
    manager().reload();
    QVERIFY(!manager().hasVaultKey());

    // The catalogue is marked while the vault is still of the older kind.
    bool keyWhenPrepared = true;
    // The callback runs while a right password is being checked, before there is a vault key. It
    // notes whether a key was already there; the flag starts as true, so a callback that did not
    // run would fail the test too. With "prepared" false the marking is skipped and false is
    // returned, which must keep the unlock from making a key.
    ISUserManager::setVaultKeyPreparer([&] {
        keyWhenPrepared = manager().hasVaultKey() || ISMediaKey::isInstalled();
        return prepared && ISVaultSealer::markConfiguredKeyFiles(m_vault->main());
    });
    // The callback is registered for the whole process and refers to locals of this test, so it
    // has to go on every way out, including an early return at a failed check.
    const auto forget = qScopeGuard([] { ISUserManager::setVaultKeyPreparer({}); });
    QVERIFY(!verifies(u"old-fern-2"_s));
    QVERIFY(!manager().hasVaultKey());
    QVERIFY(verifies(u"old-fern-1"_s));
    QVERIFY(!keyWhenPrepared);
    // The password is accepted in both rows. Installed key, "vault.key" and the format go
    // together: after the marking all are there, without it none is, and the vault stays of the
    // older kind.
    QCOMPARE(manager().hasVaultKey(), prepared);
    QCOMPARE(ISMediaKey::isInstalled(), prepared);
    QCOMPARE(QFileInfo::exists(vaultKeyPath()), prepared);
    QCOMPARE(record->fileFormat(), prepared ? int(ISMediaCipher::ConfiguredKey) : 0);
    // Read as before, whichever way it went.
    QCOMPARE(ISMediaObject::photoObject(*record).payloadData(),
             std::optional("old photo bytes"_ba));
    if (!prepared)
        return;

    // Sealed after the unlock; the next start opens the vault with its vault key.
    {
        ISVaultSealer sealer;
        QSignalSpy finished(&sealer, &ISVaultSealer::finished);
        sealer.start();
        // wait() runs the event loop until the signal comes, for up to 10 seconds. The sealer must
        // live that long, and the block ends it right after.
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(record->fileFormat(), int(ISMediaCipher::Sealed));
    // The sealed payload is in another file and the old one is gone, so from here on the photo is
    // read through its record and not through "payload".
    QVERIFY(!QFileInfo::exists(payload));
    manager().reload();
    QVERIFY(ISMediaKey::isVaultKeyRequired());
    QVERIFY(!verifies(u"old-fern-2"_s));
    QVERIFY(verifies(u"old-fern-1"_s));
    QCOMPARE(ISMediaObject::photoObject(*record).payloadData(),
             std::optional("old photo bytes"_ba));
    QCOMPARE(ISMediaObject::photoObject(*record).thumbnailData(),
             std::optional("old thumbnail"_ba));
}

// Walks through the states of ISMediaKey: with nothing required it gives the configured key, with
// a vault key required but not installed it gives none, and with one installed it gives that one.
void TestISVaultKey::mediaKeyIsSetOnce()
{
    ISMediaKey::clear();
    QVERIFY(!ISMediaKey::isVaultKeyRequired());
    // Nothing installed, nothing required: the configured media key.
    QCOMPARE(ISMediaKey::current()->bytes(),
             ISCipherStream::keyBytes(ISVaultConfig::mediaKeyText()));
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(!ISMediaKey::current());

    ISSecretBytes first(32);
    first.data()[0] = 1;
    ISSecretBytes second(32);
    second.data()[0] = 2;
    // A key of 31 bytes is refused. The same key may be installed twice, as happens when a
    // password is given while the vault is open; a different one is refused, since photos would
    // end up under two keys.
    QVERIFY(!ISMediaKey::install(ISSecretBytes(31)));
    QVERIFY(ISMediaKey::install(first));
    QVERIFY(ISMediaKey::install(first));
    QVERIFY(!ISMediaKey::install(second));
    QCOMPARE(ISMediaKey::current()->bytes(), first.bytes());
    // Held in locked memory where the system allows it (the superuser may always lock).
    if (::geteuid() == 0)
        QVERIFY(ISMediaKey::isLocked());

    // After clear() the key that was refused before is accepted. The last clear() keeps it from
    // reaching the next test.
    ISMediaKey::clear();
    QVERIFY(!ISMediaKey::isInstalled());
    QVERIFY(ISMediaKey::install(second));
    QCOMPARE(ISMediaKey::vaultKey()->bytes(), second.bytes());
    ISMediaKey::clear();
}

void TestISVaultKey::lockWipesTheKeyWhenUnheld_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("unlockedBeforeTheEnd");
    QTest::newRow("no work") << 0 << false;
    QTest::newRow("an import") << 1 << false;
    QTest::newRow("an import and a batch") << 2 << false;
    QTest::newRow("unlocked again before the work ends") << 1 << true;
}

void TestISVaultKey::lockWipesTheKeyWhenUnheld()
{
    QFETCH(int, work);
    QFETCH(bool, unlockedBeforeTheEnd);
    const QString password = u"fern-2024"_s;
    QVERIFY(manager().setUsername(u"someone"_s, password));
    const QByteArray key = ISMediaKey::vaultKey()->bytes();
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"one.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    const QByteArray source = readBytes(m_sources->filePath(u"one.jpg"_s));

    // Each Scope counts as one piece of running work for as long as it lives. Holding them by
    // pointer lets the loop below end them one at a time.
    std::vector<std::unique_ptr<ISVaultActivity::Scope>> running;
    for (int i = 0; i < work; ++i)
        running.push_back(std::make_unique<ISVaultActivity::Scope>());
    // With no work the key goes at once. With one or two scopes alive the wipe is put off: the key
    // stays installed and the wipe is pending.
    ISMediaKey::wipeWhenUnheld();
    // Work that runs on while locked still reads the vault; nothing else can.
    QCOMPARE(ISMediaKey::isInstalled(), work > 0);
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData().has_value(), work > 0);
    QCOMPARE(ISMediaKey::isWipePending(), work > 0);
    bool isCorrect = false;
    if (unlockedBeforeTheEnd) {
        // The key is still installed at this point; what the password changes is that the pending
        // wipe is called off.
        QVERIFY(manager().verifyPassword(password, &isCorrect));
        QVERIFY(isCorrect);
        QVERIFY(!ISMediaKey::isWipePending());
    }
    // With two scopes the key must outlive the first pop_back() and go with the second, so the
    // check comes before each removal and not after it.
    while (!running.empty()) {
        QVERIFY(ISMediaKey::isInstalled());
        running.pop_back();
    }
    // The last one to end wipes the key, unless the vault was opened again meanwhile.
    QCOMPARE(ISMediaKey::isInstalled(), unlockedBeforeTheEnd);
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData().has_value(),
             unlockedBeforeTheEnd);
    // A wipe leaves the requirement in force, so a locked vault does not fall back to the
    // configured media key.
    QVERIFY(ISMediaKey::isVaultKeyRequired());

    // The password derives and unwraps the same key again.
    isCorrect = false;
    QVERIFY(manager().verifyPassword(password, &isCorrect));
    QVERIFY(isCorrect);
    QCOMPARE(ISMediaKey::vaultKey()->bytes(), key);
    QCOMPARE(ISMediaObject::photoObject(*photos.constFirst()).payloadData(),
             std::optional<QByteArray>(source));
}

void TestISVaultKey::mediaKeyReadFromManyThreads()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"fern-2024"_s));
    QVERIFY(writeJpeg(m_sources->filePath(u"one.jpg"_s), 60, 40));
    const QList<ISPhotoFile *> photos = import({m_sources->filePath(u"one.jpg"_s)});
    QCOMPARE(photos.size(), qsizetype(1));
    const ISMediaObject item = ISMediaObject::photoObject(*photos.constFirst());
    const QByteArray source = readBytes(m_sources->filePath(u"one.jpg"_s));

    // As the thumbnail loader and the image cache do: many threads at once, one key.
    std::atomic<int> good{0};
    // Matches are counted in an atomic and checked on the main thread, as a failed QCOMPARE inside
    // the lambda would merely return from that lambda. The threads use locals by reference, so
    // they are joined before the count is read: 8 threads with 25 reads each make 200.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                if (item.payloadData() == std::optional(source))
                    ++good;
        });
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(good.load(), 8 * 25);
}

void TestISVaultKey::realParameters()
{
    // Once with what a user's vault gets: N = 2^17, r = 8, p = 1.
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    // With no test parameters set, the derivation runs at its full cost here, for this password
    // and for the ones tried after reload(). cleanup() sets the test parameters again.
    QVERIFY(manager().setUsername(u"someone"_s, u"the real cost"_s));
    const QVariantMap dictionary = keyFileDictionary();
    // 1 << 17 is 131072, stored as a 64-bit integer. The type matters, as opening() shows that the
    // same number stored as text is refused.
    QCOMPARE(dictionary.value(u"ISVaultKeyN"_s), QVariant(qint64(1) << 17));
    QCOMPARE(dictionary.value(u"ISVaultKeyR"_s), QVariant(qint64(8)));
    QCOMPARE(dictionary.value(u"ISVaultKeyP"_s), QVariant(qint64(1)));
    manager().reload();
    QVERIFY(!verifies(u"the real cost!"_s));
    // Opening with the right password also shows that N = 2^17 lies inside the range that is
    // accepted on reading, as 2^21 in opening() does not.
    QVERIFY(verifies(u"the real cost"_s));
    QVERIFY(ISMediaKey::isInstalled());
}

HF_GUITEST_MAIN(TestISVaultKey)
#include "tst_ISVaultKey.moc"
