#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Hands photos to the user's mail program as attachments of a new message.
// The mail program needs files, so the photos are written as JPEG files into a private folder
// (mode 0700) in memory: in the runtime folder, or without one on a RAM-backed file system
// (/dev/shm), never on the disk. That folder lives until cleanup(), which the application calls
// when it quits (and which also runs at program exit). While it lives, the process holds a lock
// file in it; a folder whose lock no running process holds was left by one that died, and
// removeLeftovers() removes it at the next start. The composer is started detached with an
// argument list, never through a shell.
// Main thread only.
class ISMailComposer
{
public:
    // Writes each image as a JPEG named after the matching entry of names (a missing or unusable
    // name gives "Photo"), then starts the composer with every file attached. Answers false with a
    // text for the user in *error when nothing can be sent, there is no private folder in memory,
    // or no composer can be started; the files of a failed call are removed at once. A composer
    // that starts but then fails (xdg-email without a mail program) is told later: its files are
    // removed and failedLater gets the text for the user, unless context has gone.
    [[nodiscard]] static bool compose(const QList<QImage> &images, const QStringList &names,
                                      QString *error = nullptr, QObject *context = nullptr,
                                      std::function<void(const QString &)> failedLater = {});
    // Removes the private folder and every file in it.
    static void cleanup();
    // The private folder while it exists, else an empty string.
    static QString attachmentFolder();

    // Removes the attachment folders that earlier processes left in the candidate folders: only
    // folders named like ours, owned by this user, not links, and whose lock no running process
    // holds. The application calls it at start, once it holds its single-instance lock. False
    // when a left-over folder could not be removed, with its path in *failed.
    [[nodiscard]] static bool removeLeftovers(QStringList *failed = nullptr);

    // Where attachment folders are made: in runtimeFolder when it is a folder, else in
    // memoryFolder when it is on a RAM-backed file system, else nowhere (mail is refused). By
    // default the runtime folder when XDG_RUNTIME_DIR is set, and "/dev/shm". For tests.
    static void setCandidateFolders(const QString &runtimeFolder, const QString &memoryFolder);
    static void resetCandidateFolders();
    // True when the path lies on a tmpfs.
    static bool isMemoryFileSystem(const QString &path);

    // The composer program, looked up in PATH unless absolute; "xdg-email" by default.
    static QString composerProgram();
    static void setComposerProgram(const QString &program);

    // File name under which a photo name is written: directory parts, leading dots and control
    // characters removed, the extension replaced by ".jpg"; never empty, never leaves the folder.
    static QString attachmentFileName(const QString &photoName);
};
