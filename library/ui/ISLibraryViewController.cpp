/*
 * Ties the sidebar, the photo grid, the search field and the tool buttons to a loader, the media
 * array, the catalogue edits and the batch operations. A sidebar selection queues reload();
 * startLoad() hides the grid behind the spinner, and the loader's mediaLoaded signal brings the
 * new rows through updateMedia(). Deletions pass from ask() through confirm() to carryOut(), and
 * showResult() puts on screen what the store changed. publishState() copies source, selection and
 * running work into the context that the commands are judged by. forget(), prefetch() and recall()
 * take the view through a lock, with m_forgotten, m_prefetching and m_recalling marking the stage.
 */
#include "library/ui/ISLibraryViewController.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISError.h"
#include "catalogue/ISRecentlyDeleted.h"
#include "catalogue/MMUtility.h"
#include "library/ISLibraryConfirmation.h"
#include "library/ISLibraryContext.h"
#include "library/ISLibraryEdits.h"
#include "library/ISLibraryLog.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/ISEmptyStateView.h"
#include "library/ui/ISImageBrowserView.h"
#include "library/ui/ISImportPanel.h"
#include "library/ui/ISLibraryCommands.h"
#include "library/ui/ISLibraryContextMenus.h"
#include "library/ui/ISLibraryImport.h"
#include "library/ui/ISNewAlbumWindowController.h"
#include "operations/ISImportController.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISBatchRequests.h"
#include "operations/ui/ISLibraryInformationViewController.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISCaptureDate.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISDateFormatter.h"
#include "platform/ui/ISMnemonics.h"
#include "platform/ui/MMSpinnerView.h"
#include "ui_ISLibraryViewController.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The zoom slider works in hundredths of the grid's zoom value.
constexpr int kZoomScale = 100;

// The icon with a clearly faded greyed-out state: the style's own disabled mode barely changes
// grey outline icons such as the heart and the trash.
QIcon withFadedDisabledState(const QIcon &icon, const QSize &size)
{
    QIcon result;
    // One pixmap for each scale, so that screens with doubled pixels get a sharp icon: a 16 by 16
    // icon is asked for at 16 and at 32 device pixels.
    for (const qreal scale : {1.0, 2.0}) {
        const QPixmap normal = icon.pixmap(size, scale);
        result.addPixmap(normal, QIcon::Normal);
        QPixmap faded(normal.size());
        // Must match the source before painting starts. Without it the 32-pixel version of a
        // 16-pixel icon would be drawn 16 device pixels wide, into the top left quarter.
        faded.setDevicePixelRatio(normal.devicePixelRatio());
        // A new pixmap has undefined content, which would shine through the half-transparent icon.
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, normal);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        result.addPixmap(faded, QIcon::Disabled);
    }
    return result;
}

// The theme's icon where the desktop theme has that name, else the standard pixmap of the widget's
// current style.
QIcon buttonIcon(const QWidget *widget, const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName),
                            widget->style()->standardIcon(fallback));
}

// Asked for on each call, so this view holds no context pointer from one operation to the next.
ISManagedObjectContext *mainContext()
{
    return ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
}

} // namespace

// The order matters: the batches come before the import, which is handed them, and the empty state
// comes before the command center, whose setter enables the Import button in it. Context and
// command center are set last, because both setters read the widgets and the media array.
ISLibraryViewController::ISLibraryViewController(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISLibraryViewController>())
{
    m_ui->setupUi(this);
    setObjectName(u"ISLibraryViewController"_s);
    m_batches = new ISBatchRequests(
        this, [this](int operation, const ISBatchProcessed &processed, bool cancelled) {
            batchEnded(operation, processed, cancelled);
        });
    ISLibraryImport::Hooks importHooks;
    // The hooks ask this view at the moment of need, so an import that outlasts a lock sees the
    // state as it is then, not as it was when the import began.
    importHooks.stored = [this](const ISImportController &controller) { importStored(controller); };
    importHooks.isForgotten = [this] { return m_forgotten; };
    // Without a delegate nobody can say that the library is locked, and the answer is no.
    importHooks.isLocked = [this] { return m_delegate && m_delegate->isLibraryLocked(this); };
    m_import = new ISLibraryImport(this, &m_sheets, m_batches, std::move(importHooks));
    connect(m_import, &ISLibraryImport::runningChanged, this,
            &ISLibraryViewController::publishState);
    connect(m_batches, &ISBatchRequests::runningChanged, this,
            &ISLibraryViewController::publishState);

    // The spinner turns one step every twelfth of a second while a source loads; a QTimer also
    // fires inside modal dialogs, so it keeps turning under a sheet.
    m_ui->waitingIndicator->setEnabled(false);
    m_ui->waitingIndicator->hide();
    m_loadingTimer = new QTimer(this);
    // Integer division: twelve steps give 83 ms, so a full turn takes 996 ms.
    m_loadingTimer->setInterval(1000 / MMSpinnerView::kSteps);
    connect(m_loadingTimer, &QTimer::timeout, this, &ISLibraryViewController::animate);

    m_ui->infoButn->setToolTip(qtTrId("IDS_INFORMATION"));
    m_ui->deleteButn->setToolTip(qtTrId("IDS_DELETE"));
    m_ui->favoritesButn->setToolTip(qtTrId("IDS_ADD_TO_FAVORITES"));
    m_ui->restoreButn->setToolTip(qtTrId("IDS_RESTORE"));
    m_ui->restoreButn->setIcon(buttonIcon(this, "edit-undo", QStyle::SP_ArrowBack));
    // Hidden until startLoad() opens Recently Deleted, where it has something to restore.
    m_ui->restoreButn->hide();
    m_ui->mailButn->setToolTip(qtTrId("IDS_MAIL"));
    m_ui->exportButn->setToolTip(qtTrId("IDS_EXPORT"));
    m_ui->infoButn->setIcon(
        buttonIcon(this, "dialog-information", QStyle::SP_MessageBoxInformation));
    // The sidebar's heart where the theme has none: the style's stand-in is a plain circle.
    m_ui->favoritesButn->setIcon(
        QIcon::fromTheme(u"emblem-favorite"_s, QIcon(u":/resources/images/icon_favorites.png"_s)));
    m_ui->deleteButn->setIcon(buttonIcon(this, "edit-delete", QStyle::SP_TrashIcon));
    m_ui->mailButn->setIcon(buttonIcon(this, "mail-send", QStyle::SP_ArrowForward));
    m_ui->exportButn->setIcon(buttonIcon(this, "document-save-as", QStyle::SP_DialogSaveButton));
    // The heart comes and goes with the source; its place stays, so the count and the slider
    // beside it do not move.
    QSizePolicy heartPolicy = m_ui->favoritesButn->sizePolicy();
    heartPolicy.setRetainSizeWhenHidden(true);
    m_ui->favoritesButn->setSizePolicy(heartPolicy);
    // Its width does not follow its text: a longer count does not push the slider.
    m_ui->descField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_ui->descField->setAlignment(Qt::AlignCenter);
    for (QToolButton *button : {m_ui->infoButn, m_ui->favoritesButn, m_ui->restoreButn,
                                m_ui->deleteButn, m_ui->mailButn, m_ui->exportButn}) {
        button->setAutoRaise(true);
        // Reads back the icon set above, so a button's icon has to be in place before this loop;
        // one set later would lack the faded state.
        button->setIcon(withFadedDisabledState(button->icon(), button->iconSize()));
    }

    // The sidebar keeps its width when the window grows; the grid takes the rest.
    m_ui->splitter->setStretchFactor(0, 0);
    m_ui->splitter->setStretchFactor(1, 1);
    m_ui->splitter->setSizes({200, 900});

    // The grid keeps its place while it is hidden during a load.
    QSizePolicy gridPolicy = m_ui->browserView->sizePolicy();
    gridPolicy.setRetainSizeWhenHidden(true);
    m_ui->browserView->setSizePolicy(gridPolicy);
    // The model goes in before the selection model, because setModel() gives the view a fresh
    // selection model of its own. Sharing the media array's one makes the grid's selection and
    // m_media.selectedIdentifiers() the same thing.
    m_ui->browserView->setModel(&m_media);
    m_ui->browserView->setSelectionModel(m_media.selectionModel());
    m_ui->browserView->setDelegate(this);

    const double lowest = ISImageBrowserView::minimumZoomValue;
    const double highest = ISImageBrowserView::maximumZoomValue;
    // Rounded, not cut off: 0.29 * 100 is 28.999999999999996 in floating point, which a plain cast
    // would turn into 28.
    m_ui->zoomSlider->setRange(int(std::lround(lowest * kZoomScale)),
                               int(std::lround(highest * kZoomScale)));
    // A stored level outside the slider's range would leave slider and grid at different sizes, so
    // it is brought into range before either gets it.
    const double level = std::clamp(ISUserSetting::thumbnailLevel(), lowest, highest);
    m_ui->zoomSlider->setValue(int(std::lround(level * kZoomScale)));
    m_ui->browserView->setZoomValue(level);
    // Connected after the slider has its value; earlier, setting the value would call zoomValue()
    // and write the level straight back to the settings. That is why the grid is given its zoom
    // separately above.
    connect(m_ui->zoomSlider, &QSlider::valueChanged, this, &ISLibraryViewController::zoomValue);

    m_ui->searchField->setPlaceholderText(qtTrId("IDS_SEARCH"));
    // Names for screen readers: the buttons by what their tool tips say.
    m_ui->searchField->setAccessibleName(qtTrId("IDS_SEARCH"));
    m_ui->zoomSlider->setAccessibleName(qtTrId("IDS_ACCESSIBLE_THUMBNAIL_SIZE"));
    m_ui->browserView->setAccessibleName(qtTrId("IDS_ACCESSIBLE_PHOTO_GRID"));
    m_ui->libraryOutlineView->setAccessibleName(qtTrId("IDS_ACCESSIBLE_SOURCES"));
    for (QToolButton *button :
         {m_ui->infoButn, m_ui->favoritesButn, m_ui->deleteButn, m_ui->mailButn, m_ui->exportButn})
        button->setAccessibleName(button->toolTip());
    m_ui->searchField->installEventFilter(this);
    // textEdited comes from the user's editing and not from setText() or clear(), so a change made
    // by the program starts no search here.
    connect(m_ui->searchField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            cancelSearch();
        else
            searchMedia(text);
    });
    // The clear button empties the field without an edit.
    connect(m_ui->searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty() && !m_media.searchText().isEmpty())
            cancelSearch();
    });
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    // Find answers while the focus is in this view or one of its children, and leaves the key to
    // other parts of the window otherwise.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] {
        m_ui->searchField->setFocus(Qt::ShortcutFocusReason);
        m_ui->searchField->selectAll();
    });
    // A shortcut works only once its action belongs to a widget.
    addAction(find);

    connect(&m_media, &ISMediaArrayController::countChanged, this,
            &ISLibraryViewController::updateCount);
    connect(&m_media, &ISMediaArrayController::countChanged, this,
            &ISLibraryViewController::publishState);
    // Enabling depends on what is selected, so each change of the selection is published, not just
    // changes of the count.
    connect(&m_media, &ISMediaArrayController::selectionIndexesChanged, this,
            &ISLibraryViewController::publishState);
    connect(&m_loader, &ISLibraryLoader::mediaLoaded, this, &ISLibraryViewController::updateMedia);
    connect(&m_captureDates, &ISCaptureDatePass::datesFound, this,
            &ISLibraryViewController::updateCaptureDates);

    // On the viewport, so that drops and the background's context menu still reach the grid.
    m_emptyState = new ISEmptyStateView(m_ui->browserView->viewport());
    m_emptyState->hide();
    connect(m_emptyState, &ISEmptyStateView::importRequested, this, [this] {
        // The same command as the title bar's button, under the same enabling rules.
        if (QAction *item = m_commands ? m_commands->action(ISMenuAction::Import) : nullptr)
            m_commands->perform(item);
    });
    connect(&m_media, &ISMediaArrayController::countChanged, this,
            &ISLibraryViewController::updateEmptyState);
    connect(&m_media, &ISMediaArrayController::contentChanged, this,
            &ISLibraryViewController::updateEmptyState);
    // A new search text, also one that leaves nothing shown as before.
    connect(&m_media, &ISMediaArrayController::modelReset, this,
            &ISLibraryViewController::updateEmptyState);

    connect(m_ui->infoButn, &QToolButton::clicked, this, [this] { libraryInfo(); });
    updateCount();

    // The sidebar reports itself loaded on a later turn of the event loop, so outlineViewLoaded()
    // finds this view fully built.
    m_ui->libraryOutlineView->setLibraryOutlineViewDelegate(this);
    m_menus = std::make_unique<ISLibraryContextMenus>(this);
    // On its own, the view has the library's commands in a center of its own.
    m_ownContext = new ISLibraryContext(this);
    m_ownCommands = new ISCommandCenter(this);
    ISLibraryCommands::install(m_ownCommands, m_ownContext, {nullptr, [this] { return this; }});
    // The chain that keeps the buttons right: publishState() changes the context, the context
    // signals it, the center judges its actions again, and the bindings made in bindButtons()
    // carry the result to the buttons.
    connect(m_ownContext, &ISLibraryContext::changed, m_ownCommands, &ISCommandCenter::revalidate);
    // Before the command center, so that the context already holds the current state when the
    // buttons first copy their actions' enabling.
    setContext(m_ownContext);
    setCommandCenter(m_ownCommands);
}

ISLibraryViewController::~ISLibraryViewController()
{
    // The child widgets live until the base class destructor, when this class's members are gone.
    // With the delegates cleared, a late selection change or key cannot call into what is left.
    m_ui->libraryOutlineView->setLibraryOutlineViewDelegate(nullptr);
    m_ui->browserView->setDelegate(nullptr);
    m_loader.cancel();
    // The sheets belong to the window, which may outlive this view; their handlers must not run.
    m_sheets.deleteAll();
    // Stops each batch thread at its next test and waits for it.
    delete m_batches;
}

// Switches the buttons, the sort items and the empty state to another command center. Null returns
// to the view's own center, so m_commands is set from here on. The center is not owned and has to
// stay alive while it is in use.
void ISLibraryViewController::setCommandCenter(ISCommandCenter *commands)
{
    if (!commands)
        commands = m_ownCommands;
    m_commands = commands;
    bindButtons();
    // The empty library's Import button is the Import command: greyed out while it cannot run.
    disconnect(m_importEnabling);
    if (QAction *import = commands->action(ISMenuAction::Import)) {
        // Copied once by hand, as enabledChanged reports later changes but not the present state.
        m_emptyState->importButn()->setEnabled(import->isEnabled());
        m_importEnabling = connect(import, &QAction::enabledChanged, m_emptyState->importButn(),
                                   &QPushButton::setEnabled);
    }
    // Another center has its own sort items, whose check marks know nothing yet of the sort mode
    // in force.
    updateSortItems();
    updateEmptyState();
}

void ISLibraryViewController::bindButtons()
{
    // Each button is its command's action: enabled as the action is, and triggering it.
    for (const QMetaObject::Connection &binding : std::as_const(m_buttonBindings))
        disconnect(binding);
    // Bindings left over from the center used before would make one click trigger the actions of
    // both.
    m_buttonBindings.clear();
    const std::pair<QToolButton *, ISMenuAction> buttons[] = {
        {m_ui->deleteButn, ISMenuAction::Delete},
        {m_ui->favoritesButn, ISMenuAction::AddToFavorite},
        {m_ui->restoreButn, ISMenuAction::Restore},
        {m_ui->mailButn, ISMenuAction::Mail},
        {m_ui->exportButn, ISMenuAction::Export},
    };
    for (const auto &[button, command] : buttons) {
        QAction *item = m_commands->action(command);
        // A center without the command leaves the button greyed out and unbound.
        button->setEnabled(item && item->isEnabled());
        if (!item)
            continue;
        m_buttonBindings.append(
            connect(item, &QAction::enabledChanged, button, &QToolButton::setEnabled));
        m_buttonBindings.append(
            connect(button, &QToolButton::clicked, item, [item] { item->trigger(); }));
    }
}

// Changes the place publishState() writes to; null returns to the view's own context. The state is
// published at once, because a newly given context knows nothing of this view.
void ISLibraryViewController::setContext(ISLibraryContext *context)
{
    m_context = context ? context : m_ownContext;
    publishState();
}

// Gathers the whole state afresh instead of passing on single changes, so a caller need not know
// which part changed and may call it once too often without harm.
void ISLibraryViewController::publishState()
{
    // Signals connected in the constructor may come before setContext() has run.
    if (!m_context)
        return;
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    // With nothing selected in the sidebar the source is -1 with an empty identifier.
    m_context->setSource(node ? int(node->nodeType()) : -1,
                         node ? node->representedObject() : QString());
    m_context->setLoading(isLoading());
    m_context->setSelection(m_media.count(), m_media.selectedCount(),
                            m_media.isEverySelectedFavorite());
    m_context->setBusy(ISLibraryContext::Importing, isImporting());
    // The batches have no flag of their own: one is running as long as the list of controllers is
    // not empty.
    m_context->setBusy(ISLibraryContext::BatchRunning, !m_batches->controllers().isEmpty());
}

QLineEdit *ISLibraryViewController::searchField() const
{
    return m_ui->searchField;
}

ISCommandCenter *ISLibraryViewController::commandCenter() const
{
    return m_commands;
}

// Open sheets are found by their slot in m_sheets, not by a member for each. An empty slot gives
// null, which libraryInfo(), beginNewAlbum() and popUpContextMenu() use to keep to one of a kind
// at a time.
QMessageBox *ISLibraryViewController::confirmation() const
{
    return m_sheets.sheet<QMessageBox>(ConfirmationSheet);
}

ISNewAlbumWindowController *ISLibraryViewController::albumWindowController() const
{
    return m_sheets.sheet<ISNewAlbumWindowController>(NewAlbumSheet);
}

ISImportPanel *ISLibraryViewController::importPanel() const
{
    return m_import->panel();
}

QMessageBox *ISLibraryViewController::finishAlert() const
{
    return m_import->finishAlert();
}

ISPopover *ISLibraryViewController::popover() const
{
    return m_sheets.sheet<ISPopover>(PopoverSheet);
}

ISPasswordController *ISLibraryViewController::passwordController() const
{
    return m_batches->passwordController();
}

QList<ISBatchProcessController *> ISLibraryViewController::batchProcessControllers() const
{
    return m_batches->controllers();
}

QMenu *ISLibraryViewController::contextMenu() const
{
    return m_sheets.sheet<QMenu>(ContextMenuSheet);
}

ISLibraryOutlineView *ISLibraryViewController::libraryOutlineView() const
{
    return m_ui->libraryOutlineView;
}

ISImageBrowserView *ISLibraryViewController::browserView() const
{
    return m_ui->browserView;
}

// The sidebar's node types and the loader's source types are used as one numbering, by plain casts
// here and in reload(). A value changed in one enum has to change in the other.
int ISLibraryViewController::selectedSourceType() const
{
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    return node ? int(node->nodeType()) : -1;
}

bool ISLibraryViewController::supportDragDrop() const
{
    return !isImporting();
}

// Takes the choices about subfolders and albums from the user's settings, as a drop shows no panel
// to ask for them. The import running check is made again here because an import may have begun
// since the drag entered.
void ISLibraryViewController::dragOperation(const QStringList &paths)
{
    if (!supportDragDrop())
        return;
    import(dropURLs(paths), ISUserSetting::isIncludeSubfolders(), QString(),
           ISUserSetting::isAlbumForEachFolder());
}

// Keeps folders and files of a supported type, in the order given, and leaves out the rest without
// a message. A folder passes whole; its contents are not looked at here.
QList<QUrl> ISLibraryViewController::dropURLs(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths) {
        const QString type = MMUtility::uti(path);
        if (type == "public.folder"_L1 || MMUtility::isSupportedUTI(type))
            urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

void ISLibraryViewController::dragDownloadOperation(const QStringList &paths)
{
    // Nothing delivers downloaded images; such drops are not taken.
    (void)paths;
}

// Hides QWidget's method of the same name, which is not virtual: called through a plain QWidget
// pointer, the focus goes to this widget and not to the grid.
void ISLibraryViewController::setFocus()
{
    m_ui->browserView->setFocus(Qt::OtherFocusReason);
}

void ISLibraryViewController::reload(int sourceType, const QString &albumID)
{
    // Locked: the sidebar's selection is the source that recall() loads.
    if (m_forgotten)
        return;
    startLoad(sourceType, albumID, false);
}

// The one way into a load. With beforeKey the loader's prefetch() is used, for reading while the
// library is still locked; otherwise its reload(). From here the grid stays hidden and the spinner
// turns until updateMedia(), or until forget() cancels the load and stops the spinner.
void ISLibraryViewController::startLoad(int sourceType, const QString &albumID, bool beforeKey)
{
    // When the loader answers no, nothing on the screen is touched.
    if (!(beforeKey ? m_loader.prefetch(sourceType, albumID)
                    : m_loader.reload(sourceType, albumID)))
        return;
    // Nothing may act on the old items while they are hidden.
    m_media.clearSelection();
    // The heart adds to the favorites, so it is offered for All Photos and for a single album, but
    // not in Favorites, among the album tiles or in Recently Deleted.
    const bool favorites =
        sourceType == ISLibraryLoader::AllMediaSource || sourceType == ISLibraryLoader::AlbumSource;
    m_ui->favoritesButn->setVisible(favorites);
    // In Recently Deleted: Restore, and Delete is Delete Now.
    const bool deleted = sourceType == ISLibraryLoader::RecentlyDeletedSource;
    m_ui->restoreButn->setVisible(deleted);
    m_ui->deleteButn->setToolTip(qtTrId(deleted ? "IDS_DELETE_NOW" : "IDS_DELETE"));
    m_ui->browserView->hide();
    m_ui->waitingIndicator->show();
    m_loadingTimer->start();
    // Called once the loader is busy, which makes it hide the message of the source shown before.
    updateEmptyState();
    publishState();
}

// The end of a load, whether ordinary, read ahead or after an unlock. The selection starts empty,
// except in a recall, when the selection and scroll position put aside by forget() come back.
void ISLibraryViewController::updateMedia(int sourceType, const ISMediaContent &content)
{
    (void)sourceType;
    m_ui->waitingIndicator->hide();
    m_loadingTimer->stop();
    m_media.setContent(content);
    m_media.clearSelection();
    m_ui->browserView->show();
    updateCount();
    updateEmptyState();
    if (m_recalling) {
        m_recalling = false;
        // Kept by identifier, since the rows may have shifted during the lock. If photos A, B and
        // C were selected and B is gone, its row is negative and A and C are selected at their new
        // rows.
        QList<int> rows;
        for (const QString &mediaID : std::as_const(m_keptSelection))
            if (const int row = m_media.rowOfIdentifier(mediaID); row >= 0)
                rows.append(row);
        m_keptSelection.clear();
        m_media.setSelectionIndexes(rows);
        // Laid out now, so that the scroll bar has its range before the first paint.
        m_ui->browserView->doItemsLayout();
        // If the list has become shorter, the scroll bar limits the value to its own end.
        m_ui->browserView->verticalScrollBar()->setValue(m_keptScroll);
        // Rows read ahead can arrive while the library is still locked; recall() then finds
        // m_recalling already false and emits the signal again.
        emit recalled();
    }
    publishState();
}

// Empties the view for a lock: rows, thumbnails and album names go, while the sidebar's selection
// stays, because recall() reads from it what to load. A second call while locked ends just the
// reading ahead.
void ISLibraryViewController::forget()
{
    if (m_forgotten) {
        // The rows read for a wrong password go, wiped.
        if (m_prefetching) {
            m_prefetching = false;
            m_recalling = false;
            m_loader.cancel();
            m_ui->waitingIndicator->hide();
            m_loadingTimer->stop();
            publishState();
        }
        return;
    }
    // Set before anything is cleared: a reload() queued by a selection change returns at this
    // flag, and a running import learns of the lock through its isForgotten hook.
    m_forgotten = true;
    // A load asked for during a recall keeps what the recall kept.
    if (!m_recalling) {
        // Read before the content is emptied below, which would leave no selection and nothing to
        // scroll.
        m_keptSelection = m_media.selectedIdentifiers();
        m_keptScroll = m_ui->browserView->verticalScrollBar()->value();
    }
    m_recalling = false;
    // Without the cancel, a load under way could still deliver its rows into the emptied grid.
    m_loader.cancel();
    m_slideshow.stop();
    m_import->forget();
    m_media.setContent(ISMediaContent());
    m_ui->browserView->thumbnailLoader()->clear();
    m_ui->libraryOutlineView->forgetAlbumNames();
    m_ui->waitingIndicator->hide();
    m_loadingTimer->stop();
    updateCount();
    updateEmptyState();
    publishState();
}

// Starts reading the selected source during a lock, before it is known whether the unlock
// succeeds. recall() then keeps the result, and another forget() throws it away. Does nothing when
// not locked or when already reading ahead.
void ISLibraryViewController::prefetch()
{
    if (!m_forgotten || m_prefetching)
        return;
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    // Before the sidebar's first selection there is nothing to read ahead.
    if (!node)
        return;
    // Both flags are set before the load starts, since updateMedia() goes by m_recalling to decide
    // whether to restore the selection and the scroll position.
    m_prefetching = true;
    m_recalling = true;
    startLoad(int(node->nodeType()), node->representedObject(), true);
}

// The counterpart of forget(). If rows were read ahead, the loader is told that the key is there
// and no second load is started; otherwise the source selected in the sidebar is loaded now.
// Without a preceding forget() it does nothing.
void ISLibraryViewController::recall()
{
    if (!m_forgotten)
        return;
    // Cleared first, as reload() below refuses to work while it is set.
    m_forgotten = false;
    m_ui->libraryOutlineView->recallAlbumNames();
    if (m_prefetching) {
        m_prefetching = false;
        m_loader.keyInstalled();
        // A source with nothing to open may have come already.
        if (!m_recalling)
            emit recalled();
        return;
    }
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    // Before the sidebar's first selection, its load is on its way.
    if (!node)
        return;
    // Marks the coming load as the one that restores the kept selection and scroll position.
    m_recalling = true;
    reload(int(node->nodeType()), node->representedObject());
}

// Chooses the message shown over an empty grid. It hides while a load runs, before the first
// source and as soon as one item is shown, so it has to be called again whenever one of these
// changes.
void ISLibraryViewController::updateEmptyState()
{
    // The loader's source, not the sidebar's: a new selection in the sidebar is loaded one
    // event-loop turn later, and until then the grid still belongs to the old source.
    const int type = m_loader.sourceType();
    if (m_loader.isLoading() || type < 0 || m_media.count() > 0) {
        m_emptyState->hide();
        return;
    }
    QString warning;
    if (!m_media.content().isEmpty()) {
        // Only the search hides what there is.
        m_emptyState->setMessage(qtTrId("IDS_EMPTY_SEARCH_TITLE"),
                                 qtTrId("IDS_EMPTY_SEARCH_DETAIL").arg(m_media.searchText()),
                                 false);
    } else {
        switch (type) {
        case ISLibraryLoader::AllMediaSource: {
            // A command center without an Import action gets the text without the button.
            const bool canImport = m_commands && m_commands->action(ISMenuAction::Import);
            m_emptyState->setMessage(qtTrId("IDS_EMPTY_VAULT_TITLE"),
                                     qtTrId("IDS_EMPTY_VAULT_DETAIL"), canImport);
            const ISUserManager &manager = ISUserManager::sharedISUserManager();
            // Shown just in an empty All Photos, when the vault has a key but no recovery key.
            warning = manager.hasVaultKey() && !manager.hasRecoveryKey()
                          ? qtTrId("IDS_NO_RECOVERY_KEY_WARNING")
                          : QString();
            break;
        }
        case ISLibraryLoader::FavoritesSource:
            m_emptyState->setMessage(QString(), qtTrId("IDS_EMPTY_FAVORITES"), false);
            break;
        case ISLibraryLoader::AllAlbumsSource:
            m_emptyState->setMessage(QString(), qtTrId("IDS_EMPTY_ALBUMS"), false);
            break;
        default:
            m_emptyState->setMessage(QString(), qtTrId("IDS_EMPTY_ALBUM"), false);
            break;
        }
    }
    // Set even when empty; otherwise the warning from an empty All Photos would stay under the
    // message of the next empty source.
    m_emptyState->setWarning(warning);
    m_emptyState->show();
}

void ISLibraryViewController::animate()
{
    m_ui->waitingIndicator->advance();
}

// Paints the visible cells again from the rows already held; nothing is read from the catalogue.
void ISLibraryViewController::reloadData()
{
    m_ui->browserView->viewport()->update();
}

void ISLibraryViewController::updateItems(const QList<ISMediaObject> &items)
{
    m_media.replaceObjects(items);
}

// Writes the number of items shown, so with a search in force it counts the matches. The flag
// makes the text speak of albums when the albums section is selected. With no source the label
// stays as it is.
void ISLibraryViewController::updateCount()
{
    const int type = selectedSourceType();
    if (type < 0)
        return;
    m_ui->descField->setText(ISMediaArrayController::countText(
        m_media.count(), type == ISLibraryLoader::AllAlbumsSource));
}

void ISLibraryViewController::searchMedia(const QString &text)
{
    m_media.setSearchText(text);
}

// The search text goes before the field is cleared. Clearing emits textChanged, whose handler
// calls this method while a search text is left; in this order it finds none and the calls end
// there.
void ISLibraryViewController::cancelSearch()
{
    m_media.setSearchText(QString());
    if (!m_ui->searchField->text().isEmpty())
        m_ui->searchField->clear();
}

// Sees the search field's events before the field does. Accepting ShortcutOverride tells Qt to
// deliver Escape as an ordinary key press instead of running a shortcut bound to it.
bool ISLibraryViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->searchField &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The field keeps Escape: it clears the search and goes nowhere else.
        event->accept();
        // One stroke arrives as both events; the search is cancelled for the key press alone.
        if (event->type() == QEvent::KeyPress)
            cancelSearch();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Follows the slider while it is dragged, storing each value for the next start.
void ISLibraryViewController::zoomValue(int sliderValue)
{
    // The cast keeps the fraction: 150 gives 1.5, where integer division would give 1.
    const double zoom = double(sliderValue) / kZoomScale;
    m_ui->browserView->setZoomValue(zoom);
    ISUserSetting::setThumbnailLevel(zoom);
}

// --- Importing ---

void ISLibraryViewController::import(QAction *sender)
{
    (void)sender;
    m_import->openPanel();
}

bool ISLibraryViewController::import(const QList<QUrl> &urls, bool isIncludeSubfolders,
                                     const QString &albumID, bool albumForEachFolder)
{
    return m_import->import(urls, isIncludeSubfolders, albumID, albumForEachFolder);
}

bool ISLibraryViewController::isImporting() const
{
    return m_import->isImporting();
}

const QList<ISMediaObject> &ISLibraryViewController::importedResult() const
{
    return m_import->importedResult();
}

// Called when an import has saved its photos. Albums made from folders get their sidebar rows
// first. Then the grid takes one of four ways: with no source yet, All Photos is selected; during
// reading ahead, the read starts over; if All Photos or the album imported into is on screen, the
// photos are inserted; otherwise nothing changes.
void ISLibraryViewController::importStored(const ISImportController &controller)
{
    const QList<ISMediaObject> &result = controller.result();
    ISLibraryOutlineView *sidebar = m_ui->libraryOutlineView;
    for (const ISImportController::FolderAlbum &album : controller.folderAlbums())
        sidebar->addAlbumNode(album.title, album.albumID);
    if (!sidebar->selectedNode()) {
        sidebar->selectNode(ISLibraryLoader::AllMediaSource); // its load brings the new photos
    } else if (m_prefetching && !result.isEmpty()) {
        // The rows read ahead may be older than this import's save.
        const MMChildNode *node = sidebar->selectedNode();
        startLoad(int(node->nodeType()), node->representedObject(), true);
    } else if (!m_forgotten && // if forgotten, the load after the unlock brings them
               !result.isEmpty() &&
               (selectedSourceType() == ISLibraryLoader::AllMediaSource ||
                isShowingAlbum(controller.importAlbumID()))) {
        m_media.addObjects(result); // in their sorted places, the search in force
    }
}

// An empty identifier matches no album, so an import without a target album is not taken for one
// into the album on screen.
bool ISLibraryViewController::isShowingAlbum(const QString &albumID) const
{
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    return !albumID.isEmpty() && node && selectedSourceType() == ISLibraryLoader::AlbumSource &&
           node->representedObject() == albumID;
}

// --- Library information ---

void ISLibraryViewController::libraryInfo(QAction *sender)
{
    (void)sender;
    // A second call while the popover is open does nothing. Showing it runs the delegate methods
    // below in turn: the button is disabled, the gathering starts, and on closing the gathering is
    // finished and the button enabled again.
    if (popover())
        return;
    auto *content = new ISLibraryInformationViewController;
    auto *popover = new ISPopover(content, this);
    popover->setObjectName(u"libraryInfoPopover"_s);
    // Delegate and slot are set before the popover is shown, because showing it calls
    // popoverWillShow().
    popover->setDelegate(this);
    m_sheets.add(PopoverSheet, popover);
    popover->showRelativeToWidget(m_ui->infoButn);
}

// Null when the popover holds some other kind of content; the callers test for that.
ISLibraryInformationViewController *
ISLibraryViewController::popoverContent(ISPopover *popover) const
{
    return qobject_cast<ISLibraryInformationViewController *>(popover->contentViewController());
}

void ISLibraryViewController::popoverWillShow(ISPopover *popover)
{
    (void)popover;
    m_ui->infoButn->setEnabled(false);
}

void ISLibraryViewController::popoverDidShow(ISPopover *popover)
{
    if (ISLibraryInformationViewController *content = popoverContent(popover))
        content->startGatherLibrary();
}

bool ISLibraryViewController::popoverShouldClose(ISPopover *popover)
{
    if (ISLibraryInformationViewController *content = popoverContent(popover))
        content->close();
    return true;
}

// The slot is released last, after the content has been finished. While it is taken, libraryInfo()
// opens no new popover.
void ISLibraryViewController::popoverDidClose(ISPopover *popover)
{
    m_ui->infoButn->setEnabled(true);
    if (ISLibraryInformationViewController *content = popoverContent(popover))
        content->finishGatherLibrary();
    m_sheets.release(popover);
}

// The menu item's data holds the sort mode; a call without an item falls back to mode 0.
void ISLibraryViewController::orderBy(QAction *sender)
{
    // The albums section keeps its albums in the store's order.
    if (!canPerform(ISMenuAction::OrderBy))
        return;
    m_media.setSortMode(sender ? sender->data().toInt() : 0);
    updateSortItems();
}

// Sets or clears the mark on each sort item, so the old one goes off in the same pass as the new
// one goes on.
void ISLibraryViewController::updateSortItems()
{
    if (!m_commands)
        return;
    for (QAction *item : m_commands->actions(ISMenuAction::OrderBy))
        item->setChecked(item->data().toInt() == m_media.sortMode());
}

// Selects the rows on screen, 0 to count - 1: three photos give 0, 1, 2. With a search in force
// the photos it hides stay unselected, and a following command does not touch them.
void ISLibraryViewController::selectAll(QAction *sender)
{
    (void)sender;
    if (!canPerform(ISMenuAction::SelectAll))
        return;
    QList<int> rows(m_media.count());
    std::iota(rows.begin(), rows.end(), 0);
    m_media.setSelectionIndexes(rows);
}

// Plays the list as shown, in its sort order and with the search applied, from its first photo;
// the selection does not matter.
void ISLibraryViewController::slideshow(QAction *sender)
{
    (void)sender;
    if (!canPerform(ISMenuAction::PlaySlideshow))
        return;
    m_slideshow.slideshow(m_media.arrangedObjects(), 0);
}

// --- Enabling ---

bool ISLibraryViewController::canPerform(ISMenuAction command) const
{
    // The common test of the command methods, which make it themselves because they can be reached
    // without a menu item or button that would be greyed out. Without a command center nothing is
    // allowed.
    return m_commands && m_commands->isAllowed(command);
}

// Runs a command as if its menu item had been chosen, so a key obeys the rules of the center in
// use; a center without the command does nothing.
void ISLibraryViewController::perform(ISMenuAction command)
{
    if (QAction *item = m_commands ? m_commands->action(command) : nullptr)
        m_commands->perform(item);
}

bool ISLibraryViewController::canAddToAlbum() const
{
    return canPerform(ISMenuAction::AddToAlbum) && m_context &&
           ISLibraryCommands::arePhotosSelected(*m_context);
}

// --- Opening ---

void ISLibraryViewController::openMediaObject()
{
    // Hands over just the selected photos. The largest qint64 stands where a double-click passes
    // the row: it is beyond any list, so it names no starting photo.
    if (isLoading() || !canPerform(ISMenuAction::OpenMediaObject) || !m_delegate)
        return;
    m_delegate->previewLibraryViewController(this, m_media.selectedObjects(),
                                             std::numeric_limits<qint64>::max());
}

// Opens an album by selecting it in the sidebar, which then loads it, and a photo by handing the
// delegate the whole list shown with the photo's row. During a load, for a row outside the list
// and in Recently Deleted nothing opens. Return, Enter and Space come here too, from
// keyDownEvent().
void ISLibraryViewController::cellWasDoubleClickedAtIndex(ISImageBrowserView *imageBrowser,
                                                          int index)
{
    (void)imageBrowser;
    if (isLoading() || index < 0 || index >= m_media.count() ||
        selectedSourceType() == ISLibraryLoader::RecentlyDeletedSource)
        return;
    const ISMediaObject &item = m_media.arrangedObject(index);
    if (item.mediaType() == ISMediaObject::AlbumMedia) {
        // By identifier: two albums may share a name.
        m_ui->libraryOutlineView->selectAlbumNode(item.mediaID());
        return;
    }
    if (m_delegate)
        m_delegate->previewLibraryViewController(this, m_media.arrangedObjects(), index);
}

// --- Deleting and removing ---

void ISLibraryViewController::deleteMedia(QAction *sender)
{
    (void)sender;
    // deleteFromFavorite() and deleteNow() make the same call. The node's type and the flag, which
    // is false for removeFromAlbum() and deleteAlbum(), are what ISLibraryEdits::deletion() gets
    // to settle the kind of deletion.
    if (canPerform(ISMenuAction::Delete))
        deleteSelection(m_ui->libraryOutlineView->selectedNode(), true);
}

void ISLibraryViewController::deleteFromFavorite(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::DeleteFromFavorite))
        deleteSelection(m_ui->libraryOutlineView->selectedNode(), true);
}

void ISLibraryViewController::removeFromFavorite(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::RemoveFromFavorite))
        ask(ISLibraryEdits::favoriteRemoval(currentSelection()));
}

void ISLibraryViewController::removeFromAlbum(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::RemoveFromAlbum))
        deleteSelection(m_ui->libraryOutlineView->selectedNode(), false);
}

void ISLibraryViewController::deleteAlbum(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::DeleteAlbum))
        deleteSelection(m_ui->libraryOutlineView->selectedNode(), false);
}

// Needs no confirmation. When the last photo is restored the count falls to 0, the sidebar hides
// Recently Deleted, and All Photos is selected and loaded in its place.
void ISLibraryViewController::restore(QAction *sender)
{
    (void)sender;
    if (!canPerform(ISMenuAction::Restore))
        return;
    const ISLibraryEdits::Result result = m_edits.restore(m_media.selectedIdentifiers());
    showResult(result);
    if (result.isOk())
        updateRecentlyDeleted();
}

void ISLibraryViewController::deleteNow(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::DeleteNow))
        deleteSelection(m_ui->libraryOutlineView->selectedNode(), true);
}

// Reads the count from the catalogue and shows the sidebar's section when it is above 0. Hiding
// the section while it is selected moves the selection to All Photos, so a call can start a load.
void ISLibraryViewController::updateRecentlyDeleted()
{
    ISError error;
    const qint64 count = ISRecentlyDeleted::count(mainContext(), &error);
    // A negative count means the read failed. The section then stays as it is, since hiding it
    // would tell the user that nothing is there.
    if (count < 0) {
        qCWarning(lcLibrary, "ISLibraryViewController: Recently Deleted not read (%s)",
                  qUtf8Printable(error.description));
        return;
    }
    m_ui->libraryOutlineView->setRecentlyDeletedShown(count > 0);
}

// Receives dates by photo identifier and changes just the photos found in the map. It goes through
// the whole content and not the rows shown, so photos hidden by a search get their dates as well.
void ISLibraryViewController::updateCaptureDates(const QHash<QString, QString> &dates)
{
    QList<ISMediaObject> changed;
    const ISMediaContent &content = m_media.content();
    for (qsizetype i = 0; i < content.size(); ++i) {
        const auto found = dates.constFind(content.at(i).mediaID());
        if (found == dates.cend())
            continue;
        // The content is read-only here, so each change is made in a copy and all copies go back
        // in one call.
        ISMediaObject item = content.at(i);
        const QDateTime taken = ISCaptureDate::fromText(*found);
        item.setMediaModificationDate(taken);
        // Recently Deleted shows the days left instead.
        if (!item.mediaDeletionDate().isValid())
            item.setMediaDesc(ISDateFormatter::mediumDateString(ISCaptureDate::wallClock(taken)));
        changed.append(item);
    }
    m_media.replaceObjects(changed);
}

// Run after an unlock. The sidebar and the capture dates come first, because the method returns
// early when no photo has expired or the list cannot be read. The deletion ends in batchEnded(),
// which takes the photos out of the grid and reads the count again.
void ISLibraryViewController::vaultDidUnlock()
{
    updateRecentlyDeleted();
    m_captureDates.start();
    // Photos whose days are over leave the vault now, by the same deletion as Delete Now, with no
    // sheet: the library stays usable meanwhile.
    QStringList expired;
    ISError error;
    if (!ISRecentlyDeleted::expiredIDs(mainContext(), &expired, &error)) {
        qCWarning(lcLibrary, "ISLibraryViewController: Recently Deleted not read (%s)",
                  qUtf8Printable(error.description));
        return;
    }
    if (expired.isEmpty())
        return;
    m_batches->start(expired, ISBatchProcessController::DeleteFiles, false);
}

// Brings sidebar and grid in line with a catalogue that has taken the place of the one before.
void ISLibraryViewController::catalogueReplaced()
{
    // Locked, the unlock reads everything again.
    if (m_forgotten)
        return;
    // Album rows of another vault would name albums this one lacks.
    m_ui->libraryOutlineView->recallAlbumNames();
    updateRecentlyDeleted();
    // Asked for after updateRecentlyDeleted(), which may have hidden the section and so moved the
    // selection.
    if (const MMChildNode *node = m_ui->libraryOutlineView->selectedNode())
        reload(int(node->nodeType()), node->representedObject());
}

ISLibraryEdits::Selection ISLibraryViewController::currentSelection() const
{
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    if (!node)
        return {};
    return {int(node->nodeType()), node->representedObject(), m_media.selectedIdentifiers()};
}

// Fixes the source and the selected identifiers now, as plain values; the node itself is not kept
// and may go while the question is open.
void ISLibraryViewController::deleteSelection(const MMChildNode *node, bool removeFiles)
{
    if (!node)
        return;
    // What the user is asked about is what is done, whatever happens to the selection meanwhile.
    ask(ISLibraryEdits::deletion(
        {int(node->nodeType()), node->representedObject(), m_media.selectedIdentifiers()},
        removeFiles));
}

// Carries a deletion out, with a question first if it has one that the user has not turned off.
// The lambda holds its own copy of the deletion, because confirm() returns before the user has
// answered.
void ISLibraryViewController::ask(const ISLibraryEdits::Deletion &deletion)
{
    if (deletion.kind == ISLibraryEdits::Kind::None)
        return;
    if (deletion.question && ISLibraryConfirmation::isShown(deletion.question->setting))
        confirm(*deletion.question, [this, deletion] { carryOut(deletion); });
    else
        carryOut(deletion);
}

// Shows the question as a sheet and returns at once; confirmed runs later, from the box's finished
// signal, and only after a yes. The texts come as translation keys, the switch for showing it
// again as the setting.
void ISLibraryViewController::confirm(const ISLibraryConfirmation &confirmation,
                                      std::function<void()> confirmed)
{
    // A question still open is answered no.
    if (QMessageBox *previous = m_sheets.sheet<QMessageBox>(ConfirmationSheet)) {
        // Released and disconnected before it is closed, because done() emits finished and the
        // handler below must not run for a question that has been replaced.
        m_sheets.release(previous);
        previous->disconnect(this);
        previous->done(0);
        previous->deleteLater();
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QString(), qtTrId(confirmation.messageKey),
                                QMessageBox::NoButton, window(), Qt::Sheet);
    box->setObjectName(u"confirmationAlert"_s);
    box->setInformativeText(qtTrId(confirmation.informativeKey));
    QPushButton *confirmButton =
        box->addButton(qtTrId(confirmation.buttonKey), QMessageBox::AcceptRole);
    QPushButton *cancelButton = box->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    // What cannot be undone is not done by Return alone.
    box->setDefaultButton(confirmation.setting == ISLibraryConfirmation::Setting::DeleteFiles
                              ? cancelButton
                              : confirmButton);
    box->setEscapeButton(cancelButton);
    box->setCheckBox(new QCheckBox(qtTrId("IDS_AC_DONTSHOWAGAIN"), box));
    box->setWindowModality(Qt::WindowModal);
    // A copy for the handler, as the confirmation passed by reference may be gone when the user
    // answers.
    const ISLibraryConfirmation::Setting setting = confirmation.setting;
    connect(box, &QMessageBox::finished, this,
            [this, box, confirmButton, setting, confirmed = std::move(confirmed)] {
                // Only the confirm button says yes: Escape, Cancel, closing the box and ending it
                // from outside (a lock) all leave everything as it was.
                const bool yes = box->clickedButton() == confirmButton;
                const bool suppress = box->checkBox() && box->checkBox()->isChecked();
                // The slot is freed before confirmed() runs, so that what follows may open a sheet
                // of its own, such as an alert.
                m_sheets.release(box);
                box->disconnect(this);
                box->deleteLater();
                if (!yes)
                    return;
                // Turning the question off counts only together with a yes. Ticked and then
                // cancelled, it leaves the setting alone, or the next deletion would run unasked.
                if (suppress)
                    ISLibraryConfirmation::setShown(setting, false);
                confirmed();
            });
    // Ended from outside, no button is clicked: nothing is done.
    m_sheets.add(ConfirmationSheet, box,
                 [](QObject *sheet) { static_cast<QMessageBox *>(sheet)->done(0); });
    box->open();
}

// The first photo moved to Recently Deleted makes its section appear, so the count is read again
// after such a move. Deletions of files read it when their batch has ended.
void ISLibraryViewController::carryOut(const ISLibraryEdits::Deletion &deletion)
{
    showResult(m_edits.carryOut(deletion));
    if (deletion.kind == ISLibraryEdits::Kind::MoveToRecentlyDeleted)
        updateRecentlyDeleted();
}

// Brings the screen in line with an edit, taking each part of the result on its own: a partly
// successful edit can remove rows and still end with an alert. Photos whose files are to be
// deleted stay in the grid until batchEnded() knows which ones are really gone.
void ISLibraryViewController::showResult(const ISLibraryEdits::Result &result)
{
    if (!result.filesToDelete.isEmpty())
        startBatch(result.filesToDelete, ISBatchProcessController::DeleteFiles);
    // Only what the store let go leaves the screen.
    if (!result.removedIDs.isEmpty())
        m_media.removeObjects(result.removedIDs);
    // A neighbour is selected if it was the album shown, which loads another source.
    if (!result.removedAlbumIDs.isEmpty())
        m_ui->libraryOutlineView->removeAlbum(result.removedAlbumIDs);
    if (!result.favoriteIDs.isEmpty()) {
        // The cells show the mark at once; the source is not read again.
        m_media.setFavorite(result.favoriteIDs, result.favorite);
        // Marking changes neither the count nor the selection, so no signal would publish that the
        // selected photos are now favorites, or no longer are.
        publishState();
    }
    if (!result.isOk()) {
        qCWarning(lcLibrary, "ISLibraryViewController: the library was not changed (%s)",
                  qUtf8Printable(result.error.description));
        showAlert(result.error.description, result.error.failureReason);
    }
}

// Answers the sidebar's remove button, where true means that the album is gone. With the question
// switched on the answer is false, and a later yes removes the node by way of carryOut() and
// showResult(). With it switched off the album is removed right here and the answer tells whether
// that worked.
bool ISLibraryViewController::removeSidebarAlbum(const QString &albumID)
{
    const ISLibraryEdits::Deletion deletion = ISLibraryEdits::albumRemoval(albumID);
    if (deletion.kind == ISLibraryEdits::Kind::None)
        return false;
    if (ISLibraryConfirmation::isShown(deletion.question->setting)) {
        // The sidebar keeps the node for now; it goes once the user confirms.
        confirm(*deletion.question, [this, deletion] { carryOut(deletion); });
        return false;
    }
    ISLibraryEdits::Result result = m_edits.carryOut(deletion);
    result.removedAlbumIDs.clear(); // the sidebar takes its node away itself
    showResult(result);
    return result.isOk();
}

// --- Favorites and albums ---

void ISLibraryViewController::addToFavorite(QAction *sender)
{
    (void)sender;
    if (!canPerform(ISMenuAction::AddToFavorite))
        return;
    setFavorite(m_media.selectedIdentifiers(), true);
}

void ISLibraryViewController::setFavorite(const QStringList &mediaIDs, bool favorite)
{
    showResult(m_edits.setFavorite(mediaIDs, favorite));
}

void ISLibraryViewController::addToAlbum(QAction *sender)
{
    // The album items are not the command center's: their rule is checked here, the lock
    // included.
    if (!sender || !canAddToAlbum())
        return;
    // The menu item's data holds the album's identifier, so albums with the same name are told
    // apart.
    showResult(m_edits.addToAlbum(sender->data().toString(), m_media.selectedIdentifiers()));
}

void ISLibraryViewController::newAlbum(QAction *sender)
{
    (void)sender;
    beginNewAlbum(true);
}

// Opens the sheet for the album's name. Source and photos are fixed now, so a change of selection
// while the sheet is open does not alter what goes into the album.
void ISLibraryViewController::beginNewAlbum(bool withSelectedPhotos)
{
    if (albumWindowController())
        return; // one is open already
    const int shown = selectedSourceType();
    // With no source selected, All Photos is assumed.
    const int sourceType = shown < 0 ? int(ISLibraryLoader::AllMediaSource) : shown;
    const QStringList mediaIDs =
        withSelectedPhotos
            ? ISLibraryEdits::newAlbumPhotos({sourceType, {}, m_media.selectedIdentifiers()})
            : QStringList();
    auto *sheet = new ISNewAlbumWindowController(this);
    // Registered together with a way to end it, so that endSheets() can cancel it as the user
    // would.
    m_sheets.add(NewAlbumSheet, sheet,
                 [](QObject *open) { static_cast<ISNewAlbumWindowController *>(open)->cancel(); });
    sheet->beginSheet([this, sheet, sourceType, mediaIDs](int returnCode, const QString &name) {
        m_sheets.release(sheet);
        sheet->deleteLater();
        // A sheet ended from outside with 1 carries no name the user accepted.
        if (returnCode == 1 && !name.isEmpty())
            newAlbumSheetDidEnd(name, sourceType, mediaIDs);
    });
}

// Creates the album and shows it. Without an identifier no album came into being, and all that is
// left is to show the error.
void ISLibraryViewController::newAlbumSheetDidEnd(const QString &name, int sourceType,
                                                  const QStringList &mediaIDs)
{
    const ISLibraryEdits::Result result = m_edits.newAlbum(name, mediaIDs);
    const QString &albumID = result.albumID;
    if (albumID.isEmpty()) {
        showResult(result);
        return;
    }
    if (sourceType == ISLibraryLoader::AllAlbumsSource) {
        // Asked once more, because the user may have gone to another source since the sheet was
        // opened; the tile belongs among the albums only.
        if (selectedSourceType() == ISLibraryLoader::AllAlbumsSource) {
            // Built by hand so that the tile appears without reading the section again; the next
            // load replaces it with what the catalogue holds.
            ISMediaObject item;
            item.setMediaType(ISMediaObject::AlbumMedia);
            item.setMediaName(name);
            item.setMediaID(albumID);
            item.setMediaDesc(ISMediaObject::photoCountText(0));
            item.setMediaModificationDate(QDateTime::currentDateTime());
            m_media.addObjects({item});
        }
    }
    // Needed whatever source is shown, since the sidebar reads its albums just when the section
    // expands. The selection stays where it is.
    m_ui->libraryOutlineView->addAlbumNode(name, albumID);
    // The album is there; photos that could not be added are told.
    showResult(result);
}

// --- Export, mail, lock ---

void ISLibraryViewController::exportMedia(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::Export))
        requestBatch(ISBatchProcessController::ExportFiles);
}

void ISLibraryViewController::mail(QAction *sender)
{
    (void)sender;
    if (canPerform(ISMenuAction::Mail))
        requestBatch(ISBatchProcessController::MailFiles);
}

// The photos are not fixed here: the batches call the lambda when they are ready to start. If the
// command is no longer allowed by then, it gives an empty list. An operation other than export is
// judged by the Mail rule.
void ISLibraryViewController::requestBatch(int operation)
{
    const ISMenuAction command = operation == ISBatchProcessController::ExportFiles
                                     ? ISMenuAction::Export
                                     : ISMenuAction::Mail;
    // After the password the rule is asked again: the selection decides, as it is then.
    m_batches->request(operation, [this, command] {
        return canPerform(command) ? m_media.selectedIdentifiers() : QStringList();
    });
}

// Hands the request to the delegate and changes nothing itself; without a delegate it has no
// effect.
void ISLibraryViewController::lock(QAction *sender)
{
    (void)sender;
    if (m_delegate)
        m_delegate->lockLibraryViewController(this);
}

// --- Batch operations ---

void ISLibraryViewController::startBatch(const QStringList &mediaIDs, int operation)
{
    m_batches->start(mediaIDs, operation);
}

// Receives the outcome of each batch, finished or cancelled. A cancelled deletion is still shown,
// as the photos already deleted are gone; a cancelled mail or export opens nothing further.
void ISLibraryViewController::batchEnded(int operation, const ISBatchProcessed &processed,
                                         bool cancelled)
{
    switch (operation) {
    case ISBatchProcessController::DeleteFiles:
        // Exactly the photos deleted leave the grid, wherever the selection is now.
        m_media.removeObjects(processed.items);
        if (!processed.error.isNull())
            showAlert(processed.error.description, processed.error.failureReason);
        // Photos deleted for good may have been the last ones in Recently Deleted.
        updateRecentlyDeleted();
        break;
    case ISBatchProcessController::MailFiles:
        // Damaged photos are named; the others still go.
        if (!processed.error.isNull())
            showAlert(processed.error.description, processed.error.failureReason);
        if (!cancelled && !processed.images.isEmpty())
            ISBatchProcessSheet::composeMail(window(), processed);
        break;
    case ISBatchProcessController::ExportFiles:
        // The sheet names the photos refused as damaged, too.
        if (!cancelled)
            ISBatchProcessSheet::showExportResult(window(), processed);
        break;
    // Touches neither the grid nor the sidebar; only a failure is told.
    case ISBatchProcessController::DeleteSourceFiles:
        if (!processed.error.isNull())
            showAlert(processed.error.description, processed.error.failureReason);
        break;
    default:
        break;
    }
}

// Returns at once, without waiting for the user, and the box deletes itself when closed.
void ISLibraryViewController::showAlert(const QString &message, const QString &informativeText)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton,
                                  window(), Qt::Sheet);
    alert->setObjectName(u"libraryAlert"_s);
    alert->setInformativeText(informativeText);
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // Registered like the other sheets, so that a lock can end it.
    m_sheets.add(AlertSheet, alert);
    alert->open();
}

// --- Ending everything on lock ---

void ISLibraryViewController::endSheets()
{
    // It deciphers photos: not while the vault is locked.
    m_captureDates.cancel();
    // A question ended this way has no button clicked and the album sheet is cancelled, so neither
    // carries anything out.
    m_sheets.endAll();
    // Batch work already running goes on under its progress sheet.
    m_batches->endWaiting();
}

// --- Menus ---

QMenu *ISLibraryViewController::itemContextMenu(int sourceType, const QString &albumID,
                                                QWidget *parent)
{
    return m_menus->itemMenu(sourceType, albumID, parent);
}

QMenu *ISLibraryViewController::backgroundContextMenu(int sourceType, QWidget *parent)
{
    return m_menus->backgroundMenu(sourceType, parent);
}

QMenu *ISLibraryViewController::albumMenu(const QString &excludedAlbumID, bool isMainMenu,
                                          QWidget *parent)
{
    return m_menus->albumMenu(excludedAlbumID, isMainMenu, parent);
}

QMenu *ISLibraryViewController::orderMenu(QWidget *parent)
{
    return m_menus->orderMenu(parent);
}

// Fills the add-to-album submenu when its menu is about to open, so that it lists the albums of
// that moment.
void ISLibraryViewController::menuNeedsUpdate(QMenu *menu)
{
    // The menu that holds the add-to-album command, whatever its title reads.
    QAction *addToAlbum = m_commands ? m_commands->action(ISMenuAction::AddToAlbum) : nullptr;
    if (!menu || !addToAlbum || !menu->actions().contains(addToAlbum))
        return;
    QMenu *albums = addToAlbum->menu();
    if (!albums) {
        // Made the first time and then kept with the menu that holds it; later openings refill it.
        albums = new QMenu(menu);
        addToAlbum->setMenu(albums);
    }
    // Without this, each opening would add the albums once more.
    albums->clear();
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    // The album on screen is left out of the list, since its photos are in it already.
    const bool album = node && node->nodeType() == MMChildNode::Album;
    m_menus->fillAlbumMenu(albums, album ? node->representedObject() : QString(), true);
}

// Takes over the menu: it is deleted here if it cannot be shown, or after it has closed. Callers
// build a new one each time and must not use it afterwards.
void ISLibraryViewController::popUpContextMenu(QMenu *menu, const QPoint &globalPos)
{
    // One context menu at a time: the Menu key may come as a key and as a menu request.
    if (contextMenu() || menu->isEmpty()) {
        delete menu;
        return;
    }
    m_sheets.add(ContextMenuSheet, menu);
    // Alt and a letter, as in the menu bar.
    ISMnemonics::assign(menu);
    // Gone once closed; its items have run by then.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        m_sheets.release(menu);
        menu->deleteLater();
    });
    menu->popup(globalPos);
}

// The row clicked is not used: the menu's commands act on the grid's selection and on the source
// selected in the sidebar.
void ISLibraryViewController::cellWasRightClickedAtIndex(ISImageBrowserView *imageBrowser,
                                                         int index, QContextMenuEvent *event)
{
    (void)imageBrowser;
    (void)index;
    if (isLoading())
        return;
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    if (!node)
        return;
    popUpContextMenu(itemContextMenu(int(node->nodeType()), node->representedObject(), this),
                     event->globalPos());
}

void ISLibraryViewController::backgroundWasRightClickedWithEvent(ISImageBrowserView *imageBrowser,
                                                                 QContextMenuEvent *event)
{
    (void)imageBrowser;
    if (isLoading())
        return;
    const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
    if (!node)
        return;
    popUpContextMenu(backgroundContextMenu(int(node->nodeType()), this), event->globalPos());
}

// --- Keys ---

bool ISLibraryViewController::keyDownEvent(ISImageBrowserView *imageBrowser, QKeyEvent *event)
{
    // Returns true for keys it has dealt with; false leaves the key to the grid. The test for a
    // selection also covers the constFirst() calls below, which need at least one row.
    if (!m_media.hasSelection() || isLoading())
        return false;
    // Keys on the number pad carry KeypadModifier, so it is masked out: Enter there opens a photo,
    // while Shift+Delete or Ctrl+Space goes back to the grid.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Counts as handled even where the command is not allowed, so the key does nothing else.
        perform(ISMenuAction::Delete);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        cellWasDoubleClickedAtIndex(imageBrowser, m_media.selectionIndexes().constFirst());
        return true;
    case Qt::Key_Menu: {
        const MMChildNode *node = m_ui->libraryOutlineView->selectedNode();
        if (!node)
            return true;
        const QModelIndex current = imageBrowser->currentIndex();
        // The current cell can lie outside the selection, for instance after a Ctrl-click has
        // deselected it. The menu then opens at the first selected row, as it acts on the
        // selection.
        const int row = current.isValid() && m_media.selectionModel()->isSelected(current)
                            ? current.row()
                            : m_media.selectionIndexes().constFirst();
        const QRect cell = imageBrowser->visualRect(m_media.index(row));
        popUpContextMenu(itemContextMenu(int(node->nodeType()), node->representedObject(), this),
                         imageBrowser->viewport()->mapToGlobal(cell.center()));
        return true;
    }
    default:
        return false;
    }
}

// --- Sidebar ---

void ISLibraryViewController::outlineViewLoaded(ISLibraryOutlineView *outlineView)
{
    // Node type 0 is All Photos. Selecting it is reported back to outlineViewSelectionDidChange(),
    // which starts the first load.
    outlineView->selectNode(0);
    updateRecentlyDeleted();
}

// The commands learn of the new source at once, while the load waits for the next turn of the
// event loop.
void ISLibraryViewController::outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                                            MMChildNode *childNode)
{
    (void)outlineView;
    if (!childNode)
        return;
    const int type = int(childNode->nodeType());
    // Copied out of the node, which may have been removed from the sidebar when the timer fires. A
    // lock in between is caught by reload() itself.
    const QString albumID = childNode->representedObject();
    publishState();
    QTimer::singleShot(0, this, [this, type, albumID] { reload(type, albumID); });
}

// Answers what the sidebar asks for. Its return value steers the sidebar: for removal true lets
// the node go, and for renaming false brings the old title back.
bool ISLibraryViewController::outlineView(ISLibraryOutlineView *outlineView, int action,
                                          MMChildNode *selectedNode)
{
    (void)outlineView;
    switch (action) {
    case NewAlbumAction:
        // The sidebar's add button makes an empty album; the photos chosen in the grid stay
        // where they are.
        beginNewAlbum(false);
        return false;
    case RemoveAlbumAction:
        return selectedNode && removeSidebarAlbum(selectedNode->representedObject());
    case RenameAlbumAction:
        break;
    default:
        return false;
    }
    if (!selectedNode)
        return false;
    // On failure the sidebar puts the old title back; the user learns why.
    const ISLibraryEdits::Result result =
        m_edits.renameAlbum(selectedNode->representedObject(), selectedNode->nodeTitle());
    showResult(result);
    return result.isOk();
}
