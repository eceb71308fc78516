/*
 * Runs the account page of the preferences: changing the password, moving the vault or switching
 * to another one, and creating or removing the recovery key. Each flow opens a window-modal dialog
 * and returns at once, and its result comes back through a signal, a handler or a delegate call.
 * The member pointers to these dialogs also serve as guards against opening the same one twice. A
 * chosen folder leads either to m_mover, which reports back to moveFinished(), or to a password
 * window for the vault already in it. When these flows end, the path field or the recovery key
 * controls are read again from the vault code.
 */
#include "app/ISPasswordPanel.h"

#include "operations/ISVaultActivity.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISVolumeInfo.h"
#include "vault/ISRecoveryKey.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultErrors.h"
#include "vault/ui/ISChangePasswordWindowController.h"
#include "vault/ui/ISPasswordWindowController.h"
#include "vault/ui/ISRecoveryKeyWindowController.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include "app/ISAppLog.h"
#include "ui_ISPasswordPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

// Where the vault's files are: a vault opened where it is has a folder of its own name.
QString shownLocation()
{
    // The recorded vault folder wins, and the data location is the fallback when none is recorded.
    // The value is not cached, so callers must ask again after a move or a switch.
    const QString vault = ISVaultFolders::recordedVaultFolder();
    return vault.isEmpty() ? ISUserManager::dataLocation() : vault;
}

} // namespace

// The panel is the mover's parent, but the destructor still deletes the mover explicitly to fix
// the order.
ISPasswordPanel::ISPasswordPanel(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISPasswordPanel>()),
      m_mover(new ISVaultMover(this))
{
    m_ui->setupUi(this);

    // The texts are looked up once, here, so the string table has to be installed before the panel
    // is made. ISLaunch::run() installs it before it creates any window.
    m_ui->resetPasswordButn->setText(qtTrId("IDS_CHANGE_PASSWORD"));
    m_ui->databaseField->setText(qtTrId("IDS_DATA_PATH"));
    m_ui->databaseField->setBuddy(m_ui->databasePathField);
    m_ui->databasePathField->setText(QDir::toNativeSeparators(shownLocation()));
    m_ui->databaseIntroField->setText(qtTrId("IDS_STORAGE_TIPS"));
    m_ui->selectFolderButn->setText(qtTrId("IDS_CHOOSE_FOLDER"));
    m_ui->createRecoveryKeyButn->setText(qtTrId("IDS_CREATE_RECOVERY_KEY"));
    m_ui->removeRecoveryKeyButn->setText(qtTrId("IDS_REMOVE_RECOVERY_KEY"));
    m_ui->recoveryWarningField->setText(qtTrId("IDS_NO_RECOVERY_KEY_WARNING"));
    updateRecoveryKey();

    connect(m_ui->resetPasswordButn, &QPushButton::clicked, this, &ISPasswordPanel::changePassword);
    connect(m_ui->selectFolderButn, &QPushButton::clicked, this, &ISPasswordPanel::selectFolder);
    connect(m_ui->createRecoveryKeyButn, &QPushButton::clicked, this,
            &ISPasswordPanel::createRecoveryKey);
    connect(m_ui->removeRecoveryKeyButn, &QPushButton::clicked, this,
            &ISPasswordPanel::removeRecoveryKey);
    // Progress is dropped while there is no sheet, since chooseDataLocation() makes the sheet only
    // after the move has started and moveFinished() takes it away.
    connect(m_mover, &ISVaultMover::progressChanged, this, [this](double fraction) {
        if (m_progressSheet)
            m_progressSheet->setProgress(fraction);
    });
    connect(m_mover, &ISVaultMover::finished, this, &ISPasswordPanel::moveFinished);
}

ISPasswordPanel::~ISPasswordPanel()
{
    // The mover goes first (a move still running is stopped), while the sheet is still there.
    delete m_mover;
    // Deleting a child also takes it off its parent's list, so the QObject destructor does not
    // delete the mover a second time.
    m_mover = nullptr;
}

QString ISPasswordPanel::identifier() const
{
    // A fixed key, not translated, unlike the label below.
    return u"ACCOUNT"_s;
}

QIcon ISPasswordPanel::toolbarItemImage() const
{
    return QIcon(u":/resources/images/icon_user.png"_s);
}

QString ISPasswordPanel::toolbarItemLabel() const
{
    return qtTrId("IDS_ACCOUNT");
}

// Both ways to another folder use the same switcher: the mover after a move, and
// askOtherVaultPassword() through m_switcher. The copy must be taken first, because the move on
// the second line may leave the parameter empty.
void ISPasswordPanel::setVaultSwitcher(ISVaultMover::Switcher switcher)
{
    m_switcher = switcher;
    m_mover->setSwitcher(std::move(switcher));
}

ISPasswordWindowController *ISPasswordPanel::otherVaultPasswordWindow() const
{
    return m_otherVaultPasswordWindow;
}

QPushButton *ISPasswordPanel::resetPasswordButn() const
{
    return m_ui->resetPasswordButn;
}

QLabel *ISPasswordPanel::databaseField() const
{
    return m_ui->databaseField;
}

QLineEdit *ISPasswordPanel::databasePathField() const
{
    return m_ui->databasePathField;
}

QLabel *ISPasswordPanel::databaseIntroField() const
{
    return m_ui->databaseIntroField;
}

QPushButton *ISPasswordPanel::selectFolderButn() const
{
    return m_ui->selectFolderButn;
}

QPushButton *ISPasswordPanel::createRecoveryKeyButn() const
{
    return m_ui->createRecoveryKeyButn;
}

QPushButton *ISPasswordPanel::removeRecoveryKeyButn() const
{
    return m_ui->removeRecoveryKeyButn;
}

QLabel *ISPasswordPanel::recoveryWarningField() const
{
    return m_ui->recoveryWarningField;
}

ISRecoveryKeyWindowController *ISPasswordPanel::recoveryKeyWindowController() const
{
    return m_recoveryKeyWindowController;
}

ISChangePasswordWindowController *ISPasswordPanel::changePasswordWindowController() const
{
    return m_changePasswordWindowController;
}

QFileDialog *ISPasswordPanel::folderPanel() const
{
    return m_folderPanel;
}

ISProgressWindowController *ISPasswordPanel::progressSheet() const
{
    return m_progressSheet;
}

// The latest box opened by showAlert() or ask(); a new one replaces the pointer. The boxes delete
// themselves on close, so do not keep the result.
QMessageBox *ISPasswordPanel::alert() const
{
    return m_alert;
}

void ISPasswordPanel::changePassword()
{
    // A second click brings the open dialog to the front instead of stacking another one.
    if (m_changePasswordWindowController) {
        m_changePasswordWindowController->activateWindow();
        return;
    }
    m_changePasswordWindowController = new ISChangePasswordWindowController(window());
    connect(m_changePasswordWindowController, &QDialog::finished, this,
            &ISPasswordPanel::passwordSheetDidEnd);
    m_changePasswordWindowController->beginSheet();
}

void ISPasswordPanel::passwordSheetDidEnd(int returnCode)
{
    // Whatever the dialog stored, it is done with; it ends in the middle of this call.
    (void)returnCode;
    ISChangePasswordWindowController *dialog = m_changePasswordWindowController;
    // The member is cleared first, so the panel already counts as having no dialog while this one
    // is put away. The dialog is still emitting finished() here, which is why it is released with
    // deleteLater() and not deleted directly.
    m_changePasswordWindowController = nullptr;
    if (dialog) {
        dialog->disconnect(this);
        dialog->hide();
        dialog->deleteLater();
    }
}

// Returns true when the caller must stop, and has then already shown the alert. A running move,
// other work on the vault and a slideshow each count as busy. The answer holds only for the
// moment, so the flows ask again after every dialog the user may have left open.
bool ISPasswordPanel::refuseWhileBusy()
{
    if (!m_mover->isRunning() && !ISVaultActivity::isBusy() &&
        !ISSlideshowWindow::runningSlideshow())
        return false;
    showAlert(qtTrId("IDS_VAULT_MOVE_BUSY"));
    return true;
}

void ISPasswordPanel::selectFolder()
{
    // The open panel is tested first, so a repeated click is ignored silently and not answered
    // with a busy alert.
    if (m_folderPanel || refuseWhileBusy())
        return;
    // Starts in the parent of the data location: for /home/u/Vault the dialog opens in /home/u.
    auto *panel = new QFileDialog(window(), qtTrId("IDS_CHOOSE_FOLDER"),
                                  QFileInfo(ISUserManager::dataLocation()).absolutePath());
    panel->setObjectName(u"folderPanel"_s);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setWindowModality(Qt::WindowModal);
    m_folderPanel = panel;
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        const QString folder =
            result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
        // The panel is hidden before the choice is handled, so that an alert, a question or the
        // progress sheet does not open beneath it. A cancelled dialog gives an empty folder and
        // ends here.
        panel->hide();
        panel->deleteLater();
        if (!folder.isEmpty())
            chooseDataLocation(folder);
    });
    panel->open();
}

// Decides what a chosen folder means. The volume is judged first, so a detachable or unsupported
// disk is refused even if it already holds a vault. After that, a folder with another vault leads
// to a switch, the current vault's folder to an alert, and any other folder to a move.
void ISPasswordPanel::chooseDataLocation(const QString &folderPath)
{
    const ISVolumeInfo volume = ISVolumeInfo::forPath(folderPath);
    if (volume.isDetachable()) {
        showAlert(qtTrId("IDS_REMOVEABLE_MESSAGE"));
        return;
    }
    if (volume.hasUnsupportedFileSystem()) {
        showAlert(qtTrId("IDS_UNSUPPORT_DISK_FORMAT_MESSAGE"));
        return;
    }
    // Work may have begun while the folder dialog was open, so the check made in selectFolder() is
    // no longer enough.
    if (refuseWhileBusy())
        return;
    QString error;
    const QString otherVault = ISUserManager::existingVaultFolder(folderPath, nullptr);
    if (!otherVault.isEmpty()) {
        const QString current = ISVaultFolders::vaultFolder();
        // Canonical paths resolve symbolic links and "..", so a link to the current vault's folder
        // is recognised as the same vault.
        if (QFileInfo(otherVault).canonicalFilePath() == QFileInfo(current).canonicalFilePath()) {
            showAlert(qtTrId("IDS_VAULT_MOVE_SAME_FOLDER"));
            return;
        }
        ask(qtTrId("IDS_SWITCH_VAULT_QUESTION")
                .arg(QDir::toNativeSeparators(otherVault), QDir::toNativeSeparators(current)),
            qtTrId("IDS_SWITCH_VAULT"), [this, otherVault] { askOtherVaultPassword(otherVault); });
        // ask() has returned with the question still open and m_alert pointing to it; this
        // replaces the general object name given there.
        m_alert->setObjectName(u"switchVaultQuestion"_s);
        return;
    }
    // False means that the move did not start, with the reason in error. Otherwise the call
    // returns while the move goes on, and the outcome arrives in moveFinished().
    if (!m_mover->moveTo(folderPath, &error)) {
        showAlert(error);
        return;
    }
    auto *sheet = new ISProgressWindowController(window());
    sheet->descField()->setText(qtTrId("IDS_MOVING_VAULT"));
    const QPointer<ISVaultMover> mover(m_mover);
    // Code 0 is the user's cancel; moveFinished() ends the sheet with 1. The mover is held weakly
    // because the destructor deletes it while the sheet may still exist.
    sheet->setEndHandler([mover](int returnCode) {
        if (returnCode == 0 && mover)
            mover->cancel();
    });
    m_progressSheet = sheet;
    sheet->beginSheet(window());
}

void ISPasswordPanel::moveFinished(bool moved, bool stopped, const QString &message)
{
    if (ISProgressWindowController *sheet = m_progressSheet) {
        m_progressSheet = nullptr;
        // Without its handler, ending the sheet cannot call back into a mover that has already
        // finished.
        sheet->setEndHandler(nullptr);
        sheet->endSheet(1);
        sheet->deleteLater();
    }
    // The field always shows where the vault is.
    m_ui->databasePathField->setText(QDir::toNativeSeparators(shownLocation()));
    // A stopped move needs no message. A failed one wraps the reason in the failure text, a
    // successful one with a message shows it unchanged as a warning, and a successful one without
    // a message stays silent.
    if (stopped)
        return;
    QString text = message;
    if (!moved)
        text = qtTrId("IDS_VAULT_MOVE_FAILED").arg(message);
    else if (text.isEmpty())
        return;
    // Nothing shows over the lock screen; the preferences were closed by the lock.
    if (!window()->isVisible()) {
        qCWarning(lcApp, "ISPasswordPanel: %s", qPrintable(text));
        return;
    }
    showAlert(text);
}

void ISPasswordPanel::askOtherVaultPassword(const QString &vaultFolder)
{
    // The switch question may have stood open for a while, so the busy state is tested once more.
    if (m_otherVaultPasswordWindow || refuseWhileBusy())
        return;
    auto *dialog = new ISPasswordWindowController(window());
    dialog->setObjectName(u"otherVaultPasswordWindow"_s);
    dialog->descField()->setText(
        qtTrId("IDS_OTHER_VAULT_PASSWORD").arg(QDir::toNativeSeparators(vaultFolder)));
    const QPointer<ISPasswordWindowController> guard(dialog);
    // The checker does not answer directly: the password is tried in the background and reply is
    // called later. The three callbacks carry out the switch, translate the result for the dialog,
    // and give or refuse the final consent. The dialog is held through a weak pointer, as the user
    // can close it in the meantime.
    dialog->setChecker([this, vaultFolder, guard](const QString &password, QObject *context,
                                                  auto reply) {
        ISUserManager::sharedISUserManager().switchVaultInBackground(
            vaultFolder, ISCurrentUser::loginName(), password, context,
            [this, vaultFolder](ISError *error) {
                // The switcher is the move's too, which reports its failure as a text.
                QString message;
                // Without a switcher the step counts as done. A failing switcher's text is packed
                // into an ISError, which the reply below shows as the description.
                if (!m_switcher || m_switcher(vaultFolder, &message))
                    return true;
                if (error)
                    *error = ISErrors::vaultError(ISErrors::VaultStoreNotOpened, message);
                return false;
            },
            [reply](ISUserManager::OpenResult result, const ISError &error) {
                // Only Failed carries a text. Opened becomes reply(true) and every other result
                // reply(false), both with an empty message.
                if (result == ISUserManager::OpenResult::Failed)
                    reply(false, qtTrId("IDS_SWITCH_VAULT_FAILED").arg(error.description));
                else
                    reply(result == ISUserManager::OpenResult::Opened, QString());
            },
            [this, guard](ISError *error) {
                // Given up meanwhile, or work began that enciphers under the current key:
                // nothing changes.
                if (!guard || !guard->isVisible())
                    return false;
                if (ISVaultActivity::isBusy() || m_mover->isRunning() ||
                    ISSlideshowWindow::runningSlideshow()) {
                    *error =
                        ISErrors::vaultError(ISErrors::VaultRefused, qtTrId("IDS_VAULT_MOVE_BUSY"));
                    return false;
                }
                return true;
            });
    });
    connect(dialog, &QDialog::finished, this, &ISPasswordPanel::otherVaultPasswordDidEnd);
    m_otherVaultPasswordWindow = dialog;
    dialog->beginSheet();
}

void ISPasswordPanel::otherVaultPasswordDidEnd(int returnCode)
{
    (void)returnCode;
    ISPasswordWindowController *dialog = m_otherVaultPasswordWindow;
    m_otherVaultPasswordWindow = nullptr;
    if (dialog) {
        dialog->disconnect(this);
        dialog->hide();
        dialog->deleteLater();
    }
    // The field always shows where the vault is.
    m_ui->databasePathField->setText(QDir::toNativeSeparators(shownLocation()));
    // The vault may now be a different one, with or without a recovery key of its own.
    updateRecoveryKey();
}

// Does not wait for the user: open() returns at once, so callers must return themselves after
// showing an alert.
void ISPasswordPanel::showAlert(const QString &message)
{
    auto *alert =
        new QMessageBox(QMessageBox::Warning, QString(), message, QMessageBox::NoButton, window());
    alert->setObjectName(u"accountAlert"_s);
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    alert->setInformativeText(QString());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    m_alert = alert;
    alert->open();
}

void ISPasswordPanel::showEvent(QShowEvent *event)
{
    // Read again at every show, since the state can change while the panel is hidden.
    updateRecoveryKey();
    QWidget::showEvent(event);
}

void ISPasswordPanel::updateRecoveryKey()
{
    const ISUserManager &manager = ISUserManager::sharedISUserManager();
    const bool exists = manager.hasRecoveryKey();
    // The warning needs a vault key without a recovery key, and the remove button needs a recovery
    // key. With neither key, both are hidden.
    m_ui->recoveryWarningField->setVisible(manager.hasVaultKey() && !exists);
    m_ui->removeRecoveryKeyButn->setVisible(exists);
}

void ISPasswordPanel::ask(const QString &question, const QString &action,
                          std::function<void()> accepted)
{
    auto *alert =
        new QMessageBox(QMessageBox::Warning, QString(), question, QMessageBox::NoButton, window());
    alert->setObjectName(u"recoveryKeyQuestion"_s);
    QPushButton *actionButton = alert->addButton(action, QMessageBox::AcceptRole);
    QPushButton *cancelButton = alert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    // Cancel answers both Enter and Escape, so the action needs a deliberate choice.
    alert->setDefaultButton(cancelButton);
    alert->setEscapeButton(cancelButton);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    connect(alert, &QMessageBox::finished, this,
            [alert, actionButton, accepted = std::move(accepted)] {
                // The clicked button is compared because result codes are not meaningful for
                // custom buttons. Closing the box in any other way runs nothing.
                if (alert->clickedButton() == actionButton)
                    accepted();
            });
    m_alert = alert;
    alert->open();
}

void ISPasswordPanel::createRecoveryKey()
{
    // Covers both stages, the password prompt and the key window, so only one creation runs at a
    // time.
    if (m_recoveryKeyWindowController || m_passwordController)
        return;
    QString why;
    if (!ISUserManager::sharedISUserManager().canCreateRecoveryKey(&why)) {
        showAlert(why);
        return;
    }
    // A first key goes straight to the password; an existing one is replaced only after a
    // confirmation.
    if (!ISUserManager::sharedISUserManager().hasRecoveryKey()) {
        askPasswordForRecoveryKey();
        return;
    }
    ask(qtTrId("IDS_RECOVERY_KEY_REPLACE_QUESTION"), qtTrId("IDS_RECOVERY_KEY_REPLACE"),
        [this] { askPasswordForRecoveryKey(); });
}

void ISPasswordPanel::askPasswordForRecoveryKey()
{
    // Always asked, whatever the security level: the key opens the whole vault.
    m_passwordController = new ISPasswordController(this);
    // The delegate is set before the prompt starts, because the answer comes back through
    // passwordCorrect() or passwordCancel().
    m_passwordController->setDelegate(this);
    m_passwordController->inputPassword(window());
}

void ISPasswordPanel::passwordCorrect(ISPasswordController *controller)
{
    // The controller is still in the middle of calling this method, so its deletion waits for the
    // event loop.
    controller->deleteLater();
    std::optional<ISRecoveryKey> key = ISRecoveryKey::generate();
    // Without a generated key no key window is opened, and the user is told that the random source
    // failed.
    if (!key) {
        showAlert(qtTrId("IDS_RECOVERY_KEY_NOT_MADE").arg(qtTrId("IDS_RANDOM_SOURCE_FAILED")));
        return;
    }
    m_recoveryKeyWindowController = new ISRecoveryKeyWindowController(std::move(*key), window());
    connect(m_recoveryKeyWindowController, &QDialog::finished, this,
            &ISPasswordPanel::recoveryKeySheetDidEnd);
    m_recoveryKeyWindowController->beginSheet();
}

void ISPasswordPanel::passwordCancel(ISPasswordController *controller)
{
    controller->deleteLater();
}

void ISPasswordPanel::recoveryKeySheetDidEnd(int returnCode)
{
    (void)returnCode;
    ISRecoveryKeyWindowController *sheet = m_recoveryKeyWindowController;
    m_recoveryKeyWindowController = nullptr;
    if (sheet) {
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
    // The sheet's return code is ignored; the manager is asked whether a key exists now.
    updateRecoveryKey();
}

void ISPasswordPanel::removeRecoveryKey()
{
    ask(qtTrId("IDS_RECOVERY_KEY_REMOVE_QUESTION"), qtTrId("IDS_RECOVERY_KEY_REMOVE"), [this] {
        QString error;
        if (!ISUserManager::sharedISUserManager().removeRecoveryKey(&error))
            showAlert(qtTrId("IDS_RECOVERY_KEY_NOT_REMOVED").arg(error));
        // Runs after a failure too, so the controls show what the vault really has and not what
        // was asked for.
        updateRecoveryKey();
    });
}
