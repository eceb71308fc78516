/*
 * Exercises the recovery key from its printed text to a vault opened without the password. The
 * tests work on the manager that manager() returns and on real files in a sandbox, so init() wipes
 * both folders before each test and restart() drops whatever is unlocked. A typical test sets a
 * password and a recovery key, restarts, calls recover() with the key's text, then compares stored
 * bytes or tries the passwords. The key file and vault.key each carry a copy of the wrap, and
 * several tests damage, delete or write-protect one of them to see what becomes of the other.
 */
#include "ISFileModesBind.h"
#include "ISImportTestHelpers.h"
#include "ISKeyFileTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISImportOperation.h"
#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISRecoveryWrap.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISWrappedKey.h"

#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

#include <thread>

using namespace Qt::StringLiterals;
using namespace ISImportTest;
using namespace ISKeyFileTest;

namespace {

// tests/data/recovery-key/vault.key: made with this key, for the password "fixture-fern" (test
// derivation cost), wrapping the vault key 00 01 02 … 1f.
const QString kFixtureKey =
    u"9DJX-PF73-3AZY-NP8E-78HB-W7GD-ADZC-60GX-M75Y-49WH-2RDE-CZKZ-XZAG-TEVD"_s;

using Result = ISUserManager::RecoverResult;

} // namespace

// The recovery key: its text and check group, its wrap of the vault key in both copies, and
// opening the vault with it when the password is forgotten.
class TestISRecoveryKey : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void text();
    void typos_data();
    void typos();
    void everyOneLetterTypoIsCaught();
    void createThenRecover();
    void wrongKeyChangesNothing();
    void secondKeyInvalidatesTheFirst();
    void remove();
    void passwordChangeKeepsTheRecoveryKey();
    void failedWriteKeepsTheOldPassword_data();
    void failedWriteKeepsTheOldPassword();
    void oneCopyDamaged_data();
    void oneCopyDamaged();
    void vaultFolderAloneOpensWithTheRecoveryKey();
    void oldVaultIsRefused();
    void fixture();

private:
    // A vault with a password and a new recovery key; its text.
    static QString vaultWithRecoveryKey(const QString &password);
    // As at a new start: nothing unlocked.
    static void restart()
    {
        manager().reload();
        QVERIFY(!ISMediaKey::isInstalled());
    }
    QList<ISPhotoFile *> import(const QStringList &sources);

    // Rebuilt by init() for each test and released first in cleanup(), so that no test sees
    // another's objects.
    std::unique_ptr<Vault> m_vault;
    // Holds the pictures that serve as import sources. QTemporaryDir deletes its folder when
    // cleanup() resets the pointer.
    std::unique_ptr<QTemporaryDir> m_sources;
};

// The order matters: the files are deleted first and the manager reloads afterwards, so it cannot
// go on with what it read from the previous test's files. The Vault comes last, once nothing of
// the old folders is left.
void TestISRecoveryKey::init()
{
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
    m_sources = std::make_unique<QTemporaryDir>();
    m_vault = std::make_unique<Vault>();
    QVERIFY(m_vault->main());
}

// The chmod gives back the write access that failedWriteKeepsTheOldPassword() takes away. A failed
// check there returns before that test's own chmod, and the next init() could then not delete the
// folder's contents.
void TestISRecoveryKey::cleanup()
{
    m_vault.reset();
    m_sources.reset();
    for (const QString &folder :
         {ISVaultFolders::vaultFolder(), ISUserManager::applicationFilesDirectory()})
        ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// Sets the password first, then stores the wrap of a newly generated key. A failure at any step
// gives an empty string, so callers check for that before they use the text. Nothing is reloaded
// here: a test that plays the forgotten password calls restart() itself.
QString TestISRecoveryKey::vaultWithRecoveryKey(const QString &password)
{
    QString error;
    if (!manager().setUsername(u"someone"_s, password, &error))
        return QString();
    std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    if (!key || !manager().setRecoveryKey(*key, &error))
        return QString();
    return key->text();
}

// Runs the operation on a thread of its own and waits for it to end. No event loop runs here
// meanwhile, so events the worker posted to this thread stay queued until sendPostedEvents()
// delivers them, which is why the fetch comes after it.
QList<ISPhotoFile *> TestISRecoveryKey::import(const QStringList &sources)
{
    ISImportOperation operation;
    operation.setImportMediaArray(sources);
    operation.setLocation(ISUserManager::dataLocation());
    std::thread worker([&operation] { operation.main(); });
    worker.join();
    QCoreApplication::sendPostedEvents();
    return m_vault->main()->fetch<ISPhotoFile>();
}

void TestISRecoveryKey::text()
{
    const std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    QVERIFY(key);
    const QString shown = key->text();
    // One group and 13 more make 14 groups of four, 56 letters in all. The character class leaves
    // out I, L, O and U.
    static const QRegularExpression form(u"^[0-9A-HJKMNP-TV-Z]{4}(-[0-9A-HJKMNP-TV-Z]{4}){13}$"_s);
    QVERIFY2(form.match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(key->lastGroup(), shown.right(4));
    // Read back as typed by hand: lower case, "o" for zero, "l" and "i" for one, spaces.
    QString typed = shown.toLower().replace(u'-', u' ');
    typed.replace(u'0', u'o');
    typed.replace(u'1', u'l');
    // The blanks in front and the newline at the end have to be ignored as well.
    const std::optional<ISRecoveryKey> read = ISRecoveryKey::fromText(u"  "_s + typed + u"\n"_s);
    QVERIFY(read);
    QVERIFY(read->bytes().equals(key->bytes().view()));
    // Two generated keys must differ; a generator that returned a constant would pass all the
    // checks above.
    QVERIFY(!key->bytes().equals(ISRecoveryKey::generate()->bytes().view()));
    // The wrapping key is the key's own, and never the key itself.
    QVERIFY(key->wrappingKey()->equals(read->wrappingKey()->view()));
    QVERIFY(!key->wrappingKey()->equals(key->bytes().view()));
}

// Each row pairs a text with the problem fromText() must report. Incomplete stands for a wrong
// number of letters or a character outside the alphabet, Mistyped for a text of the right shape
// whose letters do not agree with each other.
void TestISRecoveryKey::typos_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("problem");
    const QString key = kFixtureKey;
    const int incomplete = int(ISRecoveryKey::Problem::Incomplete);
    const int mistyped = int(ISRecoveryKey::Problem::Mistyped);
    QTest::newRow("as shown") << key << int(ISRecoveryKey::Problem::None);
    QTest::newRow("empty") << QString() << incomplete;
    // Index 6 is the F of "PF73", so 55 of the 56 letters remain.
    QTest::newRow("a letter missing") << QString(key).remove(6, 1) << incomplete;
    // Five characters go, the last hyphen and "TEVD", which leaves 52 letters in 13 groups.
    QTest::newRow("the check group missing") << key.left(key.size() - 5) << incomplete;
    QTest::newRow("a group too many") << key + u"-ABCD"_s << incomplete;
    QTest::newRow("U is no letter of the key") << QString(key).replace(0, 1, u"U"_s) << incomplete;
    // "PF73-" moves in front of "9DJX-". The letters and their number stay the same, so only a
    // check that depends on position can notice.
    QTest::newRow("two groups swapped") << key.mid(5, 5) + key.left(5) + key.mid(10) << mistyped;
    // The last key letter carries one bit of the key and four zero bits of padding.
    QString padded = key;
    // 52 letters of five bits make 260 bits, four more than the 256 of the key. Index 63 is the G
    // that ends "XZAG", value 16 or binary 10000; H is 17 or 10001, so the key's bit stays and one
    // padding bit is set.
    padded[63] = padded.at(63) == u'0' ? u'1' : u'H';
    QTest::newRow("padding bits set") << padded << mistyped;
    QString checked = key;
    // Index 68 is the last of the 69 characters, here D, which becomes 0. The key's own letters
    // stay correct.
    checked[68] = checked.at(68) == u'0' ? u'1' : u'0';
    QTest::newRow("check group changed") << checked << mistyped;
}

// A key comes back exactly when no problem is reported. Accepted text must also print as the same
// grouped form again.
void TestISRecoveryKey::typos()
{
    QFETCH(QString, text);
    QFETCH(int, problem);
    ISRecoveryKey::Problem found = ISRecoveryKey::Problem::None;
    const std::optional<ISRecoveryKey> key = ISRecoveryKey::fromText(text, &found);
    QCOMPARE(int(found), problem);
    QCOMPARE(key.has_value(), problem == int(ISRecoveryKey::Problem::None));
    if (key)
        QCOMPARE(key->text(), kFixtureKey);
}

void TestISRecoveryKey::everyOneLetterTypoIsCaught()
{
    // Any one letter changed, in any group, to any other letter: the check group sees it.
    const QString alphabet = u"0123456789ABCDEFGHJKMNPQRSTVWXYZ"_s;
    int tried = 0;
    // The walk covers the check group too, so a slip in the last four letters has to be caught
    // like one in the key itself.
    for (qsizetype at = 0; at < kFixtureKey.size(); ++at) {
        if (kFixtureKey.at(at) == u'-')
            continue;
        for (const QChar letter : alphabet) {
            if (letter == kFixtureKey.at(at))
                continue;
            QString typed = kFixtureKey;
            typed[at] = letter;
            ISRecoveryKey::Problem problem = ISRecoveryKey::Problem::None;
            // The replacement is a letter of the alphabet and the length is unchanged, so the text
            // still has the right shape and must fail as Mistyped, not as Incomplete.
            QVERIFY2(!ISRecoveryKey::fromText(typed, &problem), qPrintable(typed));
            QCOMPARE(problem, ISRecoveryKey::Problem::Mistyped);
            ++tried;
        }
    }
    // 56 positions times the 31 other letters gives 1736 texts. The count shows that the loops
    // left none out.
    QCOMPARE(tried, 56 * 31);
}

// Follows a vault with real pictures through two recoveries. The stored files must stay the same
// byte for byte while the password changes, and the pictures must open again after a restart with
// the new password.
void TestISRecoveryKey::createThenRecover()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"old password"_s));
    const QStringList sources{m_sources->filePath(u"one.jpg"_s), m_sources->filePath(u"two.jpg"_s)};
    QVERIFY(writeJpeg(sources.at(0), 120, 80, 1));
    QVERIFY(writeJpeg(sources.at(1), 80, 120, 2));
    const QList<ISPhotoFile *> photos = import(sources);
    QCOMPARE(photos.size(), qsizetype(2));
    // Bytes of each photo's file and thumbnail, by path, taken before the recovery for comparison
    // afterwards.
    QMap<QString, QByteArray> stored;
    for (const ISPhotoFile *photo : photos)
        for (const QString &path : {photo->filePath(), photo->fileThumbnail()})
            stored.insert(path, readBytes(path));

    QVERIFY(!manager().hasRecoveryKey());
    std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    QVERIFY(key);
    QString error;
    QVERIFY2(manager().setRecoveryKey(*key, &error), qPrintable(error));
    QVERIFY(manager().hasRecoveryKey());
    // Both copies hold the same wrap, and nothing of the key itself.
    const QVariantMap inKeyFile = keyFileDictionary();
    // Two empty results would compare equal as well, so the check that follows makes sure there is
    // a wrap at all.
    QCOMPARE(ISRecoveryWrap::fromDictionary(vaultKeyDictionary(), nullptr),
             ISRecoveryWrap::fromDictionary(inKeyFile, nullptr));
    QVERIFY(ISRecoveryWrap::fromDictionary(inKeyFile, nullptr));
    QVERIFY(!readBytes(vaultKeyPath()).contains(key->bytes().bytes()));

    restart();
    error.clear();
    QCOMPARE(manager().recover(key->text(), u"someone"_s, u"new password"_s, &error),
             Result::Recovered);
    QVERIFY(error.isEmpty());
    QVERIFY(ISMediaKey::isInstalled());
    // Recovery gives the vault key a new password and leaves the media alone; unchanged bytes show
    // that nothing was encrypted anew.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QCOMPARE(readBytes(it.key()), it.value());

    restart();
    QVERIFY(!verifies(u"old password"_s));
    QVERIFY(verifies(u"new password"_s));
    for (const ISPhotoFile *photo : photos) {
        QCOMPARE(ISMediaObject::photoObject(*photo).payloadData(),
                 std::optional(readBytes(photo->fileOriginalPath())));
        QVERIFY(!QImage::fromData(*ISMediaObject::photoObject(*photo).thumbnailData()).isNull());
    }
    // The recovery key stays valid.
    restart();
    QCOMPARE(manager().recover(key->text(), u"someone"_s, u"third password"_s, nullptr),
             Result::Recovered);
    restart();
    QVERIFY(verifies(u"third password"_s));
}

// Neither a foreign key nor a mistyped one may unlock anything or write to either file. The bytes
// of both files are taken after the restart and compared once both attempts are over.
void TestISRecoveryKey::wrongKeyChangesNothing()
{
    const QString key = vaultWithRecoveryKey(u"the password"_s);
    QVERIFY(!key.isEmpty());
    restart();
    const QByteArray keyFileBefore = readBytes(keyFilePath());
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());

    QString error;
    // A generated key has a valid check group, so it gets past the text check and fails only
    // because it does not open the wrap. That separates WrongKey from the Mistyped case below.
    QCOMPARE(manager().recover(ISRecoveryKey::generate()->text(), u"someone"_s, u"new password"_s,
                               &error),
             Result::WrongKey);
    // WrongKey is told by the result alone; the error text stays empty.
    QVERIFY(error.isEmpty());
    QString typo = key;
    // Gives a different letter in either case: a key starting with A gets B, any other gets A.
    // Both belong to the alphabet, so the text keeps its shape.
    typo[0] = typo.at(0) == u'A' ? u'B' : u'A';
    QCOMPARE(manager().recover(typo, u"someone"_s, u"new password"_s, &error), Result::Mistyped);
    QVERIFY(!ISMediaKey::isInstalled());
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);
    QCOMPARE(readBytes(vaultKeyPath()), vaultKeyBefore);
    QVERIFY(!verifies(u"new password"_s));
    QVERIFY(verifies(u"the password"_s));
}

// Setting a key replaces the wrap instead of adding one, so the first key must fail as a wrong
// key. That failed attempt must not stand in the way of the second key, which is tried without
// another restart.
void TestISRecoveryKey::secondKeyInvalidatesTheFirst()
{
    const QString first = vaultWithRecoveryKey(u"the password"_s);
    QVERIFY(!first.isEmpty());
    std::optional<ISRecoveryKey> second = ISRecoveryKey::generate();
    QVERIFY(manager().setRecoveryKey(*second, nullptr));

    restart();
    QCOMPARE(manager().recover(first, u"someone"_s, u"new password"_s, nullptr), Result::WrongKey);
    QCOMPARE(manager().recover(second->text(), u"someone"_s, u"new password"_s, nullptr),
             Result::Recovered);
}

// Removal has to clear the wrap from both files, since either copy alone is enough to recover
// with.
void TestISRecoveryKey::remove()
{
    const QString key = vaultWithRecoveryKey(u"the password"_s);
    QVERIFY(!key.isEmpty());
    QString error;
    QVERIFY2(manager().removeRecoveryKey(&error), qPrintable(error));
    QVERIFY(!manager().hasRecoveryKey());
    QVERIFY(!ISRecoveryWrap::isPresent(keyFileDictionary()));
    QVERIFY(!ISRecoveryWrap::isPresent(vaultKeyDictionary()));

    restart();
    // The key is well formed and was once right, but with no wrap left to try, the result is
    // Failed with a reason and not WrongKey.
    QCOMPARE(manager().recover(key, u"someone"_s, u"new password"_s, &error), Result::Failed);
    QCOMPARE(error, qtTrId("IDS_RECOVERY_NONE"));
    QVERIFY(verifies(u"the password"_s));
}

// A password change must carry the stored wrap over unchanged, because the recovery key itself is
// not at hand at that moment to make a new one.
void TestISRecoveryKey::passwordChangeKeepsTheRecoveryKey()
{
    const QString key = vaultWithRecoveryKey(u"first password"_s);
    QVERIFY(!key.isEmpty());
    const QVariant wrapped = keyFileDictionary().value(u"ISRecoveryKeyWrapped"_s);
    QVERIFY(manager().setUsername(u"someone"_s, u"second password"_s));
    // Compared with the value from before the change. An entry missing everywhere would compare
    // equal too; the recovery below rules that out.
    QCOMPARE(keyFileDictionary().value(u"ISRecoveryKeyWrapped"_s), wrapped);
    QCOMPARE(vaultKeyDictionary().value(u"ISRecoveryKeyWrapped"_s), wrapped);

    restart();
    QCOMPARE(manager().recover(key, u"someone"_s, u"third password"_s, nullptr), Result::Recovered);
    restart();
    QVERIFY(!verifies(u"second password"_s));
    QVERIFY(verifies(u"third password"_s));
}

void TestISRecoveryKey::failedWriteKeepsTheOldPassword_data()
{
    QTest::addColumn<bool>("vaultFolder"); // read-only; else the support folder
    QTest::newRow("read-only vault folder") << true;
    QTest::newRow("read-only support folder") << false;
}

// Recovery writes to two folders, and each row makes one of them read-only. Whichever write fails,
// both files must end up as they were, or the password and the recovery key would no longer fit
// the same vault.
void TestISRecoveryKey::failedWriteKeepsTheOldPassword()
{
    QFETCH(bool, vaultFolder);
    const QString key = vaultWithRecoveryKey(u"old password"_s);
    QVERIFY(!key.isEmpty());
    restart();
    const QByteArray keyFileBefore = readBytes(keyFilePath());
    const QByteArray vaultKeyBefore = readBytes(vaultKeyPath());

    const QString folder =
        vaultFolder ? ISVaultFolders::vaultFolder() : ISUserManager::applicationFilesDirectory();
    {
        ISFileModesBind modesBind;
        // Must hold before the mode is changed: a process with root's privileges ignores directory
        // modes, and the recovery would then succeed instead of failing.
        QVERIFY(modesBind.isBinding());
        // Mode 0500 still lets files be listed and read, but none can be created, renamed or
        // removed in the folder.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0500) == 0);
        QString error;
        QCOMPARE(manager().recover(key, u"someone"_s, u"new password"_s, &error), Result::Failed);
        QVERIFY(!error.isEmpty());
        // The key was right, yet a recovery that could not be stored must not leave the vault
        // unlocked.
        QVERIFY(!ISMediaKey::isInstalled());
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Both copies as they were: the old password and the recovery key still open.
    QCOMPARE(readBytes(keyFilePath()), keyFileBefore);
    QCOMPARE(readBytes(vaultKeyPath()), vaultKeyBefore);
    QVERIFY(!verifies(u"new password"_s));
    QVERIFY(verifies(u"old password"_s));
    restart();
    // With write access back, the same key works, so the failed attempt did not use it up.
    QCOMPARE(manager().recover(key, u"someone"_s, u"new password"_s, nullptr), Result::Recovered);
}

// Four kinds of damage for each of the two files make eight rows.
void TestISRecoveryKey::oneCopyDamaged_data()
{
    QTest::addColumn<bool>("inVaultKeyFile"); // else in the key file
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("changeFirst"); // the password is changed before the recovery
    for (const bool inVaultKeyFile : {true, false}) {
        const char *where = inVaultKeyFile ? "vault.key" : "key file";
        QTest::addRow("%s: tag flipped", where) << inVaultKeyFile << u"tag"_s << false;
        QTest::addRow("%s: nonce missing", where) << inVaultKeyFile << u"nonce"_s << false;
        QTest::addRow("%s: version 2", where) << inVaultKeyFile << u"version"_s << false;
        QTest::addRow("%s: tag flipped, then a password change", where)
            << inVaultKeyFile << u"tag"_s << true;
    }
}

// Damages the wrap in one file and leaves the other intact. Recovery must fall back on the intact
// copy and write it to both files again.
void TestISRecoveryKey::oneCopyDamaged()
{
    QFETCH(bool, inVaultKeyFile);
    QFETCH(QString, damage);
    QFETCH(bool, changeFirst);

    const QString key = vaultWithRecoveryKey(u"the password"_s);
    QVERIFY(!key.isEmpty());
    // Read before the damage is done, as the reference for both files at the end.
    const QVariantMap intact = ISRecoveryWrap::fromDictionary(keyFileDictionary(), nullptr)
                                   .value_or(ISRecoveryWrap())
                                   .dictionary();
    QVariantMap dictionary = inVaultKeyFile ? vaultKeyDictionary() : keyFileDictionary();
    if (damage == u"tag") {
        QByteArray wrapped = dictionary.value(u"ISRecoveryKeyWrapped"_s).toByteArray();
        // Counting from zero, byte 47 lies beyond the 32 bytes of the vault key, in the tag.
        // Flipping one bit always changes it, so the wrap still has its full length but no longer
        // opens.
        wrapped[47] = char(wrapped.at(47) ^ 0x01);
        dictionary.insert(u"ISRecoveryKeyWrapped"_s, wrapped);
    } else if (damage == u"nonce") {
        dictionary.remove(u"ISRecoveryKeyNonce"_s);
    } else {
        dictionary.insert(u"ISRecoveryKeyVersion"_s, qint64(2));
    }
    if (inVaultKeyFile)
        QVERIFY(writeBytes(vaultKeyPath(), *ISPropertyList::binaryData(dictionary)));
    else
        QVERIFY(writeKeyFileDictionary(dictionary));

    // The password still opens; the other copy's wrap still recovers, also after a password
    // change, which carries the intact wrap over.
    restart();
    QVERIFY(verifies(u"the password"_s));
    // The change rewrites the files while one wrap is bad. Copying the damaged wrap over the
    // intact one would make the recovery key useless.
    if (changeFirst)
        QVERIFY(manager().setUsername(u"someone"_s, u"changed password"_s));
    restart();
    QString error;
    QCOMPARE(manager().recover(key, u"someone"_s, u"new password"_s, &error), Result::Recovered);
    // Both copies hold the intact wrap again.
    QCOMPARE(ISRecoveryWrap::fromDictionary(keyFileDictionary(), nullptr).value().dictionary(),
             intact);
    QCOMPARE(ISRecoveryWrap::fromDictionary(vaultKeyDictionary(), nullptr).value().dictionary(),
             intact);
    restart();
    QVERIFY(verifies(u"new password"_s));
}

void TestISRecoveryKey::vaultFolderAloneOpensWithTheRecoveryKey()
{
    // A backup of the vault folder alone, restored without the key file.
    const QString key = vaultWithRecoveryKey(u"the password"_s);
    QVERIFY(!key.isEmpty());
    QVERIFY(QFile::remove(keyFilePath()));
    restart();
    // vault.key is there but the key file is not, which is the state meant by an orphaned vault.
    QVERIFY(manager().hasOrphanedVault());
    QCOMPARE(manager().recover(key, u"someone"_s, u"new password"_s, nullptr), Result::Recovered);
    QVERIFY(manager().hasRecoveryKey());
    restart();
    QVERIFY(verifies(u"new password"_s));
    // The first recovery wrote a key file again, so this one runs on a complete vault and shows
    // that the recovery key outlives the rebuilding.
    QCOMPARE(manager().recover(key, u"someone"_s, u"newer password"_s, nullptr), Result::Recovered);
}

// Creating a key and recovering with one are both refused with the same message, and the refusals
// leave the key file as it was.
void TestISRecoveryKey::oldVaultIsRefused()
{
    // A vault made before vault keys (tests/data/old-vault): its upgrade comes first.
    QVERIFY(writeBytes(keyFilePath(), readBytes(QStringLiteral(HF_TEST_DATA_DIR) +
                                                u"/old-vault/support/Hollowfern.USD"_s)));
    restart();
    QVERIFY(!manager().hasVaultKey());
    QVERIFY(verifies(u"old-fern-1"_s));
    const QByteArray before = readBytes(keyFilePath());
    QString why;
    QVERIFY(!manager().canCreateRecoveryKey(&why));
    QCOMPARE(why, qtTrId("IDS_RECOVERY_OLD_VAULT"));
    QString error;
    QVERIFY(!manager().setRecoveryKey(*ISRecoveryKey::generate(), &error));
    QCOMPARE(error, qtTrId("IDS_RECOVERY_OLD_VAULT"));
    // The fixture key is well formed, so the refusal comes from the kind of vault and not from a
    // mistyped text.
    QCOMPARE(manager().recover(kFixtureKey, u"someone"_s, u"new password"_s, &error),
             Result::Failed);
    QCOMPARE(error, qtTrId("IDS_RECOVERY_OLD_VAULT"));
    QCOMPARE(readBytes(keyFilePath()), before);
    // init() emptied the vault folder, so a vault.key here could only come from one of the refused
    // calls.
    QVERIFY(!QFileInfo::exists(vaultKeyPath()));
}

// Guards the format on disk: a change that could no longer read vaults already written would fail
// here, even if writing and reading still agreed with each other.
void TestISRecoveryKey::fixture()
{
    // The stored format, as a committed file: version 1 of both wraps.
    const QByteArray bytes =
        readBytes(QStringLiteral(HF_TEST_DATA_DIR) + u"/recovery-key/vault.key"_s);
    const std::optional<QVariantMap> dictionary = ISPropertyList::parse(bytes);
    QVERIFY(dictionary);
    // A missing entry reads as 0 and fails as well.
    QCOMPARE(dictionary->value(u"ISRecoveryKeyVersion"_s).toLongLong(), qint64(1));
    const std::optional<ISWrappedKey> record = ISWrappedKey::fromDictionary(*dictionary, nullptr);
    QVERIFY(record && record->recovery());
    // Builds the bytes 0, 1, 2 up to 31, the vault key that both the recovery key and the password
    // have to yield.
    QByteArray expected(32, '\0');
    for (int i = 0; i < 32; ++i)
        expected[i] = char(i);
    const std::optional<ISSecretBytes> opened =
        record->recovery()->open(*ISRecoveryKey::fromText(kFixtureKey));
    QVERIFY(opened);
    QCOMPARE(opened->bytes(), expected);
    QCOMPARE(record->open("fixture-fern")->vaultKey.bytes(), expected);
    // A key that does not fit gives an empty result, not wrong bytes.
    QVERIFY(!record->recovery()->open(*ISRecoveryKey::generate()));
    // Written again, the same entries.
    QCOMPARE(record->dictionary(), *dictionary);
}

HF_GUITEST_MAIN(TestISRecoveryKey)
#include "tst_ISRecoveryKey.moc"
