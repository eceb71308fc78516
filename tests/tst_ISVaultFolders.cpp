/*
 * Checks how the vault and support folders are located, made and marked, using real files in the
 * places that the XDG environment variables and the settings name. Some getters create their
 * folder as a side effect, so a test first prepares the place, then calls the getter, then looks
 * at mode, marker and contents. Vault path and settings are shared between tests, and init()
 * clears them before each one. The support folder lies elsewhere and is cleared by the test that
 * uses it.
 */
#include "ISTestSandbox.h"

#include "platform/ISPrivateFiles.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"

#include <QSettings>

using namespace Qt::StringLiterals;

// Where the support folder and the vault folder are, how new vault folders are made and marked,
// and recording a folder the user chose.
class TestISVaultFolders : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void supportFolder();
    void dataLocationIsUserDataFolder();
    void firstCallCreatesAndMarks_data();
    void firstCallCreatesAndMarks();
    void existingFolderIsLeftAlone();
    void fileAtVaultPath();
    void markingFailureIsLogged();
    void unmarking();
    void markingReplacesALinkWithoutWritingThroughIt();
    void setDataLocation();
    void recordedDataLocation_data();
    void recordedDataLocation();
    void setDataLocationRefuses_data();
    void setDataLocationRefuses();
    void bookmarkKeysStayWhole_data();
    void bookmarkKeysStayWhole();

private:
    // Worked out anew at each call, so it follows dataLocation(): once a test has recorded a
    // chosen folder, the same call answers a path inside that one.
    static QString vaultPath()
    {
        return ISVaultFolders::dataLocation() + u"/org.hollowfern.Hollowfern"_s;
    }
    // Compares the marker byte for byte; one that cannot be opened counts as unmarked. Opening
    // follows a symbolic link, so a true answer alone does not show that the marker is a file of
    // its own.
    static bool isMarked(const QString &folder)
    {
        QFile marker(folder + u"/.directory"_s);
        return marker.open(QIODevice::ReadOnly) &&
               marker.readAll() == "[Desktop Entry]\nIcon=org.hollowfern.Hollowfern\n";
    }
    // Answers -1 both when the lookup fails and when nothing is there. No mode has that value, so
    // a comparison with 0700 or 0600 fails instead of passing by accident.
    static int modeOf(const QString &path)
    {
        ISPrivateFiles::Status status;
        if (!ISPrivateFiles::statNoFollow(path, &status, nullptr) || !status.exists)
            return -1;
        return status.mode;
    }
};

// There are two removals because tests leave either kind behind: fileAtVaultPath() a plain file,
// which QFile::remove() takes, others a folder with contents, which needs removeRecursively().
void TestISVaultFolders::init()
{
    QFile::remove(vaultPath());
    QDir(vaultPath()).removeRecursively();
    QSettings().clear();
}

void TestISVaultFolders::supportFolder()
{
    const QString support =
        QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/org.hollowfern.Hollowfern"_s;
    // init() does not touch this folder, so it is cleared here; leftovers would fail the check
    // below that asking for the path creates nothing.
    QDir(support).removeRecursively();
    QCOMPARE(ISVaultFolders::applicationFilesDirectory(), support);
    QVERIFY(!QFileInfo::exists(support));

    QCOMPARE(ISVaultFolders::userStorage(u"some file"_s), support + u"/some file"_s);
    QVERIFY(QFileInfo(support).isDir());
    QCOMPARE(modeOf(support), 0700);
    // Not marked: only vault folders are.
    QVERIFY(!QFileInfo::exists(support + u"/.directory"_s));

    // An existing folder keeps its mode.
    QVERIFY(QFile::setPermissions(support, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ExeGroup));
    QCOMPARE(ISVaultFolders::userStorage(u"other"_s), support + u"/other"_s);
    // 0750 is 7 for the owner (4 read + 2 write + 1 enter), 5 for the group (4 + 1) and nothing
    // for others. Had the second call tightened the folder, this would be 0700.
    QCOMPARE(modeOf(support), 0750);

    // A file in the folder's place: the path is still answered; writes there fail.
    QVERIFY(QDir(support).removeRecursively());
    QFile blocker(support);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(ISVaultFolders::userStorage(u"some file"_s), support + u"/some file"_s);
    QVERIFY(QFileInfo(support).isFile());
    QVERIFY(QFile::remove(support));
}

void TestISVaultFolders::dataLocationIsUserDataFolder()
{
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    QCOMPARE(ISVaultFolders::dataLocation(), dataHome);
    // The cache folder is ruled out as well, because cached files may be deleted at any time and
    // the photos would go with them.
    QVERIFY(!ISVaultFolders::dataLocation().startsWith(
        QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"))));
}

// Each row lets another of the three getters make the first call, since whichever comes first has
// to create and mark the vault folder.
void TestISVaultFolders::firstCallCreatesAndMarks_data()
{
    QTest::addColumn<int>("first");
    QTest::newRow("database folder first") << 0;
    QTest::newRow("payload folder first") << 1;
    QTest::newRow("thumbnail folder first") << 2;
}

void TestISVaultFolders::firstCallCreatesAndMarks()
{
    QFETCH(int, first);

    QVERIFY(!QFileInfo::exists(vaultPath()));
    // Just one getter runs here, and the folder is checked before any other call, so what the
    // checks find is the work of that one.
    const QString answered = first == 0   ? ISVaultFolders::databaseFilesDirectory()
                             : first == 1 ? ISVaultFolders::encryptedFileDirectory()
                                          : ISVaultFolders::encryptedThumbnailDirectory();
    QVERIFY(QFileInfo(vaultPath()).isDir());
    QCOMPARE(modeOf(vaultPath()), 0700);
    QVERIFY(isMarked(vaultPath()));

    QCOMPARE(ISVaultFolders::databaseFilesDirectory(), vaultPath());
    const QString payloads = ISVaultFolders::encryptedFileDirectory();
    const QString thumbnails = ISVaultFolders::encryptedThumbnailDirectory();
    QCOMPARE(payloads, vaultPath() + u"/ISF.package"_s);
    QCOMPARE(thumbnails, vaultPath() + u"/IST.package"_s);
    QCOMPARE(answered, first == 0 ? vaultPath() : first == 1 ? payloads : thumbnails);
    for (const QString &folder : {payloads, thumbnails}) {
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(!QFileInfo::exists(folder + u"/.directory"_s));
    }
    // QDir::Hidden is needed for ".directory" to be listed. As the whole list is compared, a
    // temporary file left over from writing the marker would fail the test too.
    QCOMPARE(QDir(vaultPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{u".directory"_s, u"ISF.package"_s, u"IST.package"_s}));
}

void TestISVaultFolders::existingFolderIsLeftAlone()
{
    QVERIFY(QDir().mkpath(vaultPath()));
    QVERIFY(QFile::setPermissions(vaultPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup));
    QCOMPARE(ISVaultFolders::databaseFilesDirectory(), vaultPath());
    ISVaultFolders::encryptedFileDirectory();
    ISVaultFolders::encryptedThumbnailDirectory();
    QVERIFY(!QFileInfo::exists(vaultPath() + u"/.directory"_s));
    QCOMPARE(modeOf(vaultPath()), 0750);
}

void TestISVaultFolders::fileAtVaultPath()
{
    QVERIFY(QDir().mkpath(ISVaultFolders::dataLocation()));
    QFile file(vaultPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // An empty path is how databaseFilesDirectory() reports that it has no folder to offer.
    QVERIFY(ISVaultFolders::databaseFilesDirectory().isEmpty());
    // The payload folder is still answered; writes into it fail later.
    QCOMPARE(ISVaultFolders::encryptedFileDirectory(), vaultPath() + u"/ISF.package"_s);
    QVERIFY(QFileInfo(vaultPath()).isFile());
}

void TestISVaultFolders::markingFailureIsLogged()
{
    // Qt Test fails the test if this exact warning does not come, so its text, including the class
    // name in it, is part of what is checked. Error 2 is ENOENT, no such file or directory.
    QTest::ignoreMessage(QtWarningMsg, "OSError 2 in ISUserManager::setBundleBit");
    ISVaultFolders::setBundleBit(true, ISVaultFolders::dataLocation() + u"/no such folder"_s);
}

void TestISVaultFolders::unmarking()
{
    QVERIFY(!ISVaultFolders::databaseFilesDirectory().isEmpty());
    QVERIFY(isMarked(vaultPath()));
    ISVaultFolders::setBundleBit(false, vaultPath());
    QVERIFY(!QFileInfo::exists(vaultPath() + u"/.directory"_s));
    // Unmarking an unmarked folder is no failure.
    ISVaultFolders::setBundleBit(false, vaultPath());
    ISVaultFolders::setBundleBit(true, vaultPath());
    QVERIFY(isMarked(vaultPath()));
}

void TestISVaultFolders::markingReplacesALinkWithoutWritingThroughIt()
{
    QVERIFY(!ISVaultFolders::databaseFilesDirectory().isEmpty());
    QCOMPARE(modeOf(vaultPath() + u"/.directory"_s), 0600);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(u"someone else's file"_s);
    QFile precious(target);
    QVERIFY(precious.open(QIODevice::WriteOnly));
    precious.write("precious");
    precious.close();
    QVERIFY(QFile::remove(vaultPath() + u"/.directory"_s));
    QVERIFY(QFile::link(target, vaultPath() + u"/.directory"_s));

    ISVaultFolders::setBundleBit(true, vaultPath());
    // A write through the link would satisfy isMarked() too, since reading follows the link as
    // well. This check and the target's contents below tell the two cases apart.
    QVERIFY(!QFileInfo(vaultPath() + u"/.directory"_s).isSymLink());
    QVERIFY(isMarked(vaultPath()));
    QCOMPARE(modeOf(vaultPath() + u"/.directory"_s), 0600);
    QVERIFY(precious.open(QIODevice::ReadOnly));
    QCOMPARE(precious.readAll(), "precious"_ba);
}

void TestISVaultFolders::setDataLocation()
{
    QTemporaryDir chosen;
    QString error;
    QVERIFY2(ISVaultFolders::setDataLocation(chosen.path(), &error), qPrintable(error));
    QVERIFY(error.isNull());
    const QString inside = chosen.path() + u"/org.hollowfern.Hollowfern"_s;
    QVERIFY(QFileInfo(inside).isDir());
    QVERIFY(isMarked(inside));

    QSettings settings;
    // What is recorded is the chosen folder, not the vault folder made inside it. The bookmark
    // entry holds the same path as UTF-8, under a key derived from the path.
    QCOMPARE(settings.value(u"IS_DATA_LOCATION"_s).toString(), chosen.path());
    QCOMPARE(settings.value(ISVaultFolders::bookmarkSettingsKey(chosen.path())).toByteArray(),
             chosen.path().toUtf8());
    // Recorded only once the vault is there: from then on it is the data location.
    QCOMPARE(ISVaultFolders::recordedDataLocation(), chosen.path());
    QCOMPARE(ISVaultFolders::dataLocation(), chosen.path());
    QCOMPARE(ISVaultFolders::databaseFilesDirectory(), inside);

    QVERIFY2(ISVaultFolders::restoreDataLocation(QString(), &error), qPrintable(error));
    QVERIFY(ISVaultFolders::recordedDataLocation().isEmpty());
    QCOMPARE(ISVaultFolders::dataLocation(), QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
}

void TestISVaultFolders::recordedDataLocation_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("recorded"); // empty: none, the default place is used
    QTest::newRow("absolute") << u"/srv/photos"_s << u"/srv/photos"_s;
    // "/srv//photos/../vault/" becomes "/srv/vault": the doubled slash shrinks to one, "photos/.."
    // cancels out and the trailing slash goes.
    QTest::newRow("cleaned") << u"/srv//photos/../vault/"_s << u"/srv/vault"_s;
    // A relative path would depend on the working folder.
    QTest::newRow("relative") << u"photos/vault"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestISVaultFolders::recordedDataLocation()
{
    QFETCH(QString, stored);
    QFETCH(QString, recorded);
    {
        QSettings settings;
        settings.setValue(u"IS_DATA_LOCATION"_s, stored);
    }
    QCOMPARE(ISVaultFolders::recordedDataLocation(), recorded);
    QCOMPARE(ISVaultFolders::dataLocation(),
             recorded.isEmpty() ? QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) : recorded);
    QSettings().remove(u"IS_DATA_LOCATION"_s);
}

void TestISVaultFolders::setDataLocationRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileInside");
    QTest::newRow("missing folder") << u"missing"_s << false;
    QTest::newRow("a file, not a folder") << u"file"_s << false;
    // The vault folder inside cannot be made: that must not pass for success.
    QTest::newRow("file in the vault folder's place") << u"folder"_s << true;
}

void TestISVaultFolders::setDataLocationRefuses()
{
    QFETCH(QString, name);
    QFETCH(bool, fileInside);

    QTemporaryDir dir;
    // All rows get the same layout, a file named "file" and a folder named "folder"; "name" picks
    // the one to try, and "missing" is not made at all.
    QFile file(dir.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir().mkpath(dir.filePath(u"folder"_s)));
    if (fileInside) {
        QFile blocker(dir.filePath(u"folder/org.hollowfern.Hollowfern"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    QString error;
    QVERIFY(!ISVaultFolders::setDataLocation(dir.filePath(name), &error));
    QVERIFY(!error.isEmpty());
    // A refused folder must leave no record, or dataLocation() would go on to answer a place
    // without a vault.
    QVERIFY(!QSettings().contains(u"IS_DATA_LOCATION"_s));
}

void TestISVaultFolders::bookmarkKeysStayWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("nested folder") << u"/a/b"_s;
    QTest::newRow("parent of another") << u"/a"_s;
    QTest::newRow("percent and backslash") << u"/a%2Fb\\c"_s;
    QTest::newRow("doubled slash") << u"/a//b"_s;
}

void TestISVaultFolders::bookmarkKeysStayWhole()
{
    QFETCH(QString, path);

    // Paths that the settings would fold together as groups keep keys of their own.
    const QStringList all = {u"/a/b"_s, u"/a"_s, u"/a%2Fb\\c"_s, u"/a//b"_s};
    QSettings settings;
    // All four keys are written for each row, whatever its path, so that a collision would show: a
    // later write would replace the value of an earlier one.
    for (const QString &each : all)
        settings.setValue(ISVaultFolders::bookmarkSettingsKey(each), each.toUtf8());
    settings.sync();
    QSettings reread;
    // QSettings splits keys at slashes, so a raw path used as a key would show up as a child
    // group. No groups means that the keys were kept as single names.
    QVERIFY(reread.childGroups().isEmpty());
    QCOMPARE(reread.value(ISVaultFolders::bookmarkSettingsKey(path)).toByteArray(), path.toUtf8());
}

HF_GUITEST_MAIN(TestISVaultFolders)
#include "tst_ISVaultFolders.moc"
