#pragma once

#include <QString>

// The application's string tables: every user-visible text is looked up with qtTrId() by its
// "IDS_" key. Main thread only.
class ISStringTable
{
public:
    // Installs the table of the given language code ("en", "de", ...). A code without a table, or
    // an empty code, installs the English table. Answers whether a table was installed.
    static bool install(const QString &languageCode = QString());
    // Removes the installed table; qtTrId() then answers the keys themselves.
    static void uninstall();
    // Resource path of the compiled table for a language code.
    static QString tablePath(const QString &languageCode);
};
