#include "platform/ISMailComposer.h"

#include "platform/ISApplicationInfo.h"
#include "platform/ISProgramLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLockFile>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr QFile::Permissions kPrivateFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr int kJpegQuality = 90;
constexpr int kMaximumBaseNameLength = 100;
// Held in each attachment folder by the process that made it, for as long as the folder lives;
// hidden, so that a file chooser opened on the folder shows only the photos.
constexpr QLatin1StringView kLockName = ".owner.lock"_L1;

struct AttachmentFolder
{
    // Removes the folder at program exit should cleanup() not have run.
    std::unique_ptr<QTemporaryDir> dir;
    // Declared after the folder, so released before the folder goes.
    std::unique_ptr<QLockFile> lock;
};

struct CandidateFolders
{
    QString runtime;
    QString memory;
};

struct ComposerState
{
    QString program = u"xdg-email"_s;
    AttachmentFolder folder;
    std::optional<CandidateFolders> candidates;
    int messageCount = 0;
};

ComposerState &state()
{
    static ComposerState composerState;
    return composerState;
}

QString folderPrefix()
{
    return ISApplicationInfo::applicationName().toLower() + u"-mail-"_s;
}

CandidateFolders candidateFolders()
{
    if (state().candidates)
        return *state().candidates;
    CandidateFolders folders;
    // Without XDG_RUNTIME_DIR, Qt would answer a folder under the disk's temporary folder. When
    // set, Qt checks the folder's owner and mode before answering it.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        folders.runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    folders.memory = u"/dev/shm"_s;
    return folders;
}

// Where a new attachment folder goes; empty when nowhere in memory.
QString baseFolder()
{
    const CandidateFolders folders = candidateFolders();
    if (!folders.runtime.isEmpty() && QFileInfo(folders.runtime).isDir())
        return folders.runtime;
    if (!folders.memory.isEmpty() && QFileInfo(folders.memory).isDir() &&
        ISMailComposer::isMemoryFileSystem(folders.memory))
        return folders.memory;
    return {};
}

// The attachment folder of this process, made and locked when needed. Empty with the key of
// the text for the user in *errorKey when it cannot be had.
QString privateFolder(const char **errorKey)
{
    AttachmentFolder &folder = state().folder;
    if (folder.dir && folder.lock && QFileInfo(folder.dir->path()).isDir())
        return folder.dir->path();
    folder.lock.reset();
    folder.dir.reset();
    const QString base = baseFolder();
    if (base.isEmpty()) {
        *errorKey = "IDS_MAIL_NO_PRIVATE_FOLDER";
        return {};
    }
    *errorKey = "IDS_MAIL_PREPARE_FAILED";
    auto dir = std::make_unique<QTemporaryDir>(base + u'/' + folderPrefix() + u"XXXXXX"_s);
    if (!dir->isValid() || !QFile::setPermissions(dir->path(), kPrivateFolder))
        return {};
    auto lock = std::make_unique<QLockFile>(QDir(dir->path()).filePath(kLockName));
    // Held however long this process runs; the lock of a process that died is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return {};
    folder.dir = std::move(dir);
    folder.lock = std::move(lock);
    return folder.dir->path();
}

// Removes an attachment folder unless a running process holds its lock. False when it should
// have gone but could not.
bool removeIfUnheld(const QString &path)
{
    QLockFile lock(QDir(path).filePath(kLockName));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return lock.error() == QLockFile::LockFailedError; // held: in use, kept
    bool removed = true;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == kLockName)
            continue;
        // Links are removed, never followed.
        const bool gone = entry.isDir() && !entry.isSymLink()
                              ? QDir(entry.absoluteFilePath()).removeRecursively()
                              : QFile::remove(entry.absoluteFilePath());
        removed = removed && gone;
    }
    lock.unlock();
    return removed && QDir().rmdir(path);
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

bool ISMailComposer::compose(const QList<QImage> &images, const QStringList &names, QString *error,
                             QObject *context, std::function<void(const QString &)> failedLater)
{
    const QString program = resolvedProgram(state().program);
    if (program.isEmpty()) {
        setError(error, "IDS_MAIL_NO_COMPOSER");
        return false;
    }
    const char *folderError = nullptr;
    const QString folder = privateFolder(&folderError);
    if (folder.isEmpty()) {
        setError(error, folderError);
        return false;
    }
    // One subfolder per message, so that names never clash with files of an earlier message
    // that its mail program may still read.
    const QString messageName = u"message-%1"_s.arg(++state().messageCount);
    QDir message(folder);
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
    // xdg-email starts even where no mail program is set up, and only its exit status says so.
    const QString messagePath = message.absolutePath();
    const auto ended = [messagePath, failedLater = std::move(failedLater)](int exitCode) {
        if (exitCode == 0)
            return;
        QDir(messagePath).removeRecursively();
        if (failedLater)
            failedLater(qtTrId("IDS_MAIL_NO_COMPOSER"));
    };
    if (!ISProgramLauncher::start(program, arguments, context, ended))
        return fail("IDS_MAIL_NO_COMPOSER");
    return true;
}

void ISMailComposer::cleanup()
{
    AttachmentFolder &folder = state().folder;
    folder.lock.reset();
    if (folder.dir)
        folder.dir->remove();
    folder.dir.reset();
}

QString ISMailComposer::attachmentFolder()
{
    const AttachmentFolder &folder = state().folder;
    return folder.dir && folder.dir->isValid() ? folder.dir->path() : QString();
}

bool ISMailComposer::removeLeftovers(QStringList *failed)
{
    const CandidateFolders candidates = candidateFolders();
    QStringList bases{candidates.runtime, candidates.memory};
    bases.removeAll(QString());
    bases.removeDuplicates();
    const QString own = attachmentFolder();
    const uint user = ::geteuid();
    bool removedAll = true;
    for (const QString &base : std::as_const(bases)) {
        const QFileInfoList entries = QDir(base).entryInfoList(
            {folderPrefix() + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            // Only ours: a real folder of this user, never one reached through a link.
            if (entry.isSymLink() || !entry.isDir() || entry.ownerId() != user ||
                entry.absoluteFilePath() == own)
                continue;
            if (!removeIfUnheld(entry.absoluteFilePath())) {
                removedAll = false;
                if (failed)
                    failed->append(entry.absoluteFilePath());
            }
        }
    }
    return removedAll;
}

void ISMailComposer::setCandidateFolders(const QString &runtimeFolder, const QString &memoryFolder)
{
    state().candidates = CandidateFolders{runtimeFolder, memoryFolder};
}

void ISMailComposer::resetCandidateFolders()
{
    state().candidates.reset();
}

bool ISMailComposer::isMemoryFileSystem(const QString &path)
{
    struct statfs info = {};
    return !path.isEmpty() && ::statfs(QFile::encodeName(path).constData(), &info) == 0 &&
           info.f_type == TMPFS_MAGIC;
}

QString ISMailComposer::composerProgram()
{
    return state().program;
}

void ISMailComposer::setComposerProgram(const QString &program)
{
    state().program = program;
}
