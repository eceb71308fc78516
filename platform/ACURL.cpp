/*
 * Builds the addresses of the site's pages and hands web addresses to an external opener program.
 * A page address is put together as text from the base address, a language segment where one
 * applies, and the page path. The base comes from the settings and is checked on each call, so a
 * changed setting takes effect with the next address asked for. The opener's name is the one piece
 * of state kept here.
 */
#include "platform/ACURL.h"

#include "platform/ISProgramLauncher.h"

#include <QLocale>
#include <QSettings>
#include <QUrl>

using namespace Qt::StringLiterals;

QString ACURL::currentLanguage()
{
    return QLocale::languageToCode(QLocale().language());
}

QMap<QString, QString> ACURL::trans()
{
    // The site's segments are not always the language codes: "ja" maps to "jp" and "sv" to "se". A
    // code must be listed here to get a segment in pageURL().
    return {
        {u"en"_s, u"en"_s}, {u"ja"_s, u"jp"_s}, {u"de"_s, u"de"_s}, {u"fr"_s, u"fr"_s},
        {u"da"_s, u"dk"_s}, {u"tr"_s, u"tr"_s}, {u"el"_s, u"gr"_s}, {u"it"_s, u"it"_s},
        {u"ru"_s, u"ru"_s}, {u"sv"_s, u"se"_s}, {u"pt"_s, u"pt"_s}, {u"es"_s, u"es"_s},
        {u"nb"_s, u"no"_s}, {u"nl"_s, u"nl"_s}, {u"ar"_s, u"ar"_s}, {u"zh"_s, u"tw"_s},
    };
}

QString ACURL::baseURLKey()
{
    return u"HelpBaseURL"_s;
}

QString ACURL::defaultBaseURL()
{
    return u"https://hollowfern.org/"_s;
}

QString ACURL::baseURL()
{
    // An absent setting reads as an empty text, which baseURLFrom() rejects as invalid and answers
    // with the default.
    return baseURLFrom(QSettings().value(baseURLKey()).toString());
}

QString ACURL::baseURLFrom(const QString &configured)
{
    QUrl url(configured.trimmed(), QUrl::StrictMode);
    // Page paths are appended to the base as text, so a query or fragment would swallow them.
    if (!isWebURL(url) || url.hasQuery() || url.hasFragment())
        return defaultBaseURL();
    // Without the closing slash the appended page path would run into the last folder name:
    // "/help" becomes "/help/".
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url.toString(QUrl::FullyEncoded);
}

QString ACURL::pageURL(const QString &base, const QString &languageCode, const QString &path)
{
    if (languageCode != "en"_L1) {
        // "de" gives the base followed by "de/" and the path; a code missing from the table, like
        // English, gives the base followed directly by the path.
        const QString segment = trans().value(languageCode);
        if (!segment.isEmpty())
            return base + segment + u'/' + path;
    }
    return base + path;
}

QString ACURL::helpURL()
{
    return pageURL(baseURL(), currentLanguage(), u"hollowfern/guide"_s);
}

QString ACURL::faqURL()
{
    return pageURL(baseURL(), currentLanguage(), u"faq/hollowfern"_s);
}

QString ACURL::cssURL()
{
    return pageURL(baseURL(), currentLanguage(), u"support"_s);
}

QString ACURL::homeURL()
{
    return pageURL(baseURL(), currentLanguage(), u"hollowfern"_s);
}

bool ACURL::isWebURL(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty();
}

namespace {
QString &opener()
{
    static QString program = u"xdg-open"_s;
    return program;
}
} // namespace

bool ACURL::openURL(const QUrl &url, QObject *context, std::function<void()> failedLater)
{
    // A refused address returns here without failedLater being called, so the caller has to look
    // at the result as well.
    if (!isWebURL(url))
        return false;
    // xdg-open starts even where no browser is set up; only its exit status says so.
    const auto ended = [failedLater = std::move(failedLater)](int exitCode) {
        if (exitCode != 0 && failedLater)
            failedLater();
    };
    return ISProgramLauncher::start(opener(), {url.toString(QUrl::FullyEncoded)}, context, ended);
}

QString ACURL::openerProgram()
{
    return opener();
}

void ACURL::setOpenerProgram(const QString &program)
{
    opener() = program;
}
