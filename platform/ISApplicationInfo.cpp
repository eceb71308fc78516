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

void ISApplicationInfo::applyToApplication()
{
    QCoreApplication::setOrganizationName(applicationName());
    QCoreApplication::setApplicationName(applicationName());
}
