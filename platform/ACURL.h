#pragma once

#include <QMap>
#include <QString>

#include <functional>

class QObject;
class QUrl;

// Addresses of the web site's guide, FAQ, support and home pages, in the user's language where
// the site has a version in it, and opening them in the user's web browser.
//
// The site's base address is the user setting "HelpBaseURL"; when it is absent or not an
// http(s) address the built-in default answers. Class operations only; main thread (the base
// address is read through QSettings, the browser is reached through xdg-open).
class ACURL
{
public:
    ACURL() = delete;

    // Language code of the current locale ("de", "ja", "nb"); the region plays no part.
    static QString currentLanguage();
    // Language code to the web site's language segment.
    static QMap<QString, QString> trans();

    // Settings key and built-in value of the site's base address.
    static QString baseURLKey();
    static QString defaultBaseURL();
    // The configured base address, normalised to end in "/"; the default when the configured
    // value is missing or not an absolute http(s) address without query or fragment.
    static QString baseURL();
    // The base address that a configured text stands for (the rule of baseURL()).
    static QString baseURLFrom(const QString &configured);

    // Address of a page path on the site for a language code, with the given base address.
    static QString pageURL(const QString &base, const QString &languageCode, const QString &path);

    static QString helpURL();
    static QString faqURL();
    static QString cssURL();
    static QString homeURL();

    // Whether the address may be handed to the web browser: absolute http or https with a host.
    static bool isWebURL(const QUrl &url);
    // Opens an http(s) address in the user's web browser through the opener program. Any other
    // address is refused. Answers whether the opener could be started; an opener that then fails
    // (no browser set up) is told through failedLater, unless a given context has gone.
    static bool openURL(const QUrl &url, QObject *context = nullptr,
                        std::function<void()> failedLater = {});

    // The program that hands an address to the browser, looked up in PATH unless absolute;
    // "xdg-open" by default. For tests.
    static QString openerProgram();
    static void setOpenerProgram(const QString &program);
};
