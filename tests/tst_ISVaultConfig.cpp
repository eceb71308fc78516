/*
 * Writes small configuration files and checks which key texts ISVaultConfig holds after loading
 * them. The loaded values are static and outlive a single test, so init() and cleanup() reset them
 * around each run. A missing file counts as success and gives the defaults, whereas a file that is
 * unreadable or has an unfit value is refused with an error and leaves the values as they were.
 * The data rows probe both sides of the length limits, counted in UTF-8 bytes.
 */
#include "ISTestSandbox.h"

#include "vault/ISVaultConfig.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

// The vault configuration: defaults, values read from "vault.conf", and refusal of values that
// would make the ciphers fail or change their key.
class TestISVaultConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingFileGivesDefaults();
    void filePathIsInSupportFolder();
    void acceptedValues_data();
    void acceptedValues();
    void refusedValues_data();
    void refusedValues();
    void unreadableFileIsRefused();

private:
    QString writeConfig(const QByteArray &content);
    QTemporaryDir m_dir;
};

void TestISVaultConfig::init()
{
    ISVaultConfig::reset();
}

void TestISVaultConfig::cleanup()
{
    ISVaultConfig::reset();
    // filePathIsInSupportFolder() leaves a file at the real path, which a later load() would pick
    // up. For the other tests there is nothing to remove, and the failure is ignored.
    QFile::remove(ISVaultConfig::filePath());
}

// Writes to the same path on each call, so a second call replaces the first file. Returns an empty
// string when opening or writing fails; the bytes are flushed when the QFile is destroyed on
// return.
QString TestISVaultConfig::writeConfig(const QByteArray &content)
{
    const QString path = m_dir.filePath(u"vault.conf"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return QString();
    return path;
}

void TestISVaultConfig::missingFileGivesDefaults()
{
    QString error;
    QVERIFY(ISVaultConfig::loadFromFile(m_dir.filePath(u"absent.conf"_s), &error));
    QVERIFY(error.isEmpty());
    // The defaults are spelled out here rather than taken from the default functions, so changing
    // one in the code fails this test. Data enciphered under an old default would need that old
    // text.
    QCOMPARE(ISVaultConfig::keyFileKeyText(), u"6F0D2A91-3C7E-4B58-9E12-D4A7B03C5E69-IS"_s);
    QCOMPARE(ISVaultConfig::passwordKeyText(), u"5C40071C60F9FD41"_s);
    QCOMPARE(ISVaultConfig::mediaKeyText(), u"7E51AB3C-90F4E61D27CB-IS"_s);
}

void TestISVaultConfig::filePathIsInSupportFolder()
{
    const QString expected = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                             u"/org.hollowfern.Hollowfern/vault.conf"_s;
    QCOMPARE(ISVaultConfig::filePath(), expected);
    QVERIFY(QDir().mkpath(QFileInfo(expected).absolutePath()));
    QFile file(expected);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[vault]\nmediaKeyText=from the support folder\n");
    // Closed before loading, as the text may still sit in the buffer of QFile. load() takes no
    // path, so getting this value back shows that it reads from filePath().
    file.close();
    QString error;
    QVERIFY(ISVaultConfig::load(&error));
    QCOMPARE(ISVaultConfig::mediaKeyText(), u"from the support folder"_s);
}

void TestISVaultConfig::acceptedValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyFileKey");
    QTest::addColumn<QString>("passwordKey");
    QTest::addColumn<QString>("mediaKey");

    QTest::newRow("empty group") << "[vault]\n"_ba << ISVaultConfig::defaultKeyFileKeyText()
                                 << ISVaultConfig::defaultPasswordKeyText()
                                 << ISVaultConfig::defaultMediaKeyText();
    // The password key is accepted here with 24 bytes, and in the rows below with 32 and 16. The
    // media key has no such fixed length: a single character will do.
    QTest::newRow("all three, 24-byte password key")
        << "[vault]\nkeyFileKeyText=0123456789abcdef0123456789abcdef\n"
           "passwordKeyText=0123456789abcdef01234567\nmediaKeyText=m\n"_ba
        << u"0123456789abcdef0123456789abcdef"_s << u"0123456789abcdef01234567"_s << u"m"_s;
    QTest::newRow("32-byte password key")
        << "[vault]\npasswordKeyText=0123456789abcdef0123456789abcdef\n"_ba
        << ISVaultConfig::defaultKeyFileKeyText() << u"0123456789abcdef0123456789abcdef"_s
        << ISVaultConfig::defaultMediaKeyText();
    // Eight two-byte characters are sixteen bytes: lengths count UTF-8 bytes, not characters.
    QTest::newRow("non-ASCII password key")
        << "[vault]\npasswordKeyText=\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\n"_ba
        << ISVaultConfig::defaultKeyFileKeyText() << u"ääääääää"_s
        << ISVaultConfig::defaultMediaKeyText();
    // The quotes keep the comma inside one value and are not part of the key text. The same text
    // without them is refused in refusedValues_data().
    QTest::newRow("quoted value with a comma")
        << "[vault]\nmediaKeyText=\"a,b\"\n"_ba << ISVaultConfig::defaultKeyFileKeyText()
        << ISVaultConfig::defaultPasswordKeyText() << u"a,b"_s;
}

void TestISVaultConfig::acceptedValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyFileKey);
    QFETCH(QString, passwordKey);
    QFETCH(QString, mediaKey);

    const QString path = writeConfig(content);
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY2(ISVaultConfig::loadFromFile(path, &error), qPrintable(error));
    QCOMPARE(ISVaultConfig::keyFileKeyText(), keyFileKey);
    QCOMPARE(ISVaultConfig::passwordKeyText(), passwordKey);
    QCOMPARE(ISVaultConfig::mediaKeyText(), mediaKey);
}

void TestISVaultConfig::refusedValues_data()
{
    QTest::addColumn<QByteArray>("content");

    // One byte short of the 32 accepted above. The password key is likewise tried just beside its
    // permitted lengths, with 15, 17 and 33 bytes.
    QTest::newRow("key file key of 31 bytes")
        << "[vault]\nkeyFileKeyText=0123456789abcdef0123456789abcde\n"_ba;
    QTest::newRow("key file key empty") << "[vault]\nkeyFileKeyText=\n"_ba;
    QTest::newRow("password key of 15 bytes") << "[vault]\npasswordKeyText=0123456789abcde\n"_ba;
    QTest::newRow("password key of 17 bytes") << "[vault]\npasswordKeyText=0123456789abcdef0\n"_ba;
    QTest::newRow("password key of 33 bytes")
        << "[vault]\npasswordKeyText=0123456789abcdef0123456789abcdef0\n"_ba;
    // Six two-byte characters are twelve bytes.
    QTest::newRow("password key of 6 two-byte characters")
        << "[vault]\npasswordKeyText=\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\n"_ba;
    QTest::newRow("media key empty") << "[vault]\nmediaKeyText=\n"_ba;
    QTest::newRow("unquoted comma reads as a list") << "[vault]\nmediaKeyText=a,b\n"_ba;
    // The media key alone would be accepted, but the 5 bytes of "short" spoil the whole file.
    // refusedValues() then still expects the media key loaded before, so no part of a refused file
    // may take effect.
    QTest::newRow("good values with one bad")
        << "[vault]\nmediaKeyText=custom media key\npasswordKeyText=short\n"_ba;
}

void TestISVaultConfig::refusedValues()
{
    QFETCH(QByteArray, content);

    // Values loaded before stay in force: a refused file changes nothing.
    const QString goodPath = writeConfig("[vault]\nmediaKeyText=loaded before\n"_ba);
    QVERIFY(ISVaultConfig::loadFromFile(goodPath, nullptr));
    // Overwrites the good file, so the values compared below can only come from memory.
    const QString path = writeConfig(content);
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY(!ISVaultConfig::loadFromFile(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(ISVaultConfig::mediaKeyText(), u"loaded before"_s);
    // The good file named only the media key, so the other two were at their defaults before the
    // refusal and must still be.
    QCOMPARE(ISVaultConfig::keyFileKeyText(), ISVaultConfig::defaultKeyFileKeyText());
    QCOMPARE(ISVaultConfig::passwordKeyText(), ISVaultConfig::defaultPasswordKeyText());
}

void TestISVaultConfig::unreadableFileIsRefused()
{
    // A folder in the file's place cannot be read; falling back to the defaults could write data
    // under keys the installation does not use.
    const QString path = m_dir.filePath(u"folder.conf"_s);
    QVERIFY(QDir().mkpath(path));
    QString error;
    // The path exists but cannot be opened as a file, so it must not be treated like the missing
    // file above, which loads without an error.
    QVERIFY(!ISVaultConfig::loadFromFile(path, &error));
    QVERIFY(!error.isEmpty());
}

HF_GUITEST_MAIN(TestISVaultConfig)
#include "tst_ISVaultConfig.moc"
