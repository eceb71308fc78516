#include "app/ISSingleInstance.h"

#include "app/ISAppLog.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISPrivateFiles.h"
#include "vault/ISUserManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr QByteArrayView kActivate = "activate";
constexpr QByteArrayView kOpen = "open ";
constexpr QByteArrayView kEnd = "end";
// A percent-encoded path of PATH_MAX bytes fits; a longer line is no request of ours.
constexpr qint64 kMaximumLineBytes = 16 * 1024;
// More than any file manager hands over at once; the rest of a longer list is refused.
constexpr qsizetype kMaximumFiles = 10000;

} // namespace

ISSingleInstance::ISSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_fileOwner(ISCurrentUser::userID())
{
}

ISSingleInstance::~ISSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString ISSingleInstance::runtimeFolder()
{
    // Sockets need a local file system, which the runtime folder is and a network home may
    // not be. A relative XDG_RUNTIME_DIR is to be ignored.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return QFileInfo(ISUserManager::userStorage(u"Hollowfern.lock"_s)).absolutePath();
    const QString folder = QDir(runtime).filePath(ISApplicationInfo::bundleIdentifier());
    // A folder that cannot be made shows as a lock that cannot be taken.
    (void)ISPrivateFiles::makeFolder(folder);
    return folder;
}

QString ISSingleInstance::lockFilePath() const
{
    return QDir(m_folder).filePath(u"Hollowfern.lock"_s);
}

QString ISSingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(u"Hollowfern.socket"_s);
}

bool ISSingleInstance::isAcceptableFile(const QString &path, uint owner)
{
    ISPrivateFiles::Status status;
    return QDir::isAbsolutePath(path) &&
           ISPrivateFiles::statFollowingLinks(path, &status, nullptr) && status.exists &&
           status.isRegular && status.owner == owner;
}

ISSingleInstance::Result ISSingleInstance::acquire(const QStringList &filesToHand)
{
    if (m_primary)
        return Result::Primary;
    m_lockFile = std::make_unique<QLockFile>(lockFilePath());
    // A running process keeps its lock however long it runs; a lock left by a process that
    // died is recognised by its process id and taken over.
    m_lockFile->setStaleLockTime(0);
    if (m_lockFile->tryLock(0)) {
        m_primary = true;
        listen();
        return Result::Primary;
    }
    const QLockFile::LockError error = m_lockFile->error();
    m_lockFile.reset();
    if (error != QLockFile::LockFailedError)
        return Result::Failed;
    if (!notifyRunning(filesToHand) && !filesToHand.isEmpty())
        qCWarning(lcApp, "cannot hand the files to the running Hollowfern");
    return Result::AnotherRunning;
}

void ISSingleInstance::listen()
{
    // Whoever left a socket file behind no longer holds the lock.
    QLocalServer::removeServer(serverPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // The files of this request; they are handed on at its end, all at once.
            auto files = std::make_shared<QStringList>();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket, files] { readRequest(socket, files.get()); });
        }
    });
    // Without the socket the lock still keeps a second process out; it only cannot bring
    // this window to the front.
    if (!m_server->listen(serverPath()))
        qCWarning(lcApp, "cannot listen for later starts: %s", qPrintable(m_server->errorString()));
}

void ISSingleInstance::readRequest(QLocalSocket *socket, QStringList *files)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(kMaximumLineBytes);
        if (!line.endsWith('\n')) {
            qCWarning(lcApp, "a later start sent a line that is too long");
            socket->abort();
            return;
        }
        line.chop(1);
        if (line == kActivate) {
            emit activationRequested();
        } else if (line.startsWith(kOpen)) {
            const QString path =
                QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kOpen.size())));
            if (files->size() < kMaximumFiles && isAcceptableFile(path, m_fileOwner))
                files->append(path);
            else
                qCWarning(lcApp, "a later start handed a path that is not a file of this "
                                 "user; it is not imported");
        } else if (line == kEnd) {
            const QStringList handed = std::exchange(*files, {});
            socket->disconnectFromServer();
            if (!handed.isEmpty())
                emit filesHanded(handed);
            return;
        }
    }
    // A line that never ends is no request of ours either.
    if (socket->bytesAvailable() >= kMaximumLineBytes)
        socket->abort();
}

bool ISSingleInstance::notifyRunning(const QStringList &files) const
{
    QByteArray request = kActivate.toByteArray() + '\n';
    for (const QString &file : files)
        request += kOpen.toByteArray() +
                   QFileInfo(file).absoluteFilePath().toUtf8().toPercentEncoding() + '\n';
    request += kEnd.toByteArray() + '\n';
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(request);
    bool written = true;
    while (written && socket.bytesToWrite() > 0)
        written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}
