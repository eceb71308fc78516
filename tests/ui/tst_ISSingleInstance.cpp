/*
 * Covers how a vault folder is claimed by one instance at a time, and which colours a button
 * paints in each state. The instance tests use temporary folders and look at the result of
 * acquire: first come, already taken, left behind by a dead process, or impossible. The button
 * test sets state and colours, then checks both the reported colours and the rendered pixels.
 */
#include "ISTestSandbox.h"

#include "app/ISSingleInstance.h"
#include "platform/ui/MLColoredButton.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// One process per vault, and the title-bar button's colours.
class TestISSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondStartBringsTheFirstToTheFront();
    void lockOfADeadProcessIsTakenOver();
    void unusableFolderFails();
    void buttonColours_data();
    void buttonColours();
};

void TestISSingleInstance::secondStartBringsTheFirstToTheFront()
{
    QTemporaryDir folder;
    // Held by pointer so that the test can destroy it midway and thereby release the folder while
    // the later instances are still in use.
    auto first = std::make_unique<ISSingleInstance>(folder.path());
    QCOMPARE(first->acquire(), ISSingleInstance::Result::Primary);
    QVERIFY(QFile::exists(first->lockFilePath()));
    QSignalSpy activated(first.get(), &ISSingleInstance::activationRequested);

    ISSingleInstance second(folder.path());
    QCOMPARE(second.acquire(), ISSingleInstance::Result::AnotherRunning);
    QVERIFY(!second.isPrimary());
    // The losing acquire also notifies the first instance. That signal may arrive only once events
    // are processed, hence the retrying comparison.
    QTRY_COMPARE(activated.count(), 1);

    // Once the first has ended, the next start runs.
    first.reset();
    ISSingleInstance third(folder.path());
    QCOMPARE(third.acquire(), ISSingleInstance::Result::Primary);
}

void TestISSingleInstance::lockOfADeadProcessIsTakenOver()
{
    QTemporaryDir folder;
    ISSingleInstance instance(folder.path());
    {
        // The lock file of a process that no longer runs on this machine.
        QFile lock(instance.lockFilePath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // This follows the QLockFile layout of process id, application name and host name, one per
        // line. The host must be this machine, since a process id can be checked for life only
        // locally. The enclosing block closes the file, so its content is on disk before acquire
        // reads it.
        lock.write("2147483646\nhollowfern\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Primary);
}

void TestISSingleInstance::unusableFolderFails()
{
    QTemporaryDir folder;
    // A plain file stands where the folder should be, so no lock file can be created inside it.
    // That has to be reported as Failed, not as AnotherRunning.
    const QString notAFolder = folder.filePath(u"file"_s);
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ISSingleInstance instance(notAFolder);
    QCOMPARE(instance.acquire(), ISSingleInstance::Result::Failed);
    QVERIFY(!instance.isPrimary());
}

void TestISSingleInstance::buttonColours_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QColor>("disabledColour");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("fill");

    const QColor blue(55, 123, 221);
    const QColor grey = QColor::fromRgbF(0.53f, 0.53f, 0.53f);
    QTest::newRow("enabled") << true << false << grey << QColor(Qt::white) << blue;
    QTest::newRow("pressed") << true << true << grey << QColor(Qt::white) << QColor(Qt::darkGray);
    // Disabling changes the text colour only; the fill stays blue.
    QTest::newRow("disabled") << false << false << grey << grey << blue;
    // A default QColor is invalid and counts as no colour set, in which case the text falls back
    // to dark grey.
    QTest::newRow("disabled, no colour")
        << false << false << QColor() << QColor(Qt::darkGray) << blue;
}

void TestISSingleInstance::buttonColours()
{
    QFETCH(bool, enabled);
    QFETCH(bool, pressed);
    QFETCH(QColor, disabledColour);
    QFETCH(QColor, text);
    QFETCH(QColor, fill);

    MLColoredButton button(u"Lock"_s);
    button.setTextColor(Qt::white);
    button.setDisableTextColor(disabledColour);
    button.setBackgroundColor(QColor(55, 123, 221));
    button.setEnabled(enabled);
    // Sets the pressed look directly, without a mouse event.
    button.setDown(pressed);
    QCOMPARE(button.currentTextColor(), text);
    QCOMPARE(button.currentFillColor(), fill);

    // The fill shows inside the rounded edge; the corner stays clear.
    button.resize(80, 24);
    const QImage image = button.grab().toImage();
    // The point is halfway across the 80 pixel width and just under the top edge, above where the
    // centred label is drawn, so it shows pure fill.
    QCOMPARE(QColor(image.pixel(40, 2)).rgb(), fill.rgb());
    QVERIFY(QColor(image.pixel(0, 0)).rgb() != fill.rgb());
}

HF_WIDGETTEST_MAIN(TestISSingleInstance)
#include "tst_ISSingleInstance.moc"
