/*
 * Brackets a file panel's life with a copy of one settings group. take() reads the group as soon
 * as the panel is handed over, the lambda connected to destroyed() carries the copy, and putBack()
 * writes it over whatever the panel stored meanwhile.
 */
#include "platform/ui/ISFileDialogHistory.h"

#include "platform/ISPlatformLog.h"
#include "platform/ISPrivateFiles.h"

#include <QFileDialog>
#include <QSettings>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

const QString kOrganization = u"QtProject"_s;
const QString kGroup = u"FileDialog"_s;

struct Snapshot
{
    bool fileExisted = false;
    QVariantMap values; // the panel group's keys, as they were
};

Snapshot take()
{
    QSettings settings(QSettings::UserScope, kOrganization);
    Snapshot snapshot;
    ISPrivateFiles::Status status;
    // A stat that fails counts as no file.
    snapshot.fileExisted =
        ISPrivateFiles::statNoFollow(settings.fileName(), &status, nullptr) && status.exists;
    settings.beginGroup(kGroup);
    for (const QString &key : settings.allKeys())
        snapshot.values.insert(key, settings.value(key));
    return snapshot;
}

void putBack(const Snapshot &snapshot)
{
    QSettings settings(QSettings::UserScope, kOrganization);
    // Clearing the group first drops the keys the panel added; writing the old values alone would
    // leave those behind.
    settings.remove(kGroup);
    settings.beginGroup(kGroup);
    for (auto value = snapshot.values.cbegin(); value != snapshot.values.cend(); ++value)
        settings.setValue(value.key(), value.value());
    // Back to the root, so that allKeys() below sees the other groups too: a key in any of them
    // keeps the file.
    settings.endGroup();
    // Writing now lets status() tell of a failed write, and leaves nothing pending that the
    // destructor could write after removeFile(), which would bring the file back.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcPlatform, "ISFileDialogHistory: %s could not be put back",
                  qPrintable(settings.fileName()));
    if (!snapshot.fileExisted && settings.allKeys().isEmpty()) {
        int errorNumber = 0;
        if (!ISPrivateFiles::removeFile(settings.fileName(), &errorNumber))
            qCWarning(lcPlatform, "ISFileDialogHistory: %s",
                      qPrintable(ISPrivateFiles::writeError(
                          settings.fileName(), ISPrivateFiles::errorText(errorNumber))));
    }
}

} // namespace

void ISFileDialogHistory::keepOutOf(QFileDialog *panel)
{
    if (!panel)
        return;
    // QFileDialog writes in its destructor, before QObject's sends destroyed().
    QObject::connect(panel, &QObject::destroyed, [snapshot = take()] { putBack(snapshot); });
}
