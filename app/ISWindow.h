#pragma once

#include "app/GuideWindowController.h"
#include "library/ui/ISLibraryController.h"
#include "operations/ui/ISVaultBackupController.h"
#include "operations/ui/ISVaultCheckController.h"
#include "platform/ISCommandCenter.h"
#include "platform/ISMenuAction.h"
#include "vault/ui/ISLockViewController.h"
#include "vault/ui/ISWizardController.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;
class QMessageBox;
class QTimer;
class QParallelAnimationGroup;
class QPropertyAnimation;
class ISWindow;
class MLColoredButton;
class ISShortcutsDialog;
class ISLibraryContext;

// What the main window tells the application and asks of it. Every method is optional.
class ISWindowDelegate
{
public:
    virtual ~ISWindowDelegate() = default;
    // The vault locked: the preferences window must not stay open over the lock screen.
    virtual void closePreferences() {}
    // The vault locked: every other window of the application that the main window does not
    // own (the About box) closes.
    virtual void closeWindows() {}
    virtual void windowDidMiniaturize(ISWindow *window) { (void)window; }
    // Closing the main window quits; false keeps both running.
    virtual bool windowShouldClose(ISWindow *window)
    {
        (void)window;
        return true;
    }
    virtual void windowWillClose(ISWindow *window) { (void)window; }
    // Application commands of the main menu.
    virtual void showAbout() {}
    virtual void showPreference() {}
    virtual void hideApplication() {}
    virtual void terminate() {}
    // The wizard renames the vault folder aside to start a new vault: the catalogue closes
    // before, and opens in the new folder after.
    virtual void vaultWillMoveAside() {}
    virtual void vaultDidMoveAside() {}
    // Enabling of the application commands; the window's own rules decide the rest.
    virtual bool validateMenuItem(const QAction *item) const
    {
        (void)item;
        return true;
    }
};

// The application's only main window. Its content area (controllerView) holds three screens,
// one visible at a time: the first-run wizard, the lock screen and the library. It cross-fades
// between the lock screen and the library, shakes on a wrong password, carries the lock and
// import buttons at the right end of its menu bar, takes file drops for the library and routes
// the main menu's commands. It owns its screens and menus; the delegate is not owned.
// Main thread only.
class ISWindow : public QMainWindow,
                 public ISWizardControllerDelegate,
                 public ISLockViewControllerDelegate,
                 public ISLibraryControllerDelegate
{
    Q_OBJECT

public:
    enum ViewIndex : qint64
    {
        WizardView = 0,
        LockView = 1,
        LibraryView = 2,
    };
    // Length of the cross-fade between the lock screen and the library.
    static constexpr int fadeDurationMs = 250;
    // The unlock's fade is shorter: the library is ready as the password is taken, and the fade
    // must not hold it back.
    static constexpr int unlockFadeDurationMs = 100;

    explicit ISWindow(QWidget *parent = nullptr);
    ~ISWindow() override;

    // Makes the library screen in enter(); a plain ISLibraryController unless set.
    using LibraryFactory = std::function<ISLibraryController *(QWidget *parent)>;
    void setLibraryFactory(LibraryFactory factory) { m_libraryFactory = std::move(factory); }

    void setWindowDelegate(ISWindowDelegate *delegate) { m_delegate = delegate; }

    qint64 viewIndex() const { return m_viewIndex; }
    bool isLocked() const { return m_isWindowLocked; }
    // Whether a cross-fade is running.
    bool isFading() const;

    void showWizard();
    // Makes the lock screen and the library; shows the lock screen when locked, else the library.
    void enter(bool locked);
    // Shows the lock screen, cross-faded when animate; ignored unless the library is showing.
    void lockScreen(bool animate);
    // The Lock command and button: lockScreen(true) unless already locked.
    void lock();

    // Screen delegates.
    void wizardFinished(ISWizardController *controller) override;
    void wizardWillMoveVaultAside(ISWizardController *controller) override;
    void wizardDidMoveVaultAside(ISWizardController *controller,
                                 const QString &keptFolder) override;
    void passwordCheckStarted(ISLockViewController *controller) override;
    void passwordCorrect(ISLockViewController *controller) override;
    void passwordIncorrect(ISLockViewController *controller) override;
    void lockLibraryController(ISLibraryController *controller) override;
    bool isLibraryControllerLocked(const ISLibraryController *controller) const override;

    // What is current: the lock, the screen, the library's source, selection and work. The
    // commands' rules read it; each change pushes their enabled states to the actions.
    ISLibraryContext *context() const { return m_context; }
    // Pushes every command's enabled state to its actions.
    void updateMenuItems();
    // The commands of the menu bar, also for the library's context menus, buttons and keys.
    ISCommandCenter *commandCenter() const { return m_commands; }
    // The action of a command (the first one for OrderBy); null when there is none.
    QAction *menuItem(ISMenuAction action) const;
    QList<QAction *> sortMenuItems() const;
    QMenu *albumMenu() const { return m_albumMenu; }

    // The vault is about to move: the library stops reading the old store and leaves the
    // preview, whose photos are at the old place.
    void prepareForVaultMove();
    // The vault has moved: the library loads its source again, from the new place.
    void vaultDidMove();

    // Hands dropped paths to the library (deferred after a drop).
    void processDragOperation(const QStringList &paths);
    // Files handed to Hollowfern (its command line, a later start): kept until the library
    // shows unlocked with nothing else open, then offered for import, all in one import. Never
    // imported while the vault is locked; a lock closes the offer and keeps the files for the
    // next unlock.
    void openFiles(const QStringList &paths);
    // The offer while it shows; null otherwise.
    QMessageBox *openFilesAlert() const { return m_openFilesAlert; }
    // Whether a drop would be taken now: the library shows, takes drops, and no dialog is open.
    bool acceptsDrops() const;
    // The same at a point of the window: never over the sidebar.
    bool acceptsDropAt(const QPoint &point) const;

    QWidget *controllerView() const { return m_controllerView; }
    QWidget *accessoryView() const { return m_accessoryView; }
    MLColoredButton *lockButn() const { return m_lockButn; }
    MLColoredButton *importButn() const { return m_importButn; }
    ISWizardController *wizardController() const { return m_wizardController; }
    ISLockViewController *lockViewController() const { return m_lockViewController; }
    ISLibraryController *libraryController() const { return m_libraryController; }
    // The Check Vault command's sheets and report while they show; null otherwise.
    ISVaultCheckController *vaultCheckController() const { return m_vaultCheckController; }
    ISVaultBackupController *vaultBackupController() const { return m_vaultBackupController; }

    // The frame of a first start: about 1100 by 720, at most the available area, centred on it.
    static QRect defaultFrame(const QRect &available);

    // The colours of the title-bar buttons.
    static QColor buttonTextColor();
    static QColor buttonDisabledTextColor();
    static QColor buttonBackgroundColor();

signals:
    // The visible screen or the lock state changed.
    void screenChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildAccessory();
    void buildMenus();
    // Makes the command's actions from the table and puts them in the menu; the first one.
    QAction *addMenuItem(QMenu *menu, ISMenuAction action);
    // The window's rows of the command table followed by the library's.
    QList<ISCommandCenter::Command> commandTable();
    // The frame kept from the last run when it fits a screen, else the default one.
    void restoreFrame();
    void addScreen(QWidget *screen);
    void showHideViewController(QWidget *show, QWidget *hide, bool animate,
                                int durationMs = fadeDurationMs);
    void animationDidStop();
    void stopFade();
    void setTitleButtonsVisible(bool visible);
    void setLocked(bool locked);
    // The lock screen covers the window: the library lets go of every photo it holds.
    void forgetLibrary();
    bool hasAttachedSheet() const;
    // The Check Vault command: the check under its progress sheet, then its report.
    void checkVault();
    void backUpVault();
    // The result of a backup that ended while the vault was locked, once the library shows.
    void showUnseenBackup();
    ISVaultBackupController *newBackupController();
    // Offers the opened files when the library can take them now, else tries again later.
    void offerOpenedFiles();
    void importOpenedFiles(const QStringList &paths);

    ISWindowDelegate *m_delegate = nullptr;
    LibraryFactory m_libraryFactory;
    qint64 m_viewIndex = WizardView;
    bool m_isWindowLocked = true;

    QWidget *m_controllerView = nullptr;
    QWidget *m_accessoryView = nullptr;
    // The room the menu bar keeps for the accessory view, which lies over it.
    QWidget *m_accessorySpace = nullptr;
    MLColoredButton *m_lockButn = nullptr;
    MLColoredButton *m_importButn = nullptr;
    ISWizardController *m_wizardController = nullptr;
    ISLockViewController *m_lockViewController = nullptr;
    ISLibraryController *m_libraryController = nullptr;
    QPointer<GuideWindowController> m_guideWindowController;
    QPointer<QParallelAnimationGroup> m_fade;

    ISCommandCenter *m_commands = nullptr;
    ISLibraryContext *m_context = nullptr;
    QList<ISCommandCenter::Command> m_table; // rows not yet made into actions
    QPointer<ISShortcutsDialog> m_shortcutsDialog;
    QPointer<ISVaultCheckController> m_vaultCheckController;
    QPointer<ISVaultBackupController> m_vaultBackupController;
    std::optional<ISVaultBackupResult> m_unseenBackup;
    QMenu *m_albumMenu = nullptr;
    QStringList m_openedFiles;  // waiting for an offer
    QStringList m_offeredFiles; // those of the offer that shows
    QPointer<QMessageBox> m_openFilesAlert;
    QTimer *m_openFilesRetry = nullptr;
};
