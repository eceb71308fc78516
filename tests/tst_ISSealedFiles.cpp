/*
 * Seals byte arrays into files through ISMediaCipher and reads them back whole, altered, or under
 * another ID or purpose. init() and cleanup() run around every test function and every data row,
 * because the vault key and the requirement for one are process-wide state in ISMediaKey. The
 * temporary folder, by contrast, is shared by all the tests, so a path reused by the next row is
 * overwritten, while sealed() numbers its own files. The chunk offsets are computed from
 * ISSealedStream's lengths, so those tests follow a change of the chunk size, but the committed
 * fixture does not.
 */
#include "ISTestSandbox.h"

#include "catalogue/ISMediaObject.h"
#include "vault/ISMediaCipher.h"
#include "vault/ISMediaKey.h"
#include "vault/ISSealedStream.h"
#include "vault/ISVaultConfig.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Sealed photo files: the committed fixture reads back, every kind of damage or misplacement is
// refused as damage (never as a read error, never with bytes), and equal photos give files that
// have nothing in common.
class TestISSealedFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixtureReadsBack();
    void roundTrip_data();
    void roundTrip();
    void damageIsRefused_data();
    void damageIsRefused();
    void equalPhotosGiveUnrelatedFiles();
    void readErrorIsNotDamage();
    void subkeysDifferByPurpose();
    void writerNeedsTheKeyOfAVaultKeyVault();
    void gridShowsTheDamagedMarker();

private:
    using Purpose = ISMediaCipher::Purpose;
    static constexpr qsizetype kChunk = ISSealedStream::kChunkLength;

    // The generator is seeded, so the same length and seed give the same bytes on every run, and a
    // failing row can be repeated. A shorter result is the beginning of a longer one with the same
    // seed.
    static QByteArray noise(qsizetype length, quint32 seed = 7)
    {
        QByteArray bytes(length, Qt::Uninitialized);
        QRandomGenerator generator(seed);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    }
    // An empty result means either an empty file or one that did not open, so callers that depend
    // on the contents check the size or emptiness first.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        // Truncate matters because rows reuse a path: without it a shorter file would keep the
        // tail of the longer one before it. QFile flushes and closes when it leaves scope, so the
        // bytes are on disk when the caller goes on.
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    static ISSecretBytes fixedKey()
    {
        // Byte i is A0 + i, so the key starts A0 A1 A2. The committed fixture is sealed under this
        // very key; another pattern would make fixtureReadsBack() fail.
        ISSecretBytes key(ISMediaKey::kLength);
        for (int i = 0; i < ISMediaKey::kLength; ++i)
            key.data()[i] = uchar(0xA0 + i);
        return key;
    }
    // Seals the bytes as the photo's file of the purpose; the sealed bytes.
    QByteArray sealed(const QByteArray &plain, const QString &id, Purpose purpose)
    {
        // The counter is raised first, giving sealed-1, sealed-2 and so on, so one test can hold
        // several sealings without overwriting any. A failed sealing, or one in another format,
        // comes back as an empty array, which callers must check.
        const QString path = m_dir.filePath(u"sealed-%1"_s.arg(++m_count));
        ISMediaCipher::File file{id, purpose};
        QString error;
        if (!ISMediaCipher::encipherDataToFile(plain, path, file, &error) ||
            file.format != ISMediaCipher::Sealed)
            return {};
        return readFile(path);
    }

    QTemporaryDir m_dir;
    // Not reset by init(), so the names stay distinct in the shared folder across tests and rows.
    int m_count = 0;
};

void TestISSealedFiles::init()
{
    ISVaultConfig::reset();
    ISMediaKey::clear();
    // Must follow clear(), which also drops this requirement: writerNeedsTheKeyOfAVaultKeyVault()
    // shows the writer falling back to the configured key after a bare clear().
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(fixedKey()));
}

// Runs after a failed test too, so a test that returns early from a QVERIFY leaves no key behind.
void TestISSealedFiles::cleanup()
{
    ISMediaKey::clear();
}

void TestISSealedFiles::fixtureReadsBack()
{
    // Sealed by a separate program straight over libsodium under the vault key A0 A1 ... BF; a
    // change of the header, the subkey's context, the additional data or the chunking fails here.
    const QString folder = QStringLiteral(HF_TEST_DATA_DIR) + u"/sealed"_s;
    const QString id = u"5B0C3E2A-7F41-4D96-A8E3-1C2D3E4F5A6B"_s;
    const QString path = folder + u'/' + id + u".ISF"_s;
    const QByteArray plain = readFile(folder + u"/plain.jpg"_s);
    // readFile() gives an empty array for a file it can't open, so this separates an absent
    // fixture folder from a failure of the cipher.
    QCOMPARE(plain.size(), 22);

    // Starts as a failure, so the Ok compared below has to come from the call.
    ISMediaCipher::Status status = ISMediaCipher::Status::Unreadable;
    const std::optional<QByteArray> back =
        ISMediaCipher::decipherFile(path, {id, Purpose::Payload, ISMediaCipher::Sealed}, &status);
    QCOMPARE(status, ISMediaCipher::Status::Ok);
    QCOMPARE(back, std::optional(plain));
    // Eight magic bytes at offsets 0 to 7, then the version byte 1 at offset 8; damageIsRefused()
    // alters offsets 2 and 8 on the strength of this layout.
    QVERIFY(readFile(path).startsWith("HFSEALED\x01"));
    // Bound to its photo and its purpose.
    QVERIFY(!ISMediaCipher::decipherFile(path, {u"another"_s, Purpose::Payload, 2}));
    QVERIFY(!ISMediaCipher::decipherFile(path, {id, Purpose::Thumbnail, 2}));
}

// The lengths sit on both sides of a chunk boundary, where an error of one in the chunk count or
// in marking the last chunk would show.
void TestISSealedFiles::roundTrip_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("a few bytes") << qsizetype(5);
    QTest::newRow("chunk - 1") << kChunk - 1;
    QTest::newRow("one chunk") << kChunk;
    QTest::newRow("chunk + 1") << kChunk + 1;
    QTest::newRow("three chunks and a bit") << 3 * kChunk + 123;
}

void TestISSealedFiles::roundTrip()
{
    QFETCH(qsizetype, length);
    const QByteArray plain = noise(length);
    const QString source = m_dir.filePath(u"photo.jpg"_s);
    const QString target = m_dir.filePath(u"photo.ISF"_s);
    // Source and target keep their names from row to row, so encipherFile() also has to replace
    // the target left by the row before.
    QVERIFY(writeFile(source, plain));

    ISMediaCipher::File file{u"ID-1"_s, Purpose::Payload};
    QString error;
    QVERIFY2(ISMediaCipher::encipherFile(source, target, file, &error), qPrintable(error));
    // The format was left out of the braces above; encipherFile() fills it in, and decipherFile()
    // below relies on it.
    QCOMPARE(file.format, int(ISMediaCipher::Sealed));
    // The header, then every chunk with its tag; a file of whole chunks ends with a full one.
    const qsizetype chunks = std::max<qsizetype>(1, (length + kChunk - 1) / kChunk);
    // For kChunk + 1 bytes the count is 2 * kChunk / kChunk = 2, so two tags are added; for
    // exactly kChunk it is 1, with no empty chunk after it. For no bytes the division gives 0,
    // raised to 1, since an empty photo still has one chunk to carry its tag.
    QCOMPARE(readFile(target).size(),
             ISSealedStream::headerLength() + length + chunks * ISSealedStream::chunkOverhead());
    QCOMPARE(ISMediaCipher::decipherFile(target, file), std::optional(plain));
    // The whole-buffer form agrees with the file.
    const std::optional<ISSecretBytes> key = ISMediaKey::subkey(Purpose::Payload);
    QVERIFY(key);
    // Takes the subkey and the binding explicitly, where decipherFile() finds them from the file's
    // ID and purpose; both ways must give the same bytes.
    QCOMPARE(ISSealedStream::open(readFile(target), key->view(), ISMediaCipher::binding(file)),
             std::optional(plain));
}

void TestISSealedFiles::damageIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    // The row's name is also its data and selects the branch in damageIsRefused(). A name without
    // a branch there leaves the sealed bytes whole, so they open and the row fails.
    for (const char *damage :
         {"flip in magic", "flip in version", "flip in stream header", "flip in first chunk",
          "flip in middle chunk", "flip in last chunk", "flip in last tag", "cut at chunk boundary",
          "cut inside chunk", "cut to header", "chunk appended", "byte appended",
          "swapped with another photo", "thumbnail in place of payload", "unknown version",
          "empty file", "CBC file of the same photo"})
        QTest::newRow(damage) << QString::fromLatin1(damage);
}

void TestISSealedFiles::damageIsRefused()
{
    QFETCH(QString, damage);
    const QString id = u"PHOTO-A"_s;
    // Two and a half chunks: a first, a middle and a short last one.
    const QByteArray plain = noise(2 * kChunk + kChunk / 2);
    QByteArray bytes = sealed(plain, id, Purpose::Payload);
    QVERIFY(!bytes.isEmpty());
    const qsizetype header = ISSealedStream::headerLength();
    // The length of a full chunk in the file with its tag, so chunk n, counted from 0, starts at
    // header + n * stored.
    const qsizetype stored = kChunk + ISSealedStream::chunkOverhead();
    // XOR with a nonzero mask always changes the byte, whatever random value the sealing put
    // there.
    const auto flip = [&bytes](qsizetype at) { bytes[at] = char(bytes[at] ^ 0x10); };

    // Cutting at header + 2 * stored leaves two untouched chunks, so only the absent final one can
    // give the cut away. Cutting to the header leaves no chunk at all, which differs from an empty
    // photo's one. The appended chunk is a copy of the middle one, valid in its own place but not
    // after the end. The swapped file and the thumbnail are whole files, wrong only in the ID or
    // purpose they were sealed for. The CBC row assigns the plain bytes within the call, which
    // enciphers them in place.
    if (damage == "flip in magic"_L1)
        flip(2);
    else if (damage == "flip in version"_L1)
        flip(8);
    else if (damage == "flip in stream header"_L1)
        flip(20);
    else if (damage == "flip in first chunk"_L1)
        flip(header + 100);
    else if (damage == "flip in middle chunk"_L1)
        flip(header + stored + stored / 2);
    else if (damage == "flip in last chunk"_L1)
        flip(header + 2 * stored + 5);
    else if (damage == "flip in last tag"_L1)
        flip(bytes.size() - 1);
    else if (damage == "cut at chunk boundary"_L1)
        bytes.truncate(header + 2 * stored);
    else if (damage == "cut inside chunk"_L1)
        bytes.truncate(header + stored + 1000);
    else if (damage == "cut to header"_L1)
        bytes.truncate(header);
    else if (damage == "chunk appended"_L1)
        bytes.append(bytes.mid(header + stored, stored));
    else if (damage == "byte appended"_L1)
        bytes.append('\0');
    else if (damage == "swapped with another photo"_L1)
        bytes = sealed(plain, u"PHOTO-B"_s, Purpose::Payload);
    else if (damage == "thumbnail in place of payload"_L1)
        bytes = sealed(plain, id, Purpose::Thumbnail);
    else if (damage == "unknown version"_L1)
        bytes[8] = char(ISSealedStream::kVersion + 1);
    else if (damage == "empty file"_L1)
        bytes.clear();
    else if (damage == "CBC file of the same photo"_L1)
        QVERIFY(ISMediaCipher::encipherOlder(bytes = plain));

    const QString path = m_dir.filePath(u"damaged.ISF"_s);
    QVERIFY(writeFile(path, bytes));
    // Starts as Ok, so Damaged has to be set by the call.
    ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
    const std::optional<QByteArray> back =
        ISMediaCipher::decipherFile(path, {id, Purpose::Payload, ISMediaCipher::Sealed}, &status);
    QVERIFY(!back);
    QCOMPARE(status, ISMediaCipher::Status::Damaged);
}

void TestISSealedFiles::equalPhotosGiveUnrelatedFiles()
{
    // Photos of one camera share their first bytes; byte-identical ones share all of them.
    const QByteArray plain = noise(3 * kChunk);
    // The first and third differ in nothing the caller passes, so only randomness drawn for each
    // sealing can separate them. The second changes the ID; the fourth is the first chunk alone,
    // under the other purpose.
    const QList<QByteArray> files{sealed(plain, u"ONE"_s, Purpose::Payload),
                                  sealed(plain, u"TWO"_s, Purpose::Payload),
                                  sealed(plain, u"ONE"_s, Purpose::Payload),
                                  sealed(plain.left(kChunk), u"ONE"_s, Purpose::Thumbnail)};
    // Starting b at a + 1 compares each pair once: four files give six pairs.
    for (qsizetype a = 0; a < files.size(); ++a) {
        for (qsizetype b = a + 1; b < files.size(); ++b) {
            const QByteArray &x = files.at(a);
            const QByteArray &y = files.at(b);
            // An empty file would leave the block loop with nothing to compare, and a failed
            // sealing would pass as unrelated.
            QVERIFY(!x.isEmpty() && !y.isEmpty());
            // Past the plain magic and version, no 16-byte block at the same offset is equal.
            for (qsizetype at = 16; at + 16 <= std::min(x.size(), y.size()); at += 16)
                QVERIFY2(
                    x.mid(at, 16) != y.mid(at, 16),
                    qPrintable(u"files %1 and %2 share the block at %3"_s.arg(a).arg(b).arg(at)));
        }
    }
}

void TestISSealedFiles::readErrorIsNotDamage()
{
    const ISMediaCipher::File file{u"ID"_s, Purpose::Payload, ISMediaCipher::Sealed};
    const QString good = m_dir.filePath(u"good.ISF"_s);
    QVERIFY(writeFile(good, sealed("photo", u"ID"_s, Purpose::Payload)));

    ISMediaCipher::Status status = ISMediaCipher::Status::Ok;
    QVERIFY(!ISMediaCipher::decipherFile(m_dir.filePath(u"missing.ISF"_s), file, &status));
    QCOMPARE(status, ISMediaCipher::Status::Unreadable);
    // A folder of that name exists but can't be read as a file, so a mere test for existence would
    // not tell it apart.
    QVERIFY(QDir(m_dir.path()).mkdir(u"folder.ISF"_s));
    QVERIFY(!ISMediaCipher::decipherFile(m_dir.filePath(u"folder.ISF"_s), file, &status));
    QCOMPARE(status, ISMediaCipher::Status::Unreadable);
    // Root reads a file whatever its permission bits say, so this part makes sense only for other
    // users.
    if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(good, QFile::WriteOwner));
        QVERIFY(!ISMediaCipher::decipherFile(good, file, &status));
        QCOMPARE(status, ISMediaCipher::Status::Unreadable);
        // The same file has to be readable again for the checks under the locked and the
        // reinstalled key below.
        QVERIFY(QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner));
    }
    // Locked: nothing can be said about the bytes.
    ISMediaKey::clear();
    // clear() dropped the requirement along with the key; without setting it again this would be a
    // vault of the older kind, not a locked one.
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(!ISMediaCipher::decipherFile(good, file, &status));
    QCOMPARE(status, ISMediaCipher::Status::Unreadable);
    QVERIFY(ISMediaKey::install(fixedKey()));
    // The file was not touched meanwhile, so this shows that the refusal above was due to the key
    // alone.
    QCOMPARE(ISMediaCipher::decipherFile(good, file, &status), std::optional("photo"_ba));
    QCOMPARE(status, ISMediaCipher::Status::Ok);
}

void TestISSealedFiles::subkeysDifferByPurpose()
{
    const std::optional<ISSecretBytes> payload = ISMediaKey::subkey(Purpose::Payload);
    const std::optional<ISSecretBytes> thumbnail = ISMediaKey::subkey(Purpose::Thumbnail);
    QVERIFY(payload && thumbnail);
    QCOMPARE(payload->size(), qsizetype(ISMediaKey::kLength));
    QVERIFY(!payload->equals(thumbnail->view()));
    // The vault key itself must not serve as a subkey.
    QVERIFY(!payload->equals(fixedKey().view()));
    // The same vault key always gives the same subkeys; another gives others.
    QVERIFY(payload->equals(ISMediaKey::deriveSubkey(fixedKey(), Purpose::Payload)->view()));
    ISSecretBytes other = fixedKey();
    // One bit of the first byte, A0 to A1, is enough to require a different subkey.
    other.data()[0] ^= 1;
    QVERIFY(!payload->equals(ISMediaKey::deriveSubkey(other, Purpose::Payload)->view()));
}

void TestISSealedFiles::writerNeedsTheKeyOfAVaultKeyVault()
{
    // Before the unlock of a vault with a vault key nothing is written, sealed or otherwise.
    ISMediaKey::clear();
    ISMediaKey::setVaultKeyRequired(true);
    QCOMPARE(ISMediaCipher::writerFormat(), std::nullopt);
    ISMediaCipher::File file{u"ID"_s};
    QString error;
    QVERIFY(!ISMediaCipher::encipherDataToFile("photo", m_dir.filePath(u"no.ISF"_s), file, &error));
    QVERIFY(!error.isEmpty());
    // The refusal must come before the target is created, or an empty file would be left behind.
    QVERIFY(!QFile::exists(m_dir.filePath(u"no.ISF"_s)));
    // A vault of the older kind writes the configured key's format until it has a vault key.
    ISMediaKey::clear();
    // The second clear() removed the requirement as well as the key, and that alone turns nullopt
    // into a format.
    QCOMPARE(ISMediaCipher::writerFormat(), std::optional(int(ISMediaCipher::ConfiguredKey)));
}

void TestISSealedFiles::gridShowsTheDamagedMarker()
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const QString path = m_dir.filePath(u"grid.IST"_s);
    ISMediaCipher::File file{u"GRID"_s, Purpose::Thumbnail};
    QString error;
    QVERIFY(ISMediaCipher::encipherDataToFile(png, path, file, &error));
    ISMediaObject item;
    item.setMediaID(u"GRID"_s);
    item.setMediaUTI(u"public.png"_s);
    item.setMediaThumbnail(path);
    // The item needs the format to decipher its thumbnail; encipherDataToFile() put it into the
    // file record.
    item.setMediaThumbnailFormat(file.format);
    QCOMPARE(item.thumbnailImage().size(), QSize(32, 24));

    // Another photo's sound thumbnail is no picture of this one.
    ISMediaObject other = item;
    // The copy keeps the path and format of the first item, so the ID is the only thing that can
    // make the thumbnail fail to open.
    other.setMediaID(u"OTHER"_s);
    QCOMPARE(other.thumbnailImage(), ISMediaObject::damagedImage());
    // Were the two images equal, the checks below could not tell a damaged thumbnail from one that
    // is gone.
    QVERIFY(ISMediaObject::damagedImage() != ISMediaObject::genericIcon(u"public.png"_s));
    QByteArray bytes = readFile(path);
    bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 1);
    QVERIFY(writeFile(path, bytes));
    // The same item showed its picture above, so it must go back to the file to notice the change.
    const QImage marker = item.thumbnailImage(QSize(16, 16));
    QCOMPARE(marker, ISMediaObject::damagedImage(QSize(16, 16)));
    QVERIFY(marker.width() <= 16 && marker.height() <= 16);
    // Gone is not damaged: the type's icon, as before.
    QVERIFY(QFile::remove(path));
    QCOMPARE(item.thumbnailImage(), ISMediaObject::genericIcon(u"public.png"_s));
}

HF_GUITEST_MAIN(TestISSealedFiles)
#include "tst_ISSealedFiles.moc"
