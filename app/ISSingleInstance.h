#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One process per vault: two processes writing one catalogue and one key file would lose each
// other's changes. The first process holds a lock file in the runtime folder and listens on a
// local socket next to it; a later start finds the lock taken, asks the running process to
// bring its window to the front and hands it the files it was given, and exits. The folder is
// private to the user (mode 0700), so no other account can take the lock or the socket. Main
// thread only.
//
// A later start writes "activate", then one "open <path>" line per file (the absolute path,
// percent-encoded), then "end", each line ending in a newline.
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

    // The folder of the lock and the socket: "org.hollowfern.Hollowfern" in XDG_RUNTIME_DIR,
    // which every session of the user shares, or the support folder when that is not set.
    // Made (mode 0700) on the way; empty when it cannot be.
    static QString runtimeFolder();

    // Takes the lock, or hands the files to the process that holds it.
    Result acquire(const QStringList &filesToHand = {});
    bool isPrimary() const { return m_primary; }

    QString lockFilePath() const;
    QString serverPath() const;

    // Whether a handed path may be offered for import: an absolute path of an existing regular
    // file (after links) that the user owns. Folders, devices, sockets and other users' files
    // are refused.
    static bool isAcceptableFile(const QString &path, uint owner);
    // The user whose files are accepted from later starts: the current one unless set (tests).
    void setFileOwner(uint owner) { m_fileOwner = owner; }

signals:
    // A later start asked this process to bring its window to the front.
    void activationRequested();
    // A later start handed these files (only acceptable ones, in their order).
    void filesHanded(const QStringList &paths);

private:
    void listen();
    void readRequest(QLocalSocket *socket, QStringList *files);
    bool notifyRunning(const QStringList &files) const;

    const QString m_folder;
    std::unique_ptr<QLockFile> m_lockFile;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
    uint m_fileOwner;
};
