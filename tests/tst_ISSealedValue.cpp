/*
 * Seals strings with ISSealedValue for a place, made of table, column and record ID, and checks
 * that a blob opens with the same place and key and is otherwise refused for the expected reason.
 * The offsets used here rest on the blob's layout: the version at byte 0, then 24 nonce bytes,
 * with the tag at the end. testKey(), kPlace and kValue also describe the committed blob that
 * storedFormatOpens() reads, so changing one of them means making that file anew.
 */
#include "ISTestSandbox.h"
#include "vault/ISSealedValue.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Bytes count up from the first: 40, 41, 42 and so on in hex. Starting from 41 instead shifts the
// run by one, so that key differs from the default in every byte.
QByteArray testKey(char first = 0x40)
{
    QByteArray key(ISSealedValue::kKeyLength, Qt::Uninitialized);
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(first + i);
    return key;
}

const ISSealedValue::Place kPlace{u"ISPhotoFile"_s, u"fileOriginalPath"_s,
                                  u"A1B2C3D4-0000-4000-8000-000000000001"_s};
const QString kValue = u"Trip to Lisbon/IMG_0001.jpg"_s;

} // namespace

// The sealed values of the catalogue: each opens only where it was sealed, under its key, as it
// was written; the stored format stays readable.
class TestISSealedValue : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void freshNoncePerValue();
    void refusals_data();
    void refusals();
    void storedFormatOpens();
};

void TestISSealedValue::roundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString(u""_s);
    QTest::newRow("path") << kValue;
    // Has characters of several UTF-8 bytes, so a length counted in QChars would not match the
    // blob's size.
    QTest::newRow("not ASCII") << u"Geburtstag der Großmutter — 写真.heic"_s;
    QTest::newRow("long") << QString(5000, u'x');
}

void TestISSealedValue::roundTrip()
{
    QFETCH(QString, value);
    const std::optional<QByteArray> blob = ISSealedValue::seal(value, kPlace, testKey());
    QVERIFY(blob);
    // Sealing adds a fixed overhead and no padding: the 27 bytes of kValue give a blob of 27 +
    // overhead(), and the empty string one of exactly overhead().
    QCOMPARE(blob->size(), value.toUtf8().size() + ISSealedValue::overhead());
    QCOMPARE(quint8(blob->at(0)), ISSealedValue::kVersion);
    // An empty array counts as contained in any other, so the check would fail for the empty
    // value.
    if (!value.isEmpty())
        QVERIFY(!blob->contains(value.toUtf8()));
    QString error;
    QCOMPARE(ISSealedValue::open(*blob, kPlace, testKey(), &error), std::optional(value));
}

void TestISSealedValue::freshNoncePerValue()
{
    const std::optional<QByteArray> first = ISSealedValue::seal(kValue, kPlace, testKey());
    const std::optional<QByteArray> second = ISSealedValue::seal(kValue, kPlace, testKey());
    QVERIFY(first && second);
    // Bytes 1 to 24 are the nonce, after the version byte. Value, place and key are equal here, so
    // only a new nonce makes the blobs differ.
    QVERIFY(first->mid(1, 24) != second->mid(1, 24));
    QVERIFY(*first != *second);
}

void TestISSealedValue::refusals_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("recordID");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("reason");

    const QByteArray blob = *ISSealedValue::seal(kValue, kPlace, testKey());
    const QByteArray key = testKey();
    // Works on a copy, so the one blob stays whole for the other rows.
    auto flipped = [&blob](qsizetype at) {
        QByteArray changed = blob;
        changed[at] = char(changed[at] ^ 0x01);
        return changed;
    };
    QByteArray newer = blob;
    // The row that uses this expects the text "unknown version 2", so that text has to change
    // along with kVersion.
    newer[0] = char(ISSealedValue::kVersion + 1);

    QTest::newRow("swapped with another row's")
        << blob << kPlace.table << kPlace.column << u"A1B2C3D4-0000-4000-8000-000000000002"_s << key
        << u"does not open"_s;
    QTest::newRow("swapped with another column's") << blob << kPlace.table << u"fileDisplayName"_s
                                                   << kPlace.recordID << key << u"does not open"_s;
    QTest::newRow("moved to another table")
        << blob << u"ISAlbum"_s << kPlace.column << kPlace.recordID << key << u"does not open"_s;
    // "ISPhotoFilef" + "ileOriginalPath" joins to the same text as the true table and column, so
    // this row fails if the names are bound without a separator or length between them.
    QTest::newRow("names run together") << blob << kPlace.table + u"f"_s << u"ileOriginalPath"_s
                                        << kPlace.recordID << key << u"does not open"_s;
    QTest::newRow("under another key") << blob << kPlace.table << kPlace.column << kPlace.recordID
                                       << testKey(0x41) << u"does not open"_s;
    QTest::newRow("empty") << QByteArray() << kPlace.table << kPlace.column << kPlace.recordID
                           << key << u"too short"_s;
    QTest::newRow("version byte only") << blob.left(1) << kPlace.table << kPlace.column
                                       << kPlace.recordID << key << u"too short"_s;
    // One byte less than the blob of an empty value, so this is the longest input still refused
    // for its length.
    QTest::newRow("cut inside the tag")
        << blob.left(ISSealedValue::overhead() - 1) << kPlace.table << kPlace.column
        << kPlace.recordID << key << u"too short"_s;
    // Still longer than the overhead, so it passes the length check and has to be refused by the
    // tag.
    QTest::newRow("one byte short") << blob.chopped(1) << kPlace.table << kPlace.column
                                    << kPlace.recordID << key << u"does not open"_s;
    QTest::newRow("one byte more") << blob + '\0' << kPlace.table << kPlace.column
                                   << kPlace.recordID << key << u"does not open"_s;
    QTest::newRow("bit flipped in the nonce") << flipped(5) << kPlace.table << kPlace.column
                                              << kPlace.recordID << key << u"does not open"_s;
    // The nonce ends at offset 24, so offset 30 is past it, among the sealed bytes of the value.
    QTest::newRow("bit flipped in the value") << flipped(30) << kPlace.table << kPlace.column
                                              << kPlace.recordID << key << u"does not open"_s;
    QTest::newRow("bit flipped in the tag")
        << flipped(blob.size() - 1) << kPlace.table << kPlace.column << kPlace.recordID << key
        << u"does not open"_s;
    QTest::newRow("unknown version") << newer << kPlace.table << kPlace.column << kPlace.recordID
                                     << key << u"unknown version 2"_s;
    // A key of the wrong length is reported as no key at all, not as a blob that does not open.
    QTest::newRow("key of another length")
        << blob << kPlace.table << kPlace.column << kPlace.recordID << key.left(16)
        << u"no catalogue key"_s;
}

void TestISSealedValue::refusals()
{
    QFETCH(QByteArray, blob);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, recordID);
    QFETCH(QByteArray, key);
    QFETCH(QString, reason);
    QString error;
    QCOMPARE(ISSealedValue::open(blob, {table, column, recordID}, key, &error), std::nullopt);
    // Comparing the reason keeps a row from passing because the blob was refused for something
    // else.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A change made to seal() and open() together would still pass roundTrip(); only a blob stored
// earlier shows that catalogues already written can still be read.
void TestISSealedValue::storedFormatOpens()
{
    QFile fixture(QStringLiteral(HF_TEST_DATA_DIR) + u"/sealed-value/v1.bin"_s);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QString error;
    QCOMPARE(ISSealedValue::open(fixture.readAll(), kPlace, testKey(), &error),
             std::optional(kValue));
}

HF_TEST_MAIN(TestISSealedValue, QCoreApplication)
#include "tst_ISSealedValue.moc"
