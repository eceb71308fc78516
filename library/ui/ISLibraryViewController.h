#pragma once

#include "catalogue/ISError.h"
#include "catalogue/ISMediaObject.h"
#include "library/ISLibraryContext.h"
#include "library/ISLibraryEdits.h"
#include "library/ISLibraryLoader.h"
#include "library/ISMediaArrayController.h"
#include "library/ui/ISImageBrowserViewDelegate.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "operations/ISBatchProcessController.h"
#include "operations/ISCaptureDatePass.h"
#include "operations/ISImportControllerDelegate.h"
#include "operations/ISImportOperation.h"
#include "platform/ISMenuAction.h"
#include "platform/ui/ISOpenSheets.h"
#include "platform/ui/ISPopover.h"
#include "platform/ui/ISViewController.h"
#include "vault/ui/ISPasswordController.h"
#include "viewer/ISSlideshowRunner.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QMenu;
class QMessageBox;
class QTimer;
class ISCommandCenter;
class ISEmptyStateView;
class ISBatchRequests;
class ISImageBrowserView;
class ISImportController;
class ISImportPanel;
class ISLibraryContextMenus;
class ISLibraryImport;
class ISLibraryInformationViewController;
class ISLibraryViewController;
class ISNewAlbumWindowController;
struct ISLibraryConfirmation;
namespace Ui {
class ISLibraryViewController;
}

// What the library view asks of the library host. Optional.
class ISLibraryViewControllerDelegate
{
public:
    virtual ~ISLibraryViewControllerDelegate() = default;
    virtual void lockLibraryViewController(ISLibraryViewController *controller)
    {
        (void)controller;
    }
    // Whether the vault is locked now: nothing may then offer to act on the originals.
    virtual bool isLibraryLocked(const ISLibraryViewController *controller) const
    {
        (void)controller;
        return false;
    }
    // Show these photos one at a time, starting at the index (NotFound: the first).
    virtual void previewLibraryViewController(ISLibraryViewController *controller,
                                              const QList<ISMediaObject> &items, qint64 index)
    {
        (void)controller;
        (void)items;
        (void)index;
    }
};

// The library screen: the sidebar of sources beside the thumbnail grid, with the button row,
// the search field, the zoom slider and the count. The source chosen in the sidebar is loaded
// off the main thread into the media list, whose arranged items (filtered, sorted) the grid
// shows.
//
// It carries out the library's commands on the selected items: deleting photos from the vault,
// removing them from the favorites or an album, removing albums, adding to the favorites and to
// albums, making albums, opening photos, exporting and mailing them (behind the password when
// the security level asks for it). Destructive commands ask first, each question with a
// do-not-show-again box tied to a setting; what each edit changes in the catalogue is
// ISLibraryEdits', and the view shows its result. Every sheet (question, new album, password) is
// window-modal and ends through its handler; endSheets() ends them all as cancelled. The batch
// operations, with the password before export and mail, run through ISBatchRequests, and the
// import through ISLibraryImport.
//
// What it shows (the source, its loading, the selection) and what it runs (an import, batch work)
// it writes to the library context, from which the commands' rules decide; its buttons, context
// menus and keys use the command center's actions.
//
// The library host owns it; the delegate, the context and the command center are not owned
// (until they are given, the view keeps its own, with the library's commands). Main thread only.
class ISLibraryViewController : public QWidget,
                                public ISViewController,
                                public ISLibraryOutlineViewDelegate,
                                public ISImageBrowserViewDelegate,
                                public ISPopoverDelegate
{
    Q_OBJECT

public:
    explicit ISLibraryViewController(QWidget *parent = nullptr);
    ~ISLibraryViewController() override;

    ISLibraryViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISLibraryViewControllerDelegate *delegate) { m_delegate = delegate; }
    // The center whose actions the buttons, context menus, keys and the empty library's Import
    // button use; its rules read the context given below.
    void setCommandCenter(ISCommandCenter *commands);
    ISCommandCenter *commandCenter() const;
    // Where the view tells what it shows and runs; null takes the view's own back.
    void setContext(ISLibraryContext *context);
    ISLibraryContext *context() const { return m_context; }

    ISMediaArrayController *mediaArrayController() { return &m_media; }
    ISLibraryLoader *loader() { return &m_loader; }
    ISLibraryOutlineView *libraryOutlineView() const;
    QLineEdit *searchField() const;
    ISImageBrowserView *browserView() const;
    // The source type of the sidebar's selected node; -1 when none is selected.
    int selectedSourceType() const;
    bool isLoading() const { return m_loader.isLoading(); }
    qint64 orderMode() const { return m_media.sortMode(); }

    // ISViewController
    bool supportDragDrop() const override;
    void dragOperation(const QStringList &paths) override;
    void dragDownloadOperation(const QStringList &paths) override;
    using QWidget::setFocus;
    void setFocus() override;

    // Loads the source of a sidebar node type (`albumID` for one album); other types change
    // nothing.
    void reload(int sourceType, const QString &albumID = QString());
    // Redraws the grid from the items it holds; the source is not loaded again.
    void reloadData();
    // Items changed elsewhere (a rotation in the preview): replaces those held, by mediaID.
    void updateItems(const QList<ISMediaObject> &items);

    void searchMedia(const QString &text);
    void cancelSearch();

    // --- Commands; the sender is the menu item, null from a button or a key ---

    // Opens the import panel; its OK starts the import. Refused while an import runs.
    void import(QAction *sender);
    // Imports the files and folders (file URLs) into the vault, and into the album when one is
    // given; returns once the import has ended and its end has been shown. Refused (false) while
    // another import runs: one import at a time.
    // With albumForEachFolder, each folder holding photos becomes an album (ISImportController).
    bool import(const QList<QUrl> &urls, bool isIncludeSubfolders, const QString &albumID,
                bool albumForEachFolder = false);
    bool isImporting() const;
    // The photos of the last import, which the finish alert's delete answer works on.
    const QList<ISMediaObject> &importedResult() const;
    // The file and folder URLs a drop of these paths imports: folders and supported images, in
    // order; everything else is left out.
    static QList<QUrl> dropURLs(const QStringList &paths);
    // Shows the library information beside the information button; one at a time.
    void libraryInfo(QAction *sender = nullptr);
    // Asks for the name of a new album and makes it (with the selected photos in a photo source).
    void newAlbum(QAction *sender);
    // The sender's data is the sort mode.
    void orderBy(QAction *sender);
    void slideshow(QAction *sender);
    void selectAll(QAction *sender = nullptr);
    // Opens the selected photos in the preview.
    void openMediaObject();
    // Deletes the selected photos from the vault; in the albums section, removes the albums.
    void deleteMedia(QAction *sender = nullptr);
    void deleteFromFavorite(QAction *sender = nullptr);
    // Takes the favorite mark off the selected photos: in Favorites they leave the grid; in All
    // Photos or an album, where every one selected must have it, they stay and lose the mark.
    void removeFromFavorite(QAction *sender = nullptr);
    void removeFromAlbum(QAction *sender = nullptr);
    void deleteAlbum(QAction *sender = nullptr);
    // In Recently Deleted: back to the library, with their favorite marks and albums; or out of
    // the vault, after a question whose default answer is Cancel.
    void restore(QAction *sender = nullptr);
    void deleteNow(QAction *sender = nullptr);
    // The library shows after an unlock: Recently Deleted is read again, and the photos whose
    // days are over are deleted in the background.
    void vaultDidUnlock();
    // The catalogue was replaced (the vault moved, or another vault is open now): the sidebar's
    // albums and Recently Deleted and the source shown are read again.
    void catalogueReplaced();
    ISCaptureDatePass *captureDatePass() { return &m_captureDates; }
    void addToFavorite(QAction *sender = nullptr);
    // The sender's data is the album's identifier.
    void addToAlbum(QAction *sender);
    void exportMedia(QAction *sender = nullptr);
    void mail(QAction *sender = nullptr);
    void lock(QAction *sender = nullptr);

    // Asks before deleting (removeFiles) or removing the selected items of the node's source, as
    // the settings say, and then does it.
    void deleteSelection(const MMChildNode *node, bool removeFiles);
    // Shows Recently Deleted in the sidebar while it holds photos.
    void updateRecentlyDeleted();
    // The items shown take the dates the background pass read.
    void updateCaptureDates(const QHash<QString, QString> &dates);
    // The sidebar's request to remove an album: true when it is gone now, false when it stays or
    // a question decides later.
    bool removeSidebarAlbum(const QString &albumID);
    // The mediaID of every selected item, in ascending row order.
    QStringList selectedMediaIDArray() const { return m_media.selectedIdentifiers(); }

    // --- Menus: new each time, owned by the parent given ---

    QMenu *itemContextMenu(int sourceType, const QString &albumID, QWidget *parent);
    QMenu *backgroundContextMenu(int sourceType, QWidget *parent);
    // One item per album of the store except `excludedAlbumID`; a context menu ends with a new
    // album item, after a separator when there are albums.
    QMenu *albumMenu(const QString &excludedAlbumID, bool isMainMenu, QWidget *parent);
    // The four sort orders, the current one ticked.
    QMenu *orderMenu(QWidget *parent);
    // A menu of the main window is about to open: the one holding the add-to-album item gets
    // the albums.
    void menuNeedsUpdate(QMenu *menu);
    // The albums' items of the add-to-album menus may be chosen now.
    bool canAddToAlbum() const;

    // The vault is locking: the open question, new album sheet, password request, export folder
    // panel, alert and context menu end as cancelled. Batch work already running goes on.
    void endSheets();

    // The vault locked and the screen is covered: every item, name and thumbnail of the library
    // goes (the albums stay in the sidebar without their names), a running load is dropped and
    // none starts until recall(). The source, the selection and the scroll position are kept.
    void forget();
    // The vault is open again: the albums' names and the kept source load again, and the
    // selection and the scroll position come back as they were; recalled() then tells.
    void recall();
    // A password is being checked in a vault whose names open only under the vault key: the
    // kept source's rows are read meanwhile, their sealed values unopened, and the view stays
    // forgotten; recall() opens them, forget() wipes them.
    void prefetch();
    bool isForgotten() const { return m_forgotten; }
    bool isPrefetching() const { return m_prefetching; }

    // What is open or running now, for the host and for tests.
    QMessageBox *confirmation() const;
    ISNewAlbumWindowController *albumWindowController() const;
    ISImportPanel *importPanel() const;
    QMessageBox *finishAlert() const;
    ISPopover *popover() const;
    ISPasswordController *passwordController() const;
    QMenu *contextMenu() const;
    QList<ISBatchProcessController *> batchProcessControllers() const;
    // Export and mail behind the password, and every batch operation of the library.
    ISBatchRequests *batchRequests() const { return m_batches; }

    // ISLibraryOutlineViewDelegate
    void outlineViewLoaded(ISLibraryOutlineView *outlineView) override;
    void outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                       MMChildNode *childNode) override;
    bool outlineView(ISLibraryOutlineView *outlineView, int action,
                     MMChildNode *selectedNode) override;
    // ISImageBrowserViewDelegate
    bool keyDownEvent(ISImageBrowserView *imageBrowser, QKeyEvent *event) override;
    void cellWasDoubleClickedAtIndex(ISImageBrowserView *imageBrowser, int index) override;
    void cellWasRightClickedAtIndex(ISImageBrowserView *imageBrowser, int index,
                                    QContextMenuEvent *event) override;
    void backgroundWasRightClickedWithEvent(ISImageBrowserView *imageBrowser,
                                            QContextMenuEvent *event) override;
    // ISPopoverDelegate
    void popoverWillShow(ISPopover *popover) override;
    void popoverDidShow(ISPopover *popover) override;
    bool popoverShouldClose(ISPopover *popover) override;
    void popoverDidClose(ISPopover *popover) override;

signals:
    // The source loaded after recall() shows as it was before the lock.
    void recalled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMedia(int sourceType, const ISMediaContent &content);
    // reload()'s work; `beforeKey` for prefetch().
    void startLoad(int sourceType, const QString &albumID, bool beforeKey);
    // The empty grid's message: shown, once a source has loaded, while nothing is shown.
    void updateEmptyState();
    void updateCount();
    // Tells the context what is shown, selected and running now.
    void publishState();
    void bindButtons();
    void updateSortItems();
    void zoomValue(int sliderValue);
    void animate();

    // The command's rule, as the command center has it now.
    bool canPerform(ISMenuAction command) const;
    // Runs the command's action, under its rule.
    void perform(ISMenuAction command);
    void popUpContextMenu(QMenu *menu, const QPoint &globalPos);

    // The question, window-modal on the window; `confirmed` runs only when the user confirms.
    void confirm(const ISLibraryConfirmation &confirmation, std::function<void()> confirmed);
    // The source shown and the items chosen there now.
    ISLibraryEdits::Selection currentSelection() const;
    // Asks the edit's question when the user wants it, then carries the edit out.
    void ask(const ISLibraryEdits::Deletion &deletion);
    void carryOut(const ISLibraryEdits::Deletion &deletion);
    // What an edit changed, on the screen (and the batch it asks for); its failure in an alert.
    void showResult(const ISLibraryEdits::Result &result);
    // Stores the photos' favorite mark and shows it on their items; a failure is shown.
    void setFavorite(const QStringList &mediaIDs, bool favorite);
    // The new album sheet; the album gets the selected photos when asked and the source has them.
    void beginNewAlbum(bool withSelectedPhotos);
    void newAlbumSheetDidEnd(const QString &name, int sourceType, const QStringList &mediaIDs);
    void requestBatch(int operation);
    void startBatch(const QStringList &mediaIDs, int operation);
    void batchEnded(int operation, const ISBatchProcessed &processed, bool cancelled);
    void showAlert(const QString &message, const QString &informativeText);
    // The library shows the photos (and the folders' albums) an import stored.
    void importStored(const ISImportController &controller);
    // Whether the grid shows that album now.
    bool isShowingAlbum(const QString &albumID) const;
    ISLibraryInformationViewController *popoverContent(ISPopover *popover) const;

    std::unique_ptr<Ui::ISLibraryViewController> m_ui;
    ISLibraryViewControllerDelegate *m_delegate = nullptr;
    QPointer<ISCommandCenter> m_commands;
    ISCommandCenter *m_ownCommands = nullptr;
    QPointer<ISLibraryContext> m_context;
    ISLibraryContext *m_ownContext = nullptr;
    std::unique_ptr<ISLibraryContextMenus> m_menus;
    QList<QMetaObject::Connection> m_buttonBindings;
    ISMediaArrayController m_media;
    ISLibraryEdits m_edits;
    ISLibraryLoader m_loader;
    // Dates of photos imported before they were read; stopped at lock.
    ISCaptureDatePass m_captureDates;
    ISSlideshowRunner m_slideshow;
    QTimer *m_loadingTimer = nullptr;
    QMetaObject::Connection m_importEnabling;
    ISEmptyStateView *m_emptyState = nullptr;

    // What a lock ends, by role.
    enum Sheet : int
    {
        ConfirmationSheet,
        AlertSheet,
        NewAlbumSheet,
        PopoverSheet,
        ContextMenuSheet,
    };
    ISOpenSheets m_sheets;
    ISBatchRequests *m_batches = nullptr; // a child

    ISLibraryImport *m_import = nullptr; // a child

    // Over a lock: no items, and where the user was.
    bool m_forgotten = false;
    bool m_recalling = false;
    // prefetch() began the kept source's load; it waits for the key.
    bool m_prefetching = false;
    QStringList m_keptSelection;
    int m_keptScroll = 0;
};
