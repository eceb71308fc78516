#pragma once

#include <QLocale>
#include <QString>

// The application's string tables: every user-visible text is looked up with qtTrId() by its
// "IDS_" key. Beside each table but English, Qt's own translation of its standard dialogs and
// buttons is installed when the system has it (Debian package qt6-translations-l10n).
// Main thread only.
class ISStringTable
{
public:
    // Installs the table of the given language code ("en", "de", ...). A code without a table,
    // or an empty code, installs the start-up language's table. Answers whether a table was
    // installed.
    static bool install(const QString &languageCode = QString());
    // Installs the table of the first of the locale's languages that has one, else English, and
    // makes it the start-up language. Called once at start with the user's locale.
    static bool installForLocale(const QLocale &locale = QLocale::system());
    // The language that an empty code stands for: the one chosen from the locale, else "en".
    static QString startupLanguage();
    // The first of the locale's languages that has a table, else "en".
    static QString languageForLocale(const QLocale &locale);
    // Removes the installed tables; qtTrId() then answers the keys themselves.
    static void uninstall();
    // Resource path of the compiled table for a language code.
    static QString tablePath(const QString &languageCode);
};
