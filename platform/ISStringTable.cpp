/*
 * Chooses a translation table from the application's resources and keeps the installed translators
 * alive. The static methods share one function-local object with both translators and the start-up
 * language. installForLocale() records that language before it calls install(), which falls back
 * on it. Each install() removes the previous tables first, so they do not pile up.
 */
#include "platform/ISStringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct Installed
{
    std::unique_ptr<QTranslator> table;
    std::unique_ptr<QTranslator> qtTable;
    QString startupLanguage = u"en"_s;
};

Installed &installed()
{
    static Installed state;
    return state;
}

bool hasTable(const QString &languageCode)
{
    // An empty code would still form a path, ":/i18n/hollowfern_.qm", so it is ruled out first.
    return !languageCode.isEmpty() && QFile::exists(ISStringTable::tablePath(languageCode));
}
} // namespace

QString ISStringTable::tablePath(const QString &languageCode)
{
    return u":/i18n/hollowfern_%1.qm"_s.arg(languageCode);
}

QString ISStringTable::startupLanguage()
{
    return installed().startupLanguage;
}

QString ISStringTable::languageForLocale(const QLocale &locale)
{
    // "de-DE", then "de": each names its language.
    for (const QString &name : locale.uiLanguages()) {
        const QString code = QLocale::languageToCode(QLocale(name).language());
        if (hasTable(code))
            return code;
    }
    return u"en"_s;
}

bool ISStringTable::install(const QString &languageCode)
{
    uninstall();
    Installed &state = installed();
    // With "de" as the start-up language, an empty code gives "de"; English is the last resort.
    QString code = hasTable(languageCode) ? languageCode : state.startupLanguage;
    if (!hasTable(code))
        code = u"en"_s;
    auto table = std::make_unique<QTranslator>();
    // The previous tables are already gone, so a failed load leaves none installed.
    if (!table->load(tablePath(code)))
        return false;
    QCoreApplication::installTranslator(table.get());
    state.table = std::move(table);

    // English is the language of Qt's own texts; other languages take Qt's table when the
    // system has one, and go without it otherwise.
    if (code != "en"_L1) {
        auto qtTable = std::make_unique<QTranslator>();
        if (qtTable->load(u"qtbase_"_s + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qtTable.get());
            state.qtTable = std::move(qtTable);
        }
    }
    return true;
}

bool ISStringTable::installForLocale(const QLocale &locale)
{
    installed().startupLanguage = languageForLocale(locale);
    return install(installed().startupLanguage);
}

void ISStringTable::uninstall()
{
    Installed &state = installed();
    for (std::unique_ptr<QTranslator> *translator : {&state.table, &state.qtTable}) {
        if (*translator) {
            // The application holds a bare pointer to the translator, so it is removed before it
            // is deleted. The start-up language stays for the next install().
            QCoreApplication::removeTranslator(translator->get());
            translator->reset();
        }
    }
}
