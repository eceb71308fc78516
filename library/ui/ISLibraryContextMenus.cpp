/*
 * Puts together the library view's pop-up menus, choosing the entries by source type. Most entries
 * are actions borrowed from the view's command center, so their enabled state is kept there;
 * album, sort order and some New Album items are made on the spot and call the view directly.
 * Submenus get the menu that holds them as parent and are deleted with it. The album list and the
 * ticked order are read while a menu is being built, so a menu shows the state of that moment.
 */
#include "library/ui/ISLibraryContextMenus.h"

#include "catalogue/ISAlbum.h"
#include "catalogue/ISDataCenter.h"
#include "library/ISLibraryContext.h"
#include "library/ISLibraryLoader.h"
#include "library/ui/ISLibraryViewController.h"
#include "platform/ISCommandCenter.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

using namespace Qt::StringLiterals;

namespace {

// A menu shows '&' as a mnemonic marker; an album's name is shown as it is.
QString menuTitle(const QString &name)
{
    // An album called "R&D" becomes "R&&D" here and is drawn as "R&D"; unescaped, the D would be
    // taken as the mnemonic. replace() changes the string in place, hence the copy.
    QString title = name;
    return title.replace(u'&', u"&&"_s);
}

} // namespace

// Without a center, or when it has no action for the command, the entry is left out. The menu does
// not take ownership of the action, so deleting the menu leaves the center's action intact.
void ISLibraryContextMenus::addCommand(QMenu *menu, ISMenuAction command) const
{
    const ISCommandCenter *commands = m_view->commandCenter();
    if (QAction *item = commands ? commands->action(command) : nullptr)
        menu->addAction(item);
}

void ISLibraryContextMenus::addFavoriteCommand(QMenu *menu) const
{
    // Without a context the choice falls to AddToFavorite.
    const ISLibraryContext *context = m_view->context();
    addCommand(menu, context && context->isEverySelectedFavorite()
                         ? ISMenuAction::RemoveFromFavorite
                         : ISMenuAction::AddToFavorite);
}

// The submenu needs `menu` as its parent, because QMenu::addMenu() does not take ownership.
// Passing false for isMainMenu gives it the closing New Album item.
void ISLibraryContextMenus::addAlbumSubmenu(QMenu *menu, const QString &excludedAlbumID) const
{
    QMenu *albums = albumMenu(excludedAlbumID, false, menu);
    albums->setTitle(qtTrId("IDS_ADD_TO_ALBUM"));
    albums->setObjectName(u"albumMenu"_s);
    menu->addMenu(albums);
}

void ISLibraryContextMenus::addOrderSubmenu(QMenu *menu) const
{
    QMenu *orders = orderMenu(menu);
    orders->setTitle(qtTrId("IDS_ORDER_BY"));
    menu->addMenu(orders);
}

// `albumID` matters only for AlbumSource, where it keeps the open album out of its own Add to
// Album list. An unknown source type gives an empty menu, not null.
QMenu *ISLibraryContextMenus::itemMenu(int sourceType, const QString &albumID,
                                       QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"itemContextMenu"_s);
    switch (sourceType) {
    case ISLibraryLoader::AllMediaSource:
        addCommand(menu, ISMenuAction::OpenMediaObject);
        menu->addSeparator();
        addAlbumSubmenu(menu, QString());
        addFavoriteCommand(menu);
        menu->addSeparator();
        addCommand(menu, ISMenuAction::Delete);
        menu->addSeparator();
        addOrderSubmenu(menu);
        break;
    case ISLibraryLoader::FavoritesSource:
        addCommand(menu, ISMenuAction::OpenMediaObject);
        menu->addSeparator();
        addAlbumSubmenu(menu, QString());
        menu->addSeparator();
        addCommand(menu, ISMenuAction::RemoveFromFavorite);
        menu->addSeparator();
        // Deleting has its own command here, whose rule is enabled in Favorites only.
        addCommand(menu, ISMenuAction::DeleteFromFavorite);
        menu->addSeparator();
        addOrderSubmenu(menu);
        break;
    case ISLibraryLoader::AllAlbumsSource:
        addCommand(menu, ISMenuAction::DeleteAlbum);
        break;
    case ISLibraryLoader::RecentlyDeletedSource:
        addCommand(menu, ISMenuAction::Restore);
        menu->addSeparator();
        addCommand(menu, ISMenuAction::DeleteNow);
        menu->addSeparator();
        addOrderSubmenu(menu);
        break;
    case ISLibraryLoader::AlbumSource:
        addCommand(menu, ISMenuAction::OpenMediaObject);
        menu->addSeparator();
        addAlbumSubmenu(menu, albumID);
        addCommand(menu, ISMenuAction::RemoveFromAlbum);
        menu->addSeparator();
        addFavoriteCommand(menu);
        menu->addSeparator();
        addCommand(menu, ISMenuAction::Delete);
        menu->addSeparator();
        addOrderSubmenu(menu);
        break;
    default:
        break;
    }
    return menu;
}

QMenu *ISLibraryContextMenus::backgroundMenu(int sourceType, QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"backgroundContextMenu"_s);
    switch (sourceType) {
    case ISLibraryLoader::AllMediaSource:
    case ISLibraryLoader::FavoritesSource:
    case ISLibraryLoader::AlbumSource:
    case ISLibraryLoader::RecentlyDeletedSource:
        addOrderSubmenu(menu);
        break;
    case ISLibraryLoader::AllAlbumsSource: {
        // Made here instead of taken from the center, so the center's rule does not govern whether
        // it is enabled.
        QAction *item = menu->addAction(qtTrId("IDS_NEW_ALBUM"));
        ISMenuActions::setMenuAction(item, ISMenuAction::NewAlbum);
        // The local copy lets the lambda capture the view pointer and not `this`, so the menu does
        // not depend on this object. With the view as the connection's receiver, the connection
        // ends when the view is destroyed.
        ISLibraryViewController *view = m_view;
        QObject::connect(item, &QAction::triggered, view, [view, item] { view->newAlbum(item); });
        break;
    }
    default:
        break;
    }
    return menu;
}

QMenu *ISLibraryContextMenus::albumMenu(const QString &excludedAlbumID, bool isMainMenu,
                                        QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    fillAlbumMenu(menu, excludedAlbumID, isMainMenu);
    return menu;
}

// Appends to whatever the menu already holds, so a caller filling the same menu again has to clear
// it first.
void ISLibraryContextMenus::fillAlbumMenu(QMenu *menu, const QString &excludedAlbumID,
                                          bool isMainMenu) const
{
    ISLibraryViewController *view = m_view;
    bool any = false;
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    const QList<ISAlbum *> albums =
        center->queryAlbums(QString(), center->mainManagedObjectContext());
    for (const ISAlbum *album : albums) {
        if (album->albumID() == excludedAlbumID)
            continue;
        QAction *item = menu->addAction(menuTitle(album->albumName()));
        ISMenuActions::setMenuAction(item, ISMenuAction::AddToAlbum);
        // The ID travels on the action, which is what addToAlbum() receives when the item is
        // chosen.
        item->setData(album->albumID());
        // Read once, as the item is made; a menu kept for longer must be refilled to follow the
        // selection.
        item->setEnabled(view->canAddToAlbum());
        QObject::connect(item, &QAction::triggered, view, [view, item] { view->addToAlbum(item); });
        any = true;
    }
    if (isMainMenu)
        return;
    // If the store's only album is the excluded one, no item was added, and the menu is just New
    // Album without a separator above it.
    if (any)
        menu->addSeparator();
    QAction *item = menu->addAction(qtTrId("IDS_NEW_ALBUM"));
    ISMenuActions::setMenuAction(item, ISMenuAction::NewAlbum);
    QObject::connect(item, &QAction::triggered, view, [view, item] { view->newAlbum(item); });
}

QMenu *ISLibraryContextMenus::orderMenu(QWidget *parent) const
{
    ISLibraryViewController *view = m_view;
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"orderMenu"_s);
    const char *const keys[] = {"IDS_FILE_NAME", "IDS_FILE_DATE", "IDS_FILE_TYPE", "IDS_FILE_SIZE"};
    // One of the four, marked as the menu bar's View > Sort By marks it.
    auto *modes = new QActionGroup(menu);
    // The loop index is title position, data and order mode at once: with orderMode() at 1, the
    // IDS_FILE_DATE item is ticked. Ticking an item here does not sort, because setChecked() does
    // not emit triggered().
    for (int mode = 0; mode < 4; ++mode) {
        QAction *item = menu->addAction(qtTrId(keys[mode]));
        modes->addAction(item);
        ISMenuActions::setMenuAction(item, ISMenuAction::OrderBy);
        item->setData(mode);
        item->setCheckable(true);
        item->setChecked(mode == view->orderMode());
        QObject::connect(item, &QAction::triggered, view, [view, item] { view->orderBy(item); });
    }
    return menu;
}
