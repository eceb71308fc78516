/*
 * Checks how choosing a language changes the texts that qtTrId returns, and what is left once the
 * choice is cleared or refused. languageChoice takes its rows from languageChoice_data and
 * uninstalls the string table before the call under test, so the text read afterwards shows what
 * that call installed. The installed table is shared by the whole process, so what one test
 * installs, the next one meets.
 */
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
    void clearingRestoresTheStartupLanguage();
};

void TestBundleEx::cleanupTestCase()
{
    // A failed check returns from its test at once, so a choice may still be set here.
    BundleEx::setLanguage(QString());
}

void TestBundleEx::languageChoice_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("closeText");
    const QString close = u"Close"_s;
    QTest::newRow("english") << QString() << u"en"_s << true << u"en"_s << close;
    QTest::newRow("none") << QString() << QString() << false << QString() << close;
    QTest::newRow("none after english") << u"en"_s << QString() << false << QString() << close;
    // A code without a table is refused: setLanguage gives false and language() is empty, yet the
    // start-up table answers again, so the key reads Close.
    QTest::newRow("no table") << QString() << u"ko"_s << false << QString() << close;
    QTest::newRow("no table after english") << u"en"_s << u"ko"_s << false << QString() << close;
    QTest::newRow("not a code") << QString() << u"../en"_s << false << QString() << close;
    QTest::newRow("german") << QString() << u"de"_s << true << u"de"_s << u"Schließen"_s;
    QTest::newRow("english after german") << u"de"_s << u"en"_s << true << u"en"_s << close;
    // Clearing the choice brings back the start-up table (English in this test), not German.
    QTest::newRow("none after german") << u"de"_s << QString() << false << QString() << close;
}

void TestBundleEx::languageChoice()
{
    QFETCH(QString, earlier);
    QFETCH(QString, code);
    QFETCH(bool, installed);
    QFETCH(QString, chosen);
    QFETCH(QString, closeText);
    if (!earlier.isEmpty())
        QVERIFY(BundleEx::setLanguage(earlier));
    // Start from bare keys so that the lookup afterwards shows which table answers.
    ISStringTable::uninstall();
    QCOMPARE(qtTrId("IDS_AC_Close"), u"IDS_AC_Close"_s);

    QCOMPARE(BundleEx::setLanguage(code), installed);
    QCOMPARE(BundleEx::language(), chosen);
    QCOMPARE(qtTrId("IDS_AC_Close"), closeText);
}

void TestBundleEx::clearingRestoresTheStartupLanguage()
{
    // A German user who picked English and then cleared the choice reads German again.
    QVERIFY(ISStringTable::installForLocale(QLocale(u"de_DE"_s)));
    QVERIFY(BundleEx::setLanguage(u"en"_s));
    QCOMPARE(qtTrId("IDS_AC_Close"), u"Close"_s);
    QVERIFY(!BundleEx::setLanguage(QString()));
    QCOMPARE(qtTrId("IDS_AC_Close"), u"Schließen"_s);
    // Without this, German would stay the start-up table for whatever runs later in this process.
    QVERIFY(ISStringTable::installForLocale(QLocale(QLocale::English)));
}

HF_GUITEST_MAIN(TestBundleEx)
#include "tst_BundleEx.moc"
