#include "platform/ISDateFormatter.h"

#include <QLocale>

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <memory>

namespace {

static_assert(sizeof(UChar) == sizeof(QChar));

struct FormatCloser
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};

struct ThreadFormatter
{
    std::unique_ptr<UDateFormat, FormatCloser> format;
    QLocale locale{QLocale::c()};
    bool made = false;
};

UDateFormat *mediumFormatter()
{
    thread_local ThreadFormatter cached;
    const QLocale current;
    if (cached.made && cached.locale == current)
        return cached.format.get();

    cached.format.reset();
    cached.locale = current;
    cached.made = true;

    // ICU takes its own locale identifiers; convert from the language tag so that scripts
    // ("zh-Hant-TW") survive.
    const QByteArray tag = current.bcp47Name().toLatin1();
    char localeID[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag.constData(), localeID, sizeof localeID, nullptr, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        localeID[0] = '\0'; // ICU's default locale

    status = U_ZERO_ERROR;
    UDateFormat *format =
        udat_open(UDAT_NONE, UDAT_MEDIUM, localeID, nullptr, 0, nullptr, 0, &status);
    if (U_SUCCESS(status))
        cached.format.reset(format);
    else if (format)
        udat_close(format);
    return cached.format.get();
}

} // namespace

QString ISDateFormatter::mediumDateString(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    UDateFormat *format = mediumFormatter();
    if (!format)
        return QLocale().toString(dateTime.toLocalTime().date(), QLocale::ShortFormat);

    const UDate date = UDate(dateTime.toMSecsSinceEpoch());
    QString text(48, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(format, date, reinterpret_cast<UChar *>(text.data()),
                                 int32_t(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length = udat_format(format, date, reinterpret_cast<UChar *>(text.data()),
                             int32_t(text.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return QLocale().toString(dateTime.toLocalTime().date(), QLocale::ShortFormat);
    text.resize(length);
    return text;
}
