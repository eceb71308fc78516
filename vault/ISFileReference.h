#pragma once

#include <QString>

// How a record names its vault files: by the file name under the vault folder's payload or
// thumbnail folder, so that a vault folder copied to another place keeps its photos. Records of
// older vaults hold absolute paths; one that is not inside the current folder resolves by its file
// name there. Any thread.
class ISFileReference
{
public:
    // The current vault folder (ISVaultFolders::vaultFolder), read once and kept until the data
    // location changes: records resolve their files under it.
    static QString vaultFolder();
    // Called whenever the recorded data location changes.
    static void forgetVaultFolder();
    // A file of a record under the open vault folder's "ISF.package" or "IST.package".
    static QString payloadFile(const QString &reference);
    static QString thumbnailFile(const QString &reference);

    // The stored form of a vault file's path: its file name. A null path stays null.
    static QString stored(const QString &path);
    // The absolute path a stored reference names under the package folder ("…/ISF.package").
    // A null reference stays null; an absolute path inside the folder is answered as it is.
    static QString resolved(const QString &reference, const QString &packageFolder);
    // As resolved, under `vaultFolder`'s package folder `package` ("ISF.package"), the package
    // folder's path made only for a reference that is not in its stored form.
    static QString resolvedUnder(const QString &reference, const QString &vaultFolder,
                                 QStringView package);
    // True when the reference is already in its stored form.
    static bool isStoredForm(const QString &reference);
};
