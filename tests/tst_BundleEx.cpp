#include "ISTestSandbox.h"

#include "platform/BundleEx.h"

using namespace Qt::StringLiterals;

class TestBundleEx : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void languageChoice_data();
    void languageChoice();
};

void TestBundleEx::cleanupTestCase()
{
    BundleEx::setLanguage(QString());
}

void TestBundleEx::languageChoice_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("english") << QString() << u"en"_s << true << u"en"_s;
    QTest::newRow("none") << QString() << QString() << false << QString();
    QTest::newRow("none after english") << u"en"_s << QString() << false << QString();
    QTest::newRow("no table") << QString() << u"ko"_s << false << QString();
    QTest::newRow("no table after english") << u"en"_s << u"ko"_s << false << QString();
    QTest::newRow("not a code") << QString() << u"../en"_s << false << QString();
}

void TestBundleEx::languageChoice()
{
    QFETCH(QString, earlier);
    QFETCH(QString, code);
    QFETCH(bool, installed);
    QFETCH(QString, chosen);
    if (!earlier.isEmpty())
        QVERIFY(BundleEx::setLanguage(earlier));
    // Start from bare keys so that the lookup afterwards shows which table answers.
    ISStringTable::uninstall();
    QCOMPARE(qtTrId("IDS_AC_Close"), u"IDS_AC_Close"_s);

    QCOMPARE(BundleEx::setLanguage(code), installed);
    QCOMPARE(BundleEx::language(), chosen);
    QCOMPARE(qtTrId("IDS_AC_Close"), u"Close"_s);
}

HF_GUITEST_MAIN(TestBundleEx)
#include "tst_BundleEx.moc"
