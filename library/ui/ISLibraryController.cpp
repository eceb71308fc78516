/*
 * Holds the library view and the preview in one widget, shows one at a time and passes commands to
 * the screen they belong to, with m_previewActive as the switch. It also carries the preview
 * across a lock: forget() keeps the photos' identifiers, and after recall() restorePreview()
 * rebuilds the list from the reloaded library. Sealing of the vault's files is started from here
 * after an unlock, once the first screen is in or a time limit has passed, and endSheets() stops
 * it. Both screens share the area that layoutScreens() leaves above the sealing bar.
 */
#include "library/ui/ISLibraryController.h"

#include "catalogue/ISCatalogueSeal.h"
#include "library/ISLibraryContext.h"
#include "library/ui/ISLibraryCommands.h"
#include "library/ui/ISSealingBar.h"
#include "operations/ISVaultSealer.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISMenuAction.h"

#include "library/ISThumbnailLoader.h"
#include "library/ui/ISImageBrowserView.h"

#include <QHash>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The longest the sealing waits after an unlock for the first screen.
constexpr int kSealingDelayMs = 1000;
// How long after the first screen is in the sealing starts.
constexpr int kSealingAfterShownMs = 50;

} // namespace

ISLibraryController::ISLibraryController(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ISLibraryController"_s);
    // It takes the keys it routes when given the focus, but is no stop of its own for Tab.
    setFocusPolicy(Qt::ClickFocus);
    m_libraryViewController = new ISLibraryViewController(this);
    m_libraryViewController->setGeometry(rect());
    m_libraryViewController->setDelegate(this);
    m_sealer = new ISVaultSealer(this);
    m_sealingBar = new ISSealingBar(m_sealer, this);
    connect(m_sealingBar, &ISSealingBar::visibilityChanged, this,
            &ISLibraryController::layoutScreens);
    // The grid's items follow their records to the sealed files; the preview holds the files
    // it shows still.
    connect(m_sealer, &ISVaultSealer::photosSealed, m_libraryViewController,
            &ISLibraryViewController::updateItems);
    m_sealer->setWaitCondition([this] { return m_previewActive; });
    // prefetch() can make the library view recall its content before the host's own recall().
    // m_recalled is still false then, so the preview stays unrestored until recall() is called.
    connect(m_libraryViewController, &ISLibraryViewController::recalled, this, [this] {
        if (m_recalled)
            restorePreview();
    });
    m_sealingDelay = new QTimer(this);
    m_sealingDelay->setSingleShot(true);
    connect(m_sealingDelay, &QTimer::timeout, this, &ISLibraryController::startSealing);
    // Queued, so the check runs from the event loop, after the direct receivers of mediaLoaded
    // have dealt with it.
    connect(m_libraryViewController->loader(), &ISLibraryLoader::mediaLoaded, this,
            &ISLibraryController::startSealingIfShown, Qt::QueuedConnection);
    connect(m_libraryViewController->browserView()->thumbnailLoader(),
            &ISThumbnailLoader::thumbnailChanged, this, &ISLibraryController::startSealingIfShown);
    connect(m_sealer, &ISVaultSealer::finished, this, [this] {
        if (m_context)
            m_context->setBusy(ISLibraryContext::Upgrading, false);
    });

    // On its own, the host has the library's commands in a center of its own.
    auto *context = new ISLibraryContext(this);
    auto *commands = new ISCommandCenter(this);
    ISLibraryCommands::install(
        commands, context, {[this] { return this; }, [this] { return m_libraryViewController; }});
    // The rules only read the context, so each change of it has to make the center evaluate them
    // again.
    connect(context, &ISLibraryContext::changed, commands, &ISCommandCenter::revalidate);
    // This call uses the library view and the sealer, so both have to be created before it.
    setContext(context);
    setCommandCenter(commands);
}

// Reached both from the view's recalled signal and from recall(). A call that comes too early
// returns and leaves the kept identifiers for the next one; a call after the restore finds them
// empty and does nothing.
void ISLibraryController::restorePreview()
{
    if (!m_previewActive || !m_previewViewController || m_keptPreviewIDs.isEmpty() ||
        m_libraryViewController->isLoading() || m_libraryViewController->isForgotten())
        return;
    const ISMediaContent &content = m_libraryViewController->mediaArrayController()->content();
    // A map from identifier to row, so that n rows and k kept photos cost about n + k steps and
    // not n times k.
    QHash<QString, qsizetype> places;
    places.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i)
        places.insert(content.at(i).mediaID(), i);
    QList<ISMediaObject> items;
    qint64 current = ISPreviewScreen::NotFound;
    for (const QString &mediaID : std::as_const(m_keptPreviewIDs)) {
        const auto place = places.constFind(mediaID);
        if (place == places.cend())
            continue; // deleted by work that ran on while locked
        // The index is the size before the append, so it counts only photos that still exist. If
        // A, B and C were kept with C current and B is gone, the list is A, C and the current
        // index 1. If C itself is gone, it stays NotFound.
        if (mediaID == m_keptPreviewCurrent)
            current = items.size();
        items.append(content.at(*place));
    }
    // Cleared before the calls below, so that a restorePreview() reached through them would stop
    // at its first check.
    m_keptPreviewIDs.clear();
    m_keptPreviewCurrent.clear();
    // With no photo left there is nothing to preview, so the grid comes back.
    if (items.isEmpty())
        leavePreviewViewController(m_previewViewController);
    else
        m_previewViewController->setMedia(items, current);
}

ISLibraryController::~ISLibraryController() = default;

// The view needs the center too, as its context menus take their actions from there.
void ISLibraryController::setCommandCenter(ISCommandCenter *commands)
{
    m_commandCenter = commands;
    m_libraryViewController->setCommandCenter(commands);
}

// A new context is told at once which screen shows and whether sealing runs; otherwise its rules
// would work from defaults until the next change. It must not be null.
void ISLibraryController::setContext(ISLibraryContext *context)
{
    m_context = context;
    m_libraryViewController->setContext(context);
    context->setPreviewActive(m_previewActive);
    context->setBusy(ISLibraryContext::Upgrading, m_sealer->isRunning());
}

// Not null while the preview is active, because previewLibraryViewController() sets the flag only
// after it has a preview.
ISViewController *ISLibraryController::activeViewController() const
{
    if (m_previewActive)
        return m_previewViewController;
    return m_libraryViewController;
}

bool ISLibraryController::supportDragDrop() const
{
    return activeViewController()->supportDragDrop();
}

void ISLibraryController::dragOperation(const QStringList &paths)
{
    activeViewController()->dragOperation(paths);
}

void ISLibraryController::dragDownloadOperation(const QStringList &paths)
{
    activeViewController()->dragDownloadOperation(paths);
}

// Hides QWidget::setFocus(), which is not virtual: a call through a QWidget pointer focuses the
// host itself and not the screen showing.
void ISLibraryController::setFocus()
{
    activeViewController()->setFocus();
}

void ISLibraryController::import(QAction *sender)
{
    // Import goes to the library view whichever screen shows.
    m_libraryViewController->import(sender);
}

void ISLibraryController::newAlbum(QAction *sender)
{
    if (!m_previewActive)
        m_libraryViewController->newAlbum(sender);
}

// Only the screen showing is asked to sort; the other one is not told of the new order.
void ISLibraryController::orderBy(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->orderBy(sender);
    else
        m_libraryViewController->orderBy(sender);
}

// Dropped when the grid shows, which matches the command's enabled rule. The other zoom and rotate
// functions do the same, and so they never touch a preview that was not created.
void ISLibraryController::zoomIn(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->zoomIn(sender);
}

void ISLibraryController::zoomOut(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->zoomOut(sender);
}

void ISLibraryController::zoomActual(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->zoomActual(sender);
}

void ISLibraryController::zoomFit(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->zoomFit(sender);
}

void ISLibraryController::rotateLeft(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->rotateLeft(sender);
}

void ISLibraryController::rotateRight(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->rotateRight(sender);
}

void ISLibraryController::slideshow(QAction *sender)
{
    if (m_previewActive)
        m_previewViewController->slideshow(sender);
    else
        m_libraryViewController->slideshow(sender);
}

void ISLibraryController::selectAll(QAction *sender)
{
    if (!m_previewActive)
        m_libraryViewController->selectAll(sender);
}

void ISLibraryController::menuNeedsUpdate(QMenu *menu)
{
    if (!m_previewActive)
        m_libraryViewController->menuNeedsUpdate(menu);
}

void ISLibraryController::endSheets()
{
    m_libraryViewController->endSheets();
    // Sealing needs the vault key: it ends with the unlocked session and resumes at the next.
    m_sealingDue = false;
    // Flag and timer are both cleared, so neither a late thumbnail signal nor a pending timeout
    // can start the sealer after this.
    m_sealingDelay->stop();
    m_sealer->stop();
    m_context->setBusy(ISLibraryContext::Upgrading, false);
    m_sealingBar->hide();
    layoutScreens();
}

// Escape leaves the preview. Any other key, and Escape in the grid, is marked as ignored so that
// it can be handled elsewhere.
void ISLibraryController::keyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_previewActive) {
        m_previewViewController->back(nullptr);
        event->accept();
        return;
    }
    event->ignore();
}

void ISLibraryController::vaultDidUnlock()
{
    m_libraryViewController->vaultDidUnlock();
    startSealingWhenShown();
}

// One timer serves as time limit and as short delay, since starting a running QTimer restarts it.
// If the visible thumbnails are in after 300 ms, sealing starts at about 350 ms; if they never
// are, at 1000 ms. The check is also made right away, because a screen that is already complete
// may send no further signal.
void ISLibraryController::startSealingWhenShown()
{
    m_sealingDue = true;
    m_sealingShown = false;
    m_sealingDelay->start(kSealingDelayMs);
    startSealingIfShown();
}

void ISLibraryController::startSealingIfShown()
{
    if (!m_sealingDue || m_sealingShown || m_libraryViewController->isLoading())
        return;
    const ISImageBrowserView *grid = m_libraryViewController->browserView();
    // An empty library has no thumbnails to wait for and counts as shown. Otherwise a negative
    // first row means that no rows are visible yet, and a later signal tries again.
    if (m_libraryViewController->mediaArrayController()->count() > 0) {
        const auto [first, last] = grid->visibleRows();
        if (first < 0)
            return;
        // Only the visible rows count, and only Pending holds sealing back; a thumbnail in another
        // state does not.
        for (int row = first; row <= last; ++row)
            if (grid->thumbnailLoader()->thumbnail(grid->itemAtIndex(row)).state ==
                ISThumbnailLoader::State::Pending)
                return;
    }
    // A few frames later, so that the screen that is in gets painted first.
    m_sealingShown = true;
    // Replaces the time limit still running. m_sealingShown keeps later thumbnail signals from
    // restarting this delay again and again.
    m_sealingDelay->start(kSealingAfterShownMs);
}

void ISLibraryController::startSealing()
{
    if (!m_sealingDue)
        return;
    m_sealingDue = false;
    m_sealingDelay->stop();
    m_sealer->start();
    // Takes the sealer's own answer instead of true, so the context is not left busy if start()
    // ended with nothing running.
    m_context->setBusy(ISLibraryContext::Upgrading, m_sealer->isRunning());
}

// The host does not lock by itself; it passes the request on to its delegate, and without one
// nothing happens.
void ISLibraryController::requestLock()
{
    if (m_delegate)
        m_delegate->lockLibraryController(this);
}

void ISLibraryController::lockLibraryViewController(ISLibraryViewController *controller)
{
    (void)controller;
    requestLock();
}

// Without a delegate the library counts as unlocked.
bool ISLibraryController::isLibraryLocked(const ISLibraryViewController *controller) const
{
    (void)controller;
    return m_delegate && m_delegate->isLibraryControllerLocked(this);
}

void ISLibraryController::lockPreviewViewController(ISPreviewScreen *preview)
{
    (void)preview;
    requestLock();
}

// Keeps identifiers and not the items, and has to read them before the preview forgets its media.
// m_previewActive stays as it is, so the preview is still the active screen when the library is
// recalled.
void ISLibraryController::forget()
{
    // A preview still waiting for its photos after an unlock keeps what it kept before.
    if (m_previewViewController && m_previewActive) {
        const QList<ISMediaObject> items = m_previewViewController->media();
        if (!items.isEmpty()) {
            const qint64 current = m_previewViewController->currentIndex();
            m_keptPreviewIDs.clear();
            for (const ISMediaObject &item : items)
                m_keptPreviewIDs.append(item.mediaID());
            // An index outside the list, such as NotFound, is kept as an empty identifier.
            m_keptPreviewCurrent =
                current >= 0 && current < items.size() ? items.at(current).mediaID() : QString();
        }
    }
    if (m_previewViewController)
        m_previewViewController->forget();
    m_libraryViewController->forget();
    m_recalled = false;
}

void ISLibraryController::prefetch()
{
    // Names and albums of a vault with a vault key open only once the password is proven (recall),
    // even when work that went on while locked still holds the key: the rows are read now.
    if (ISCatalogueSeal::sealsValues()) {
        m_libraryViewController->prefetch();
        return;
    }
    m_libraryViewController->recall();
}

void ISLibraryController::recall()
{
    // Set before the view is asked, so that a recalled signal sent during that call is not passed
    // over. When the view is not forgotten, for instance because prefetch() already recalled it,
    // the signal may have come earlier, so the preview is restored directly.
    m_recalled = true;
    if (m_libraryViewController->isForgotten())
        m_libraryViewController->recall();
    else
        restorePreview();
}

void ISLibraryController::previewLibraryViewController(ISLibraryViewController *controller,
                                                       const QList<ISMediaObject> &items,
                                                       qint64 index)
{
    (void)controller;
    // The preview is made on first use and kept for later ones. If there is no factory, or it
    // returns null, the grid stays and no state has changed.
    if (!m_previewViewController) {
        if (!m_previewFactory)
            return;
        m_previewViewController = m_previewFactory(this);
        if (!m_previewViewController)
            return;
        QWidget *view = m_previewViewController->view();
        view->setParent(this);
        view->hide();
        // Gives the new view its place while it is still hidden; m_previewViewController has to be
        // set already, or the layout would skip it.
        layoutScreens();
        m_previewViewController->setPreviewDelegate(this);
    }
    showHideViewController(m_previewViewController->view(), m_libraryViewController);
    m_previewViewController->setMedia(items, index);
    m_previewActive = true;
    m_previewViewController->setFocus();
    // Comes last, so that commands enabled by this change find a preview that already has its
    // media.
    m_context->setPreviewActive(true);
}

void ISLibraryController::leavePreviewViewController(ISPreviewScreen *preview)
{
    // Ignores a second call, and a call for a preview that is not the one showing.
    if (!m_previewActive || preview != m_previewViewController)
        return;
    // The preview is only hidden, not deleted, so its media can still be read below and it can be
    // used again.
    showHideViewController(m_libraryViewController, m_previewViewController->view());
    m_previewActive = false;
    // Items are values: what the preview changed (a rotation) is carried back by identity.
    m_libraryViewController->updateItems(m_previewViewController->media());
    m_libraryViewController->reloadData();
    m_libraryViewController->setFocus();
    m_context->setPreviewActive(false);
}

void ISLibraryController::previewDidChangeMedia(ISPreviewScreen *preview, const ISMediaObject &item)
{
    (void)preview;
    m_libraryViewController->updateItems({item});
}

// Shows the new screen before hiding the old one, so the bare host is not left uncovered in
// between.
void ISLibraryController::showHideViewController(QWidget *show, QWidget *hide)
{
    show->show();
    show->raise();
    hide->hide();
}

void ISLibraryController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutScreens();
}

void ISLibraryController::layoutScreens()
{
    // The sealing line, while it shows, takes a strip at the bottom.
    QRect screens = rect();
    // isVisibleTo() tells whether the bar would show along with the host, so the strip is also
    // right before the window itself is on screen.
    if (m_sealingBar->isVisibleTo(this)) {
        const int height = m_sealingBar->sizeHint().height();
        screens.setBottom(screens.bottom() - height);
        // QRect::bottom() is the last row inside, hence the + 1. In a host 600 high with a bar of
        // 24, the bottom goes from 599 to 575, and the bar covers rows 576 to 599.
        m_sealingBar->setGeometry(0, screens.bottom() + 1, width(), height);
        m_sealingBar->raise();
    }
    // The hidden screen gets the same area, so switching between the two needs no new layout.
    m_libraryViewController->setGeometry(screens);
    if (m_previewViewController)
        m_previewViewController->view()->setGeometry(screens);
}
