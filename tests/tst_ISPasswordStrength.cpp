/*
 * Pins down the password strength estimator from two sides. Whole passwords go in at one end and
 * must come out at a given level with a matching text, while plain times in seconds test the
 * limits between levels and the unit each text is given in. The data functions fill the tables,
 * and Qt Test runs the test function of the same name once for each row.
 */
#include "ISTestSandbox.h"

#include "platform/ISPasswordStrength.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A day is 86,400 seconds and a year 365 days, 31,536,000 seconds, with no leap days. They are
// double because the seconds column is, and a row value must match its column's type.
constexpr double kDay = 24 * 3600;
constexpr double kYear = 365 * kDay;
} // namespace

class TestISPasswordStrength : public QObject
{
    Q_OBJECT

private slots:
    void estimate_data();
    void estimate();
    void knownWordsWeaken();
    void levels_data();
    void levels();
};

void TestISPasswordStrength::estimate_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("six, a common pattern") << u"abc123"_s << int(ISPasswordStrength::VeryWeak);
    QTest::newRow("a dictionary word") << u"password"_s << int(ISPasswordStrength::VeryWeak);
    QTest::newRow("keyboard walk") << u"qwerty12"_s << int(ISPasswordStrength::VeryWeak);
    QTest::newRow("six, random") << u"gT5$wq"_s << int(ISPasswordStrength::Weak);
    QTest::newRow("four random words")
        << u"kettle-oboe-quartz-tundra"_s << int(ISPasswordStrength::VeryStrong);
    QTest::newRow("sixteen random") << u"x7#Qm9!vR2@kLp4$"_s << int(ISPasswordStrength::VeryStrong);
}

void TestISPasswordStrength::estimate()
{
    QFETCH(QString, password);
    QFETCH(int, level);
    const ISPasswordStrength::Estimate estimate = ISPasswordStrength::estimate(password);
    QCOMPARE(int(estimate.level), level);
    // The text must be the one the seconds give by themselves, so the wording cannot drift from
    // the figure stored beside it.
    QCOMPARE(estimate.text, ISPasswordStrength::textForSeconds(estimate.seconds));
    QVERIFY(!estimate.text.isEmpty());
    QVERIFY(estimate.bits >= 0);
    // An empty password gets no text at all, unlike the rows of the table.
    QVERIFY(ISPasswordStrength::estimate(QString()).text.isEmpty());
}

void TestISPasswordStrength::knownWordsWeaken()
{
    // The same password is measured twice. Naming its first part as a known word has to cost it
    // bits, and equal values fail too.
    const double alone = ISPasswordStrength::estimate(u"alice2024"_s).bits;
    const double known = ISPasswordStrength::estimate(u"alice2024"_s, {u"alice"_s}).bits;
    QVERIFY2(known < alone, qPrintable(u"%1 < %2"_s.arg(known).arg(alone)));
}

void TestISPasswordStrength::levels_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("key");
    QTest::newRow("59 s") << 59.0 << int(ISPasswordStrength::VeryWeak)
                          << u"IDS_PASSWORD_STRENGTH_SECONDS"_s;
    // One second more than the row above changes the unit but not the level, so units and levels
    // have separate limits.
    QTest::newRow("1 min") << 60.0 << int(ISPasswordStrength::VeryWeak)
                           << u"IDS_PASSWORD_STRENGTH_MINUTES"_s;
    QTest::newRow("1 h") << 3600.0 << int(ISPasswordStrength::Weak)
                         << u"IDS_PASSWORD_STRENGTH_HOURS"_s;
    QTest::newRow("1 day") << kDay << int(ISPasswordStrength::Weak)
                           << u"IDS_PASSWORD_STRENGTH_DAYS"_s;
    QTest::newRow("30 days") << 30 * kDay << int(ISPasswordStrength::Fair)
                             << u"IDS_PASSWORD_STRENGTH_MONTHS"_s;
    QTest::newRow("1 year") << kYear << int(ISPasswordStrength::Strong)
                            << u"IDS_PASSWORD_STRENGTH_YEARS"_s;
    QTest::newRow("100 years") << 100 * kYear << int(ISPasswordStrength::VeryStrong)
                               << u"IDS_PASSWORD_STRENGTH_CENTURIES"_s;
}

void TestISPasswordStrength::levels()
{
    QFETCH(double, seconds);
    QFETCH(int, level);
    QFETCH(QString, key);
    QCOMPARE(int(ISPasswordStrength::levelForSeconds(seconds)), level);
    // qtTrId() looks the expected text up by its id, so no wording is fixed here.
    QCOMPARE(ISPasswordStrength::textForSeconds(seconds), qtTrId(key.toLatin1().constData()));
}

HF_GUITEST_MAIN(TestISPasswordStrength)

#include "tst_ISPasswordStrength.moc"
