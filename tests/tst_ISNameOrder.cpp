/*
 * Checks how names are ordered by ISNameOrder, both through compare and through sortKey. The rows
 * of pairs_data hold two names already in order, and pairs tests them in both directions.
 * listInOrder then sorts a reversed list by its keys alone, so compare and the keys are held to
 * the same rules.
 */
#include "ISTestSandbox.h"

#include "platform/ISNameOrder.h"

using namespace Qt::StringLiterals;

class TestISNameOrder : public QObject
{
    Q_OBJECT

private slots:
    void pairs_data();
    void pairs();
    void listInOrder();
};

void TestISNameOrder::pairs_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("digits as numbers") << u"a2"_s << u"a10"_s;
    QTest::newRow("photo_2 before photo_10") << u"photo_2.jpg"_s << u"photo_10.jpg"_s;
    // Twenty nines exceed the largest unsigned 64-bit value, about 1.8e19, so digits converted to
    // such an integer would overflow.
    QTest::newRow("numbers past 64 bits")
        << u"a99999999999999999999"_s << u"a100000000000000000000"_s;
    QTest::newRow("a leading zero: same number, then told apart") << u"a02"_s << u"a2"_s;
    QTest::newRow("leading zeros do not make a number larger") << u"a007"_s << u"a10"_s;
    QTest::newRow("lower case beside capital") << u"a1"_s << u"A1"_s;
    QTest::newRow("capital before the next letter") << u"A1"_s << u"b1"_s;
    QTest::newRow("capital before the next number") << u"A1"_s << u"a2"_s;
    QTest::newRow("e before é") << u"e"_s << u"é"_s;
    QTest::newRow("é before f") << u"é"_s << u"f"_s;
    QTest::newRow("ete before été before etf") << u"été"_s << u"etf"_s;
    QTest::newRow("a prefix first") << u"photo"_s << u"photo 1"_s;
    QTest::newRow("the empty name first") << QString() << u"0"_s;
}

void TestISNameOrder::pairs()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QVERIFY2(ISNameOrder::compare(before, after) < 0, qPrintable(before + u" < "_s + after));
    QVERIFY(ISNameOrder::compare(after, before) > 0);
    QCOMPARE(ISNameOrder::compare(before, before), 0);
    // The key must be free of NUL characters for the empty name of the last row as well.
    QVERIFY(!ISNameOrder::sortKey(before).contains(QChar(0)));
}

void TestISNameOrder::listInOrder()
{
    // Composed and decomposed forms of one name are the same name.
    QCOMPARE(ISNameOrder::sortKey(u"caf\u00e9"_s), ISNameOrder::sortKey(u"cafe\u0301"_s));

    const QStringList expected{u"Été 3.jpg"_s,   u"été 20.jpg"_s, u"ete 40.jpg"_s, u"IMG_1.jpg"_s,
                               u"img_2.jpg"_s,   u"IMG_2.jpg"_s,  u"IMG_9.jpg"_s,  u"IMG_10.jpg"_s,
                               u"img_100.jpg"_s, u"zoo.jpg"_s};
    QStringList names = expected;
    // Starting from the reverse forces the sort to move names. std::sort does not keep equal
    // elements in place, so img_2.jpg and IMG_2.jpg need different keys to come out reliably.
    std::reverse(names.begin(), names.end());
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return ISNameOrder::sortKey(a) < ISNameOrder::sortKey(b);
    });
    QCOMPARE(names, expected);
}

HF_GUITEST_MAIN(TestISNameOrder)
#include "tst_ISNameOrder.moc"
