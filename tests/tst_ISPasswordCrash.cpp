#include "ISCrashPoint.h"
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "platform/ISPropertyList.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISRecoveryWrap.h"
#include "vault/ISVaultConfig.h"
#include "vault/ISVaultKeyFile.h"
#include "vault/ISWrappedKey.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

namespace {

using ISCrashPoint::kCrashed;
const QString kOld = u"old fern password"_s;
const QString kNew = u"new fern password"_s;
const QByteArray kPhoto = "the bytes of a photo";

ISUserManager &manager()
{
    return ISUserManager::sharedISUserManager();
}

QString keyFilePath()
{
    return ISUserManager::applicationFilesDirectory() + u"/Hollowfern.USD"_s;
}

QString photoPath()
{
    return ISUserManager::encryptedFileDirectory() + u"/photo.ISF"_s;
}

// The record in the key file, read behind the user manager's back.
std::optional<ISWrappedKey> keyFileRecord()
{
    QByteArray bytes = readBytes(keyFilePath());
    if (!ISCipher::decryptWithKey(bytes, ISVaultConfig::keyFileKeyText()))
        return std::nullopt;
    const std::optional<QVariantMap> dictionary = ISPropertyList::parse(bytes);
    return dictionary ? ISWrappedKey::fromDictionary(*dictionary, nullptr) : std::nullopt;
}

// Unlocks as at a new start; true when the password opens the vault and its photo.
bool unlocks(const QString &password)
{
    manager().reload();
    bool isCorrect = false;
    return manager().verifyPassword(password, &isCorrect) && isCorrect &&
           ISMediaCipher::decipherOlderFile(photoPath()) == std::optional(kPhoto);
}

} // namespace

// A password change killed between its two writes, and at random moments: the next unlock puts
// the key file and "vault.key" back in step, so that one password opens the vault, with the key
// file or from the vault folder alone.
class TestISPasswordCrash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void crashLeavesOnePassword_data();
    void crashLeavesOnePassword();

private:
    qint64 m_uninterruptedMs = 0;
    std::optional<ISRecoveryKey> m_recoveryKey;
};

void TestISPasswordCrash::init()
{
    QDir(ISUserManager::applicationFilesDirectory()).removeRecursively();
    QDir(ISVaultFolders::vaultFolder()).removeRecursively();
    manager().reload();
    QVERIFY(manager().setUsername(u"someone"_s, kOld));
    QString error;
    QVERIFY2(ISMediaCipher::encipherOlderDataToFile(kPhoto, photoPath(), &error),
             qPrintable(error));
    // Each copy carries the recovery key's wrap too, which the change and the repair keep.
    m_recoveryKey = ISRecoveryKey::generate();
    QVERIFY(m_recoveryKey);
    QVERIFY2(manager().setRecoveryKey(*m_recoveryKey, &error), qPrintable(error));
}

void TestISPasswordCrash::crashLeavesOnePassword_data()
{
    QTest::addColumn<QString>("milestone");
    QTest::addColumn<int>("killAt");    // permille of an uninterrupted run, instead of a milestone
    QTest::addColumn<QString>("typed"); // at the next unlock; empty: try both
    QTest::addColumn<QString>("password"); // the one that opens afterwards; empty: either

    QTest::newRow("vault.key written, the old password typed")
        << u"vault-key"_s << -1 << kOld << kOld;
    QTest::newRow("vault.key written, the new password typed")
        << u"vault-key"_s << -1 << kNew << kNew;
    QTest::newRow("vault.key written, a wrong password typed")
        << u"vault-key"_s << -1 << u"wrong"_s << QString();
    QTest::newRow("both written") << u"key-file"_s << -1 << kNew << kNew;
    QTest::newRow("uninterrupted") << u"never"_s << -1 << kNew << kNew;
    for (int i = 0; i < 6; ++i)
        QTest::addRow("killed at random, %d", i)
            << u"never"_s << int(QRandomGenerator::global()->bounded(1200)) << QString()
            << QString();
}

void TestISPasswordCrash::crashLeavesOnePassword()
{
    QFETCH(QString, milestone);
    QFETCH(int, killAt);
    QFETCH(QString, typed);
    QFETCH(QString, password);
    const std::optional<ISWrappedKey> before = keyFileRecord();
    QVERIFY(before);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QStringLiteral(HF_PASSWORD_CRASH_CHILD), {milestone, kOld, kNew});
    QVERIFY(child.waitForStarted());
    if (killAt >= 0) {
        QVERIFY(m_uninterruptedMs > 0);
        const int killAfterMs = int(m_uninterruptedMs * killAt / 1000);
        qInfo("killed after %d ms", killAfterMs);
        if (!child.waitForFinished(killAfterMs)) {
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished(60000));
        }
    } else {
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), milestone == u"never"_s ? 0 : kCrashed);
        if (milestone == u"never"_s)
            m_uninterruptedMs = clock.elapsed();
    }

    if (killAt >= 0) {
        ISVaultKeyFile::Status left = ISVaultKeyFile::Status::Missing;
        const std::optional<ISWrappedKey> folder = ISVaultKeyFile::read(&left, nullptr);
        const std::optional<ISWrappedKey> keyFile = keyFileRecord();
        qInfo("left by the kill: the copies %s",
              folder && keyFile && folder->samePassword(*keyFile) ? "in step" : "differ");
    }
    // The unlock with the password typed, or, after a random kill, with the one that opens.
    if (typed.isEmpty()) {
        typed = unlocks(kOld) ? kOld : kNew;
        QVERIFY(typed == kOld || unlocks(kNew));
    } else {
        QCOMPARE(unlocks(typed), !password.isEmpty());
    }
    if (password.isEmpty() && typed != kOld && typed != kNew) {
        // A wrong password changes nothing.
        QCOMPARE(keyFileRecord(), before);
        QVERIFY(unlocks(kOld));
        typed = kOld;
    }
    const QString other = typed == kOld ? kNew : kOld;

    // Both copies in step: the same record, which the password opens and the other does not.
    const std::optional<ISWrappedKey> inKeyFile = keyFileRecord();
    ISVaultKeyFile::Status status = ISVaultKeyFile::Status::Missing;
    const std::optional<ISWrappedKey> inFolder = ISVaultKeyFile::read(&status, nullptr);
    QVERIFY(inKeyFile && inFolder);
    QVERIFY(inKeyFile->samePassword(*inFolder));
    const std::optional<ISSecretBytes> installed = ISMediaKey::vaultKey();
    QVERIFY(installed);
    for (const std::optional<ISWrappedKey> &copy : {inKeyFile, inFolder}) {
        QVERIFY(copy->recovery());
        const std::optional<ISSecretBytes> opened = copy->recovery()->open(*m_recoveryKey);
        QVERIFY(opened && opened->bytes() == installed->bytes());
    }
    QVERIFY(unlocks(typed));
    QVERIFY(!unlocks(other));
    // A copy that was written over is kept beside it.
    const QStringList kept =
        QDir(ISVaultFolders::vaultFolder()).entryList({u"vault.key.replaced-*"_s}, QDir::Files) +
        QDir(ISUserManager::applicationFilesDirectory())
            .entryList({u"Hollowfern.USD.replaced-*"_s}, QDir::Files);
    QVERIFY(kept.size() <= 1);

    // The vault folder alone opens with the same password.
    QVERIFY(QFile::remove(keyFilePath()));
    manager().reload();
    QVERIFY(manager().hasOrphanedVault());
    QCOMPARE(manager().openVault(u"someone"_s, other, nullptr),
             ISUserManager::OpenResult::WrongPassword);
    QCOMPARE(manager().openVault(u"someone"_s, typed, nullptr), ISUserManager::OpenResult::Opened);
    QCOMPARE(ISMediaCipher::decipherOlderFile(photoPath()), std::optional(kPhoto));
}

HF_GUITEST_MAIN(TestISPasswordCrash)
#include "tst_ISPasswordCrash.moc"
