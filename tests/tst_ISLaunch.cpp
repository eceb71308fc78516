/*
 * Runs the built application as a child process with no display in its environment and checks how
 * it ends. Each data row pairs an argument list with the text its standard error must start with.
 * The test then demands a normal exit with code 1, a single line of error and an empty standard
 * output.
 */
#include "ISTestSandbox.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

// The executable started where there is no graphical session, as from a text console or an
// ssh login without forwarding.
class TestISLaunch : public QObject
{
    Q_OBJECT

private slots:
    void withoutDisplay_data();
    void withoutDisplay();
};

void TestISLaunch::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString needsSession = u"Hollowfern needs a graphical session"_s;
    QTest::newRow("the window") << QStringList() << needsSession;
    QTest::newRow("a photo to open") << QStringList{u"/tmp/photo.jpg"_s} << needsSession;
    QTest::newRow("a Qt option") << QStringList{u"-style"_s, u"fusion"_s} << needsSession;
    QTest::newRow("an unknown option") << QStringList{u"--bogus"_s} << u"Unknown option 'bogus'."_s;
    // The offscreen platform needs no display, so this row shows that the unknown option is
    // reported by itself and not as a missing session.
    QTest::newRow("an unknown option with a platform")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"--bogus"_s}
        << u"Unknown option 'bogus'."_s;
}

void TestISLaunch::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would inherit these from the session running the test. The first three could give
    // it a platform; the language variables take precedence over LANG and would translate the
    // messages compared below.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s,
                                u"LANGUAGE"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
        environment.remove(name);
    environment.insert(u"LANG"_s, u"C.UTF-8"_s);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(HF_APPLICATION), arguments);
    QVERIFY(child.waitForFinished(20000));
    // Said and ended, not aborted.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QString error = QString::fromUtf8(child.readAllStandardError());
    // A single newline means no Qt warning comes before or after the message.
    QCOMPARE(error.count(u'\n'), 1);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    if (message.contains(u"graphical session"_s))
        QVERIFY2(error.contains(u"--check-vault"_s), qPrintable(error));
    QCOMPARE(child.readAllStandardOutput(), QByteArray());
}

HF_TEST_MAIN(TestISLaunch, QCoreApplication)
#include "tst_ISLaunch.moc"
