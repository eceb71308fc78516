/*
 * Checks password derivation from three sides: derived bytes against fixed answers, triples of N,
 * r and p against the accepted range, and inputs that must yield no key. The floor for N depends
 * on a setting shared by the tests, changed through setParametersForTesting(), so a result depends
 * on what is in force when a test runs. cleanup() restores kTestDerivation, which lets two of the
 * tests remove it freely. derive() returns an optional, and an empty one is its refusal.
 */
#include "ISTestSandbox.h"

#include "vault/ISKeyDerivation.h"

using namespace Qt::StringLiterals;

// The password derivation: scrypt as OpenSSL's command line computes it, and the range that
// stored parameters must keep to.
class TestISKeyDerivation : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void knownAnswers_data();
    void knownAnswers();
    void acceptedParameters_data();
    void acceptedParameters();
    void refusesWhatItCannotDerive();
    void standardParameters();
};

// Qt Test calls this after each data row as well as after each test function, so a row that
// removed the test setting cannot affect the next one. Under the standard floor the known answers
// at N 1024 and 2048 would be refused, since even 2^13 is too low there.
void TestISKeyDerivation::cleanup()
{
    ISKeyDerivation::setParametersForTesting(kTestDerivation);
}

void TestISKeyDerivation::knownAnswers_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("salt");
    QTest::addColumn<quint64>("n");
    QTest::addColumn<quint32>("r");
    QTest::addColumn<quint32>("p");
    QTest::addColumn<QByteArray>("expected");

    // Each computed once with OpenSSL 3.0's command line on this machine, for example
    //   openssl kdf -keylen 32 -kdfopt pass:correct-horse
    //     -kdfopt hexsalt:000102030405060708090a0b0c0d0e0f -kdfopt n:1024 -kdfopt r:8
    //     -kdfopt p:1 SCRYPT
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    QTest::newRow("ASCII, 32 bytes")
        << "correct-horse"_ba << salt << quint64(1024) << quint32(8) << quint32(1)
        << QByteArray::fromHex("6A708971F1CE1C968A01EAE1875B13569E9126A9C225A052982C37C0B5A3696E");
    // The 64 bytes of a vault's derivation begin with the 32 above.
    QTest::newRow("ASCII, 64 bytes")
        << "correct-horse"_ba << salt << quint64(1024) << quint32(8) << quint32(1)
        << QByteArray::fromHex("6A708971F1CE1C968A01EAE1875B13569E9126A9C225A052982C37C0B5A3696E"
                               "06454FA4E0AD11B23A7FB3B1D52DDE30F665320A84F1CDEA8F216559D8BBBD37");
    // -kdfopt hexpass:70c3a4737377c3b67264e697a5e69cac (the UTF-8 bytes of "pässwörd日本")
    QTest::newRow("UTF-8, N = 2^14")
        << u"pässwörd日本"_s.toUtf8() << QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f")
        << quint64(16384) << quint32(8) << quint32(1)
        << QByteArray::fromHex("784EB1BD225F41CC0CB422D07F103595E87FE5149AE90DE2694068C459AD9C6C");
    // Departs from r 8 and p 1, so values swapped or ignored on the way to scrypt would give other
    // bytes.
    QTest::newRow("r = 4, p = 2")
        << "correct-horse"_ba << salt << quint64(2048) << quint32(4) << quint32(2)
        << QByteArray::fromHex("1E7079CED639AA6EB85E585D74DCB4B60C6413E12D8CDD14E8ECF0A19E95CDD6");
}

void TestISKeyDerivation::knownAnswers()
{
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, salt);
    QFETCH(quint64, n);
    QFETCH(quint32, r);
    QFETCH(quint32, p);
    QFETCH(QByteArray, expected);

    // The length asked for is that of the expected bytes, so the same code serves the 32-byte and
    // 64-byte rows. QVERIFY ends the row on an empty optional, before the key is read.
    const std::optional<ISSecretBytes> key =
        ISKeyDerivation::derive(password, salt, {n, r, p}, int(expected.size()));
    QVERIFY(key);
    QCOMPARE(key->bytes().toHex(), expected.toHex());
}

void TestISKeyDerivation::acceptedParameters_data()
{
    QTest::addColumn<quint64>("n");
    QTest::addColumn<quint32>("r");
    QTest::addColumn<quint32>("p");
    QTest::addColumn<bool>("testSetting"); // the tests' lower floor in force
    QTest::addColumn<bool>("accepted");

    const auto power = [](int exponent) { return quint64(1) << exponent; };
    QTest::newRow("standard") << power(17) << quint32(8) << quint32(1) << false << true;
    QTest::newRow("lowest, 2^14") << power(14) << quint32(8) << quint32(1) << false << true;
    QTest::newRow("highest, 2^20") << power(20) << quint32(8) << quint32(1) << false << true;
    // One power of two below the floor and, in the next row, one above the ceiling. With the two
    // rows before, they pin both ends as inclusive.
    QTest::newRow("2^13") << power(13) << quint32(8) << quint32(1) << false << false;
    QTest::newRow("2^21") << power(21) << quint32(8) << quint32(1) << false << false;
    QTest::newRow("2^40") << power(40) << quint32(8) << quint32(1) << false << false;
    // Addition binds tighter than the stream operator, so the column receives 131073.
    QTest::newRow("not a power of two")
        << power(17) + 1 << quint32(8) << quint32(1) << false << false;
    QTest::newRow("N 0") << quint64(0) << quint32(8) << quint32(1) << false << false;
    QTest::newRow("r 0") << power(17) << quint32(0) << quint32(1) << false << false;
    QTest::newRow("r 16") << power(17) << quint32(16) << quint32(1) << false << true;
    QTest::newRow("r 17") << power(17) << quint32(17) << quint32(1) << false << false;
    QTest::newRow("p 0") << power(17) << quint32(8) << quint32(0) << false << false;
    QTest::newRow("p 4") << power(17) << quint32(8) << quint32(4) << false << true;
    QTest::newRow("p 5") << power(17) << quint32(8) << quint32(5) << false << false;
    // Both values are in range by themselves, but scrypt's main table takes 128 * N * r bytes,
    // here 128 * 2^20 * 16 = 2^31. The same N with r 8 needs 1 GiB and is accepted, so the product
    // is limited as well as the factors.
    QTest::newRow("2 GiB: 2^20, r 16") << power(20) << quint32(16) << quint32(1) << false << false;
    QTest::newRow("2^10 under the test setting")
        << power(10) << quint32(8) << quint32(1) << true << true;
    QTest::newRow("2^9 under the test setting")
        << power(9) << quint32(8) << quint32(1) << true << false;
    // The test setting lowers the floor but does not lift the ceiling.
    QTest::newRow("2^21 under the test setting")
        << power(21) << quint32(8) << quint32(1) << true << false;
}

void TestISKeyDerivation::acceptedParameters()
{
    QFETCH(quint64, n);
    QFETCH(quint32, r);
    QFETCH(quint32, p);
    QFETCH(bool, testSetting);
    QFETCH(bool, accepted);

    ISKeyDerivation::setParametersForTesting(testSetting ? std::optional(kTestDerivation)
                                                         : std::nullopt);
    QCOMPARE(ISKeyDerivation::isAcceptable({n, r, p}), accepted);
    // A refused triple must be refused by derive() too, not just by isAcceptable(). Accepted
    // triples are not derived here, as the largest would take 1 GiB.
    if (!accepted)
        QVERIFY(!ISKeyDerivation::derive("password"_ba, QByteArray(16, 's'), {n, r, p}, 32));
}

void TestISKeyDerivation::refusesWhatItCannotDerive()
{
    const QByteArray salt(16, 's');
    QVERIFY(!ISKeyDerivation::derive("password"_ba, QByteArray(), kTestDerivation, 32));
    QVERIFY(!ISKeyDerivation::derive("password"_ba, salt, kTestDerivation, 0));
    // Never run with parameters out of range: this one would need 2^40 * 1 KiB.
    QVERIFY(!ISKeyDerivation::derive("password"_ba, salt, {quint64(1) << 40, 8, 1}, 32));
    // 1000 is no power of two and also lies under the test floor of 1024.
    QVERIFY(!ISKeyDerivation::derive("password"_ba, salt, {1000, 8, 1}, 32));
    // An empty password is a password like any other.
    QVERIFY(ISKeyDerivation::derive(QByteArray(), salt, kTestDerivation, 32));
}

void TestISKeyDerivation::standardParameters()
{
    // Must come before the setting is removed: until then the defaults are the tests' own
    // parameters.
    QCOMPARE(ISKeyDerivation::defaultParameters(), kTestDerivation);
    ISKeyDerivation::setParametersForTesting(std::nullopt);
    const ISKeyDerivation::Parameters standard = ISKeyDerivation::defaultParameters();
    QCOMPARE(standard.n, quint64(1) << 17);
    QCOMPARE(standard.r, quint32(8));
    QCOMPARE(standard.p, quint32(1));
    // 128 * 2^17 * 8 bytes is 2^27, which is 128 MiB.
    QCOMPARE(ISKeyDerivation::memoryNeeded(standard) / (1 << 20), quint64(128));
    // Without the test setting, what the tests use is refused.
    QVERIFY(!ISKeyDerivation::isAcceptable(kTestDerivation));
}

HF_GUITEST_MAIN(TestISKeyDerivation)
#include "tst_ISKeyDerivation.moc"
