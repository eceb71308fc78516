#include "platform/ISStringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
std::unique_ptr<QTranslator> &installedTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
} // namespace

QString ISStringTable::tablePath(const QString &languageCode)
{
    return u":/i18n/hollowfern_%1.qm"_s.arg(languageCode);
}

bool ISStringTable::install(const QString &languageCode)
{
    uninstall();
    QString path = tablePath(languageCode.isEmpty() ? u"en"_s : languageCode);
    if (!QFile::exists(path))
        path = tablePath(u"en"_s);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(path))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installedTranslator() = std::move(translator);
    return true;
}

void ISStringTable::uninstall()
{
    auto &translator = installedTranslator();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}
