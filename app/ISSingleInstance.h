#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One process per vault: two processes writing one catalogue and one key file would lose each
// other's changes. The first process holds a lock file in the support folder and listens on a
// local socket next to it; a later start finds the lock taken, asks the running process to
// bring its window to the front, and exits. The folder is private to the user (mode 0700), so
// no other account can take the lock or the socket. Main thread only.
class ISSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Result
    {
        Primary,        // this process holds the lock and listens for later starts
        AnotherRunning, // another process holds it; it has been asked to come to the front
        Failed,         // the lock could not be made (the folder is not writable)
    };

    // folder: where the lock file and the socket live.
    explicit ISSingleInstance(const QString &folder, QObject *parent = nullptr);
    ~ISSingleInstance() override;

    Result acquire();
    bool isPrimary() const { return m_primary; }

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A later start asked this process to bring its window to the front.
    void activationRequested();

private:
    void listen();
    bool notifyRunning() const;

    const QString m_folder;
    std::unique_ptr<QLockFile> m_lockFile;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
};
