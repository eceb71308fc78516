/*
 * Keeps the user's preferences in QSettings and turns what is stored there back into usable
 * values. Setters pass through store(), which writes, syncs and then announces the key through
 * ISUserSettingNotifier; the window frame is written directly and announces nothing. Getters read
 * through load() and mostly hand the value to a tolerant converter, together with the default for
 * a key that was never stored. Two lock flags are kept as digests of "1" and "0" instead of plain
 * booleans, so they have their own pair of helpers. No value is cached here except the two
 * digests, so a getter sees the latest stored state.
 */
#include "vault/ISUserSetting.h"

#include "vault/ISUserSettingNotifier.h"

#include <QSettings>
#include <QVariant>

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These texts are the keys in the settings file: after a change to one, values stored under the
// old text are no longer found and the default applies.
constexpr auto kSecurityLevel = "security_key_level"_L1;
constexpr auto kLockOnAppHidden = "security_key_level_1"_L1;
constexpr auto kLockOnWinMinimize = "security_key_level_2"_L1;
constexpr auto kIncludeSubfolders = "IS_INCLUDESUBFOLDERS"_L1;
constexpr auto kAlbumForEachFolder = "IS_ALBUM_FOR_EACH_FOLDER"_L1;
constexpr auto kKeepDeletedPhotos = "IS_KEEP_DELETED_PHOTOS"_L1;
constexpr auto kThumbnailLevel = "IS_THUMBNAIL_LEVEL"_L1;
constexpr auto kLastBackupFolder = "IS_LAST_BACKUP_FOLDER"_L1;
constexpr auto kRemoveFromFavoritesWarning = "IS_REMOVE_FROM_FAVORITES_WARNING"_L1;
constexpr auto kRemoveFromAlbumWarning = "IS_REMOVE_FROM_ALBUM_WARNING"_L1;
constexpr auto kRemoveAlbumWarning = "IS_REMOVE_ALBUM_WARNING"_L1;
constexpr auto kDeleteFilesWarning = "IS_DELETE_FILES_WARNING"_L1;
constexpr auto kSlideshowLoop = "IS_SLIDESHOW_LOOP"_L1;
constexpr auto kSlideshowDurationIndex = "IS_SLIDESHOW_DURATION_INDEX"_L1;
constexpr auto kWindowFrame = "IS_WINDOW_FRAME"_L1;
constexpr auto kWindowMaximized = "IS_WINDOW_MAXIMIZED"_L1;
constexpr auto kLockOnSessionLock = "IS_LOCK_ON_SESSION_LOCK"_L1;
constexpr auto kIdleLockMinutes = "IS_IDLE_LOCK_MINUTES"_L1;
constexpr auto kHidePhotosWhenInactive = "IS_HIDE_PHOTOS_WHEN_INACTIVE"_L1;
constexpr int kMinutesPerDay = 24 * 60;

// The signal goes out last, so a slot that reads the setting back gets the new value. It is sent
// even when the value equals the old one.
void store(QLatin1StringView key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    emit ISUserSettingNotifier::instance()->settingChanged(QString(key));
}

// Gives an invalid QVariant for a key that was never stored; the getters rely on that to tell
// "absent" from "stored as 0 or false".
QVariant load(QLatin1StringView key)
{
    return QSettings().value(key);
}

// The settings file keeps every value as text; a text that is not a number is 0.
double numberFrom(const QVariant &value)
{
    // A real bool would become the text "true" below, which is no number and would count as 0.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// Whole numbers are parsed directly, because a double is exact only up to 2^53; other texts go
// through numberFrom and lose their fraction towards zero.
qint64 integerFrom(const QVariant &value)
{
    bool ok = false;
    const qint64 integer = value.toString().trimmed().toLongLong(&ok);
    if (ok)
        return integer;
    // "2.7" counts as 2; the clamp keeps the conversion defined.
    return static_cast<qint64>(std::clamp(numberFrom(value), -9.0e18, 9.0e18));
}

// The default applies only to a missing key. Stored text is true for "true", "yes" or a non-zero
// number, so "2" is true, while "no" or "abc" is false even where the default is true.
bool boolFrom(const QVariant &value, bool absent)
{
    if (!value.isValid())
        return absent;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
        text.compare(u"yes"_s, Qt::CaseInsensitive) == 0)
        return true;
    return numberFrom(value) != 0.0;
}

int intFrom(const QVariant &value, int absent)
{
    if (!value.isValid())
        return absent;
    // Clamping before the cast keeps large values from wrapping: "3000000000" gives 2147483647.
    return static_cast<int>(std::clamp<qint64>(integerFrom(value), INT_MIN, INT_MAX));
}

// On only when the stored text equals the digest of "1" exactly; a missing key, or a plain "1" or
// "true", reads as off.
bool lockFlag(QLatin1StringView key)
{
    // Without a digest there is nothing to compare with, and off is the safe reading.
    const QString on = ISUserSetting::securityTRUE();
    const QVariant value = load(key);
    return !on.isEmpty() && value.isValid() && value.toString() == on;
}

void setLockFlag(QLatin1StringView key, bool lock)
{
    store(key, lock ? ISUserSetting::securityTRUE() : ISUserSetting::securityFALSE());
}

} // namespace

int ISUserSetting::securityLevel()
{
    // Any non-zero integer reads as level 1, so 5 and -3 give 1; "0.4" is cut to 0 first and gives
    // 0.
    return intFrom(load(kSecurityLevel), 0) != 0 ? 1 : 0;
}

void ISUserSetting::setSecurityLevel(int level)
{
    store(kSecurityLevel, level);
}

bool ISUserSetting::lockScreenOnAppHidden()
{
    return lockFlag(kLockOnAppHidden);
}

void ISUserSetting::setLockScreenOnAppHidden(bool lock)
{
    setLockFlag(kLockOnAppHidden, lock);
}

bool ISUserSetting::lockScreenOnWinMinimize()
{
    return lockFlag(kLockOnWinMinimize);
}

void ISUserSetting::setLockScreenOnWinMinimize(bool lock)
{
    setLockFlag(kLockOnWinMinimize, lock);
}

bool ISUserSetting::lockScreenOnSessionLock()
{
    return boolFrom(load(kLockOnSessionLock), true);
}

void ISUserSetting::setLockScreenOnSessionLock(bool lock)
{
    store(kLockOnSessionLock, lock);
}

int ISUserSetting::idleLockMinutes()
{
    const int minutes = intFrom(load(kIdleLockMinutes), 0);
    // A stored value outside 1 to 1440 reads as 0 and is not pulled to the nearest bound, unlike
    // in the setter: a stored 1441 gives 0, but setting 1441 stores 1440.
    return minutes > 0 && minutes <= kMinutesPerDay ? minutes : 0;
}

void ISUserSetting::setIdleLockMinutes(int minutes)
{
    store(kIdleLockMinutes, std::clamp(minutes, 0, kMinutesPerDay));
}

QList<int> ISUserSetting::idleLockChoices()
{
    // Each choice lies within the setter's range and is stored unchanged. The stored value need
    // not be one of them: 7 is kept too.
    return {0, 1, 5, 15, 30, 60};
}

bool ISUserSetting::hidePhotosWhenInactive()
{
    return boolFrom(load(kHidePhotosWhenInactive), false);
}

void ISUserSetting::setHidePhotosWhenInactive(bool hide)
{
    store(kHidePhotosWhenInactive, hide);
}

bool ISUserSetting::isIncludeSubfolders()
{
    return boolFrom(load(kIncludeSubfolders), false);
}

void ISUserSetting::setIncludeSubfolders(bool include)
{
    store(kIncludeSubfolders, include);
}

QString ISUserSetting::lastBackupFolder()
{
    return load(kLastBackupFolder).toString();
}

void ISUserSetting::setLastBackupFolder(const QString &folder)
{
    store(kLastBackupFolder, folder);
}

bool ISUserSetting::isAlbumForEachFolder()
{
    return boolFrom(load(kAlbumForEachFolder), false);
}

void ISUserSetting::setAlbumForEachFolder(bool make)
{
    store(kAlbumForEachFolder, make);
}

bool ISUserSetting::keepDeletedPhotos()
{
    return boolFrom(load(kKeepDeletedPhotos), true);
}

void ISUserSetting::setKeepDeletedPhotos(bool keep)
{
    store(kKeepDeletedPhotos, keep);
}

double ISUserSetting::thumbnailLevel()
{
    const QVariant value = load(kThumbnailLevel);
    if (!value.isValid())
        return 0.5;
    // Narrowing to float rounds the value, so a stored 0.1 comes back as about 0.100000001;
    // compare with a tolerance. No range is enforced.
    return static_cast<double>(static_cast<float>(numberFrom(value)));
}

void ISUserSetting::setThumbnailLevel(double level)
{
    store(kThumbnailLevel, level);
}

bool ISUserSetting::isShowRemoveFromFavoritesMessage()
{
    return boolFrom(load(kRemoveFromFavoritesWarning), true);
}

void ISUserSetting::setShowRemoveFromFavoritesMessage(bool show)
{
    store(kRemoveFromFavoritesWarning, show);
}

bool ISUserSetting::isShowRemoveFromAlbumMessage()
{
    return boolFrom(load(kRemoveFromAlbumWarning), true);
}

void ISUserSetting::setShowRemoveFromAlbumMessage(bool show)
{
    store(kRemoveFromAlbumWarning, show);
}

bool ISUserSetting::isShowRemoveAlbumMessage()
{
    return boolFrom(load(kRemoveAlbumWarning), true);
}

void ISUserSetting::setShowRemoveAlbumMessage(bool show)
{
    store(kRemoveAlbumWarning, show);
}

bool ISUserSetting::isShowDeleteFileMessage()
{
    return boolFrom(load(kDeleteFilesWarning), true);
}

void ISUserSetting::setShowDeleteFileMessage(bool show)
{
    store(kDeleteFilesWarning, show);
}

bool ISUserSetting::isSlideshowLoop()
{
    return boolFrom(load(kSlideshowLoop), true);
}

void ISUserSetting::setSlideshowLoop(bool loop)
{
    store(kSlideshowLoop, loop);
}

int ISUserSetting::slideshowDurationIndex()
{
    // The default 1 means 1.0 in slideDurationByIndex. The index is not range-checked here; that
    // function handles one out of range.
    return intFrom(load(kSlideshowDurationIndex), 1);
}

void ISUserSetting::setSlideshowDurationIndex(int index)
{
    store(kSlideshowDurationIndex, index);
}

double ISUserSetting::slideDurationByIndex(int index)
{
    if (index < 0 || index > 9)
        return 1.0;
    // Index 0 gives 0.5, index 3 gives 2.0 and index 9 gives 5.0; an index outside 0 to 9 gets the
    // same 1.0 as index 1.
    return 0.5 * (index + 1);
}

// Hashes the UTF-8 bytes and returns 32 lower-case hex digits, or an empty string when OpenSSL
// cannot compute the digest, which lockFlag checks for.
QString ISUserSetting::md5(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_md5(),
                   nullptr) != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length)).toHex());
}

QString ISUserSetting::security(qint64 value)
{
    // The digest is taken over the decimal text, so 1 is hashed as the single character "1".
    return md5(QString::number(value));
}

QString ISUserSetting::securityTRUE()
{
    // Computed on the first call and kept for the life of the process; initialising a local static
    // is thread-safe.
    static const QString digest = security(1);
    return digest;
}

QString ISUserSetting::securityFALSE()
{
    static const QString digest = security(0);
    return digest;
}

QRect ISUserSetting::windowFrame()
{
    const QVariant value = load(kWindowFrame);
    // A missing or unconvertible value gives a null QRect, which the caller can detect with
    // isNull().
    return value.canConvert<QRect>() ? value.toRect() : QRect();
}

bool ISUserSetting::isWindowMaximized()
{
    return boolFrom(load(kWindowMaximized), false);
}

void ISUserSetting::setWindowFrame(const QRect &frame, bool maximized)
{
    // Both keys go through one QSettings object and one sync, so frame and state are written
    // together; bypassing store() means settingChanged is not emitted for either.
    QSettings settings;
    settings.setValue(kWindowFrame, frame);
    settings.setValue(kWindowMaximized, maximized);
    settings.sync();
}
