#pragma once

#include <QtGlobal>

#include <optional>

// What the library asks before it deletes or removes, chosen by the source shown, whether the
// photos' files are to leave the vault, and how many items are concerned: the string keys of the
// alert and the setting that lets the user turn that question off. Plain values, no widgets.
// The settings are the user's (ISUserSetting); any thread may read them.
struct ISLibraryConfirmation
{
    // The do-not-show-again settings.
    enum class Setting
    {
        DeleteFiles,
        RemoveFromFavorites,
        RemoveAlbums,
        RemoveFromAlbum,
    };

    const char *messageKey = nullptr;
    const char *buttonKey = nullptr;
    const char *informativeKey = nullptr;
    Setting setting = Setting::DeleteFiles;

    // The question for `count` items of a source type (0 all photos, 1 favorites, 2 the albums
    // section, 3 one album, 4 Recently Deleted); none for any other type. In the albums section the
    // files never go: the flag is taken as false there.
    static std::optional<ISLibraryConfirmation> forDeletion(int sourceType, bool removeFiles,
                                                            qsizetype count);
    // The question before the sidebar removes one album.
    static ISLibraryConfirmation forAlbumRemoval();

    static bool isShown(Setting setting);
    static void setShown(Setting setting, bool shown);
};
