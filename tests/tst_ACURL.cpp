/*
 * Checks how page addresses are built from a base address, a language code and a path, and how an
 * address is handed to an external opener program. The address tests compare against literal rows,
 * while the locale and settings tests go through process-wide state: the default QLocale and the
 * base address kept in QSettings. init() and cleanup() reset that state around each data row, so
 * no row inherits what an earlier one set. The opener tests put a fake program in place and read
 * back how it was started.
 */
#include "ISFakeProgram.h"
#include "ISTestSandbox.h"

#include "platform/ACURL.h"

#include <QLocale>
#include <QSettings>
#include <QUrl>

using namespace Qt::StringLiterals;

class TestACURL : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void languageSegments_data();
    void languageSegments();
    void pageAddress_data();
    void pageAddress();
    void addressFollowsLocale_data();
    void addressFollowsLocale();
    void baseAddressRule_data();
    void baseAddressRule();
    void configuredBaseAddressIsUsed();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
    void failedOpenerIsReported_data();
    void failedOpenerIsReported();
};

void TestACURL::init()
{
    // Qt Test calls init() before each data row, so a row starts with no configured base address
    // and gets the default one.
    QSettings().remove(ACURL::baseURLKey());
}

void TestACURL::cleanup()
{
    // Some tests replace the default locale of the whole process. Restoring it here rather than in
    // those tests also covers a comparison that fails and leaves the test early.
    QLocale::setDefault(QLocale::system());
    QSettings().remove(ACURL::baseURLKey());
}

void TestACURL::languageSegments_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("segment");
    // Language code on the left, address segment on the right. The two differ for six languages:
    // ja/jp, da/dk, el/gr, sv/se, nb/no and zh/tw.
    const QList<std::pair<const char *, const char *>> rows = {
        {"en", "en"}, {"ja", "jp"}, {"de", "de"}, {"fr", "fr"}, {"da", "dk"}, {"tr", "tr"},
        {"el", "gr"}, {"it", "it"}, {"ru", "ru"}, {"sv", "se"}, {"pt", "pt"}, {"es", "es"},
        {"nb", "no"}, {"nl", "nl"}, {"ar", "ar"}, {"zh", "tw"},
    };
    for (const auto &[code, segment] : rows)
        QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(segment);
}

void TestACURL::languageSegments()
{
    QFETCH(QString, code);
    QFETCH(QString, segment);
    const QMap<QString, QString> table = ACURL::trans();
    // Looking up the listed codes would not notice an extra entry in the table; the size check
    // does.
    QCOMPARE(table.size(), 16);
    QCOMPARE(table.value(code), segment);
}

void TestACURL::pageAddress_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString b = u"https://example.net/"_s;
    // The table does hold a segment for English, yet the address must not show it: "en" gives the
    // same address as no language at all.
    QTest::newRow("english has no segment")
        << u"en"_s << u"hollowfern/guide"_s << b + u"hollowfern/guide"_s;
    QTest::newRow("german") << u"de"_s << u"hollowfern/guide"_s << b + u"de/hollowfern/guide"_s;
    QTest::newRow("swedish") << u"sv"_s << u"hollowfern/guide"_s << b + u"se/hollowfern/guide"_s;
    QTest::newRow("japanese faq") << u"ja"_s << u"faq/hollowfern"_s << b + u"jp/faq/hollowfern"_s;
    QTest::newRow("bokmal faq") << u"nb"_s << u"faq/hollowfern"_s << b + u"no/faq/hollowfern"_s;
    QTest::newRow("chinese support") << u"zh"_s << u"support"_s << b + u"tw/support"_s;
    // A code without a table entry adds no segment, so the reader gets the same page as in
    // English.
    QTest::newRow("korean is not on the site") << u"ko"_s << u"hollowfern"_s << b + u"hollowfern"_s;
    QTest::newRow("no language") << QString() << u"support"_s << b + u"support"_s;
    // The lookup goes by language code only. "jp" is the segment for "ja" and not a code itself,
    // so it counts as unknown.
    QTest::newRow("segment is not a code") << u"jp"_s << u"support"_s << b + u"support"_s;
}

void TestACURL::pageAddress()
{
    QFETCH(QString, code);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ACURL::pageURL(u"https://example.net/"_s, code, path), expected);
}

void TestACURL::addressFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("faq");
    QTest::addColumn<QString>("support");
    QTest::addColumn<QString>("home");
    const QString b = ACURL::defaultBaseURL();
    QTest::newRow("english") << u"en_GB"_s << u"en"_s << b + u"hollowfern/guide"_s
                             << b + u"faq/hollowfern"_s << b + u"support"_s << b + u"hollowfern"_s;
    QTest::newRow("german") << u"de_DE"_s << u"de"_s << b + u"de/hollowfern/guide"_s
                            << b + u"de/faq/hollowfern"_s << b + u"de/support"_s
                            << b + u"de/hollowfern"_s;
    QTest::newRow("brazilian portuguese")
        << u"pt_BR"_s << u"pt"_s << b + u"pt/hollowfern/guide"_s << b + u"pt/faq/hollowfern"_s
        << b + u"pt/support"_s << b + u"pt/hollowfern"_s;
    // Only the language part of the locale counts: zh_CN is reduced to "zh", which maps to the
    // segment "tw", just as pt_BR is reduced to "pt".
    QTest::newRow("mainland chinese")
        << u"zh_CN"_s << u"zh"_s << b + u"tw/hollowfern/guide"_s << b + u"tw/faq/hollowfern"_s
        << b + u"tw/support"_s << b + u"tw/hollowfern"_s;
    QTest::newRow("norwegian bokmal")
        << u"nb_NO"_s << u"nb"_s << b + u"no/hollowfern/guide"_s << b + u"no/faq/hollowfern"_s
        << b + u"no/support"_s << b + u"no/hollowfern"_s;
    QTest::newRow("korean") << u"ko_KR"_s << u"ko"_s << b + u"hollowfern/guide"_s
                            << b + u"faq/hollowfern"_s << b + u"support"_s << b + u"hollowfern"_s;
}

void TestACURL::addressFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ACURL::currentLanguage(), language);
    // QTEST takes the expected value from the named column of the current row, which is why these
    // columns have no QFETCH.
    QTEST(ACURL::helpURL(), "help");
    QTEST(ACURL::faqURL(), "faq");
    // cssURL() gives the address of the support page.
    QTEST(ACURL::cssURL(), "support");
    QTEST(ACURL::homeURL(), "home");
}

void TestACURL::baseAddressRule_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("expected");
    const QString fallback = ACURL::defaultBaseURL();
    QTest::newRow("absent") << QString() << fallback;
    QTest::newRow("ending in slash") << u"https://example.org/"_s << u"https://example.org/"_s;
    QTest::newRow("host only gets a slash")
        << u"https://example.org"_s << u"https://example.org/"_s;
    QTest::newRow("folder gets a slash")
        << u"http://example.org/docs"_s << u"http://example.org/docs/"_s;
    QTest::newRow("with port") << u"http://127.0.0.1:8080"_s << u"http://127.0.0.1:8080/"_s;
    QTest::newRow("surrounding blanks")
        << u"  https://example.org/x/ "_s << u"https://example.org/x/"_s;
    QTest::newRow("upper-case scheme") << u"HTTPS://example.org/"_s << u"https://example.org/"_s;
    // From this row on the configured value is dropped as a whole and the default is used; no
    // attempt is made to keep a usable part of it.
    QTest::newRow("ftp") << u"ftp://example.org/"_s << fallback;
    QTest::newRow("file") << u"file:///usr/share/doc/"_s << fallback;
    QTest::newRow("script") << u"javascript:alert(1)"_s << fallback;
    QTest::newRow("no scheme") << u"example.org/"_s << fallback;
    QTest::newRow("no host") << u"https:///guide/"_s << fallback;
    // A path appended to this base would end up inside the query, as in ?site=support, and would
    // no longer name a page.
    QTest::newRow("query") << u"https://example.org/?site="_s << fallback;
    QTest::newRow("fragment") << u"https://example.org/#top"_s << fallback;
    QTest::newRow("not an address") << u"https://exa mple.org/"_s << fallback;
}

void TestACURL::baseAddressRule()
{
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    QCOMPARE(ACURL::baseURLFrom(configured), expected);
    // The default is returned as it stands when nothing usable is configured, so it has to meet
    // the same rules itself.
    QVERIFY(ACURL::defaultBaseURL().endsWith(u'/'));
    QVERIFY(ACURL::isWebURL(QUrl(ACURL::defaultBaseURL())));
}

void TestACURL::configuredBaseAddressIsUsed()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    QCOMPARE(ACURL::baseURL(), ACURL::defaultBaseURL());
    // The setting is changed twice without any reset between the calls, so helpURL() must read it
    // each time and not keep an earlier base.
    QSettings().setValue(ACURL::baseURLKey(), u"http://127.0.0.1:9/site"_s);
    QCOMPARE(ACURL::helpURL(), u"http://127.0.0.1:9/site/de/hollowfern/guide"_s);
    // A refused base falls back to the default, but the language segment for de_DE is still added.
    QSettings().setValue(ACURL::baseURLKey(), u"file:///tmp/"_s);
    QCOMPARE(ACURL::helpURL(), ACURL::defaultBaseURL() + u"de/hollowfern/guide"_s);
}

void TestACURL::onlyWebAddressesAreOpened_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QUrl(u"https://example.org/faq"_s) << true;
    QTest::newRow("http") << QUrl(u"http://example.org/"_s) << true;
    QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << false;
    QTest::newRow("mail") << QUrl(u"mailto:someone@example.org"_s) << false;
    QTest::newRow("script") << QUrl(u"javascript:alert(1)"_s) << false;
    QTest::newRow("relative") << QUrl(u"guide/index.html"_s) << false;
    // The scheme is accepted here, but an address without a host leads nowhere and is refused like
    // the others.
    QTest::newRow("no host") << QUrl(u"http://"_s) << false;
    QTest::newRow("empty") << QUrl() << false;
}

void TestACURL::onlyWebAddressesAreOpened()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);
    ISFakeProgram opener(u"fake-opener"_s);
    ACURL::setOpenerProgram(opener.path());
    const bool asked = ACURL::openURL(url);
    QCOMPARE(asked, opened);
    // The opener must get the address as its one argument, in fully encoded form.
    if (opened)
        QCOMPARE(opener.arguments(), QStringList{url.toString(QUrl::FullyEncoded)});
    // The opener is a process of its own. The pause gives one that was started by mistake time to
    // show up before ran() is read.
    QTest::qWait(100);
    QCOMPARE(opener.ran(), opened);
}

// An opener that starts but cannot open the page (no browser set up) is reported.
void TestACURL::failedOpenerIsReported_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("reported");
    QTest::newRow("opened") << 0 << false;
    QTest::newRow("no browser (3)") << 3 << true;
    QTest::newRow("failed (4)") << 4 << true;
}

void TestACURL::failedOpenerIsReported()
{
    QFETCH(int, exitStatus);
    QFETCH(bool, reported);
    ISFakeProgram opener(u"fake-opener"_s, exitStatus);
    ACURL::setOpenerProgram(opener.path());
    int failures = 0;
    // openURL() returns true because the program could be started. Its exit status is known only
    // later and reaches the caller through the callback.
    QVERIFY(ACURL::openURL(QUrl(u"https://example.org/faq"_s), nullptr, [&] { ++failures; }));
    QVERIFY(!opener.arguments().isEmpty());
    if (reported)
        QTRY_COMPARE(failures, 1);
    // The extra wait would catch a second report of the same failure, or a report after exit
    // status 0.
    QTest::qWait(300);
    QCOMPARE(failures, reported ? 1 : 0);

    // A missing opener is refused at once.
    ACURL::setOpenerProgram(QDir::home().filePath(u"no-such-opener"_s));
    QVERIFY(!ACURL::openURL(QUrl(u"https://example.org/faq"_s)));
}

HF_GUITEST_MAIN(TestACURL)
#include "tst_ACURL.moc"
