#include "platform/BundleEx.h"

#include "platform/ISStringTable.h"

#include <QFile>

namespace {
QString &chosenLanguage()
{
    static QString language;
    return language;
}
} // namespace

bool BundleEx::setLanguage(const QString &languageCode)
{
    chosenLanguage().clear();
    // Removing the table outright would leave bare keys on screen, so "no language" means the
    // table that the application installed at start.
    if (languageCode.isEmpty() || !QFile::exists(ISStringTable::tablePath(languageCode))) {
        ISStringTable::install();
        return false;
    }
    if (!ISStringTable::install(languageCode)) {
        ISStringTable::install();
        return false;
    }
    chosenLanguage() = languageCode;
    return true;
}

QString BundleEx::language()
{
    return chosenLanguage();
}
