/*
 * Drives the one shared user manager against files on disk and compares what it reports with the
 * bytes, modes and names it leaves in the support folder and the vault folder. A typical case
 * stores a password, then damages or replaces the key file or makes a call beneath it fail, and
 * checks the return value, the password verdict and the files together. reload() marks the point
 * where state in memory is given up and the file has to answer; a case that skips it is testing
 * what the process still believes. Functions ending in _data() supply rows that the test of the
 * same name fetches by column name. The format test reads its results through libplist and
 * OpenSSL, so a mistake shared by the manager's writer and reader still shows.
 */
#include "ISTestSandbox.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultErrors.h"
#include "vault/ISVaultFolders.h"
#include "vault/ISVaultKeyFile.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <plist/plist.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The vault user's key file: first start, setting and checking the password, damaged files and
// the file's format on disk.
class TestISUserManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test and around each row of a data-driven one,
    // so a row starts without the files of the row before it.
    void init();
    void cleanup();
    void firstStartFlow();
    void verify_data();
    void verify();
    void samePasswordTwiceDiffersAndBothVerify();
    void passwordChangeKeepsOtherEntries();
    void damagedKeyFileReadsEmpty_data();
    void damagedKeyFileReadsEmpty();
    void keyFileUnderAnotherKeyReadsEmpty();
    void damagedKeyFileIsKept_data();
    void damagedKeyFileIsKept();
    void keptFileNeverReplacesAnEarlierOne();
    void damagedKeyFileThatCannotBeMovedIsNeverWritten();
    void failingRandomSourceChangesNothing_data();
    void failingRandomSourceChangesNothing();
    void keyFileReplacedByFolder();
    void keyFileSymlinkIsNotFollowed_data();
    void keyFileSymlinkIsNotFollowed();
    void failedWriteKeepsStoredState_data();
    void failedWriteKeepsStoredState();
    void failedSyncChangesNoPassword_data();
    void failedSyncChangesNoPassword();
    void keyFileFormatOnDisk();
    void fileModes();
    void existingVaultFolderSaysWhyThereIsNone();
    void switchThatFailsSaysWhy_data();
    void switchThatFailsSaysWhy();

private:
    // The file name is spelled out here instead of being asked of the manager, so renaming the key
    // file in the manager alone makes these tests fail.
    static QString keyFilePath()
    {
        return ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s;
    }
    static ISUserManager &manager() { return ISUserManager::sharedISUserManager(); }
    // A file that cannot be opened and an empty file both give empty bytes. A comparison of two
    // results therefore needs its own check that there was something to read, as
    // failedSyncChangesNoPassword() has for "vault.key".
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Truncates the file in place, so an existing file keeps its mode. Missing parent folders are
    // not created, which is why the cases that write before the manager has done so call mkpath()
    // first.
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    // Hidden entries are included so that a leftover dot file would show up. Sorting by name lets
    // callers compare with a literal list: "Hollowfern.USD" comes before
    // "Hollowfern.USD.damaged-...".
    static QStringList supportFolderEntries()
    {
        return QDir(ISUserManager::applicationFilesDirectory())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Gives -1, which equals no real mode, when the file is missing or cannot be examined, so a
    // comparison with 0600 fails instead of passing by accident. A link is examined itself, not
    // its target.
    static int modeOf(const QString &path)
    {
        ISPrivateFiles::Status status;
        if (!ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists)
            return -1;
        return status.mode;
    }
};

void TestISUserManager::init()
{
    // The order matters. The configuration supplies the key that the key file is read under, so it
    // goes back to its defaults first. The folders are deleted next, and reload() comes last so
    // that the manager finds no file and drops what the previous case left in memory.
    ISVaultConfig::reset();
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
}

void TestISUserManager::cleanup()
{
    // A failed QVERIFY or QCOMPARE returns from the test function at once, past its own
    // clearFaults(). Clearing again here keeps an injected fault from reaching the next case.
    ISPrivateFiles::clearFaults();
    ISVaultConfig::reset();
}

void TestISUserManager::firstStartFlow()
{
    QCOMPARE(ISUserManager::applicationFilesDirectory(),
             QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/org.hollowfern.Hollowfern"_s);
    QVERIFY(!QFileInfo::exists(keyFilePath()));
    QVERIFY(!ISUserManager::isRegistered());
    // An empty map means that there is no usable entry, which is normal at first start. It differs
    // from std::nullopt, which damagedKeyFileThatCannotBeMovedIsNeverWritten() expects when the
    // file could not be dealt with.
    QCOMPARE(manager().userKeyInfo(), std::optional(QVariantMap()));

    // Despite its name this call stores the flag, and so creates the key file. The file then
    // exists without a password, which must not count as registered.
    QVERIFY(manager().needUpdateDB(false));
    QVERIFY(QFileInfo(keyFilePath()).isFile());
    QVERIFY(!ISUserManager::isRegistered());
    // The verdict starts at the value the test does not expect, so a call that left it untouched
    // would be caught. The return value says whether the check could be made; the verdict itself
    // comes back through the pointer.
    bool isCorrect = true;
    QVERIFY(manager().verifyPassword(u"anything"_s, &isCorrect));
    QVERIFY(!isCorrect);

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QVERIFY(ISUserManager::isRegistered());
    manager().reload();
    const std::optional<QVariantMap> info = manager().userKeyInfo();
    QVERIFY(info);
    QCOMPARE(info->value(u"ISKeyUsername"_s), QVariant(u"someone"_s));
    QCOMPARE(info->value(u"ISSecurityLevel"_s), QVariant(qint64(0)));
    QCOMPARE(info->value(u"ISUpdateDB"_s), QVariant(qint64(0)));
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(isCorrect);
}

void TestISUserManager::verify_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("correct");

    QTest::newRow("same") << u"secret1"_s << u"secret1"_s << true;
    QTest::newRow("letter case differs") << u"Secret1"_s << u"secret1"_s << false;
    QTest::newRow("trailing space") << u"secret1"_s << u"secret1 "_s << false;
    // Guards against a comparison that stops at the shorter text: "secret" matches the first six
    // characters of "secret1" and must still be refused.
    QTest::newRow("prefix") << u"secret1"_s << u"secret"_s << false;
    // QString() is null as well as empty. verify() requires verifyPassword() to return true here
    // too, so an empty entry is a wrong password and not a failed check.
    QTest::newRow("empty typed") << u"secret1"_s << QString() << false;
    QTest::newRow("non-ASCII, same") << u"pässwörd日本"_s << u"pässwörd日本"_s << true;
    QTest::newRow("non-ASCII, accents dropped") << u"pässwörd日本"_s << u"passwordja"_s << false;
    // "é" as one code point and as "e" with a combining accent: no normalisation.
    QTest::newRow("other normal form")
        << u"caf\u00e9\u00e9\u00e9"_s << u"cafe\u0301e\u0301e\u0301"_s << false;
}

void TestISUserManager::verify()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, correct);

    QVERIFY(manager().setUsername(u"someone"_s, stored));
    // The verdict must come from the file, not from what is still in memory.
    manager().reload();
    QVERIFY(ISUserManager::isRegistered());
    // Starting from the opposite of the expected verdict makes both the true and the false rows
    // fail if the pointer is never written.
    bool isCorrect = !correct;
    QVERIFY(manager().verifyPassword(typed, &isCorrect));
    QCOMPARE(isCorrect, correct);
    // The right password is tried after the row's own attempt, so a wrong attempt must leave the
    // stored password usable.
    QVERIFY(manager().verifyPassword(stored, &isCorrect));
    QVERIFY(isCorrect);
}

void TestISUserManager::samePasswordTwiceDiffersAndBothVerify()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const QByteArray first = manager().userKeyInfo()->value(u"ISKeyPassword"_s).toByteArray();
    bool isCorrect = false;
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(isCorrect);

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const QByteArray second = manager().userKeyInfo()->value(u"ISKeyPassword"_s).toByteArray();
    // "secret1" is 7 bytes and is padded to one block of 16. With the 16 bytes of IV in front that
    // makes 32.
    QCOMPARE(first.size(), 32);
    QCOMPARE(second.size(), 32);
    // Random values go into each stored password, so equal passwords give different bytes. Code
    // must therefore check a password through verifyPassword() and not by comparing stored
    // entries.
    QVERIFY(first != second);
    isCorrect = false;
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(isCorrect);
}

void TestISUserManager::passwordChangeKeepsOtherEntries()
{
    // Three entries are followed through a change of password. The update flag set here stays 1,
    // the security level set to 2 falls back to 0, and the user name is replaced.
    QVERIFY(manager().needUpdateDB(true));
    QVERIFY(manager().setUsername(u"someone"_s, u"first password"_s));
    QVERIFY(manager().setSecurityLevel(2));
    QVERIFY(manager().setUsername(u"other"_s, u"second password"_s));
    manager().reload();
    const QVariantMap info = manager().userKeyInfo().value_or(QVariantMap());
    QCOMPARE(info.value(u"ISUpdateDB"_s), QVariant(qint64(1)));
    QCOMPARE(info.value(u"ISSecurityLevel"_s), QVariant(qint64(0)));
    QCOMPARE(info.value(u"ISKeyUsername"_s), QVariant(u"other"_s));
    bool isCorrect = true;
    QVERIFY(manager().verifyPassword(u"first password"_s, &isCorrect));
    QVERIFY(!isCorrect);
}

void TestISUserManager::damagedKeyFileReadsEmpty_data()
{
    // An intact key file is a whole number of 16-byte blocks. Lengths 1, 15 and 101 (6 * 16 + 5)
    // break that rule, while 16 and 80 satisfy it and have to be recognised as damaged by their
    // content.
    QTest::addColumn<int>("length");
    QTest::newRow("1 byte") << 1;
    QTest::newRow("15 bytes") << 15;
    QTest::newRow("one block") << 16;
    QTest::newRow("five blocks") << 80;
    QTest::newRow("odd length") << 101;
}

void TestISUserManager::damagedKeyFileReadsEmpty()
{
    QFETCH(int, length);

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QByteArray noise(length, Qt::Uninitialized);
    // Seeding from the length gives each row the same bytes on every run, for example 16 * 7919 =
    // 126704 for one block. With changing noise, a rare run could produce bytes that look valid
    // for one step longer and fail unpredictably.
    QRandomGenerator generator(quint32(length) * 7919u);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    QFile file(keyFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(noise), qint64(length));
    // Closing flushes the noise to disk before reload() reads the file; until then part of it
    // could still sit in QFile's buffer.
    file.close();

    manager().reload();
    QCOMPARE(manager().userKeyInfo(), std::optional(QVariantMap()));
    QVERIFY(!ISUserManager::isRegistered());
    bool isCorrect = true;
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(!isCorrect);

    // The vault is still there ("vault.key"): no new password replaces it, its own password
    // opens it again and writes a new key file.
    QVERIFY(manager().hasOrphanedVault());
    // Storing a new password would also mean a new "vault.key", and what the old one protects
    // could no longer be opened. The refusal holds as long as the vault is there without a usable
    // key file.
    QVERIFY(!manager().setUsername(u"someone"_s, u"new secret"_s));
    QVERIFY(!ISUserManager::isRegistered());
    QCOMPARE(manager().openVault(u"someone"_s, u"secret1"_s, nullptr),
             ISUserManager::OpenResult::Opened);
    QVERIFY(ISUserManager::isRegistered());
}

void TestISUserManager::keyFileUnderAnotherKeyReadsEmpty()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QTemporaryDir dir;
    QFile config(dir.filePath(u"vault.conf"_s));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[vault]\nkeyFileKeyText=another key file key of 32 bytes!\n");
    config.close();
    // From here on the manager looks for the key file under a different key, while the file itself
    // is still the one written under the default key.
    QVERIFY(ISVaultConfig::loadFromFile(config.fileName(), nullptr));

    // No reload() has happened yet, so this shows that isRegistered() goes by the current key and
    // does not repeat an earlier answer.
    QVERIFY(!ISUserManager::isRegistered());
    // The bytes are taken before reload(), which moves the file to another name.
    const QByteArray written = readFile(keyFilePath());
    QVERIFY(manager().reload());
    QCOMPARE(manager().userKeyInfo(), std::optional(QVariantMap()));
    // Under the wrong key the file looks damaged: it is kept aside, never overwritten, and put
    // back it serves the right key again.
    const QString kept = manager().keptDamagedKeyFile();
    QCOMPARE(readFile(kept), written);
    // This writes a second key file, under the other key, at the usual path. After the reset below
    // it is unreadable in its turn, so the manager still reports no user until the kept file is
    // back.
    QVERIFY(manager().needUpdateDB(false));

    ISVaultConfig::reset();
    QVERIFY(!ISUserManager::isRegistered());
    // QFile::rename() does not overwrite an existing file, so the newer key file has to go first.
    QVERIFY(QFile::remove(keyFilePath()));
    QVERIFY(QFile::rename(kept, keyFilePath()));
    QVERIFY(ISUserManager::isRegistered());
}

void TestISUserManager::damagedKeyFileIsKept_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("kept");
    QTest::newRow("truncated by one byte") << u"truncated"_s << true;
    QTest::newRow("bit flipped in the first block") << u"first bit"_s << true;
    QTest::newRow("bit flipped in the last byte") << u"last bit"_s << true;
    QTest::newRow("other bytes") << u"other bytes"_s << true;
    QTest::newRow("cannot be read") << u"unreadable"_s << true;
    QTest::newRow("empty file") << u"empty"_s << false;
}

void TestISUserManager::damagedKeyFileIsKept()
{
    QFETCH(QString, damage);
    QFETCH(bool, kept);
    // Mode 0 does not stop the superuser from reading, so the row would meet an undamaged file and
    // its expectations would not hold.
    if (damage == u"unreadable" && ::geteuid() == 0)
        QSKIP("the superuser reads a file of any mode");

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QByteArray bytes = readFile(keyFilePath());
    // Two blocks at least, so that the flipped bit in byte 3 and the one in the last byte land in
    // different blocks.
    QVERIFY(bytes.size() >= 32);
    if (damage == u"truncated")
        bytes.chop(1);
    else if (damage == u"first bit")
        bytes[3] = char(bytes.at(3) ^ 0x10);
    else if (damage == u"last bit")
        bytes[bytes.size() - 1] = char(bytes.back() ^ 0x01);
    else if (damage == u"other bytes")
        bytes = QByteArray(bytes.size(), 'x');
    else if (damage == u"empty")
        bytes.clear();
    // The bytes go in before the mode is changed, because at mode 0 the file could not be opened
    // for writing. In the "unreadable" row the bytes are the original ones, and the mode alone is
    // the damage.
    QVERIFY(writeFile(keyFilePath(), bytes));
    // Written by something else, readable by others: the kept copy is private all the same.
    QVERIFY(::chmod(QFile::encodeName(keyFilePath()).constData(),
                    damage == u"unreadable" ? 0 : 0644) == 0);
    const QDateTime before = QDateTime::currentDateTime();

    // A damaged file that could be moved aside counts as a successful reload: the result is true,
    // there is no error text, and the manager carries on as if there were no key file.
    QVERIFY(manager().reload());
    QCOMPARE(manager().damagedKeyFileError(), QString());
    QCOMPARE(manager().userKeyInfo(), std::optional(QVariantMap()));
    QVERIFY(!ISUserManager::isRegistered());
    if (!kept) {
        // Nothing to keep: the first write replaces the file, and nothing else appears.
        QCOMPARE(manager().keptDamagedKeyFile(), QString());
        QVERIFY(manager().needUpdateDB(false));
        QCOMPARE(supportFolderEntries(), QStringList{u"Hollowfern.USD"_s});
        QVERIFY(!readFile(keyFilePath()).isEmpty());
        return;
    }

    const QString keptPath = manager().keptDamagedKeyFile();
    QCOMPARE(QFileInfo(keptPath).absolutePath(), ISUserManager::applicationFilesDirectory());
    const QRegularExpressionMatch match =
        QRegularExpression(u"^Hollowfern\\.USD\\.damaged-(\\d{4}-\\d{2}-\\d{2}-\\d{6})$"_s)
            .match(QFileInfo(keptPath).fileName());
    QVERIFY2(match.hasMatch(), qPrintable(keptPath));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), u"yyyy-MM-dd-HHmmss"_s);
    QVERIFY(stamp.isValid());
    // The name holds whole seconds. Work begun at 12:00:00.900 can give the stamp 12:00:00,
    // slightly before the time noted, and reload() may also run into the next second; two seconds
    // of tolerance cover both.
    QVERIFY(qAbs(stamp.secsTo(before)) <= 2);
    // The file went in with mode 0644, or 0 in the "unreadable" row. The change to 0600 is also
    // what lets that row read the kept copy below.
    QCOMPARE(modeOf(keptPath), 0600);
    QVERIFY(!QFileInfo::exists(keyFilePath()));
    QCOMPARE(readFile(keptPath), bytes);

    // What is written next goes to a new file; the kept one stays as it was.
    QVERIFY(manager().needUpdateDB(false));
    QCOMPARE(manager().openVault(u"someone"_s, u"secret1"_s, nullptr),
             ISUserManager::OpenResult::Opened);
    QVERIFY(ISUserManager::isRegistered());
    QCOMPARE(readFile(keptPath), bytes);
    // Exactly two entries: the new key file and the kept one. A second kept copy or a leftover
    // temporary file would make the lists differ.
    QCOMPARE(supportFolderEntries(),
             (QStringList{u"Hollowfern.USD"_s, QFileInfo(keptPath).fileName()}));
}

void TestISUserManager::keptFileNeverReplacesAnEarlierOne()
{
    // Earlier kept files under every name the next seconds could give.
    QDir folder(ISUserManager::applicationFilesDirectory());
    QVERIFY(folder.mkpath(u"."_s));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // The name depends on the second in which reload() runs. Taking the names for now, one second
    // later and two seconds later makes a collision certain as long as reload() starts within that
    // span.
    for (int second = 0; second < 3; ++second) {
        earlier.append(u"Hollowfern.USD.damaged-"_s +
                       now.addSecs(second).toString(u"yyyy-MM-dd-HHmmss"_s));
        QVERIFY(writeFile(folder.filePath(earlier.constLast()), "earlier"));
    }
    QVERIFY(writeFile(keyFilePath(), "damaged"));

    QVERIFY(manager().reload());
    const QString kept = QFileInfo(manager().keptDamagedKeyFile()).fileName();
    // When a name is taken the manager adds a number, starting at 2: with "...-120000" in use the
    // kept file becomes "...-120000-2". Chopping the two characters "-2" must give back one of the
    // names occupied above.
    QVERIFY2(kept.endsWith(u"-2"_s) && earlier.contains(kept.chopped(2)), qPrintable(kept));
    QCOMPARE(readFile(folder.filePath(kept)), "damaged"_ba);
    for (const QString &name : std::as_const(earlier))
        QCOMPARE(readFile(folder.filePath(name)), "earlier"_ba);
}

void TestISUserManager::damagedKeyFileThatCannotBeMovedIsNeverWritten()
{
    // Every name the next seconds could give is taken, so the file cannot be moved aside.
    QDir folder(ISUserManager::applicationFilesDirectory());
    QVERIFY(folder.mkpath(u"."_s));
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 3; ++second) {
        const QString stem =
            u"Hollowfern.USD.damaged-"_s + now.addSecs(second).toString(u"yyyy-MM-dd-HHmmss"_s);
        // For each second this fills the plain name and then "-2" to "-100", which is 100 names
        // and 300 files in all. The case depends on the manager giving up within that range; if it
        // tried higher numbers, the move would succeed and the test would fail.
        for (int number = 1; number <= 100; ++number)
            QVERIFY(writeFile(
                folder.filePath(number == 1 ? stem : stem + u'-' + QString::number(number)),
                "earlier"));
    }
    QVERIFY(writeFile(keyFilePath(), "damaged"));

    // Here reload() does fail, and userKeyInfo() is std::nullopt instead of an empty map. That
    // difference is what keeps callers from taking the state for a first start.
    QVERIFY(!manager().reload());
    QCOMPARE(manager().keptDamagedKeyFile(), QString());
    QVERIFY(!manager().damagedKeyFileError().isEmpty());
    QVERIFY(!manager().userKeyInfo());
    // Both ways of writing are refused while the damaged file is still in place, since a write
    // would destroy its only copy. The last comparison shows that the bytes are still there.
    QVERIFY(!manager().needUpdateDB(false));
    QVERIFY(!manager().setUsername(u"someone"_s, u"secret1"_s));
    QCOMPARE(readFile(keyFilePath()), "damaged"_ba);
}

namespace {
// Reports failure and leaves the buffer as it was, so code that ignored the result would go on
// with bytes that were never filled.
bool failingRandomSource(unsigned char *, int)
{
    return false;
}
} // namespace

void TestISUserManager::failingRandomSourceChangesNothing_data()
{
    QTest::addColumn<bool>("passwordStored");
    QTest::newRow("first password") << false;
    QTest::newRow("password change") << true;
}

void TestISUserManager::failingRandomSourceChangesNothing()
{
    QFETCH(bool, passwordStored);
    // Storing the flag first gives the "first password" row a key file too, so the comparisons of
    // file and entries below have real content in both rows.
    QVERIFY(manager().needUpdateDB(true));
    if (passwordStored)
        QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const QByteArray fileBefore = readFile(keyFilePath());
    const std::optional<QVariantMap> before = manager().userKeyInfo();

    const ISCipher::RandomSource previous = ISCipher::setRandomSource(&failingRandomSource);
    const bool stored = manager().setUsername(u"other"_s, u"new secret"_s);
    // The source is put back before the first check. It is shared by the whole process, cleanup()
    // does not restore it, and a failed check would leave the function with the failing source
    // still in place.
    ISCipher::setRandomSource(previous);

    QVERIFY(!stored);
    QCOMPARE(readFile(keyFilePath()), fileBefore);
    // With no earlier password there must be no "vault.key" at all: one left behind by the failed
    // attempt would be a vault that no stored password belongs to.
    QCOMPARE(QFileInfo::exists(ISVaultFolders::vaultFolder() + u"/vault.key"_s), passwordStored);
    QCOMPARE(manager().userKeyInfo(), before);
    QCOMPARE(ISUserManager::isRegistered(), passwordStored);
    bool isCorrect = false;
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QCOMPARE(isCorrect, passwordStored);
}

void TestISUserManager::keyFileReplacedByFolder()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QVERIFY(QFile::remove(keyFilePath()));
    QVERIFY(QDir().mkpath(keyFilePath()));

    manager().reload();
    // A folder at the key file's path reads as "no entries", just like a missing file.
    QCOMPARE(manager().userKeyInfo(), std::optional(QVariantMap()));
    QVERIFY(!ISUserManager::isRegistered());
    // A folder cannot be replaced by the key file: the failure is reported, not hidden.
    QVERIFY(!manager().setUsername(u"someone"_s, u"secret1"_s));
    QVERIFY(QFileInfo(keyFilePath()).isDir());
    QVERIFY(!ISUserManager::isRegistered());
}

void TestISUserManager::keyFileSymlinkIsNotFollowed_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file") << true;
    QTest::newRow("dangling link") << false;
}

void TestISUserManager::keyFileSymlinkIsNotFollowed()
{
    QFETCH(bool, targetExists);

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(u"someone else's file"_s);
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    QVERIFY(QFile::remove(keyFilePath()));
    // In the second row the target was never created, so writing through the link would bring it
    // into being; the checks below look for that as well as for changed content.
    QVERIFY(QFile::link(target, keyFilePath()));

    // Writing the key file must never write through the link to wherever it points.
    QVERIFY(!manager().setUsername(u"someone"_s, u"new secret"_s));
    // The link must neither be followed nor be replaced by a regular file, so a refused write
    // leaves it as it stands.
    QVERIFY(QFileInfo(keyFilePath()).isSymLink());
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "precious"_ba);
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestISUserManager::failedWriteKeepsStoredState_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("new password") << 0;
    QTest::newRow("security level") << 1;
    QTest::newRow("update flag") << 2;
}

void TestISUserManager::failedWriteKeepsStoredState()
{
    QFETCH(int, operation);

    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const std::optional<QVariantMap> before = manager().userKeyInfo();
    // A folder in the key file's place makes every write fail.
    QVERIFY(QFile::remove(keyFilePath()));
    QVERIFY(QDir().mkpath(keyFilePath()));

    // Starting from true means that a row with an operation the switch does not know would fail at
    // the check below and not pass unnoticed.
    bool stored = true;
    switch (operation) {
    case 0:
        stored = manager().setUsername(u"other"_s, u"new secret"_s);
        break;
    case 1:
        stored = manager().setSecurityLevel(1);
        break;
    case 2:
        stored = manager().needUpdateDB(true);
        break;
    }
    QVERIFY(!stored);
    // What the process believes stays what the file last held: the old password is in force.
    QCOMPARE(manager().userKeyInfo(), before);
    bool isCorrect = false;
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(isCorrect);
    QVERIFY(manager().verifyPassword(u"new secret"_s, &isCorrect));
    QVERIFY(!isCorrect);
}

void TestISUserManager::failedSyncChangesNoPassword_data()
{
    QTest::addColumn<ISPrivateFiles::Call>("call");
    QTest::addColumn<QString>("pathPart");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("errorNumber");

    // The folder's own sync comes after the sync of the file written in it.
    using Call = ISPrivateFiles::Call;
    // The number after the path says which matching call is to fail. A folder's path is also the
    // beginning of the path of the file inside it, so the file's own sync is match 1 and the
    // folder's is match 2. Hence the folder rows use 2 and the file rows use 1.
    QTest::newRow("vault.key does not sync") << Call::Sync << u"vault.key"_s << 1 << EIO;
    QTest::newRow("vault.key's folder does not sync")
        << Call::Sync << u"vault folder"_s << 2 << EIO;
    QTest::newRow("vault.key cannot be renamed") << Call::Rename << u"vault.key"_s << 1 << EIO;
    QTest::newRow("the key file does not sync") << Call::Sync << u"Hollowfern.USD"_s << 1 << EIO;
    QTest::newRow("the key file's folder does not sync")
        << Call::Sync << u"support folder"_s << 2 << EIO;
    QTest::newRow("the key file, disk full") << Call::Write << u"Hollowfern.USD"_s << 1 << ENOSPC;
}

void TestISUserManager::failedSyncChangesNoPassword()
{
    QFETCH(ISPrivateFiles::Call, call);
    QFETCH(QString, pathPart);
    QFETCH(int, nth);
    QFETCH(int, errorNumber);
    // The two folder names in the table are labels, not paths. They become the real parent folders
    // of "vault.key" and of the key file here.
    if (pathPart == u"vault folder"_s)
        pathPart = QFileInfo(ISVaultKeyFile::path()).absolutePath();
    else if (pathPart == u"support folder"_s)
        pathPart = QFileInfo(keyFilePath()).absolutePath();

    // The first password is stored before the fault is set up, so the count of matching calls
    // covers the password change alone.
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const QByteArray keyFile = readFile(keyFilePath());
    const QByteArray vaultKey = readFile(ISVaultKeyFile::path());
    QVERIFY(!vaultKey.isEmpty());

    ISPrivateFiles::injectFault({call, nth, errorNumber, false, pathPart});
    QString error;
    QVERIFY(!manager().setUsername(u"other"_s, u"new secret"_s, &error));
    // The system's text for the injected error number has to reach the caller, so that a full disk
    // can be told from an input/output error.
    QVERIFY2(error.contains(ISPrivateFiles::errorText(errorNumber)), qPrintable(error));
    // The fault is removed before the files are read and the manager is reloaded, so those steps
    // run undisturbed.
    ISPrivateFiles::clearFaults();

    // Both copies hold the old password, in this process and at the next start.
    QCOMPARE(readFile(keyFilePath()), keyFile);
    // A password change touches both files, and each row breaks the work on one of them. The two
    // must end up with the old content whichever one failed, or the next start would find a key
    // file and a "vault.key" that belong to different passwords.
    QCOMPARE(readFile(ISVaultKeyFile::path()), vaultKey);
    QVERIFY(manager().reload());
    bool isCorrect = false;
    QVERIFY(manager().verifyPassword(u"new secret"_s, &isCorrect));
    QVERIFY(!isCorrect);
    QVERIFY(manager().verifyPassword(u"secret1"_s, &isCorrect));
    QVERIFY(isCorrect);
}

namespace {

// A plist value read with the library directly.
QByteArray dataItem(plist_t dictionary, const char *key)
{
    // The item still belongs to the dictionary and must not be freed here. A missing entry or one
    // of another type gives empty bytes, which the size checks in the caller then reject.
    plist_t item = plist_dict_get_item(dictionary, key);
    if (!item || plist_get_node_type(item) != PLIST_DATA)
        return {};
    uint64_t length = 0;
    const char *data = plist_get_data_ptr(item, &length);
    // The data pointer refers to memory of the plist node. The QByteArray takes a copy, so the
    // result stays valid after the plist is freed.
    return QByteArray(data, qsizetype(length));
}

// A missing entry and one of another type both give 0, the same as a stored zero. Entries that may
// rightly be 0, such as ISSecurityLevel, are therefore checked by node type in the caller.
uint64_t uintItem(plist_t dictionary, const char *key)
{
    plist_t item = plist_dict_get_item(dictionary, key);
    uint64_t value = 0;
    if (item && plist_get_node_type(item) == PLIST_UINT)
        plist_get_uint_val(item, &value);
    return value;
}

using PlistPtr = std::unique_ptr<void, decltype(&plist_free)>;

PlistPtr plistFromBinary(const QByteArray &bytes)
{
    // Stays null when the bytes do not parse. The returned pointer is then empty, its deleter is
    // not run, and the caller has to test it before use.
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    return PlistPtr(root, &plist_free);
}

} // namespace

void TestISUserManager::keyFileFormatOnDisk()
{
    QVERIFY(manager().needUpdateDB(false));
    // The length is chosen with care: eight letters, two of them taking two bytes, make 10 bytes,
    // and the two last characters take three each, so the total is 16. A text that fills the block
    // exactly gets a whole extra block of padding.
    const QString password = u"pässwörd日本"_s;
    QVERIFY(manager().setUsername(u"someone"_s, password));

    QFile file(keyFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QCOMPARE(bytes.size() % 16, 0);
    QVERIFY(!bytes.contains("bplist"));
    // Decrypts in place: the same array holds ciphertext before this line and the property list
    // after it, which is why the check for "bplist" is made first.
    QVERIFY(ISCipher::decryptWithKey(bytes, u"6F0D2A91-3C7E-4B58-9E12-D4A7B03C5E69-IS"_s));
    QVERIFY(bytes.startsWith("bplist00"));

    // Read with the libraries directly, not through the code under test.
    const PlistPtr root = plistFromBinary(bytes);
    QVERIFY(root);
    QCOMPARE(plist_get_node_type(root.get()), PLIST_DICT);
    // The four entries of old, and the seven of the wrapped vault key.
    QCOMPARE(plist_dict_get_size(root.get()), 11u);

    plist_t username = plist_dict_get_item(root.get(), "ISKeyUsername");
    QVERIFY(username && plist_get_node_type(username) == PLIST_STRING);
    QVERIFY(plist_string_val_compare(username, "someone") == 0);

    plist_t level = plist_dict_get_item(root.get(), "ISSecurityLevel");
    plist_t update = plist_dict_get_item(root.get(), "ISUpdateDB");
    QVERIFY(level && plist_get_node_type(level) == PLIST_UINT);
    QVERIFY(update && plist_get_node_type(update) == PLIST_UINT);
    QVERIFY(plist_uint_val_compare(level, 0) == 0);
    QVERIFY(plist_uint_val_compare(update, 0) == 0);

    QCOMPARE(uintItem(root.get(), "ISVaultKeyVersion"), uint64_t(1));
    const uint64_t n = uintItem(root.get(), "ISVaultKeyN");
    const uint64_t r = uintItem(root.get(), "ISVaultKeyR");
    const uint64_t p = uintItem(root.get(), "ISVaultKeyP");
    // The derivation below uses the numbers read from the file, not the constants. The record must
    // therefore carry all that is needed to derive the key again, apart from the password.
    QCOMPARE(n, uint64_t(kTestDerivation.n));
    QCOMPARE(r, uint64_t(kTestDerivation.r));
    QCOMPARE(p, uint64_t(kTestDerivation.p));
    const QByteArray salt = dataItem(root.get(), "ISVaultKeySalt");
    const QByteArray nonce = dataItem(root.get(), "ISVaultKeyNonce");
    const QByteArray wrapped = dataItem(root.get(), "ISVaultKeyWrapped");
    QCOMPARE(salt.size(), 16);
    QCOMPARE(nonce.size(), 12);
    // The 32 bytes of the encrypted vault key, followed by the 16-byte GCM tag. The decryption
    // below splits the entry at offset 32.
    QCOMPARE(wrapped.size(), 32 + 16);

    // The same record, in "vault.key": a plain binary property list in the vault folder.
    QFile vaultKey(ISVaultFolders::vaultFolder() + u"/vault.key"_s);
    QVERIFY(vaultKey.open(QIODevice::ReadOnly));
    const QByteArray vaultKeyBytes = vaultKey.readAll();
    QVERIFY(vaultKeyBytes.startsWith("bplist00"));
    const PlistPtr copy = plistFromBinary(vaultKeyBytes);
    QVERIFY(copy && plist_get_node_type(copy.get()) == PLIST_DICT);
    // Just the seven entries of the wrapped key. The user name and the stored password are in the
    // key file and must not appear here.
    QCOMPARE(plist_dict_get_size(copy.get()), 7u);
    QCOMPARE(dataItem(copy.get(), "ISVaultKeySalt"), salt);
    QCOMPARE(dataItem(copy.get(), "ISVaultKeyNonce"), nonce);
    QCOMPARE(dataItem(copy.get(), "ISVaultKeyWrapped"), wrapped);
    QCOMPARE(uintItem(copy.get(), "ISVaultKeyN"), n);

    // scrypt of the password's UTF-8 bytes: 32 bytes that unwrap the vault key (AES-256-GCM),
    // then 32 that open the stored password (AES-256-CBC).
    const QByteArray utf8 = password.toUtf8();
    unsigned char derived[64];
    // The 0 after p selects OpenSSL's default memory limit; derivation numbers that need more
    // memory than that make the call fail.
    QCOMPARE(EVP_PBE_scrypt(utf8.constData(), size_t(utf8.size()),
                            reinterpret_cast<const unsigned char *>(salt.constData()),
                            size_t(salt.size()), n, r, p, 0, derived, sizeof derived),
             1);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> gcm(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    // AES-256 reads just the first 32 of the 64 derived bytes as its key. The nonce is 12 bytes,
    // GCM's default length, so no call to set the length is needed.
    QVERIFY(EVP_DecryptInit_ex(gcm.get(), EVP_aes_256_gcm(), nullptr, derived,
                               reinterpret_cast<const unsigned char *>(nonce.constData())) == 1);
    int length = 0;
    const QByteArray label = "org.hollowfern.Hollowfern vault key 1"_ba;
    // A null output buffer marks these bytes as additional authenticated data: they are not
    // decrypted but enter the tag. They must come before the ciphertext, and one differing byte
    // makes the final step fail.
    QVERIFY(EVP_DecryptUpdate(gcm.get(), nullptr, &length,
                              reinterpret_cast<const unsigned char *>(label.constData()),
                              int(label.size())) == 1);
    unsigned char vaultKeyBytesPlain[48];
    QVERIFY(EVP_DecryptUpdate(gcm.get(), vaultKeyBytesPlain, &length,
                              reinterpret_cast<const unsigned char *>(wrapped.constData()),
                              32) == 1);
    QCOMPARE(length, 32);
    // The expected tag has to be set before the final step. The cast is there because the control
    // function takes a pointer to non-const data, though it does no more than read the tag.
    QVERIFY(EVP_CIPHER_CTX_ctrl(gcm.get(), EVP_CTRL_GCM_SET_TAG, 16,
                                const_cast<char *>(wrapped.constData() + 32)) == 1);
    // This is where the tag is compared; the 32 bytes above count as genuine after it returns 1
    // and not before. GCM adds no further output, so the 16 spare bytes of the buffer stay unused.
    QVERIFY(EVP_DecryptFinal_ex(gcm.get(), vaultKeyBytesPlain + 32, &length) == 1);
    // If the process holds no vault key, the empty default makes this a plain mismatch and not an
    // access to an empty optional.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(vaultKeyBytesPlain), 32),
             ISMediaKey::vaultKey().value_or(ISSecretBytes()).bytes());

    // 16 bytes of IV, then the 16 UTF-8 bytes of the password padded to 32, under the second
    // half of the derived key; under the configured password key it is nothing.
    const QByteArray stored = dataItem(root.get(), "ISKeyPassword");
    QCOMPARE(stored.size(), 48);
    const std::optional<QByteArray> plain = ISCipher::decryptedDataUsingAESKey(
        stored, QByteArray(reinterpret_cast<const char *>(derived + 32), 32));
    QVERIFY(plain);
    QCOMPARE(*plain, utf8);
    // A wrong key usually ends in a padding error, but now and then the padding looks valid by
    // chance and garbage comes back. The check accepts both and asks merely that the password is
    // not in the result.
    QCOMPARE(ISCipher::decryptedDataUsingAESKey(stored, "5C40071C60F9FD41"_ba)
                 .value_or(QByteArray())
                 .contains(utf8),
             false);
}

void TestISUserManager::fileModes()
{
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    QCOMPARE(modeOf(keyFilePath()), 0600);
    QCOMPARE(modeOf(ISVaultFolders::vaultFolder() + u"/vault.key"_s), 0600);
    QCOMPARE(modeOf(ISVaultFolders::vaultFolder()), 0700);
    QCOMPARE(modeOf(ISUserManager::applicationFilesDirectory()), 0700);
    // Rewriting keeps the mode.
    QVERIFY(manager().setSecurityLevel(1));
    QCOMPARE(modeOf(keyFilePath()), 0600);
    // A rewrite must leave a single entry. Hidden files are listed too, so a temporary file left
    // behind would be noticed.
    QCOMPARE(QDir(ISUserManager::applicationFilesDirectory())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"Hollowfern.USD"_s});
}

HF_GUITEST_MAIN(TestISUserManager)
void TestISUserManager::existingVaultFolderSaysWhyThereIsNone()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The cleaned path is what goes into both the call and the expected message, so the texts can
    // be compared exactly.
    const QString path = QDir::cleanPath(folder.path());
    ISError error;
    QVERIFY(ISUserManager::existingVaultFolder(path, &error).isEmpty());
    QCOMPARE(error.domain, QString::fromUtf16(ISErrors::kVaultDomain));
    QCOMPARE(error.code, int(ISErrors::VaultNone));
    QCOMPARE(error.description, qtTrId("IDS_OPEN_VAULT_NONE").arg(QDir::toNativeSeparators(path)));

    // A catalogue without "vault.key": a vault of the older kind.
    QVERIFY(writeFile(path + u"/Hollowfern3.storedata"_s, "SQLite format 3"));
    // Emptied so that the checks below cannot pass on what the first call left behind.
    error = {};
    QVERIFY(ISUserManager::existingVaultFolder(path, &error).isEmpty());
    QCOMPARE(error.code, int(ISErrors::VaultOlderKind));
    QCOMPARE(error.description,
             qtTrId("IDS_OPEN_VAULT_OLDER_KIND").arg(QDir::toNativeSeparators(path)));
}

void TestISUserManager::switchThatFailsSaysWhy_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("refused before it begins") << u"mayBegin"_s;
    QTest::newRow("its catalogue does not open") << u"store"_s;
}

void TestISUserManager::switchThatFailsSaysWhy()
{
    QFETCH(QString, failing);
    QVERIFY(manager().setUsername(u"someone"_s, u"secret1"_s));
    const QString vault = ISVaultFolders::defaultVaultFolder();
    // The vault exists and the name and password are right, so the hook that refuses is the one
    // thing that can make the switch fail.
    QVERIFY(ISVaultKeyFile::exists(vault));
    const QByteArray keyFile = readFile(keyFilePath());
    const ISError storeError =
        ISErrors::vaultError(ISErrors::VaultStoreNotOpened, u"the catalogue is damaged"_s);
    // Builds a hook that always refuses with the given error. The inner lambda holds its own copy
    // of the error, so it stays valid after refuse() has returned.
    const auto refuse = [](const ISError &why) {
        return [why](ISError *error) {
            *error = why;
            return false;
        };
    };
    const ISError busy = ISErrors::vaultError(ISErrors::VaultRefused, u"busy"_s);
    QObject context;
    std::optional<std::pair<ISUserManager::OpenResult, ISError>> reply;
    // Each row passes one refusing hook and a null one in the other place, so the error that
    // arrives can be traced to a single step.
    manager().switchVaultInBackground(
        vault, u"someone"_s, u"secret1"_s, &context,
        failing == u"store"_s ? ISUserManager::StoreSwitch(refuse(storeError)) : nullptr,
        [&reply](ISUserManager::OpenResult result, const ISError &error) {
            reply.emplace(result, error);
        },
        failing == u"mayBegin"_s ? ISUserManager::StoreSwitch(refuse(busy)) : nullptr);
    // Waits with the event loop running, so a reply delivered through it can arrive; a blocking
    // wait would hold it up. The 20000 ms are an upper limit, and the test goes on as soon as
    // there is a reply.
    QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 20000);
    QCOMPARE(reply->first, ISUserManager::OpenResult::Failed);
    // The error of whoever refused reaches the caller as it was.
    const ISError expected = failing == u"store"_s ? storeError : busy;
    QCOMPARE(reply->second.domain, expected.domain);
    QCOMPARE(reply->second.code, expected.code);
    QCOMPARE(reply->second.description, expected.description);
    // Everything was put back.
    QCOMPARE(readFile(keyFilePath()), keyFile);
    QVERIFY(ISVaultFolders::recordedVaultFolder().isEmpty());
}

#include "tst_ISUserManager.moc"
