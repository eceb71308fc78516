#include "ISTestSandbox.h"

#include "platform/ISMailComposer.h"

#include <QImageReader>

using namespace Qt::StringLiterals;

class TestISMailComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void attachesPrivateJpegs_data();
    void attachesPrivateJpegs();
    void laterMessagesKeepEarlierFiles();
    void noComposerFails_data();
    void noComposerFails();
    void nothingToSendFails();
    void cleanupRemovesFolder();

private:
    QStringList recordedArguments();
    QString m_script;
    QString m_record;
};

static bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

static QImage picture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

static constexpr QFile::Permissions kGroupAndOther = QFile::ReadGroup | QFile::WriteGroup |
                                                     QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::WriteOther | QFile::ExeOther;

void TestISMailComposer::initTestCase()
{
    // A stand-in composer that records its arguments, one a line, then renames the record into
    // place so that a reader never sees half of it.
    m_script = QDir::home().filePath(u"fake-composer"_s);
    m_record = QDir::home().filePath(u"composer-arguments"_s);
    QVERIFY(writeFile(m_script, "#!/bin/sh\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                                "mv \"$0.part\" \"" +
                                    QFile::encodeName(m_record) + "\"\n"));
    QVERIFY(
        QFile::setPermissions(m_script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Never the real composer, not even for a moment.
    ISMailComposer::setComposerProgram(m_script);
}

void TestISMailComposer::cleanup()
{
    ISMailComposer::cleanup();
    ISMailComposer::setComposerProgram(m_script);
    QFile::remove(m_record);
}

QStringList TestISMailComposer::recordedArguments()
{
    // The composer runs detached; wait until it has written its record (bounded, so a composer
    // that never ran fails the test rather than hanging it).
    for (int i = 0; i < 3000 && !QFileInfo::exists(m_record); ++i)
        QTest::qWait(10);
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {u"<composer did not run>"_s};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void TestISMailComposer::attachesPrivateJpegs_data()
{
    QTest::addColumn<int>("imageCount");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expectedFiles");
    QTest::newRow("plain names") << 2 << QStringList{u"IMG_0001.HEIC"_s, u"Beach day.png"_s}
                                 << QStringList{u"IMG_0001.jpg"_s, u"Beach day.jpg"_s};
    QTest::newRow("same name twice") << 3 << QStringList{u"a.png"_s, u"a.jpg"_s, u"a"_s}
                                     << QStringList{u"a.jpg"_s, u"a 2.jpg"_s, u"a 3.jpg"_s};
    QTest::newRow("hostile names")
        << 7 << QStringList{u"../../etc/x"_s,   u"/etc/passwd"_s, u".."_s,  u"a\nb\u0007.png"_s,
                            u"..\\..\\w.ini"_s, u".hidden.jpg"_s, u"dir/"_s}
        << QStringList{u"x.jpg"_s, u"passwd.jpg"_s, u"Photo.jpg"_s,  u"ab.jpg"_s,
                       u"w.jpg"_s, u"hidden.jpg"_s, u"Photo 2.jpg"_s};
    QTest::newRow("fewer names than photos")
        << 2 << QStringList{u"only.tif"_s} << QStringList{u"only.jpg"_s, u"Photo.jpg"_s};
}

void TestISMailComposer::attachesPrivateJpegs()
{
    QFETCH(int, imageCount);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expectedFiles);
    QList<QImage> images;
    for (int i = 0; i < imageCount; ++i)
        images.append(picture(40 + i, 30 + i, QColor::fromHsv(i * 40, 200, 200)));

    QString error = u"untouched"_s;
    QVERIFY(ISMailComposer::compose(images, names, &error));
    QCOMPARE(error, u"untouched"_s);

    const QString folder = ISMailComposer::attachmentFolder();
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QVERIFY(!runtime.isEmpty());
    QVERIFY2(folder.startsWith(runtime + u'/'), qPrintable(folder));
    const QFile::Permissions folderMode = QFileInfo(folder).permissions();
    QVERIFY(folderMode.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(!(folderMode & kGroupAndOther));

    const QStringList arguments = recordedArguments();
    QCOMPARE(arguments.size(), 2 * imageCount);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    for (int i = 0; i < imageCount; ++i) {
        QCOMPARE(arguments.at(2 * i), u"--attach"_s);
        const QFileInfo file(arguments.at(2 * i + 1));
        QCOMPARE(file.fileName(), expectedFiles.at(i));
        QVERIFY2(file.canonicalFilePath().startsWith(canonicalFolder + u'/'),
                 qPrintable(file.filePath()));
        QVERIFY(!(file.permissions() & kGroupAndOther));
        QImageReader reader(file.filePath());
        QCOMPARE(reader.format(), "jpeg"_ba);
        QCOMPARE(reader.size(), images.at(i).size());
    }
}

void TestISMailComposer::laterMessagesKeepEarlierFiles()
{
    // The mail program may read an attachment only when the message is sent.
    QVERIFY(ISMailComposer::compose({picture(10, 10, Qt::red)}, {u"same.jpg"_s}));
    const QStringList first = recordedArguments();
    QFile::remove(m_record);
    QVERIFY(ISMailComposer::compose({picture(20, 20, Qt::blue)}, {u"same.jpg"_s}));
    const QStringList second = recordedArguments();
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QVERIFY(first.at(1) != second.at(1));
    QCOMPARE(QImageReader(first.at(1)).size(), QSize(10, 10));
    QCOMPARE(QImageReader(second.at(1)).size(), QSize(20, 20));
}

void TestISMailComposer::noComposerFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("not installed") << u"hollowfern-no-such-composer"_s;
    QTest::newRow("missing path") << u"/nonexistent/xdg-email"_s;
    QTest::newRow("not executable") << u"plain-file"_s;
    QTest::newRow("relative path") << u"../fake-composer"_s;
    QTest::newRow("empty") << QString();
}

void TestISMailComposer::noComposerFails()
{
    QFETCH(QString, program);
    if (program == u"plain-file"_s) {
        program = QDir::home().filePath(program);
        QVERIFY(writeFile(program, "#!/bin/sh\n"));
    }
    ISMailComposer::setComposerProgram(program);
    QString error;
    QVERIFY(!ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"a.jpg"_s}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_NO_COMPOSER"));
    // No photo was left behind in a file.
    const QString folder = ISMailComposer::attachmentFolder();
    if (!folder.isEmpty())
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestISMailComposer::nothingToSendFails()
{
    QString error;
    QVERIFY(!ISMailComposer::compose({}, {}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_PREPARE_FAILED"));
    error.clear();
    QVERIFY(!ISMailComposer::compose({QImage(), QImage()}, {u"a"_s, u"b"_s}, &error));
    QCOMPARE(error, qtTrId("IDS_MAIL_PREPARE_FAILED"));
    QCOMPARE(
        QDir(ISMailComposer::attachmentFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
}

void TestISMailComposer::cleanupRemovesFolder()
{
    QVERIFY(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"a.jpg"_s}));
    const QString attached = recordedArguments().value(1);
    const QString folder = ISMailComposer::attachmentFolder();
    QVERIFY(QFileInfo::exists(attached));

    ISMailComposer::cleanup();
    QVERIFY(!QFileInfo::exists(attached));
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(ISMailComposer::attachmentFolder(), QString());

    // A later message gets a fresh folder.
    QFile::remove(m_record);
    QVERIFY(ISMailComposer::compose({picture(8, 8, Qt::red)}, {u"b.jpg"_s}));
    QVERIFY(QFileInfo::exists(recordedArguments().value(1)));
}

HF_GUITEST_MAIN(TestISMailComposer)
#include "tst_ISMailComposer.moc"
