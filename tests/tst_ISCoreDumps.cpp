/*
 * Checks that the process's dumpable flag is cleared unless an environment variable is set to "1".
 */
#include "ISTestSandbox.h"
#include "platform/ISCoreDumps.h"

#include <sys/prctl.h>

class TestISCoreDumps : public QObject
{
    Q_OBJECT

private slots:
    // The flag belongs to the whole process; without raising it again, the next row's opening
    // check would fail.
    void cleanup() { ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0); }
    void dumps_data();
    void dumps();
};

void TestISCoreDumps::dumps_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("dumpable");
    // A null array stands for removing the variable, not for setting it empty.
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("allowed") << QByteArray("1") << true;
    QTest::newRow("other value") << QByteArray("yes") << false;
}

void TestISCoreDumps::dumps()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, dumpable);

    QVERIFY(ISCoreDumps::isDumpable());
    if (variable.isNull())
        qunsetenv(ISCoreDumps::kAllowVariable);
    else
        qputenv(ISCoreDumps::kAllowVariable, variable);
    QString error;
    QVERIFY2(ISCoreDumps::disableUnlessAllowed(&error), qPrintable(error));
    QCOMPARE(ISCoreDumps::isDumpable(), dumpable);
}

HF_GUITEST_MAIN(TestISCoreDumps)
#include "tst_ISCoreDumps.moc"
