/*
 * Checks what the application leaves on disk outside the vault. One test walks a file panel
 * through a folder with a telling name and then searches the bytes of the files under the home
 * folder for it; the other checks the permission bits of the settings file before and after Qt
 * rewrites it. Both run once per row of their _data slot, and each row starts by removing the
 * settings file it is about to judge, so an earlier row cannot decide the result.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"
#include "library/ui/ISImportPanel.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISSettingsFile.h"
#include "vault/ISUserSetting.h"

#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QSettings>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Only asks for the path: a QSettings object that sets no value writes no file, so this call does
// not disturb the later check of whether the file exists.
QString sharedQtSettings()
{
    return QSettings(QSettings::UserScope, u"QtProject"_s).fileName();
}

// Returns the permission bits alone, so a regular file with st_mode 0100644 gives 0644. A failed
// stat gives -1, which no real mode can equal.
int modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

// Every file under the home folder whose bytes contain the text.
QStringList filesTelling(const QByteArray &text)
{
    QStringList found;
    // Hidden is needed because settings usually lie in dot folders such as .config, which the walk
    // would otherwise skip.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Searches contents, not names, so the folder made by the test does not match by itself. A
        // file that cannot be opened is passed over.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found.append(file.fileName());
    }
    return found;
}

} // namespace

// What the application leaves in the home folder outside the vault: no folder that a panel
// visited, and settings only the user reads.
class TestISPrivateSettings : public QObject
{
    Q_OBJECT

private slots:
    void panelsLeaveNoFolderHistory_data();
    void panelsLeaveNoFolderHistory();
    void settingsFileIsPrivate_data();
    void settingsFileIsPrivate();
};

void TestISPrivateSettings::panelsLeaveNoFolderHistory_data()
{
    QTest::addColumn<bool>("exportPanel");
    QTest::addColumn<bool>("otherProgramsHistory");
    QTest::newRow("import, no shared file") << false << false;
    QTest::newRow("import, another program's history") << false << true;
    QTest::newRow("export, no shared file") << true << false;
    QTest::newRow("export, another program's history") << true << true;
}

void TestISPrivateSettings::panelsLeaveNoFolderHistory()
{
    QFETCH(bool, exportPanel);
    QFETCH(bool, otherProgramsHistory);
    QFile::remove(sharedQtSettings());
    if (otherProgramsHistory) {
        QSettings shared(QSettings::UserScope, u"QtProject"_s);
        shared.setValue(u"FileDialog/history"_s, QStringList{u"file:///srv/other-program"_s});
        shared.setValue(u"Other/kept"_s, 7);
        shared.sync();
        QCOMPARE(shared.status(), QSettings::NoError);
    }
    // The search below uses only the last word, since a file URL may write the spaces as %20.
    const QString telling = QDir::home().filePath(u"Trip to Lisbon"_s);
    QVERIFY(QDir().mkpath(telling + u"/inside"_s));

    ISVaultFixture vault;
    if (exportPanel) {
        ISBatchProcessSheet sheet(nullptr);
        // The callback does nothing because the panel is rejected and no folder is ever chosen.
        sheet.chooseExportFolder([](const QString &) {});
        QFileDialog *panel = sheet.folderPanel();
        QVERIFY(panel);
        panel->setDirectory(telling);
        panel->setDirectory(telling + u"/inside"_s);
        panel->reject();
        // QFileDialog writes its history when it is destroyed, so the pending deletion has to be
        // carried out before the files are searched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sheet.folderPanel());
    } else {
        auto *panel = new ISImportPanel;
        panel->setDirectory(telling);
        panel->setDirectory(telling + u"/inside"_s);
        delete panel;
    }

    QCOMPARE(filesTelling("Lisbon"), QStringList());
    // The panel may neither create the shared file nor remove one that another program had.
    QCOMPARE(QFileInfo::exists(sharedQtSettings()), otherProgramsHistory);
    if (otherProgramsHistory) {
        QSettings shared(QSettings::UserScope, u"QtProject"_s);
        QCOMPARE(shared.value(u"FileDialog/history"_s).toStringList(),
                 QStringList{u"file:///srv/other-program"_s});
        QCOMPARE(shared.value(u"Other/kept"_s).toInt(), 7);
    }
    QVERIFY(QDir(telling).removeRecursively());
}

void TestISPrivateSettings::settingsFileIsPrivate_data()
{
    QTest::addColumn<int>("modeBefore"); // -1: no file yet
    QTest::newRow("new") << -1;
    QTest::newRow("readable by all") << 0644;
    QTest::newRow("already private") << 0600;
}

void TestISPrivateSettings::settingsFileIsPrivate()
{
    QFETCH(int, modeBefore);
    const QString path = QSettings().fileName();
    QFile::remove(path);
    if (modeBefore >= 0) {
        // Writing a value brings the file into being, so that there is a mode to change.
        QSettings().setValue(u"before"_s, 1);
        QSettings().sync();
        // Owner read and write make 0600; the 0644 row adds read for group and others (0040 and
        // 0004).
        QVERIFY(QFile::setPermissions(
            path, QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner |
                                     (modeBefore == 0644 ? QFile::ReadGroup | QFile::ReadOther
                                                         : QFile::Permissions()))));
        QCOMPARE(modeOf(path), modeBefore);
    }
    QString error;
    QVERIFY2(ISSettingsFile::makePrivate(ISSettingsFile::Missing::Create, &error),
             qPrintable(error));
    // In the "new" row this also proves that the file was created, as a missing one would give -1.
    QCOMPARE(modeOf(path), 0600);
    // Qt rewrites the whole file on a change, and keeps the mode it finds.
    ISUserSetting::setIncludeSubfolders(!ISUserSetting::isIncludeSubfolders());
    // Forces the write now, so the mode is measured after the rewrite and not before it.
    QSettings().sync();
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
}

HF_WIDGETTEST_MAIN(TestISPrivateSettings)
#include "tst_ISPrivateSettings.moc"
