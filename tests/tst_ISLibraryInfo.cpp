#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISPhotoFile.h"
#include "catalogue/MMUtility.h"
#include "operations/ISLibraryInfo.h"

using namespace Qt::StringLiterals;

// One photo to add, reduced to the two properties by which the statistics group and sum.
struct PhotoOfType
{
    QString uti;
    qint64 size;
};
// Test data columns are stored through QMetaType, which has to know the list type.
Q_DECLARE_METATYPE(QList<PhotoOfType>)

class TestISLibraryInfo : public QObject
{
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void typeOrder_data();
    void typeOrder();
    void recentlyDeletedIsNotCounted();
};

void TestISLibraryInfo::statistics_data()
{
    QTest::addColumn<QList<PhotoOfType>>("photos");
    QTest::addColumn<QStringList>("rowTypes");
    QTest::addColumn<QList<qint64>>("rowCounts");
    QTest::addColumn<QList<qint64>>("rowSizes");
    QTest::newRow("empty vault") << QList<PhotoOfType>{} << QStringList{} << QList<qint64>{}
                                 << QList<qint64>{};
    // The store order differs from the expected row order, so rows that merely followed the store
    // would fail. The JPEG row adds up to 1000000 + 2500000 + 500 = 3500500.
    QTest::newRow("3 JPEG and 1 PNG, PNG first in the store")
        << QList<PhotoOfType>{{u"public.png"_s, 700},
                              {u"public.jpeg"_s, 1000000},
                              {u"public.jpeg"_s, 2500000},
                              {u"public.jpeg"_s, 500}}
        << QStringList{u"public.jpeg"_s, u"public.png"_s} << QList<qint64>{3, 1}
        << QList<qint64>{3500500, 700};
    QTest::newRow("only a PNG") << QList<PhotoOfType>{{u"public.png"_s, 4096}}
                                << QStringList{u"public.png"_s} << QList<qint64>{1}
                                << QList<qint64>{4096};
    // One size already exceeds a signed 32-bit integer, and the sum of 6000000000 exceeds an
    // unsigned one too.
    QTest::newRow("sizes beyond 32 bits")
        << QList<PhotoOfType>{{u"public.tiff"_s, 3000000000LL}, {u"public.tiff"_s, 3000000000LL}}
        << QStringList{u"public.tiff"_s} << QList<qint64>{2} << QList<qint64>{6000000000LL};
}

void TestISLibraryInfo::statistics()
{
    QFETCH(QList<PhotoOfType>, photos);
    QFETCH(QStringList, rowTypes);
    QFETCH(QList<qint64>, rowCounts);
    QFETCH(QList<qint64>, rowSizes);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    qint64 total = 0;
    for (const PhotoOfType &photo : photos) {
        QVERIFY(!vault.addPhoto({"bytes", u"/p/x"_s, u"x"_s, 0, photo.uti, photo.size}).isEmpty());
        total += photo.size;
    }

    // Gathered as the panel does: in a child context of its own.
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    const ISLibraryInfo info = ISLibraryInfo::gather(context.get());
    QCOMPARE(info.fileCount(), qint64(photos.size()));
    QCOMPARE(info.fileTotalSize(), total);
    QCOMPARE(info.typeInfos().size(), rowTypes.size());
    for (qsizetype i = 0; i < rowTypes.size(); ++i) {
        const ISLibraryTypeInfo &row = info.typeInfos().at(i);
        QCOMPARE(row.typeIdentifier(), rowTypes.at(i));
        QCOMPARE(row.infoName(), MMUtility::utiName(rowTypes.at(i)));
        QCOMPARE(row.fileCount(), rowCounts.at(i));
        QCOMPARE(row.fileTotalSize(), rowSizes.at(i));
        const QString word = rowCounts.at(i) < 2 ? qtTrId("IDS_PHOTO") : qtTrId("IDS_PHOTOS");
        QCOMPARE(row.infoDesc(), MMUtility::localizedFileSize(rowSizes.at(i)) + u' ' +
                                     QString::number(rowCounts.at(i)) + u' ' + word);
    }
}

void TestISLibraryInfo::typeOrder_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("expected");
    // Ignoring case, "com" comes before "Public.Heic", and "h" before "png". A case-sensitive sort
    // would put the capital P ahead of "com".
    QTest::newRow("JPEG first, then case-insensitive")
        << QStringList{u"public.png"_s, u"com.adobe.photoshop-image"_s, u"public.jpeg"_s,
                       u"Public.Heic"_s}
        << QStringList{u"public.jpeg"_s, u"com.adobe.photoshop-image"_s, u"Public.Heic"_s,
                       u"public.png"_s};
    QTest::newRow("no JPEG") << QStringList{u"public.tiff"_s, u"PUBLIC.BMP"_s}
                             << QStringList{u"PUBLIC.BMP"_s, u"public.tiff"_s};
    // The spelling with capitals gets no privilege: it sorts as an ordinary identifier, after
    // "com.apple.icns", although it came first in the input.
    QTest::newRow("JPEG only by exact identifier")
        << QStringList{u"public.JPEG"_s, u"public.jpeg"_s, u"com.apple.icns"_s}
        << QStringList{u"public.jpeg"_s, u"com.apple.icns"_s, u"public.JPEG"_s};
}

void TestISLibraryInfo::typeOrder()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, expected);
    QCOMPARE(ISLibraryInfo::sortedTypeIdentifiers(types), expected);
}

void TestISLibraryInfo::recentlyDeletedIsNotCounted()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    const QString kept = vault.addPhoto({"bytes", u"/p/x"_s, u"x"_s, 0, u"public.png"_s, 100});
    const QString deleted = vault.addPhoto({"bytes", u"/p/y"_s, u"y"_s, 0, u"public.jpeg"_s, 900});
    QVERIFY(ISDataCenter::sharedISDataCenter()->setDeletionDate(
        {deleted}, QDateTime::currentDateTimeUtc(), vault.main(), nullptr));
    const std::unique_ptr<ISManagedObjectContext> context =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    const ISLibraryInfo info = ISLibraryInfo::gather(context.get());
    QCOMPARE(info.fileCount(), qint64(1));
    QCOMPARE(info.fileTotalSize(), qint64(100));
    QCOMPARE(info.typeInfos().size(), 1);
    QCOMPARE(info.typeInfos().constFirst().typeIdentifier(), u"public.png"_s);
}

HF_GUITEST_MAIN(TestISLibraryInfo)
#include "tst_ISLibraryInfo.moc"
