#include "platform/ISMailComposer.h"

#include "platform/ISApplicationInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr QFile::Permissions kPrivateFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr int kJpegQuality = 90;
constexpr int kMaximumBaseNameLength = 100;

struct ComposerState
{
    QString program = u"xdg-email"_s;
    // Removes the folder at program exit should cleanup() not have run.
    std::unique_ptr<QTemporaryDir> folder;
    int messageCount = 0;
};

ComposerState &state()
{
    static ComposerState composerState;
    return composerState;
}

QTemporaryDir *privateFolder()
{
    ComposerState &s = state();
    if (s.folder && s.folder->isValid() && QFileInfo(s.folder->path()).isDir())
        return s.folder.get();
    s.folder.reset();
    const QString prefix = ISApplicationInfo::applicationName().toLower() + u"-mail-XXXXXX"_s;
    // The runtime folder is private to the user and usually in memory; Qt checks its owner and
    // mode before answering it.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        s.folder = std::make_unique<QTemporaryDir>(runtime + u'/' + prefix);
    if (!s.folder || !s.folder->isValid())
        s.folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + prefix);
    if (!s.folder->isValid() || !QFile::setPermissions(s.folder->path(), kPrivateFolder)) {
        s.folder.reset();
        return nullptr;
    }
    return s.folder.get();
}

QString resolvedProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (QFileInfo(program).isAbsolute())
        return QFileInfo(program).isExecutable() ? program : QString();
    if (program.contains(u'/'))
        return {};
    return QStandardPaths::findExecutable(program);
}

// JPEG has no alpha: transparent parts become white rather than black.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

bool writeJpeg(const QImage &image, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(opaque(image)) || !file.flush()) {
        file.close();
        file.remove();
        return false;
    }
    return true;
}

QString uniquePath(const QDir &folder, const QString &fileName)
{
    QString path = folder.filePath(fileName);
    const QString base = fileName.chopped(4); // ".jpg"
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(u"%1 %2.jpg"_s.arg(base).arg(n));
    return path;
}

void setError(QString *error, const char *key)
{
    if (error)
        *error = qtTrId(key);
}

} // namespace

QString ISMailComposer::attachmentFileName(const QString &photoName)
{
    QString name = photoName;
    name.removeIf([](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.size() > kMaximumBaseNameLength) {
        name.truncate(kMaximumBaseNameLength);
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    if (name.isEmpty())
        name = u"Photo"_s;
    return name + u".jpg"_s;
}

bool ISMailComposer::compose(const QList<QImage> &images, const QStringList &names, QString *error)
{
    const QString program = resolvedProgram(state().program);
    if (program.isEmpty()) {
        setError(error, "IDS_MAIL_NO_COMPOSER");
        return false;
    }
    QTemporaryDir *folder = privateFolder();
    if (!folder) {
        setError(error, "IDS_MAIL_PREPARE_FAILED");
        return false;
    }
    // One subfolder per message, so that names never clash with files of an earlier message
    // that its mail program may still read.
    const QString messageName = u"message-%1"_s.arg(++state().messageCount);
    QDir message(folder->path());
    if (!message.mkdir(messageName, kPrivateFolder) || !message.cd(messageName)) {
        setError(error, "IDS_MAIL_PREPARE_FAILED");
        return false;
    }
    const auto fail = [&message, error](const char *key) {
        message.removeRecursively();
        setError(error, key);
        return false;
    };

    QStringList arguments;
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (images.at(i).isNull())
            continue;
        const QString path =
            uniquePath(message, attachmentFileName(i < names.size() ? names.at(i) : QString()));
        if (!writeJpeg(images.at(i), path))
            return fail("IDS_MAIL_PREPARE_FAILED");
        arguments << u"--attach"_s << path;
    }
    if (arguments.isEmpty())
        return fail("IDS_MAIL_PREPARE_FAILED");
    if (!QProcess::startDetached(program, arguments))
        return fail("IDS_MAIL_NO_COMPOSER");
    return true;
}

void ISMailComposer::cleanup()
{
    ComposerState &s = state();
    if (s.folder)
        s.folder->remove();
    s.folder.reset();
}

QString ISMailComposer::attachmentFolder()
{
    const ComposerState &s = state();
    return s.folder && s.folder->isValid() ? s.folder->path() : QString();
}

QString ISMailComposer::composerProgram()
{
    return state().program;
}

void ISMailComposer::setComposerProgram(const QString &program)
{
    state().program = program;
}
