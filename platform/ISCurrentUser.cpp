#include "platform/ISCurrentUser.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

uint ISCurrentUser::userID()
{
    return uint(getuid());
}

QString ISCurrentUser::loginName()
{
    // getpwuid_r: the non-reentrant form shares a static buffer between threads.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0)
        bufferSize = 16384;
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_name)
        return QString();
    return QString::fromLocal8Bit(result->pw_name);
}

QString ISCurrentUser::accountPicturePath()
{
    const auto readableFile = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && info.isReadable();
    };
    const QString login = loginName();
    // A login name never holds a slash; refuse one that would lead out of the icon folder.
    if (!login.isEmpty() && !login.contains(u'/') && login != ".."_L1 && login != "."_L1) {
        const QString icon = "/var/lib/AccountsService/icons/"_L1 + login;
        if (readableFile(icon))
            return icon;
    }
    const QString face = QDir::homePath() + "/.face"_L1;
    if (readableFile(face))
        return face;
    return QString();
}
