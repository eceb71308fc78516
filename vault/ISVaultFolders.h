#pragma once

#include "platform/ISError.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where the vault keeps its files: the support folder (key file, configuration), the vault
// folder under the data location with its payload and thumbnail folders, marking a new vault
// folder, and recording a folder the user chose.
//
// Stateless; any thread may call it (the import's workers ask for the folders). Creating a folder
// that already exists is harmless, so concurrent first calls are too.
class ISVaultFolders
{
public:
    // --- Support folder ---

    // $XDG_CONFIG_HOME/<bundle identifier>; not created.
    static QString applicationFilesDirectory();
    // Path of the named file in the support folder; the folder is created (mode 0700) first when
    // missing. Errors of the creation are ignored: writes there then fail.
    static QString userStorage(const QString &fileName);

    // --- Vault folder ---

    // The folder that holds the vault folder: the parent of a vault folder opened where it is
    // (setVaultFolder), else the one recorded by setDataLocation() once the vault has moved
    // there, else $XDG_DATA_HOME.
    static QString dataLocation();
    // The vault folder's place, not created: the folder recorded by setVaultFolder(), else
    // dataLocation()/<bundle identifier>.
    static QString vaultFolder();
    // $XDG_DATA_HOME/<bundle identifier>, where a vault lives when nothing else is recorded.
    static QString defaultVaultFolder();
    // The vault folder recorded by setVaultFolder(); empty when none (or no absolute path) is.
    static QString recordedVaultFolder();
    // The folder recorded by setDataLocation(); empty when none (or no absolute path) is.
    static QString recordedDataLocation();
    // The vault folder, created (mode 0700) and marked when missing; empty when it cannot be
    // created (for instance when a file is in the way).
    static QString databaseFilesDirectory();
    // The payload folder "ISF.package" inside the vault folder, created on demand. The path is
    // answered even when creation failed; writes there then fail.
    static QString encryptedFileDirectory();
    // The thumbnail folder "IST.package", likewise.
    static QString encryptedThumbnailDirectory();
    // Marks (true) or unmarks (false) a folder as a vault folder: a ".directory" file giving it
    // the application's icon. A failure is logged and otherwise ignored.
    static void setBundleBit(bool flag, const QString &path);
    // Renames the vault folder, unchanged, to "<name>.old-<date and time>" beside it, so that a
    // new vault can start while the old one is kept: it is never deleted. The new name; empty
    // with a message when it could not be renamed (nothing there is no failure: the answer is
    // then empty and the message too).
    // Another folder may be given in place of the vault folder.
    static QString moveVaultFolderAside(QString *error, const QString &folder = QString());

    // --- A folder the user chose ---

    // Records a folder the user chose: its bookmark, "IS_DATA_LOCATION", and a marked vault
    // folder inside it. From then on dataLocation() answers it, so it is called only once the
    // vault is there (ISVaultMover). False with a message when the folder cannot be recorded or
    // the vault folder inside it cannot be made.
    [[nodiscard]] static bool setDataLocation(const QString &folderPath, QString *error);
    // Records a vault folder of any name to be used where it is (a backup, a copy from another
    // computer), in place of a recorded data location ("IS_VAULT_FOLDER"). False with a
    // VaultNotRecorded error (ISVaultErrors.h) when the settings cannot be written.
    [[nodiscard]] static bool setVaultFolder(const QString &vaultFolderPath, ISError *error);
    // Puts back what recordedDataLocation() and recordedVaultFolder() answered before (empty: no
    // record), after a move or a switch that did not complete. False with a message when the
    // settings cannot be written.
    [[nodiscard]] static bool restoreDataLocation(const QString &recordedFolder, QString *error,
                                                  const QString &recordedVaultFolder = QString());
    // Makes and stores the bookmark of the path; sets error when that fails.
    static void bookmarkDataWithPath(const QString &path, bool isDirectory, QString *error);
    // The bookmark data of the path (the path's UTF-8 bytes), stored in the user settings under
    // bookmarkSettingsKey(path) and flushed; none with a message when the item is missing (or
    // not a folder when one is asked for) or the settings cannot be written.
    [[nodiscard]] static std::optional<QByteArray> saveBookmark(const QString &path, QString *error,
                                                                bool isDirectory = true);
    // The settings key of a path's bookmark: the path with '%', '/' and '\' percent-encoded, so
    // that the settings do not split it into groups.
    static QString bookmarkSettingsKey(const QString &path);
};
