#pragma once

#include <QAction>
#include <QVariant>

// The command an action sends, from the menu bar, a context menu, a button or a key. The command
// tables give each its rule and its run by this value; the sort actions carry their sort order in
// QAction::data(). Qt GUI only, so core code and tests can use
// it.
enum class ISMenuAction
{
    None,
    // Library commands: routed to the library host.
    Import,
    NewAlbum,
    AddToAlbum,
    OrderBy,
    ZoomIn,
    ZoomOut,
    ZoomActual,
    ZoomFit,
    RotateLeft,
    RotateRight,
    PlaySlideshow,
    SelectAll,
    // Library view commands: its buttons, context menus and keys.
    OpenMediaObject,
    AddToFavorite,
    RemoveFromFavorite,
    RemoveFromAlbum,
    Delete,
    DeleteFromFavorite,
    DeleteAlbum,
    Restore,
    DeleteNow,
    Export,
    Mail,
    // Window commands.
    Lock,
    CheckVault,
    BackUpVault,
    MenuHelp,
    MenuFAQ,
    MenuCCS,
    KeyboardShortcuts,
    Minimize,
    Zoom,
    // Application commands.
    About,
    ShowPreference,
    Hide,
    Quit,
};

namespace ISMenuActions {

inline constexpr char kProperty[] = "hf_menuAction";

inline void setMenuAction(QAction *item, ISMenuAction action)
{
    item->setProperty(kProperty, QVariant::fromValue(static_cast<int>(action)));
}

inline ISMenuAction menuAction(const QAction *item)
{
    if (!item)
        return ISMenuAction::None;
    bool ok = false;
    const int value = item->property(kProperty).toInt(&ok);
    return ok ? static_cast<ISMenuAction>(value) : ISMenuAction::None;
}

} // namespace ISMenuActions
