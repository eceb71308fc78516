#include "ISTestSandbox.h"

#include "vault/ISCipher.h"
#include "vault/ISVaultConfig.h"

using namespace Qt::StringLiterals;

// The password cipher and the in-place cipher. Known answers come from the openssl command-line
// tool, never from this code, so a change of the key rule or the cipher mode shows up here.
class TestISCipher : public QObject
{
    Q_OBJECT

private slots:
    void inPlaceKnownAnswer_data();
    void inPlaceKnownAnswer();
    void inPlaceLengths_data();
    void inPlaceLengths();
    void inPlaceDecryptFailureIsReported_data();
    void inPlaceDecryptFailureIsReported();
    void inPlaceUnknownOperationLeavesBuffer();
    void passwordCipherLengths_data();
    void passwordCipherLengths();
    void passwordCipherKnownAnswer();
    void passwordCipherRejects_data();
    void passwordCipherRejects();
    void passwordCipherUsesFreshIv();
};

void TestISCipher::inPlaceKnownAnswer_data()
{
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("expectedHex");

    // Made with:
    //   K=$(printf '7E51AB3C-90F4E61D27CB-IS' | xxd -p -c 100)0000000000000000
    //   printf 'Hollowfern' | openssl enc -aes-256-cbc -K $K
    //       -iv 00000000000000000000000000000000 | xxd -p -c 100
    // The 24-byte media key is padded with eight zero bytes to the 32-byte key.
    QTest::newRow("media key, 10 bytes") << ISVaultConfig::defaultMediaKeyText() << "Hollowfern"_ba
                                         << "e866aaa218fe8e573c453bb832c350df"_ba;
    // printf '' | openssl enc ... (same key): a whole block of padding.
    QTest::newRow("media key, empty") << ISVaultConfig::defaultMediaKeyText() << QByteArray()
                                      << "08b443ac6b11c449199021cf11d98d5f"_ba;
    // printf '0123456789abcdef' | openssl enc ... (same key)
    QTest::newRow("media key, one block")
        << ISVaultConfig::defaultMediaKeyText() << "0123456789abcdef"_ba
        << "673555056b59f5613a875ba3f9d49e302855703429579ee75ce228f640f365bf"_ba;
    // Made with:
    //   K=$(printf '6F0D2A91-3C7E-4B58-9E12-D4A7B03C' | xxd -p -c 100)
    //   printf 'Hollowfern' | openssl enc -aes-256-cbc -K $K
    //       -iv 00000000000000000000000000000000 | xxd -p -c 100
    // Only the first 32 of the key file key's 39 bytes are the key.
    QTest::newRow("key file key, 10 bytes")
        << ISVaultConfig::defaultKeyFileKeyText() << "Hollowfern"_ba
        << "5e7b5640d0c51fed2d006ddf3078bd64"_ba;
}

void TestISCipher::inPlaceKnownAnswer()
{
    QFETCH(QString, keyText);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, expectedHex);

    QByteArray buffer = plain;
    QVERIFY(ISCipher::encryptWithKey(buffer, keyText));
    QCOMPARE(buffer.toHex(), expectedHex);
    QVERIFY(ISCipher::decryptWithKey(buffer, keyText));
    QCOMPARE(buffer, plain);
}

void TestISCipher::inPlaceLengths_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cipherLength");
    QTest::newRow("0") << 0 << 16;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("15") << 15 << 16;
    QTest::newRow("16") << 16 << 32;
    QTest::newRow("17") << 17 << 32;
    QTest::newRow("1 MiB + 3") << (1 << 20) + 3 << (1 << 20) + 16;
}

void TestISCipher::inPlaceLengths()
{
    QFETCH(int, length);
    QFETCH(int, cipherLength);

    QByteArray plain(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        plain[i] = char(i * 7 + 3);
    QByteArray buffer = plain;
    QVERIFY(ISCipher::doCipher(buffer, u"some key"_s, ISCipher::Encrypt));
    QCOMPARE(buffer.size(), cipherLength);
    QVERIFY(buffer != plain.left(buffer.size()));
    QVERIFY(ISCipher::doCipher(buffer, u"some key"_s, ISCipher::Decrypt));
    QCOMPARE(buffer, plain);
}

void TestISCipher::inPlaceDecryptFailureIsReported_data()
{
    QTest::addColumn<QByteArray>("cipher");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<int>("remaining");

    QByteArray whole = "forty bytes of text, enciphered twice..."_ba;
    QVERIFY(ISCipher::encryptWithKey(whole, u"right key"_s));
    QCOMPARE(whole.size(), 48);

    QTest::newRow("15 bytes") << QByteArray(15, 'x') << u"right key"_s << 0;
    QTest::newRow("cut short by one byte") << whole.left(47) << u"right key"_s << 32;
    // Under the wrong key the last block's padding does not check out.
    QTest::newRow("wrong key") << whole << u"wrong key"_s << 32;
}

void TestISCipher::inPlaceDecryptFailureIsReported()
{
    QFETCH(QByteArray, cipher);
    QFETCH(QString, keyText);
    QFETCH(int, remaining);

    QByteArray buffer = cipher;
    QVERIFY(!ISCipher::decryptWithKey(buffer, keyText));
    // What did go through the cipher is kept; the damaged tail is not passed off as plaintext.
    QCOMPARE(buffer.size(), remaining);
}

void TestISCipher::inPlaceUnknownOperationLeavesBuffer()
{
    QByteArray buffer = "unchanged"_ba;
    QVERIFY(!ISCipher::doCipher(buffer, u"key"_s, 2));
    QCOMPARE(buffer, "unchanged"_ba);
}

void TestISCipher::passwordCipherLengths_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("cipherLength");

    const QByteArray key16 = ISVaultConfig::defaultPasswordKeyText().toUtf8();
    const QByteArray key24 = "0123456789abcdef01234567"_ba;
    const QByteArray key32 = "0123456789abcdef0123456789abcdef"_ba;
    QTest::newRow("8 bytes, AES-128") << key16 << "12345678"_ba << 32;
    QTest::newRow("16 bytes, AES-128") << key16 << "1234567890abcdef"_ba << 48;
    QTest::newRow("empty, AES-128") << key16 << QByteArray() << 32;
    QTest::newRow("8 bytes, AES-192") << key24 << "12345678"_ba << 32;
    QTest::newRow("20 bytes, AES-256") << key32 << "12345678901234567890"_ba << 48;
}

void TestISCipher::passwordCipherLengths()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(int, cipherLength);

    const std::optional<QByteArray> cipher = ISCipher::encryptedDataUsingAESKey(plain, key);
    QVERIFY(cipher);
    QCOMPARE(cipher->size(), cipherLength);
    const std::optional<QByteArray> back = ISCipher::decryptedDataUsingAESKey(*cipher, key);
    QVERIFY(back);
    QCOMPARE(*back, plain);
}

void TestISCipher::passwordCipherKnownAnswer()
{
    // Made with:
    //   printf 'secret-pw' | openssl enc -aes-128-cbc
    //       -K $(printf '5C13F07A92B6D4E1' | xxd -p) -iv 000102030405060708090a0b0c0d0e0f | xxd -p
    const QByteArray data =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0fda88afc94356a58a9cafd5eda32d86ed");
    const std::optional<QByteArray> plain =
        ISCipher::decryptedDataUsingAESKey(data, ISVaultConfig::defaultPasswordKeyText().toUtf8());
    QVERIFY(plain);
    QCOMPARE(*plain, "secret-pw"_ba);
}

void TestISCipher::passwordCipherRejects_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("key");

    const QByteArray key = ISVaultConfig::defaultPasswordKeyText().toUtf8();
    QTest::newRow("empty") << QByteArray() << key;
    QTest::newRow("15 bytes") << QByteArray(15, 'a') << key;
    QTest::newRow("16 bytes: IV without ciphertext") << QByteArray(16, 'a') << key;
    QTest::newRow("IV and part of a block") << QByteArray(20, 'a') << key;
    const std::optional<QByteArray> good = ISCipher::encryptedDataUsingAESKey("password"_ba, key);
    QVERIFY(good);
    QTest::newRow("key of 15 bytes") << *good << key.left(15);
    QTest::newRow("key of 17 bytes") << *good << key + "x";
    QTest::newRow("key of 0 bytes") << *good << QByteArray();
}

void TestISCipher::passwordCipherRejects()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, key);

    QVERIFY(!ISCipher::decryptedDataUsingAESKey(data, key));
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        QVERIFY(!ISCipher::encryptedDataUsingAESKey("password"_ba, key));
}

void TestISCipher::passwordCipherUsesFreshIv()
{
    const QByteArray key = ISVaultConfig::defaultPasswordKeyText().toUtf8();
    const std::optional<QByteArray> first = ISCipher::encryptedDataUsingAESKey("secret"_ba, key);
    const std::optional<QByteArray> second = ISCipher::encryptedDataUsingAESKey("secret"_ba, key);
    QVERIFY(first && second);
    QVERIFY(first->left(16) != second->left(16));
    QCOMPARE(ISCipher::decryptedDataUsingAESKey(*first, key), std::optional("secret"_ba));
    QCOMPARE(ISCipher::decryptedDataUsingAESKey(*second, key), std::optional("secret"_ba));
}

HF_GUITEST_MAIN(TestISCipher)
#include "tst_ISCipher.moc"
