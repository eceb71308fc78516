/*
 * Checks three uses of an import journal: reading its text, writing one for a batch, and removing
 * files that were left without a record. Each test takes its rows from the _data method of the
 * same name. parse works on bytes alone, begin uses a bare temporary folder as the vault, and
 * recover builds a vault on disk, saves its records and only then runs the recovery.
 */
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISImportJournal.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a journal's bytes: the header, then one line per entry, each ended by a newline. An empty
// list gives the header alone, which parse accepts as a journal with no entries.
QByteArray journal(const QStringList &lines)
{
    QByteArray content("Hollowfern import journal 1\n");
    for (const QString &line : lines)
        content.append(line.toUtf8()).append('\n');
    return content;
}

QStringList entryLines(const QList<ISImportJournal::Entry> &entries)
{
    QStringList lines;
    for (const ISImportJournal::Entry &entry : entries)
        lines.append(entry.folder + u'/' + entry.name);
    return lines;
}

QString journalFolder(const QString &vault)
{
    return QDir(vault).filePath(QString::fromUtf16(ISImportJournal::kFolderName));
}

} // namespace

// The import journal: what it names, and that recovery removes exactly the named files that no
// record refers to, never anything outside the vault's two folders.
class TestISImportJournal : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void begin_data();
    void begin();
    void recover_data();
    void recover();
};

void TestISImportJournal::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isJournal");
    QTest::addColumn<QStringList>("entries");

    const QStringList pair{u"ISF.package/A.ISF"_s, u"IST.package/A.IST"_s};
    QTest::newRow("a batch's files") << journal(pair) << true << pair;
    QTest::newRow("no files") << journal({}) << true << QStringList();
    // The eleven bad entries are dropped one by one and the content still counts as a journal. The
    // good entry comes last, so a parser that stopped at the first bad line would fail the row.
    QTest::newRow("names leaving the folder")
        << journal({u"../x"_s, u"/etc/passwd"_s, u"ISF.package/../x"_s, u"IST.package/.."_s,
                    u"ISF.package/."_s, u"ISF.package/"_s, u"ISF.package/a/b"_s,
                    u"ISF.package//etc/passwd"_s, u"other/x"_s, u"x"_s, u"ISF.package/a\\b"_s,
                    u"IST.package/B.IST"_s})
        << true << QStringList{u"IST.package/B.IST"_s};
    // The entry is well formed, but the 2 in the header makes the whole content refused: the
    // result has no value, which differs from an empty list of entries.
    QTest::newRow("another header")
        << QByteArray("Hollowfern import journal 2\nISF.package/A.ISF\n") << false << QStringList();
    QTest::newRow("not a journal") << QByteArray("ISF.package/A.ISF\n") << false << QStringList();
    QTest::newRow("empty") << QByteArray() << false << QStringList();
}

void TestISImportJournal::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isJournal);
    QFETCH(QStringList, entries);

    const std::optional<QList<ISImportJournal::Entry>> parsed = ISImportJournal::parse(content);
    QCOMPARE(parsed.has_value(), isJournal);
    if (parsed)
        QCOMPARE(entryLines(*parsed), entries);
}

void TestISImportJournal::begin_data()
{
    QTest::addColumn<QStringList>("files"); // relative to the vault folder
    QTest::addColumn<bool>("written");

    QTest::newRow("payload and thumbnail")
        << QStringList{u"ISF.package/A.ISF"_s, u"IST.package/A.IST"_s} << true;
    // One bad path refuses the whole batch, although the first path is good: ISF.package/../A.ISF
    // leads to A.ISF in the vault folder itself.
    QTest::newRow("a path leaving the payload folder")
        << QStringList{u"ISF.package/A.ISF"_s, u"ISF.package/../A.ISF"_s} << false;
    QTest::newRow("a subfolder") << QStringList{u"ISF.package/sub/A.ISF"_s} << false;
    QTest::newRow("another folder") << QStringList{u"store/A.ISF"_s} << false;
    QTest::newRow("outside the vault") << QStringList{u"../ISF.package/A.ISF"_s} << false;
}

void TestISImportJournal::begin()
{
    QFETCH(QStringList, files);
    QFETCH(bool, written);

    QTemporaryDir vault;
    QStringList paths;
    // Joined as plain text, so that the dots in a row such as ISF.package/../A.ISF reach begin
    // unresolved.
    for (const QString &file : std::as_const(files))
        paths.append(vault.path() + u'/' + file);
    QString error;
    const QString path = ISImportJournal::begin(vault.path(), paths, &error);
    QCOMPARE(!path.isEmpty(), written);
    if (!written) {
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir(journalFolder(vault.path())).isEmpty());
        return;
    }
    QCOMPARE(QFileInfo(path).absolutePath(), journalFolder(vault.path()));
    QVERIFY(path.endsWith(u".journal"_s));
    // The mask keeps the owner, user, group and other bits. Qt reports the owner's rights a second
    // time as the current user's, so the expected value means read and write for the owner and
    // nothing for group or others.
    QCOMPARE(QFileInfo(path).permissions() & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                 QFileDevice::WriteUser);
    const std::optional<QList<ISImportJournal::Entry>> entries =
        ISImportJournal::parse(ISVaultFixture::readFile(path));
    QVERIFY(entries);
    QCOMPARE(entryLines(*entries), files);

    QVERIFY(ISImportJournal::clear(path, &error));
    QVERIFY(!QFileInfo::exists(path));
    // Clearing a journal that is already gone must succeed too.
    QVERIFY(ISImportJournal::clear(path, &error));
}

void TestISImportJournal::recover_data()
{
    // Made in the vault folder first: "f" a file, "d/" a folder, "l->t" a link to t.
    QTest::addColumn<QStringList>("files");
    // Records: "ID" with its own payload and thumbnail, "ID=path" with only that payload.
    QTest::addColumn<QStringList>("records");
    // "$ELSEWHERE" stands for a folder outside the vault holding the file "secret".
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("journalKept");

    const QStringList a{u"ISF.package/A.ISF"_s, u"IST.package/A.IST"_s};
    const QStringList b{u"ISF.package/B.ISF"_s, u"IST.package/B.IST"_s};
    // B has no record either, but the journal does not name it, so it stays.
    QTest::newRow("named files without a record go, others stay")
        << a + b << QStringList() << journal(a) << b << false;
    QTest::newRow("files a record refers to stay")
        << a + b << QStringList{u"A"_s} << journal(a + b) << a << false;
    // The ID X matches no file name, so only the stored path can keep B.ISF. No record refers to
    // B.IST, so it goes.
    QTest::newRow("a record refers to a file by its path only")
        << b << QStringList{u"X=ISF.package/B.ISF"_s} << journal(b)
        << QStringList{u"ISF.package/B.ISF"_s} << false;
    const QStringList outside{u"outside.txt"_s};
    // The header is valid, so recovery succeeds and clears the journal; just the entries are
    // ignored.
    QTest::newRow("hostile names remove nothing")
        << outside << QStringList()
        << journal({u"../outside.txt"_s, u"outside.txt"_s, u"ISF.package/../outside.txt"_s,
                    u"IST.package/../store/Hollowfern3.storedata"_s, u"/etc/passwd"_s,
                    u"$ELSEWHERE/secret"_s, u"ISF.package/$ELSEWHERE/secret"_s, u"ISF.package/.."_s,
                    u"IST.package/."_s})
        << outside << false;
    const QStringList odd{u"outside.txt"_s, u"ISF.package/L.ISF->outside.txt"_s,
                          u"IST.package/L.IST->$ELSEWHERE/secret"_s, u"ISF.package/D.ISF/"_s};
    // The names are well formed and no record refers to them, yet recovery must leave what is not
    // a plain file: neither the links, their targets nor the folder may go.
    QTest::newRow("links and folders in a named place stay")
        << odd << QStringList()
        << journal({u"ISF.package/L.ISF"_s, u"IST.package/L.IST"_s, u"ISF.package/D.ISF"_s}) << odd
        << false;
    // Without the header, recovery reports an error, removes neither named file and leaves the
    // journal in place.
    QTest::newRow("not a journal: nothing goes")
        << a << QStringList() << QByteArray("ISF.package/A.ISF\nIST.package/A.IST\n") << a << true;
}

void TestISImportJournal::recover()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, records);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, kept);
    QFETCH(bool, journalKept);

    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(u"secret"_s);
    QVERIFY(ISVaultFixture::writeFile(secret, "not the vault's"));
    const auto resolve = [&](QString file) {
        file.replace(u"$ELSEWHERE"_s, elsewhere.path());
        return file;
    };
    QStringList made;
    for (const QString &file : std::as_const(files)) {
        const QString name = file.section(u"->"_s, 0, 0);
        QVERIFY(QDir().mkpath(QFileInfo(vault.path(name)).absolutePath()));
        if (file.contains(u"->"_s)) {
            const QString target = resolve(file.section(u"->"_s, 1));
            // A relative link target would be looked up from the link's own folder, so outside.txt
            // is first made a path in the vault folder.
            QVERIFY(QFile::link(QDir::isAbsolutePath(target) ? target : vault.path(target),
                                vault.path(name)));
        } else if (name.endsWith(u'/')) {
            QVERIFY(QDir().mkpath(vault.path(name)));
        } else {
            QVERIFY(ISVaultFixture::writeFile(vault.path(name), "vault file"));
        }
        made.append(file);
    }
    for (const QString &record : std::as_const(records)) {
        ISPhotoFile *photo = vault.main()->insertNewObject<ISPhotoFile>();
        const QString id = record.section(u'=', 0, 0);
        photo->setFileID(id);
        if (record.contains(u'=')) {
            photo->setFilePath(vault.path(record.section(u'=', 1)));
        } else {
            photo->setFilePath(vault.path(u"ISF.package/%1.ISF"_s.arg(id)));
            photo->setFileThumbnail(vault.path(u"IST.package/%1.IST"_s.arg(id)));
        }
    }
    QVERIFY(vault.main()->save());
    QVERIFY(QDir().mkpath(journalFolder(vault.root())));
    const QString journalPath = journalFolder(vault.root()) + u"/0A1B2C3D.journal"_s;
    QVERIFY(ISVaultFixture::writeFile(journalPath, resolve(QString::fromUtf8(content)).toUtf8()));

    QString error;
    // One flag decides three results: a kept journal goes with a false return and an error text, a
    // cleared one with true and no error.
    QCOMPARE(ISImportJournal::recover(vault.root(), vault.main(), &error), !journalKept);
    QCOMPARE(error.isEmpty(), !journalKept);
    QCOMPARE(QFileInfo::exists(journalPath), journalKept);
    QStringList left;
    for (const QString &file : std::as_const(made)) {
        const QFileInfo info(vault.path(file.section(u"->"_s, 0, 0)));
        // exists follows links and is false for a dangling one, so isSymLink is needed to count a
        // link whose target has gone.
        if (info.exists() || info.isSymLink())
            left.append(file);
    }
    QCOMPARE(left, kept);
    QCOMPARE(ISVaultFixture::readFile(secret), QByteArray("not the vault's"));
    // One hostile entry points at this file through IST.package/.., so it must outlive the
    // recovery.
    QVERIFY(QFileInfo::exists(QDir(vault.root()).filePath(u"store/Hollowfern3.storedata"_s)));
}

HF_GUITEST_MAIN(TestISImportJournal)
#include "tst_ISImportJournal.moc"
