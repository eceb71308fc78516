#include "app/ISSingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr QByteArrayView kActivate = "activate\n";

} // namespace

ISSingleInstance::ISSingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder)
{
}

ISSingleInstance::~ISSingleInstance()
{
    if (m_server)
        m_server->close();
}

QString ISSingleInstance::lockFilePath() const
{
    return QDir(m_folder).filePath(u"Hollowfern.lock"_s);
}

QString ISSingleInstance::serverPath() const
{
    return QDir(m_folder).filePath(u"Hollowfern.socket"_s);
}

ISSingleInstance::Result ISSingleInstance::acquire()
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
    notifyRunning();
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
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kActivate))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
    // Without the socket the lock still keeps a second process out; it only cannot bring
    // this window to the front.
    if (!m_server->listen(serverPath()))
        qWarning("Hollowfern: cannot listen for later starts: %s",
                 qPrintable(m_server->errorString()));
}

bool ISSingleInstance::notifyRunning() const
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kActivate.data(), kActivate.size());
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}
