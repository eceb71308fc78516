#pragma once

#include "library/ui/ISLibraryViewController.h"
#include "library/ui/ISPreviewScreen.h"
#include "platform/ui/ISViewController.h"

#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
class ISCommandCenter;
class ISLibraryContext;
class ISLibraryController;
class ISSealingBar;
class ISVaultSealer;

// What the library screen asks of its owner (the main window). Optional.
class ISLibraryControllerDelegate
{
public:
    virtual ~ISLibraryControllerDelegate() = default;
    // The library wants the vault locked.
    virtual void lockLibraryController(ISLibraryController *controller) { (void)controller; }
    // Whether the vault is locked now.
    virtual bool isLibraryControllerLocked(const ISLibraryController *controller) const
    {
        (void)controller;
        return false;
    }
};

// The library screen that the main window shows once the vault is open. It holds the library
// view and, once a photo was opened, the preview; exactly one of them is active. It routes the
// main menu's library commands, the window's keys and the files dropped on the window to the
// active one, and tells the library context which screen is active. The main window owns it (as
// a child widget); the delegate, the context and the command center are not owned (until they
// are given, it keeps its own, with the library's commands). Main thread only.
class ISLibraryController : public QWidget,
                            public ISViewController,
                            public ISLibraryViewControllerDelegate,
                            public ISPreviewViewControllerDelegate
{
    Q_OBJECT

public:
    // Makes the preview the first time a photo is opened; without one nothing is previewed.
    using PreviewFactory = std::function<ISPreviewScreen *(QWidget *parent)>;

    explicit ISLibraryController(QWidget *parent = nullptr);
    ~ISLibraryController() override;

    ISLibraryControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISLibraryControllerDelegate *delegate) { m_delegate = delegate; }
    // The window's commands, for the library's buttons, context menus and keys; not owned.
    ISCommandCenter *commandCenter() const { return m_commandCenter; }
    void setCommandCenter(ISCommandCenter *commands);
    // The window's context, which the library view and this host write to; not owned.
    ISLibraryContext *context() const { return m_context; }
    void setContext(ISLibraryContext *context);
    void setPreviewFactory(PreviewFactory factory) { m_previewFactory = std::move(factory); }

    ISLibraryViewController *libraryViewController() const { return m_libraryViewController; }
    // Null until the first preview.
    ISPreviewScreen *previewViewController() const { return m_previewViewController; }
    bool isPreviewActive() const { return m_previewActive; }

    // ISViewController: answered by, or sent to, the active screen.
    bool supportDragDrop() const override;
    void dragOperation(const QStringList &paths) override;
    void dragDownloadOperation(const QStringList &paths) override;
    using QWidget::setFocus;
    void setFocus() override;

    // Library commands of the main menu; the sender is the menu item (null from a button).
    virtual void import(QAction *sender);
    virtual void newAlbum(QAction *sender);
    // The sender's data is the sort order.
    virtual void orderBy(QAction *sender);
    virtual void zoomIn(QAction *sender);
    virtual void zoomOut(QAction *sender);
    virtual void zoomActual(QAction *sender);
    virtual void zoomFit(QAction *sender);
    virtual void rotateLeft(QAction *sender);
    virtual void rotateRight(QAction *sender);
    virtual void slideshow(QAction *sender);
    // Every item of the grid; the preview has nothing to select.
    virtual void selectAll(QAction *sender);
    // A library menu is about to open.
    virtual void menuNeedsUpdate(QMenu *menu);
    // The vault is locking: every sheet and menu the library has open ends as cancelled; batch
    // work already running goes on.
    virtual void endSheets();
    // The vault locked and the screen is covered: the library view and the preview drop every
    // item, name and image they hold, keeping only where the user was (the preview's photos
    // by their identifiers).
    virtual void forget();
    // A password is being checked: the library starts loading as it was, unseen, so that the
    // screen is ready soon after the key is at hand. forget() drops it again.
    virtual void prefetch();
    // The vault is open again: the library loads as it was (unless prefetch() has begun it),
    // and the preview, when it was showing, shows the same photos at the same one again.
    virtual void recall();
    // A key the main window received and nothing else took.
    virtual void keyDown(QKeyEvent *event);
    // The library shows after an unlock (or the first run): the background work that is due then
    // starts, older photos' sealing among it.
    virtual void vaultDidUnlock();
    ISSealingBar *sealingBar() const { return m_sealingBar; }
    ISVaultSealer *vaultSealer() const { return m_sealer; }

    // Asks the delegate to lock the vault.
    void requestLock();

    // ISLibraryViewControllerDelegate
    void lockLibraryViewController(ISLibraryViewController *controller) override;
    bool isLibraryLocked(const ISLibraryViewController *controller) const override;
    void previewLibraryViewController(ISLibraryViewController *controller,
                                      const QList<ISMediaObject> &items, qint64 index) override;
    // ISPreviewViewControllerDelegate
    void lockPreviewViewController(ISPreviewScreen *preview) override;
    void leavePreviewViewController(ISPreviewScreen *preview) override;
    // A turn made in the preview reaches the library's item at once.
    void previewDidChangeMedia(ISPreviewScreen *preview, const ISMediaObject &item) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHideViewController(QWidget *show, QWidget *hide);
    ISViewController *activeViewController() const;

    void layoutScreens();

    ISLibraryControllerDelegate *m_delegate = nullptr;
    ISCommandCenter *m_commandCenter = nullptr;
    ISLibraryContext *m_context = nullptr;
    PreviewFactory m_previewFactory;
    ISLibraryViewController *m_libraryViewController = nullptr;
    ISPreviewScreen *m_previewViewController = nullptr;
    bool m_previewActive = false;
    ISVaultSealer *m_sealer = nullptr;
    ISSealingBar *m_sealingBar = nullptr;
    // The preview's photos and the one it showed, kept over a lock.
    QStringList m_keptPreviewIDs;
    QString m_keptPreviewCurrent;
    // recall() came: the preview's photos may be decoded.
    bool m_recalled = true;
    void restorePreview();
    // Sealing reads the whole catalogue on this thread: after an unlock it waits until the
    // library's first screen is in (the load delivered, the grid's thumbnails decoded), or
    // kSealingDelayMs at most.
    void startSealingWhenShown();
    void startSealingIfShown();
    void startSealing();
    bool m_sealingDue = false;
    bool m_sealingShown = false;
    QTimer *m_sealingDelay = nullptr;
};
