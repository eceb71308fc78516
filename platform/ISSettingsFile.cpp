/*
 * Looks at the settings path without following a link, then either narrows the mode of the regular
 * file found there or, when asked to, makes an empty one after its folders. Each failing step goes
 * through one lambda that turns its errno value into the caller's message.
 */
#include "platform/ISSettingsFile.h"

#include "platform/ISPrivateFiles.h"

#include <QFileInfo>
#include <QSettings>

#include <cerrno>

bool ISSettingsFile::makePrivate(Missing missing, QString *error)
{
    const QString path = QSettings().fileName();
    const auto fail = [&](int errorNumber) {
        if (error)
            *error = ISPrivateFiles::writeError(path, ISPrivateFiles::errorText(errorNumber));
        return false;
    };
    ISPrivateFiles::Status status;
    int errorNumber = 0;
    if (!ISPrivateFiles::statNoFollow(path, &status, &errorNumber))
        return fail(errorNumber);
    if (status.exists) {
        // A folder, link or device here is refused with EINVAL.
        if (!status.isRegular)
            return fail(EINVAL);
        // Only the permission bits count: 0644 goes on to setMode().
        if ((status.mode & 0777) == 0600)
            return true;
        return ISPrivateFiles::setMode(path, 0600, &errorNumber) || fail(errorNumber);
    }
    if (missing == Missing::Leave)
        return true;
    if (!ISPrivateFiles::makeFolders(QFileInfo(path).absolutePath(), &errorNumber))
        return fail(errorNumber);
    ISPrivateFiles::File file;
    if (ISPrivateFiles::createExclusive(path, 0600, &file, &errorNumber))
        return true;
    // Another start made it at the same moment.
    if (errorNumber != EEXIST)
        return fail(errorNumber);
    return ISPrivateFiles::setMode(path, 0600, &errorNumber) || fail(errorNumber);
}
