/*
 * Tests the conversion between QVariantMap and Apple property lists. binaryData() writes and
 * parse() reads, from the binary form and from XML; input or values that do not fit must give an
 * empty optional and no partial result. The round trip compares type as well as value.
 */
#include "ISTestSandbox.h"

#include "platform/ISPropertyList.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

// Property lists to and from Qt values.
class TestISPropertyList : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void readsXml();
    void refuses_data();
    void refuses();
    void unsupportedValueIsNotWritten();
};

void TestISPropertyList::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("ASCII string") << QVariant(u"vault user"_s);
    QTest::newRow("non-ASCII string") << QVariant(u"pässwörd日本"_s);
    QTest::newRow("empty string") << QVariant(QString());
    // The length is given because a plain C string would end at the leading zero byte.
    QTest::newRow("bytes with zeros") << QVariant(QByteArray("\0\1\2\xff", 4));
    QTest::newRow("empty bytes") << QVariant(QByteArray());
    QTest::newRow("zero") << QVariant(qint64(0));
    // Too large for 32 bits, so a narrower number on the way would show.
    QTest::newRow("large integer") << QVariant(qint64(1) << 40);
    QTest::newRow("negative integer") << QVariant(qint64(-1));
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("real") << QVariant(2.5);
    QTest::newRow("date") << QVariant(
        QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 250), Qt::UTC));
    QTest::newRow("nested") << QVariant(
        QVariantMap{{u"list"_s, QVariantList{qint64(1), u"two"_s, QByteArray("3")}},
                    {u"map"_s, QVariantMap{{u"inner"_s, true}}}});
}

void TestISPropertyList::roundTrip()
{
    QFETCH(QVariant, value);

    // The root has to be a dictionary, so each value travels under one key.
    const QVariantMap map{{u"key"_s, value}};
    const std::optional<QByteArray> bytes = ISPropertyList::binaryData(map);
    QVERIFY(bytes);
    QVERIFY(bytes->startsWith("bplist00"));
    const std::optional<QVariantMap> back = ISPropertyList::parse(*bytes);
    QVERIFY(back);
    QCOMPARE(back->keys(), QStringList{u"key"_s});
    // QVariant's == converts between number types, so a bool coming back as the integer 1 could
    // pass without this.
    QCOMPARE(back->value(u"key"_s).typeId(), value.typeId());
    QCOMPARE(back->value(u"key"_s), value);
}

void TestISPropertyList::readsXml()
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>ISKeyUsername</key><string>me</string>
<key>ISKeyPassword</key><data>AAEC</data>
<key>ISSecurityLevel</key><integer>2</integer>
</dict></plist>)"_ba;
    const std::optional<QVariantMap> map = ISPropertyList::parse(xml);
    QVERIFY(map);
    QCOMPARE(map->value(u"ISKeyUsername"_s), QVariant(u"me"_s));
    // AAEC in the XML is Base64 for the bytes 0, 1 and 2.
    QCOMPARE(map->value(u"ISKeyPassword"_s), QVariant(QByteArray("\0\1\2", 3)));
    QCOMPARE(map->value(u"ISSecurityLevel"_s), QVariant(qint64(2)));
}

void TestISPropertyList::refuses_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << "not a property list"_ba;
    QTest::newRow("binary header only") << "bplist00"_ba;
    // A binary list ends in a 32-byte trailer; cutting 10 bytes breaks it but leaves the
    // "bplist00" header intact.
    QByteArray truncated = *ISPropertyList::binaryData({{u"a"_s, u"b"_s}});
    truncated.chop(10);
    QTest::newRow("truncated binary") << truncated;
    // This and the next are well-formed lists, but a root that is no dictionary has no place in a
    // QVariantMap.
    QTest::newRow("array root")
        << R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)"_ba;
    QTest::newRow("string root")
        << R"(<?xml version="1.0"?><plist version="1.0"><string>x</string></plist>)"_ba;
}

void TestISPropertyList::refuses()
{
    QFETCH(QByteArray, data);
    QVERIFY(!ISPropertyList::parse(data));
}

void TestISPropertyList::unsupportedValueIsNotWritten()
{
    QVERIFY(!ISPropertyList::binaryData({{u"size"_s, QSize(1, 2)}}));
    // One unsupported value deep inside refuses the whole map; an invalid QVariant counts as one.
    QVERIFY(!ISPropertyList::binaryData({{u"nested"_s, QVariantList{QVariant()}}}));
}

HF_GUITEST_MAIN(TestISPropertyList)
#include "tst_ISPropertyList.moc"
