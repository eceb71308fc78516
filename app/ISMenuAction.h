#pragma once

#include <QAction>
#include <QVariant>

// The command a main-menu item sends. The window and the library host decide by it whether an
// item is enabled and what it does; the sort items carry their sort order in QAction::data().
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
    // Window commands.
    Lock,
    MenuHelp,
    MenuFAQ,
    MenuCCS,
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
