#pragma once

#include "app/ISPreferenceController.h"
#include "app/ISWindow.h"
#include "catalogue/ISError.h"
#include "vault/ui/ISPasswordController.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMessageBox;
class ISManagedObjectContext;
class ISStoreStack;

// The application's delegate: decides at launch between the first-run wizard and the lock
// screen, opens the catalogue store and hands its main context to the data center, locks on
// hide and minimise when the settings ask for it, guards the preferences behind a password
// re-entry at the high security level, and runs the save at quit.
//
// Owns the store stack and the password controller of a running re-entry; the window and the
// preferences controller are not owned and must outlive it (or be cleared). Main thread only.
class ISAppDelegate : public QObject, public ISWindowDelegate, public ISPasswordControllerDelegate
{
    Q_OBJECT

public:
    // Shows an error to the user; answers whether the error was recovered from.
    using ErrorPresenter = std::function<bool(const ISError &error)>;
    // Asks whether to quit although the save failed; true is "Quit anyway".
    using QuitQuestion = std::function<bool()>;

    explicit ISAppDelegate(QObject *parent = nullptr);
    ~ISAppDelegate() override;

    ISWindow *window() const { return m_window; }
    void setWindow(ISWindow *window);
    void setPreferenceController(ISPreferenceController *controller);
    ISPasswordController *passwordController() const { return m_passwordController; }

    // Launch decision: opens the store, then shows the lock screen or the wizard.
    void applicationDidFinishLaunching();
    // The application is about to be hidden.
    void applicationWillHide();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    // The save at quit; true when the application may end now.
    bool applicationShouldTerminate();
    // The desktop session is ending: saves the catalogue without asking anything (nobody may be
    // there to answer); a failed save is logged, and the quit that follows does not ask either.
    void commitData();

    // The store stack, made on first use.
    ISStoreStack &storeStack();
    // The main context, made on first use; null (with the errors presented) when the store
    // cannot be opened.
    ISManagedObjectContext *managedObjectContext();
    // The save command; a failure is presented.
    void saveAction();
    // The vault has moved to the folder: the store is opened there and the library loads
    // again from it. False with the reason when the store cannot be opened there; everything
    // then stays on the old store.
    [[nodiscard]] bool switchVaultFolder(const QString &vaultFolder, QString *error);

    void setErrorPresenter(ErrorPresenter presenter);
    void setQuitQuestion(QuitQuestion question);
    // What About says: the application's name and version.
    static QString aboutText();
    // The alerts as the user sees them.
    static std::unique_ptr<QMessageBox> errorAlert(const ISError &error, QWidget *parent);
    static std::unique_ptr<QMessageBox> quitAlert(QWidget *parent);

    // ISWindowDelegate
    void closePreferences() override;
    void closeWindows() override;
    // The About box while it shows; null otherwise.
    QMessageBox *aboutBox() const { return m_aboutBox; }
    void windowDidMiniaturize(ISWindow *window) override;
    bool windowShouldClose(ISWindow *window) override;
    void windowWillClose(ISWindow *window) override;
    void showAbout() override;
    void showPreference() override;
    void hideApplication() override;
    void terminate() override;
    bool validateMenuItem(const QAction *item) const override;
    void vaultWillMoveAside() override;
    void vaultDidMoveAside() override;

    // ISPasswordControllerDelegate
    void passwordCorrect(ISPasswordController *controller) override;
    void passwordCancel(ISPasswordController *controller) override;

signals:
    // The application may end now (the main window has closed, its save is done).
    void terminateNow();

private:
    bool presentError(const ISError &error);
    void dropPasswordController();

    QPointer<ISWindow> m_window;
    QPointer<ISPreferenceController> m_preferenceController;
    // Deleted later: the controller may still be in the call that reports the answer.
    QPointer<ISPasswordController> m_passwordController;
    QPointer<QMessageBox> m_aboutBox;
    std::unique_ptr<ISStoreStack> m_storeStack;
    ErrorPresenter m_errorPresenter;
    QuitQuestion m_quitQuestion;
    bool m_sessionEnding = false;
    bool m_terminating = false;
};
