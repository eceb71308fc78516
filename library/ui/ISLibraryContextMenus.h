#pragma once

#include "platform/ISMenuAction.h"

#include <QString>

class QMenu;
class QWidget;
class ISLibraryViewController;

// The library view's menus: the grid's context menus for an item and for the background, per
// source, and the albums' and sort orders' submenus. Commands are the command center's own
// actions, so a context item is the menu bar's item and the button's action, enabled as the
// context says; only the per-album and per-order items are made here. Each menu is new, owned
// by the parent given. The view owns this; main thread only.
class ISLibraryContextMenus
{
public:
    explicit ISLibraryContextMenus(ISLibraryViewController *view) : m_view(view) {}

    QMenu *itemMenu(int sourceType, const QString &albumID, QWidget *parent) const;
    QMenu *backgroundMenu(int sourceType, QWidget *parent) const;
    // One item per album of the store except `excludedAlbumID`; a context menu ends with a new
    // album item, after a separator when there are albums.
    QMenu *albumMenu(const QString &excludedAlbumID, bool isMainMenu, QWidget *parent) const;
    void fillAlbumMenu(QMenu *menu, const QString &excludedAlbumID, bool isMainMenu) const;
    // The four sort orders, the current one ticked.
    QMenu *orderMenu(QWidget *parent) const;

private:
    void addCommand(QMenu *menu, ISMenuAction command) const;
    // Add to Favorites, or Remove when every selected photo is a favorite.
    void addFavoriteCommand(QMenu *menu) const;
    void addAlbumSubmenu(QMenu *menu, const QString &excludedAlbumID) const;
    void addOrderSubmenu(QMenu *menu) const;

    ISLibraryViewController *m_view;
};
