/*
 * Builds the rows that tie each library command to its title, shortcuts, enabled rule and handler.
 * The rules read the context afresh at each call, so rows built once follow later changes of lock,
 * source, selection and screen. The handlers look up the host or the library view only when they
 * run, through the functions in Targets. install() then hands a center the rows for those commands
 * it had no action for beforehand.
 */
#include "library/ui/ISLibraryCommands.h"

#include "library/ISLibraryContext.h"
#include "library/ISLibraryLoader.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"

namespace {

using Command = ISCommandCenter::Command;
using HostMethod = void (ISLibraryController::*)(QAction *);
using ViewMethod = void (ISLibraryViewController::*)(QAction *);

// The title is looked up here, once, so it stays in the language loaded when the row is built.
// Fields that have no parameter, such as data and checkable, keep their defaults until the caller
// sets them, as the sort rows do.
Command row(ISMenuAction command, const char *titleKey, QList<QKeySequence> shortcuts,
            ISCommandCenter::Rule enabled, ISCommandCenter::Handler run)
{
    Command result;
    result.command = command;
    result.title = qtTrId(titleKey);
    result.shortcuts = std::move(shortcuts);
    result.enabled = std::move(enabled);
    result.run = std::move(run);
    return result;
}

} // namespace

// Looks at selection and source alone; the lock and the preview are left to the caller, as the
// `photos` rule below does. Three items selected in an album give true, three selected in Recently
// Deleted give false.
bool ISLibraryCommands::arePhotosSelected(const ISLibraryContext &context)
{
    // In the albums section the selected identifiers are albums, never photos; photos in
    // Recently Deleted can only be restored or deleted for good.
    const int type = context.sourceType();
    return context.hasSelection() && type != ISLibraryLoader::AllAlbumsSource &&
           type != ISLibraryLoader::RecentlyDeletedSource;
}

// The rules capture the bare context pointer and use it without a check, so it must not be null
// when a rule is called. Targets is copied into the handlers, so a caller may pass a temporary.
QList<ISCommandCenter::Command> ISLibraryCommands::commands(const ISLibraryContext *context,
                                                            const Targets &targets)
{
    const ISLibraryContext *c = context;
    // A library command sent to the host, which routes it to the screen that shows; without a
    // host, to the library view (or nowhere, for the preview's commands).
    const auto routed = [targets](HostMethod onHost, ViewMethod onView = nullptr) {
        // The inner lambda copies what it needs, because the arguments of `routed` are gone when
        // the command runs. A host wins over a view when both are there. The host method must be
        // given; the view method may be null, and then the command does nothing without a host, as
        // with zoom and rotation.
        return [targets, onHost, onView](QAction *sender) {
            if (ISLibraryController *host = targets.host ? targets.host() : nullptr)
                (host->*onHost)(sender);
            else if (ISLibraryViewController *view = targets.view ? targets.view() : nullptr;
                     view && onView)
                (view->*onView)(sender);
        };
    };
    // One of the grid's commands, sent to the library view.
    const auto onView = [targets](ViewMethod method) {
        // Goes past the host even when there is one. That fits the rows using it, since their
        // rules hold only while the preview is not showing.
        return [targets, method](QAction *sender) {
            if (ISLibraryViewController *view = targets.view ? targets.view() : nullptr)
                (view->*method)(sender);
        };
    };
    // This rule and the next are never true together, and both are false while locked. Each row's
    // rule includes the lock check, so locking disables the whole table.
    const auto library = [c] { return !c->isLocked() && !c->isPreviewActive(); };
    const auto preview = [c] { return !c->isLocked() && c->isPreviewActive(); };
    const auto type = [c] { return c->sourceType(); };
    // The grid's commands act on its selection, in the sources that have them.
    const auto selectedIn = [c, library](std::initializer_list<int> types) {
        // The array behind an initializer_list ends with the call that made it, so the list is
        // copied for the rule that lives on. An empty list means no limit on the source.
        const QList<int> sources(types);
        return [c, library, sources] {
            return library() && c->hasSelection() &&
                   (sources.isEmpty() || sources.contains(c->sourceType()));
        };
    };
    const auto photos = [c, library] { return library() && arePhotosSelected(*c); };

    QList<Command> rows;
    // Only an import already running blocks this on the unlocked library screen; other busy work,
    // such as Upgrading, does not.
    rows.append(row(
        ISMenuAction::Import, "IDS_ADD_PHOTOS", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
        [c, library] { return library() && !c->isBusy(ISLibraryContext::Importing); },
        routed(&ISLibraryController::import,
               static_cast<ViewMethod>(&ISLibraryViewController::import))));
    // The grid's; a text field with the keyboard keeps Ctrl+A for its own text.
    rows.append(row(
        ISMenuAction::SelectAll, "IDS_MENU_SELECT_ALL", {QKeySequence(QKeySequence::SelectAll)},
        [c, library] { return library() && c->itemCount() > 0 && !c->isLoading(); },
        routed(&ISLibraryController::selectAll, &ISLibraryViewController::selectAll)));
    // The preview sorts its own list; the albums section keeps its albums in the store's order.
    const char *const sortKeys[] = {"IDS_FILE_NAME", "IDS_FILE_DATE", "IDS_FILE_TYPE",
                                    "IDS_FILE_SIZE"};
    // The four rows share one command, and only data tells them apart: order 2 gives the
    // IDS_FILE_TYPE title with data 2. ISLibraryContextMenus::orderMenu() uses the same titles
    // with the same numbers, so the two lists must change together.
    for (int order = 0; order < 4; ++order) {
        Command sort = row(
            ISMenuAction::OrderBy, sortKeys[order], {},
            [c, type] {
                return !c->isLocked() &&
                       (c->isPreviewActive() || type() != ISLibraryLoader::AllAlbumsSource);
            },
            routed(&ISLibraryController::orderBy, &ISLibraryViewController::orderBy));
        sort.data = order;
        sort.checkable = true;
        rows.append(sort);
    }
    rows.append(row(ISMenuAction::ZoomActual, "IDS_MENU_ACTUALSIZE",
                    {QKeySequence(Qt::CTRL | Qt::Key_0)}, preview,
                    routed(&ISLibraryController::zoomActual)));
    rows.append(row(ISMenuAction::ZoomFit, "IDS_MENU_FITIN", {QKeySequence(Qt::CTRL | Qt::Key_9)},
                    preview, routed(&ISLibraryController::zoomFit)));
    // Plus needs Shift on most layouts; the key it shares does without.
    rows.append(row(ISMenuAction::ZoomIn, "IDS_MENU_ZOOMIN",
                    {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                    preview, routed(&ISLibraryController::zoomIn)));
    rows.append(row(ISMenuAction::ZoomOut, "IDS_MENU_ZOOMOUT",
                    {QKeySequence(QKeySequence::ZoomOut)}, preview,
                    routed(&ISLibraryController::zoomOut)));
    rows.append(row(ISMenuAction::RotateLeft, "IDS_MENU_ROTATE_LEFT",
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                     QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
                    preview, routed(&ISLibraryController::rotateLeft)));
    rows.append(
        row(ISMenuAction::RotateRight, "IDS_MENU_ROTATE_RIGHT",
            {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
            preview, routed(&ISLibraryController::rotateRight)));
    // The items of a load still running are not the ones on screen.
    rows.append(row(
        ISMenuAction::PlaySlideshow, "IDS_MENU_SLIDESHOW",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        [c, library, preview, type] {
            // No selection is needed. An album with 12 items is enabled once its load has ended,
            // an empty album is not, and an open preview is enabled whatever the source or count.
            return preview() ||
                   (library() && type() >= 0 && type() != ISLibraryLoader::AllAlbumsSource &&
                    type() != ISLibraryLoader::RecentlyDeletedSource && c->itemCount() > 0 &&
                    !c->isLoading());
        },
        routed(&ISLibraryController::slideshow, &ISLibraryViewController::slideshow)));
    rows.append(row(ISMenuAction::NewAlbum, "IDS_NEW_ALBUM",
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}, library,
                    routed(&ISLibraryController::newAlbum, &ISLibraryViewController::newAlbum)));
    // It opens the albums' submenu; each album's item there asks for photos selected too.
    rows.append(row(ISMenuAction::AddToAlbum, "IDS_ADD_TO_ALBUM", {}, library, nullptr));

    // The grid's own commands: its buttons, context menus and keys.
    rows.append(row(ISMenuAction::OpenMediaObject, "IDS_OPEN", {}, photos, [targets](QAction *) {
        // Written out instead of using `onView`, because openMediaObject() is called without the
        // action.
        if (ISLibraryViewController *view = targets.view ? targets.view() : nullptr)
            view->openMediaObject();
    }));
    rows.append(row(ISMenuAction::AddToFavorite, "IDS_ADD_TO_FAVORITES", {}, photos,
                    onView(&ISLibraryViewController::addToFavorite)));
    // Outside Favorites it takes the mark off photos that all have it.
    rows.append(row(
        ISMenuAction::RemoveFromFavorite, "IDS_REMOVE_FROM_FAVORITES", {},
        [c, library, type] {
            // In Favorites a selection is enough. In All Media or an album, three selected photos
            // of which two are favorites leave it disabled; with all three it is enabled.
            return library() && c->hasSelection() &&
                   (type() == ISLibraryLoader::FavoritesSource ||
                    ((type() == ISLibraryLoader::AllMediaSource ||
                      type() == ISLibraryLoader::AlbumSource) &&
                     c->isEverySelectedFavorite()));
        },
        onView(&ISLibraryViewController::removeFromFavorite)));
    rows.append(row(ISMenuAction::RemoveFromAlbum, "IDS_REMOVE_FROM_ALBUM", {},
                    selectedIn({ISLibraryLoader::AlbumSource}),
                    onView(&ISLibraryViewController::removeFromAlbum)));
    // With the empty list, a selection on the unlocked library screen is the only condition. The
    // two other rows titled IDS_DELETE are separate commands, each bound to one source and its own
    // handler.
    rows.append(row(ISMenuAction::Delete, "IDS_DELETE", {}, selectedIn({}),
                    onView(&ISLibraryViewController::deleteMedia)));
    rows.append(row(ISMenuAction::DeleteFromFavorite, "IDS_DELETE", {},
                    selectedIn({ISLibraryLoader::FavoritesSource}),
                    onView(&ISLibraryViewController::deleteFromFavorite)));
    rows.append(row(ISMenuAction::DeleteAlbum, "IDS_DELETE", {},
                    selectedIn({ISLibraryLoader::AllAlbumsSource}),
                    onView(&ISLibraryViewController::deleteAlbum)));
    rows.append(row(ISMenuAction::Restore, "IDS_RESTORE", {},
                    selectedIn({ISLibraryLoader::RecentlyDeletedSource}),
                    onView(&ISLibraryViewController::restore)));
    rows.append(row(ISMenuAction::DeleteNow, "IDS_DELETE_NOW", {},
                    selectedIn({ISLibraryLoader::RecentlyDeletedSource}),
                    onView(&ISLibraryViewController::deleteNow)));
    rows.append(row(ISMenuAction::Export, "IDS_EXPORT", {}, photos,
                    onView(&ISLibraryViewController::exportMedia)));
    rows.append(
        row(ISMenuAction::Mail, "IDS_MAIL", {}, photos, onView(&ISLibraryViewController::mail)));
    return rows;
}

// Works in two passes because the sort rows share one command. Were the check made while adding,
// the first sort row could make the center answer for OrderBy and the other three would be
// dropped. As it is, an empty center gets all four, and one that already has OrderBy gets none.
void ISLibraryCommands::install(ISCommandCenter *center, const ISLibraryContext *context,
                                const Targets &targets)
{
    const QList<Command> rows = commands(context, targets);
    QList<ISMenuAction> present;
    for (const Command &command : rows)
        if (center->action(command.command))
            present.append(command.command);
    for (const Command &command : rows)
        if (!present.contains(command.command))
            center->addCommand(command);
}
