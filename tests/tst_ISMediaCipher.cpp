/*
 * Checks the media cipher against three references: a fixed ciphertext, the in-place ISCipher run
 * under the default media key text, and the plain bytes read back. The vault configuration is
 * reset before each test, so results rest on the configured default and not on what an earlier
 * test left. Success tests share one temporary folder, while the failure tests build their own and
 * look at what is left in it afterwards. Special files go through a helper that reports a call
 * that does not return, so a blocked open fails a test instead of stopping the run.
 */
#include "ISNonRegularFiles.h"
#include "ISTestSandbox.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISCipher.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISVaultConfig.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

// The media cipher on buffers and files: payloads are exactly the in-place cipher's output under
// the media key, and a failed write never leaves a file behind.
class TestISMediaCipher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void bufferKnownAnswer();
    void encipherFile_data();
    void encipherFile();
    void encipherFileFailureLeavesNothing_data();
    void encipherFileFailureLeavesNothing();
    void nonRegularFileIsRefusedAtOnce_data();
    void nonRegularFileIsRefusedAtOnce();
    void encipherDataToFile();
    void decipherFileRefuses_data();
    void decipherFileRefuses();

private:
    // The seed comes from the length alone, so a given length yields the same bytes on each run
    // and a failing row can be repeated. Two calls with the same length return equal buffers, and
    // length 0 returns an empty one.
    static QByteArray noise(qsizetype length)
    {
        QByteArray bytes(length, Qt::Uninitialized);
        QRandomGenerator generator(quint32(length) + 17u);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // Truncation matters because data rows reuse names such as photo.jpg in the shared folder:
        // a shorter row would otherwise keep the tail of a longer one.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    // A file that cannot be opened and an empty file both come back as an empty array.
    // encipherFile() can still tell them apart, as a payload has at least 16 bytes.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Returns -1 when there is no file or its status cannot be had, so a failed lookup shows as a
    // mismatch with 0600.
    static int modeOf(const QString &path)
    {
        ISPrivateFiles::Status status;
        if (!ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists)
            return -1;
        return status.mode;
    }
    QTemporaryDir m_dir;
};

// Qt Test runs this before each test function and again before each data row.
void TestISMediaCipher::init()
{
    ISVaultConfig::reset();
}

void TestISMediaCipher::bufferKnownAnswer()
{
    // Made with:
    //   K=$(printf '7E51AB3C-90F4E61D27CB-IS' | xxd -p -c 100)0000000000000000
    //   printf 'Hollowfern' | openssl enc -aes-256-cbc -K $K
    //       -iv 00000000000000000000000000000000 | xxd -p -c 100
    QByteArray buffer = "Hollowfern"_ba;
    // Works in place: the 10 bytes of text are padded to one 16-byte block, hence the 32 hex
    // digits below, and deciphering must remove the padding again.
    QVERIFY(ISMediaCipher::encipherOlder(buffer));
    QCOMPARE(buffer.toHex(), "e866aaa218fe8e573c453bb832c350df"_ba);
    QVERIFY(ISMediaCipher::decipherOlder(buffer));
    QCOMPARE(buffer, "Hollowfern"_ba);
}

void TestISMediaCipher::encipherFile_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << 0;
    QTest::newRow("one block") << 16;
    QTest::newRow("small") << 1000;
    // Around the size of the pieces the file goes through the cipher in.
    QTest::newRow("1 MiB - 1") << (1 << 20) - 1;
    QTest::newRow("1 MiB") << (1 << 20);
    QTest::newRow("1 MiB + 1") << (1 << 20) + 1;
    // 5 << 19 is 2,621,440 bytes, so this row needs more than two pieces and ends in a partial
    // one.
    QTest::newRow("2.5 MiB") << (5 << 19);
}

void TestISMediaCipher::encipherFile()
{
    QFETCH(int, length);

    const QByteArray plain = noise(length);
    const QString plainPath = m_dir.filePath(u"photo.jpg"_s);
    const QString payloadPath = m_dir.filePath(u"photo.ISF"_s);
    QVERIFY(writeFile(plainPath, plain));

    QString error;
    // Without a vault key the configured key's format is written.
    ISMediaCipher::File file{u"photo"_s};
    QVERIFY2(ISMediaCipher::encipherFile(plainPath, payloadPath, file, &error), qPrintable(error));
    QCOMPARE(file.format, int(ISMediaCipher::ConfiguredKey));
    const QByteArray payload = readFile(payloadPath);
    // Padding adds 1 to 16 bytes, so a multiple of 16 gains a whole block: 0 gives 16, 16 gives
    // 32, and 1000 gives 63 * 16 = 1008.
    QCOMPARE(payload.size(), (length / 16 + 1) * 16);
    QByteArray whole = plain;
    // Enciphering the whole buffer at once gives the reference. The file's output must match it
    // byte for byte, which fails if chaining or padding started afresh between pieces.
    QVERIFY(ISCipher::encryptWithKey(whole, ISVaultConfig::defaultMediaKeyText()));
    QVERIFY(payload == whole);
    QCOMPARE(modeOf(payloadPath), 0600);

    const std::optional<QByteArray> back = ISMediaCipher::decipherFile(payloadPath, file);
    QVERIFY(back);
    QVERIFY(*back == plain);
}

void TestISMediaCipher::encipherFileFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");

    QTest::newRow("source missing") << u"missing.jpg"_s << u"out/photo.ISF"_s;
    QTest::newRow("source is a folder") << u"folder"_s << u"out/photo.ISF"_s;
    QTest::newRow("target folder vanished") << u"photo.jpg"_s << u"gone/photo.ISF"_s;
    QTest::newRow("target is a folder") << u"photo.jpg"_s << u"out/folder"_s;
    QTest::newRow("target is a link") << u"photo.jpg"_s << u"out/link.ISF"_s;
}

void TestISMediaCipher::encipherFileFailureLeavesNothing()
{
    QFETCH(QString, source);
    QFETCH(QString, target);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(u"photo.jpg"_s), noise(5000)));
    QVERIFY(QDir().mkpath(dir.filePath(u"folder"_s)));
    QVERIFY(QDir().mkpath(dir.filePath(u"out/folder"_s)));
    // The link dangles because elsewhere.ISF is not created, so finding that file afterwards would
    // mean a write had followed the link.
    QVERIFY(QFile::link(dir.filePath(u"elsewhere.ISF"_s), dir.filePath(u"out/link.ISF"_s)));
    const QDir out(dir.filePath(u"out"_s));
    // Taken after the fixtures are in place and with hidden entries included, so a temporary file
    // left beside the target would show up too.
    const QStringList before =
        out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QString error;
    ISMediaCipher::File file{u"photo"_s};
    QVERIFY(!ISMediaCipher::encipherFile(dir.filePath(source), dir.filePath(target), file, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // isFile() follows links and is false for a folder, a missing path and a dangling link, so
    // this one check fits all the rows.
    QVERIFY(!QFileInfo(dir.filePath(target)).isFile());
    // Nothing is written through the link either.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"elsewhere.ISF"_s)));
}

void TestISMediaCipher::nonRegularFileIsRefusedAtOnce_data()
{
    QTest::addColumn<ISNonRegularFiles::Kind>("kind");
    QTest::newRow("FIFO") << ISNonRegularFiles::Kind::Fifo;
    QTest::newRow("link to a FIFO") << ISNonRegularFiles::Kind::LinkToFifo;
    QTest::newRow("character device") << ISNonRegularFiles::Kind::CharacterDevice;
}

void TestISMediaCipher::nonRegularFileIsRefusedAtOnce()
{
    QFETCH(ISNonRegularFiles::Kind, kind);
    QTemporaryDir dir;
    const QString source = dir.filePath(u"photo.jpg"_s);
    const QString payload = dir.filePath(u"photo.ISF"_s);
    QVERIFY(ISNonRegularFiles::make(kind, source));

    // No value means the call did not return, an empty string means it succeeded, and other text
    // is its error. The lambda copies the paths and owns its other variables, so it does not refer
    // to locals of this function.
    const std::optional<QString> error =
        ISNonRegularFiles::callUnlessHung<QString>(source, [source, payload] {
            QString text;
            ISMediaCipher::File file{u"photo"_s};
            return ISMediaCipher::encipherFile(source, payload, file, &text) ? QString() : text;
        });
    QVERIFY2(error, "the cipher waited on a file that is not a regular file");
    QCOMPARE(*error, ISPrivateFiles::readError(source, qtTrId("IDS_FILE_NOT_REGULAR")));
    QVERIFY(!QFileInfo::exists(payload));

    // A stored path that names one is never read either.
    const std::optional<bool> deciphered = ISNonRegularFiles::callUnlessHung<bool>(
        source, [source] { return ISMediaCipher::decipherOlderFile(source).has_value(); });
    QVERIFY2(deciphered, "deciphering waited on a file that is not a regular file");
    QVERIFY(!*deciphered);
}

void TestISMediaCipher::encipherDataToFile()
{
    const QByteArray thumbnail = noise(777);
    const QString path = m_dir.filePath(u"thumb.IST"_s);
    QString error;
    ISMediaCipher::File file{u"photo"_s, ISMediaCipher::Purpose::Thumbnail};
    QVERIFY2(ISMediaCipher::encipherDataToFile(thumbnail, path, file, &error), qPrintable(error));
    QCOMPARE(modeOf(path), 0600);
    QByteArray expected = thumbnail;
    QVERIFY(ISCipher::encryptWithKey(expected, ISVaultConfig::defaultMediaKeyText()));
    QVERIFY(readFile(path) == expected);
    QCOMPARE(ISMediaCipher::decipherFile(path, file), std::optional(thumbnail));

    // The parent folder does not exist, and the call has to fail without creating it.
    QVERIFY(!ISMediaCipher::encipherDataToFile(thumbnail, m_dir.filePath(u"gone/t.IST"_s), file,
                                               &error));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"gone"_s)));
}

void TestISMediaCipher::decipherFileRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    // The noise is the same on each run, so the outcome of deciphering it under the wrong key does
    // not vary.
    QByteArray otherKey = noise(100);
    QVERIFY(ISCipher::encryptWithKey(otherKey, u"a different media key"_s));
    QByteArray cut = noise(100);
    QVERIFY(ISMediaCipher::encipherOlder(cut));
    // 100 bytes encipher to 112; without the last one, 111 is no longer a multiple of the 16-byte
    // block.
    cut.chop(1);

    QTest::newRow("missing") << u"missing.ISF"_s << QByteArray();
    // No bytes at all is not a valid payload, since even an empty file enciphers to one block.
    QTest::newRow("empty") << u"empty.ISF"_s << QByteArray();
    QTest::newRow("cut short") << u"cut.ISF"_s << cut;
    QTest::newRow("under another key") << u"other.ISF"_s << otherKey;
}

void TestISMediaCipher::decipherFileRefuses()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    const QString path = m_dir.filePath(name);
    if (name != u"missing.ISF"_s)
        QVERIFY(writeFile(path, content));
    QVERIFY(!ISMediaCipher::decipherOlderFile(path));
}

HF_GUITEST_MAIN(TestISMediaCipher)
#include "tst_ISMediaCipher.moc"
