#pragma once

#include <QString>

// Chooses the language of the application's texts at run time. Every text is looked up with
// qtTrId(); setting a language installs that language's string table in place of the one
// chosen at start, and clearing it brings the start-up table back. Main thread only.
class BundleEx
{
public:
    BundleEx() = delete;

    // Installs the string table of the language code. An empty code, or one without a table,
    // removes any chosen language and restores the start-up table. Answers whether the
    // language's own table is now installed.
    static bool setLanguage(const QString &languageCode);
    // The chosen language code; empty when the start-up table answers.
    static QString language();
};
