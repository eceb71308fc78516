#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The user's preferences, read from and written to the per-user settings file of the
// application (QSettings with the application's organisation and name). Class operations only;
// each setter writes its value and flushes the file at once so that a change survives a crash.
//
// The two locking flags are not stored as booleans but as the MD5 digest of "1" or "0"; any
// other stored text reads as off.
//
// Every setter also tells ISUserSettingNotifier, so that open windows follow a change.
//
// Callable from any thread (each call uses its own QSettings object).
class ISUserSetting
{
public:
    ISUserSetting() = delete;

    // Password re-entry level: 0 normal, 1 asked again before sensitive commands.
    static int securityLevel();
    static void setSecurityLevel(int level);

    static bool lockScreenOnAppHidden();
    static void setLockScreenOnAppHidden(bool lock);
    static bool lockScreenOnWinMinimize();
    static void setLockScreenOnWinMinimize(bool lock);
    // Lock when the desktop's session locks, its screen saver starts or the computer goes to
    // sleep. On unless turned off.
    static bool lockScreenOnSessionLock();
    static void setLockScreenOnSessionLock(bool lock);
    // Minutes without input in the application's windows after which the vault locks; 0 is
    // never (the default). Any whole number from 1 to a day counts; the preferences offer
    // idleLockChoices().
    static int idleLockMinutes();
    static void setIdleLockMinutes(int minutes);
    static QList<int> idleLockChoices();
    // Cover the library while the application is not the active one. Off unless turned on.
    static bool hidePhotosWhenInactive();
    static void setHidePhotosWhenInactive(bool hide);

    static bool isIncludeSubfolders();
    static void setIncludeSubfolders(bool include);
    // The import makes an album of each folder it imports from. Off unless turned on.
    static bool isAlbumForEachFolder();
    static void setAlbumForEachFolder(bool make);

    // Deleting moves photos to Recently Deleted, where they stay for some days before they
    // leave the vault. On unless turned off.
    static bool keepDeletedPhotos();
    static void setKeepDeletedPhotos(bool keep);

    // The folder the last backup went to; empty when there was none.
    static QString lastBackupFolder();
    static void setLastBackupFolder(const QString &folder);

    // Zoom of the thumbnail grid; read back through single precision.
    static double thumbnailLevel();
    static void setThumbnailLevel(double level);

    // The main window's normal frame on the desktop and whether it was maximised; an empty
    // rectangle when none was kept.
    static QRect windowFrame();
    static bool isWindowMaximized();
    static void setWindowFrame(const QRect &frame, bool maximized);

    static bool isShowRemoveFromFavoritesMessage();
    static void setShowRemoveFromFavoritesMessage(bool show);
    static bool isShowRemoveFromAlbumMessage();
    static void setShowRemoveFromAlbumMessage(bool show);
    static bool isShowRemoveAlbumMessage();
    static void setShowRemoveAlbumMessage(bool show);
    static bool isShowDeleteFileMessage();
    static void setShowDeleteFileMessage(bool show);

    static bool isSlideshowLoop();
    static void setSlideshowLoop(bool loop);
    static int slideshowDurationIndex();
    static void setSlideshowDurationIndex(int index);

    // Seconds between slides for a duration index; 1.0 for an index outside 0 to 9.
    static double slideDurationByIndex(int index);

    // Lower-case hexadecimal MD5 digest (32 characters) of the text's UTF-8 bytes.
    static QString md5(const QString &text);
    // md5 of the decimal text of the value.
    static QString security(qint64 value);
    static QString securityTRUE();
    static QString securityFALSE();
};
