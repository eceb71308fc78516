/*
 * Supplies the application's fixed names and builds its icon, using the bundle identifier both as
 * theme icon name and as file name of the built-in copies.
 */
#include "platform/ISApplicationInfo.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

QString ISApplicationInfo::bundleIdentifier()
{
    return u"org.hollowfern.Hollowfern"_s;
}

QString ISApplicationInfo::applicationName()
{
    return u"Hollowfern"_s;
}

QIcon ISApplicationInfo::applicationIcon()
{
    QIcon builtIn;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        builtIn.addFile(u":/icons/%1/%2.png"_s.arg(size).arg(bundleIdentifier()),
                        QSize(size, size));
    return QIcon::fromTheme(bundleIdentifier(), builtIn);
}

void ISApplicationInfo::applyToApplication()
{
    // Default-constructed QSettings, such as the one ACURL reads, find their storage by these
    // names.
    QCoreApplication::setOrganizationName(applicationName());
    QCoreApplication::setApplicationName(applicationName());
}
