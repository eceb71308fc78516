#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Hands photos to the user's mail program as attachments of a new message.
// The mail program needs files, so the photos are written as JPEG files into a private folder
// (mode 0700, in the runtime folder) and nowhere else; that folder lives until cleanup(), which the
// application calls when it quits (and which also runs at program exit). The composer is started
// detached with an argument list, never through a shell.
// Main thread only.
class ISMailComposer
{
public:
    // Writes each image as a JPEG named after the matching entry of names (a missing or unusable
    // name gives "Photo"), then starts the composer with every file attached. Answers false with a
    // text for the user in *error when nothing can be sent or no composer can be started; the
    // files of a failed call are removed at once.
    static bool compose(const QList<QImage> &images, const QStringList &names,
                        QString *error = nullptr);
    // Removes the private folder and every file in it.
    static void cleanup();
    // The private folder while it exists, else an empty string.
    static QString attachmentFolder();

    // The composer program, looked up in PATH unless absolute; "xdg-email" by default.
    static QString composerProgram();
    static void setComposerProgram(const QString &program);

    // File name under which a photo name is written: directory parts, leading dots and control
    // characters removed, the extension replaced by ".jpg"; never empty, never leaves the folder.
    static QString attachmentFileName(const QString &photoName);
};
