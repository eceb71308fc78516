#include "app/ISAppDelegate.h"

#include "app/ISAppLog.h"
#include "app/ISPreferenceController.h"
#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "operations/ISVaultMover.h"
#include "operations/ISVaultSealer.h"
#include "platform/ISApplicationInfo.h"
#include "vault/ISUserManager.h"
#include "vault/ISUserSetting.h"
#include "vault/ui/ISPasswordWindowController.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Gives key file messages the same shape as store errors, so that both go through presentError().
ISError keyFileError(const QString &description, const QString &reason = QString())
{
    return ISError{u"ISKeyFileErrorDomain"_s, 1, description, reason};
}

} // namespace

ISAppDelegate::ISAppDelegate(QObject *parent) : QObject(parent) {}

ISAppDelegate::~ISAppDelegate()
{
    // Takes the delegate pointer out of a running controller first, so that it cannot call back
    // into an object being destroyed.
    dropPasswordController();
    // The data center must not keep a context that goes away with this stack.
    if (m_storeStack && m_storeStack->hasManagedObjectContext()) {
        ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
        // Only this stack's own context is withdrawn; one that came from elsewhere stays in place.
        if (dataCenter->mainManagedObjectContext() == m_storeStack->managedObjectContext())
            dataCenter->initMainMOC(nullptr);
    }
}

void ISAppDelegate::setWindow(ISWindow *window)
{
    m_window = window;
}

void ISAppDelegate::setPreferenceController(ISPreferenceController *controller)
{
    m_preferenceController = controller;
}

ISStoreStack &ISAppDelegate::storeStack()
{
    // The folders are read once, when the stack is made. After vaultWillMoveAside() has dropped
    // it, the next call reads them afresh.
    if (!m_storeStack)
        m_storeStack = std::make_unique<ISStoreStack>(ISUserManager::databaseFilesDirectory(),
                                                      ISUserManager::applicationFilesDirectory());
    return *m_storeStack;
}

ISManagedObjectContext *ISAppDelegate::managedObjectContext()
{
    // Errors are presented whether or not a context came back, so a caller needs to test only for
    // null and must not report them again.
    QList<ISError> errors;
    ISManagedObjectContext *context = storeStack().managedObjectContext(&errors);
    for (const ISError &error : std::as_const(errors))
        presentError(error);
    return context;
}

void ISAppDelegate::applicationDidFinishLaunching()
{
    // A move of the vault that a crash cut off is finished before anything reads the vault.
    QString moveError;
    if (!ISVaultMover::finishInterruptedMove(&moveError))
        qCWarning(lcApp, "a move of the vault could not be finished: %s", qPrintable(moveError));

    // The store opens before any password is asked; a store that cannot be opened has been
    // presented and the data center keeps no context.
    if (ISManagedObjectContext *context = managedObjectContext())
        ISDataCenter::sharedISDataCenter()->initMainMOC(context);
    // A vault of the older kind gets its vault key at its next unlock, once the catalogue says
    // which photos the configured media key guards; they are then sealed like any older photo.
    ISUserManager::setVaultKeyPreparer([] {
        return ISVaultSealer::markConfiguredKeyFiles(
            ISDataCenter::sharedISDataCenter()->mainManagedObjectContext());
    });

    // Loading the key file moves a damaged one aside before anything can write over it; the
    // user is told where it was kept, or why it could not be.
    const ISUserManager &users = ISUserManager::sharedISUserManager();
    const QString kept = QDir::toNativeSeparators(users.keptDamagedKeyFile());
    // With "vault.key" the vault is still there, and the wizard asks for its password.
    if (!kept.isEmpty() && users.hasOrphanedVault())
        presentError(keyFileError(qtTrId("IDS_KEY_FILE_DAMAGED_KEPT_VAULT").arg(kept)));
    else if (!kept.isEmpty())
        presentError(keyFileError(qtTrId("IDS_KEY_FILE_DAMAGED_KEPT").arg(kept)));
    else if (!users.damagedKeyFileError().isEmpty())
        presentError(
            keyFileError(qtTrId("IDS_KEY_FILE_DAMAGED_NOT_KEPT"), users.damagedKeyFileError()));

    if (!m_window)
        return;
    if (ISUserManager::isRegistered()) {
        m_window->enter(true);
        return;
    }
    ISUserManager::sharedISUserManager().needUpdateDB(false);
    m_window->showWizard();
}

void ISAppDelegate::vaultWillMoveAside()
{
    // The catalogue's file must not stay open in a folder that is renamed: it would go on being
    // written there, and its journal beside the new one.
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    // The data center lets go of the context before the reset below destroys the stack it came
    // from.
    if (m_storeStack && m_storeStack->hasManagedObjectContext() &&
        dataCenter->mainManagedObjectContext() == m_storeStack->managedObjectContext())
        dataCenter->initMainMOC(nullptr);
    // Until vaultDidMoveAside(), nothing may call storeStack(), managedObjectContext() or
    // saveAction(): each would make a new stack while the folder is still being moved.
    m_storeStack.reset();
}

void ISAppDelegate::vaultDidMoveAside()
{
    // The stack was dropped before the move, so this makes a new one on the folder that is current
    // now. If it cannot be opened, the errors are presented and the data center is given nothing.
    if (ISManagedObjectContext *context = managedObjectContext())
        ISDataCenter::sharedISDataCenter()->initMainMOC(context);
}

void ISAppDelegate::applicationWillHide()
{
    if (m_window && ISUserSetting::lockScreenOnAppHidden())
        m_window->lockScreen(false);
}

void ISAppDelegate::windowDidMiniaturize(ISWindow *window)
{
    if (window && ISUserSetting::lockScreenOnWinMinimize())
        window->lockScreen(false);
}

bool ISAppDelegate::windowShouldClose(ISWindow *window)
{
    (void)window;
    // Closing the only window quits, so it closes only once the quit may go ahead.
    return applicationShouldTerminate();
}

void ISAppDelegate::windowWillClose(ISWindow *window)
{
    (void)window;
    // No save happens here: this relies on windowShouldClose() having run it before the close was
    // allowed.
    closePreferences();
    if (applicationShouldTerminateAfterLastWindowClosed())
        emit terminateNow();
}

void ISAppDelegate::closePreferences()
{
    if (m_preferenceController)
        m_preferenceController->closePreferencePanel();
}

QString ISAppDelegate::aboutText()
{
    // The build's own version: the application object may not have been told it.
    return ISApplicationInfo::applicationName() + u' ' + QStringLiteral(HF_VERSION);
}

void ISAppDelegate::showAbout()
{
    const QString name = ISApplicationInfo::applicationName();
    const QString text = aboutText();
    // Not run in a loop of its own: a lock must be able to close it.
    if (!m_aboutBox) {
        m_aboutBox = new QMessageBox(QMessageBox::Information, qtTrId("IDS_MENU_ABOUT").arg(name),
                                     text, QMessageBox::Ok, m_window);
        m_aboutBox->setObjectName(u"aboutBox"_s);
        m_aboutBox->setIconPixmap(ISApplicationInfo::applicationIcon().pixmap(64, 64));
        m_aboutBox->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void ISAppDelegate::closeWindows()
{
    if (m_aboutBox)
        m_aboutBox->close();
}

void ISAppDelegate::showPreference()
{
    // When a password is needed the panel does not open in this call: the answer arrives later in
    // passwordCorrect() or passwordCancel(). A re-entry still running is dropped first, so at most
    // one is current.
    if (ISPasswordController::needInputPassword()) {
        dropPasswordController();
        m_passwordController = new ISPasswordController(this);
        // Tag 1 marks the request as one for the preferences; passwordCorrect() opens the panel
        // for that tag only. Tag and delegate are set before the question is asked, so an early
        // answer finds both.
        m_passwordController->setPasswordTag(1);
        m_passwordController->setDelegate(this);
        m_passwordController->inputPassword(m_window);
        return;
    }
    if (m_preferenceController)
        m_preferenceController->showPreferencePanel();
}

void ISAppDelegate::passwordCorrect(ISPasswordController *controller)
{
    if (controller && controller->passwordTag() == 1 && m_preferenceController)
        m_preferenceController->showPreferencePanel();
    // Only the current controller is dropped; an answer from another one must not end a re-entry
    // that has replaced it.
    if (controller == m_passwordController)
        dropPasswordController();
}

void ISAppDelegate::passwordCancel(ISPasswordController *controller)
{
    if (controller == m_passwordController)
        dropPasswordController();
}

void ISAppDelegate::dropPasswordController()
{
    if (m_passwordController) {
        m_passwordController->setDelegate(nullptr);
        m_passwordController->deleteLater();
    }
    // deleteLater() leaves the object alive for a while, so the pointer is cleared by hand and
    // passwordController() answers null at once.
    m_passwordController.clear();
}

void ISAppDelegate::hideApplication()
{
    // There is no application hiding here: the windows are minimised instead, so that the
    // taskbar can bring them back.
    applicationWillHide();
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    // Windows with a parent are passed over, as are popups and tooltips; a dialog on the main
    // window, for instance, gets no minimise call of its own.
    for (QWidget *widget : windows)
        if (widget->isVisible() && !widget->isMinimized() && widget->windowType() != Qt::Popup &&
            widget->windowType() != Qt::ToolTip && !widget->parentWidget())
            widget->showMinimized();
}

void ISAppDelegate::terminate()
{
    if (m_window) {
        // The window's close runs the save and ends the application.
        m_window->close();
        return;
    }
    // With no window to ask through windowShouldClose(), the same check is made directly. A
    // refusal emits nothing and the application goes on.
    if (applicationShouldTerminate())
        emit terminateNow();
}

bool ISAppDelegate::applicationShouldTerminate()
{
    if (!m_storeStack || !m_storeStack->hasManagedObjectContext())
        return true;
    ISError error;
    switch (m_storeStack->applicationShouldTerminate(&error)) {
    case ISStoreStack::TerminateReply::TerminateNow:
        return true;
    case ISStoreStack::TerminateReply::TerminateCancel:
        return false;
    case ISStoreStack::TerminateReply::SaveFailed:
        break;
    }
    if (m_sessionEnding) {
        qCWarning(lcApp, "the catalogue could not be saved as the session ended: %s",
                  qPrintable(error.description));
        return true;
    }
    if (presentError(error))
        return false;
    if (m_quitQuestion)
        return m_quitQuestion();
    const std::unique_ptr<QMessageBox> alert = quitAlert(m_window);
    alert->exec();
    return alert->buttonRole(alert->clickedButton()) == QMessageBox::AcceptRole;
}

void ISAppDelegate::commitData()
{
    m_sessionEnding = true;
    if (!m_storeStack || !m_storeStack->hasManagedObjectContext())
        return;
    ISError error;
    if (!m_storeStack->saveAction(&error) && !error.isNull())
        qCWarning(lcApp, "the catalogue could not be saved as the session ended: %s",
                  qPrintable(error.description));
}

void ISAppDelegate::saveAction()
{
    ISError error;
    // A false answer with a null error leaves nothing to tell the user, so no alert comes up.
    if (!storeStack().saveAction(&error) && !error.isNull())
        presentError(error);
}

bool ISAppDelegate::switchVaultFolder(const QString &vaultFolder, QString *error)
{
    // The new store is opened in full beside the old one before anything is switched. On failure
    // it goes with this function, and window, data center and old stack have not been touched.
    auto stack =
        std::make_unique<ISStoreStack>(vaultFolder, ISUserManager::applicationFilesDirectory());
    QList<ISError> errors;
    ISManagedObjectContext *context = stack->managedObjectContext(&errors);
    if (!context) {
        // Only the first error is handed back, and nothing is presented here; telling the user is
        // up to the caller.
        if (error)
            *error = errors.isEmpty() ? QString() : errors.constFirst().description;
        return false;
    }
    // Nothing may read the old store once it goes.
    if (m_window)
        m_window->prepareForVaultMove();
    ISDataCenter::sharedISDataCenter()->initMainMOC(context);
    // After the swap the local pointer holds the old stack. The data center already has the new
    // context, so the old stack can be destroyed, and that is done before the window is told to
    // load again.
    m_storeStack.swap(stack);
    stack.reset();
    if (m_window)
        m_window->vaultDidMove();
    return true;
}

void ISAppDelegate::setErrorPresenter(ErrorPresenter presenter)
{
    m_errorPresenter = std::move(presenter);
}

void ISAppDelegate::setQuitQuestion(QuitQuestion question)
{
    m_quitQuestion = std::move(question);
}

bool ISAppDelegate::presentError(const ISError &error)
{
    // An installed presenter replaces the modal box entirely, and its answer is passed on as it
    // is. Setting an empty one brings the box back.
    if (m_errorPresenter)
        return m_errorPresenter(error);
    const std::unique_ptr<QMessageBox> alert = errorAlert(error, m_window);
    alert->exec();
    // These alerts offer no recovery.
    return false;
}

std::unique_ptr<QMessageBox> ISAppDelegate::errorAlert(const ISError &error, QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setIcon(QMessageBox::Critical);
    alert->setWindowTitle(ISApplicationInfo::applicationName());
    alert->setText(error.description);
    alert->setInformativeText(error.failureReason);
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    return alert;
}

std::unique_ptr<QMessageBox> ISAppDelegate::quitAlert(QWidget *parent)
{
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(ISApplicationInfo::applicationName());
    alert->setText(qtTrId("IDS_QUIT_SAVE_FAILED_MESSAGE"));
    alert->setInformativeText(qtTrId("IDS_QUIT_SAVE_FAILED_INFORM"));
    // applicationShouldTerminate() reads these roles: exchanging them would make Cancel quit. As
    // the default button, this is also the one that Enter presses.
    QPushButton *quit = alert->addButton(qtTrId("IDS_QUIT_ANYWAY"), QMessageBox::AcceptRole);
    alert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    alert->setDefaultButton(quit);
    return alert;
}

bool ISAppDelegate::validateMenuItem(const QAction *item) const
{
    if (ISMenuActions::menuAction(item) == ISMenuAction::ShowPreference)
        return m_window && !m_window->isLocked();
    return !m_window || m_window->commandCenter()->validate(item);
}
