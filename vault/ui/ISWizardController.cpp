/*
 * Runs one password form in three modes, picked by two fields: a set m_otherVault means a vault
 * chosen from elsewhere, m_existingVault means the one in the usual folder, and neither means a
 * new vault. showExistingVault() and askOtherVaultPassword() set the mode and dress the form for
 * it, and finish() branches on it. The slow work runs in the background under m_busy, which locks
 * the fields and buttons until a callback ends it; success goes through stored() to the delegate,
 * and failure shows a message and leaves the form ready for another try. Before a vault folder is
 * moved, replaced or switched, the delegate is told to let go of it, and told afterwards to open
 * again.
 */
#include "vault/ui/ISWizardController.h"

#include "operations/ISVaultMover.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "platform/ISVolumeInfo.h"
#include "platform/ui/MMSpinnerView.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultFolders.h"
#include "vault/ui/ISPasswordStrengthView.h"

#include "ui_ISWizardController.h"

#include <QDir>

#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Counted in QString units (UTF-16), so a character outside the basic plane counts as two. The
// limit holds in all three modes, also for the password of a vault that already exists.
constexpr qsizetype kMinimumPasswordLength = 6;

// The default vault folder holds a vault worth keeping: its key or any photo file.
bool holdsPhotosOrKey(const QString &vaultFolder)
{
    // The key alone is enough, even with both photo folders empty.
    if (QFileInfo::exists(vaultFolder + u"/vault.key"_s))
        return true;
    // Hidden and system entries count too, so a single hidden file marks the folder as worth
    // keeping. A folder that does not exist lists as empty.
    for (const QString &name : {u"ISF.package"_s, u"IST.package"_s})
        if (!QDir(vaultFolder + u'/' + name)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .isEmpty())
            return true;
    // On false, copyOtherVault() deletes the whole folder, so a new place for photos or keys has
    // to be tested above as well.
    return false;
}

} // namespace

ISWizardController::ISWizardController(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::ISWizardController>()),
      m_copier(new ISVaultMover(this))
{
    m_ui->setupUi(this);
    // Read before fitButtons() first changes the maximum, because it is the width the page returns
    // to.
    m_usualWidth = m_ui->contentView->maximumWidth();
    m_copier->setObjectName(u"vaultCopier"_s);
    // The signal's second flag is not used; a copy that ended in any way but success is handled as
    // a failure with its message.
    connect(m_copier, &ISVaultMover::finished, this,
            [this](bool copied, bool, const QString &message) { copyFinished(copied, message); });

    m_ui->welcomeField->setText(
        qtTrId("IDS_WELCOME")
            .arg(ISCurrentUser::loginName(), ISApplicationInfo::applicationName()));
    m_ui->tipsField->setText(qtTrId("IDS_WIZARD_TIPS"));
    m_ui->passwordField->setText(qtTrId("IDS_PASSWORD_2"));
    m_ui->confirmPasswordField->setText(qtTrId("IDS_PASSWORD_CONFIRM"));
    m_ui->passwordField->setBuddy(m_ui->securePasswordField);
    m_ui->confirmPasswordField->setBuddy(m_ui->secureConfirmPasswordField);
    m_ui->passwordTipsField->setText(qtTrId("IDS_PASSWORD_NOTMATCH"));
    m_ui->passwordTipsField->setVisible(false);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_ui->warningImageView->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    m_ui->warningImageView->setVisible(false);
    m_ui->passwordLongField->setText(qtTrId("IDS_PASSWORD_LENGTH"));

    m_ui->finishButn->setText(qtTrId("IDS_FINISH"));
    m_ui->finishButn->setEnabled(false);
    // White while usable; disabled it keeps the dimmed text, or it would look like it works.
    QPalette finishPalette = m_ui->finishButn->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        finishPalette.setColor(group, QPalette::ButtonText, Qt::white);
    m_ui->finishButn->setPalette(finishPalette);
    m_ui->newVaultButn->setText(qtTrId("IDS_START_NEW_VAULT"));
    m_ui->openVaultButn->setText(qtTrId("IDS_OPEN_EXISTING_VAULT"));
    m_ui->spinnerView->setSpinning(false);

    // Each call places its second widget right after its first, so the pairs have to follow one
    // another as a chain.
    setTabOrder(m_ui->securePasswordField, m_ui->secureConfirmPasswordField);
    setTabOrder(m_ui->secureConfirmPasswordField, m_ui->finishButn);
    setTabOrder(m_ui->finishButn, m_ui->newVaultButn);
    setTabOrder(m_ui->newVaultButn, m_ui->openVaultButn);

    // Both fields report here, since Finish depends on the two lengths together.
    connect(m_ui->securePasswordField, &QLineEdit::textChanged, this,
            &ISWizardController::processPassword);
    m_ui->passwordStrengthView->setKnownWords(
        {ISCurrentUser::loginName(), ISApplicationInfo::applicationName()});
    connect(m_ui->securePasswordField, &QLineEdit::textChanged, m_ui->passwordStrengthView,
            &ISPasswordStrengthView::setPassword);
    connect(m_ui->secureConfirmPasswordField, &QLineEdit::textChanged, this,
            &ISWizardController::processPassword);
    connect(m_ui->finishButn, &QPushButton::clicked, this, &ISWizardController::finish);
    connect(m_ui->newVaultButn, &QPushButton::clicked, this, &ISWizardController::startNewVault);
    connect(m_ui->openVaultButn, &QPushButton::clicked, this,
            &ISWizardController::openExistingVault);

    // Comes last: it fills in the mode's texts, sets Finish from the fields and fits the width,
    // which needs the form and m_usualWidth in place.
    showExistingVault(ISUserManager::sharedISUserManager().hasOrphanedVault());
}

// Left to QWidget's cleanup of its children, the copier would go after m_ui, and a finished signal
// sent at that point would reach copyFinished() without a form.
ISWizardController::~ISWizardController()
{
    // A copy still running stops, and what it made goes, while this screen still exists.
    delete m_copier;
    m_copier = nullptr;
}

// QWidget::setFocus() is not virtual: a call through a QWidget pointer focuses the page itself and
// does not come here.
void ISWizardController::setFocus()
{
    m_ui->securePasswordField->setFocus(Qt::OtherFocusReason);
}

QLabel *ISWizardController::welcomeField() const
{
    return m_ui->welcomeField;
}

QLabel *ISWizardController::tipsField() const
{
    return m_ui->tipsField;
}

QLabel *ISWizardController::passwordField() const
{
    return m_ui->passwordField;
}

QLabel *ISWizardController::confirmPasswordField() const
{
    return m_ui->confirmPasswordField;
}

ISPasswordStrengthView *ISWizardController::passwordStrengthView() const
{
    return m_ui->passwordStrengthView;
}

QLineEdit *ISWizardController::securePasswordField() const
{
    return m_ui->securePasswordField;
}

QLineEdit *ISWizardController::secureConfirmPasswordField() const
{
    return m_ui->secureConfirmPasswordField;
}

QLabel *ISWizardController::passwordTipsField() const
{
    return m_ui->passwordTipsField;
}

QLabel *ISWizardController::warningImageView() const
{
    return m_ui->warningImageView;
}

QLabel *ISWizardController::passwordLongField() const
{
    return m_ui->passwordLongField;
}

QPushButton *ISWizardController::finishButn() const
{
    return m_ui->finishButn;
}

QPushButton *ISWizardController::newVaultButn() const
{
    return m_ui->newVaultButn;
}

// The QPointer turns null by itself once the panel's deleteLater() has run, so the panel can still
// be returned for a moment after it was answered.
QFileDialog *ISWizardController::vaultFolderPanel() const
{
    return m_vaultFolderPanel;
}

QPushButton *ISWizardController::openVaultButn() const
{
    return m_ui->openVaultButn;
}

MMSpinnerView *ISWizardController::spinnerView() const
{
    return m_ui->spinnerView;
}

// Resets the form to one of the two modes without another vault. It also forgets m_otherVault,
// hides an earlier problem and rewrites the tips, so callers set their own texts, folder or
// message after it. The typed text is left alone; callers clear it where it no longer applies.
void ISWizardController::showExistingVault(bool existing)
{
    m_existingVault = existing;
    m_otherVault.clear();
    const QString folder = QDir::toNativeSeparators(ISVaultFolders::vaultFolder());
    m_ui->tipsField->setText(existing ? qtTrId("IDS_WIZARD_VAULT_EXISTS").arg(folder)
                                      : qtTrId("IDS_WIZARD_TIPS"));
    m_ui->passwordField->setText(existing ? qtTrId("IDS_PASSWORD_1") : qtTrId("IDS_PASSWORD_2"));
    m_ui->confirmPasswordField->setVisible(!existing);
    m_ui->secureConfirmPasswordField->setVisible(!existing);
    m_ui->passwordLongField->setVisible(!existing);
    // The password of a vault that exists is not chosen here.
    m_ui->passwordStrengthView->setVisible(!existing);
    m_ui->finishButn->setText(existing ? qtTrId("IDS_OPEN_VAULT") : qtTrId("IDS_FINISH"));
    m_ui->newVaultButn->setVisible(existing);
    m_ui->openVaultButn->setVisible(!existing);
    m_ui->passwordTipsField->setVisible(false);
    m_ui->warningImageView->setVisible(false);
    // The same text can count differently in the new mode: "abcdef" with an empty confirmation
    // enables Finish for an existing vault but not for a new one.
    processPassword();
    // Has to follow the changes of text and visibility above, since hidden widgets take no room in
    // the layout.
    fitButtons();
}

// Measures from m_usualWidth and not from the current maximum, so the page also narrows again.
// With a usual width of 480, buttons that need 560 give 560, and a later need of 400 gives 480.
void ISWizardController::fitButtons()
{
    m_ui->contentView->setMaximumWidth(
        std::max(m_usualWidth, m_ui->contentLayout->minimumSize().width()));
}

void ISWizardController::showProblem(const QString &message, const QString &detail)
{
    m_ui->passwordTipsField->setText(message);
    // Set even when detail is empty, or the tooltip of an earlier problem would stay on the new
    // message.
    m_ui->passwordTipsField->setToolTip(detail);
    m_ui->passwordTipsField->setVisible(true);
    m_ui->warningImageView->setVisible(true);
}

// Read-only fields also keep the password as it was checked: switchToOtherVault() reads it from
// the field again after a copy that may take long.
void ISWizardController::setBusy(bool busy)
{
    // Set before processPassword() below, which reads it to decide on Finish.
    m_busy = busy;
    // Read-only rather than disabled: the focused field keeps the keyboard focus.
    m_ui->securePasswordField->setReadOnly(busy);
    m_ui->secureConfirmPasswordField->setReadOnly(busy);
    m_ui->newVaultButn->setEnabled(!busy);
    m_ui->openVaultButn->setEnabled(!busy);
    m_ui->spinnerView->setSpinning(busy);
    processPassword();
}

// Tests lengths only. For a new vault "secret" with "secre" (6 and 5) leaves Finish disabled,
// while "secret" with "secres" enables it and finish() then reports that they differ.
void ISWizardController::processPassword()
{
    const bool passwordLongEnough =
        m_ui->securePasswordField->text().size() >= kMinimumPasswordLength;
    const bool confirmationLongEnough =
        m_ui->secureConfirmPasswordField->text().size() >= kMinimumPasswordLength;
    m_ui->finishButn->setEnabled(
        !m_busy && passwordLongEnough &&
        (m_existingVault || !m_otherVault.isEmpty() || confirmationLongEnough));
}

// A public slot, so it repeats the tests behind the button's state. The other vault is looked at
// first; its mode keeps m_existingVault false, so the two do not compete.
void ISWizardController::finish()
{
    if (m_busy)
        return;
    const QString password = m_ui->securePasswordField->text();
    if (password.size() < kMinimumPasswordLength)
        return;
    if (!m_otherVault.isEmpty()) {
        openOtherVault(password);
        return;
    }
    if (m_existingVault) {
        // Set before the work starts, so that a second Finish meanwhile returns at the top.
        setBusy(true);
        ISUserManager::sharedISUserManager().openVaultInBackground(
            ISCurrentUser::loginName(), password, this,
            [this](ISUserManager::OpenResult result, const QString &error) {
                // Busy ends before stored(), so the delegate finds the screen idle when
                // wizardFinished() reaches it.
                setBusy(false);
                if (result == ISUserManager::OpenResult::Opened) {
                    stored(true, QString());
                } else if (result == ISUserManager::OpenResult::WrongPassword) {
                    showProblem(qtTrId("IDS_PASSWORD_INCORRECT"));
                    m_ui->securePasswordField->setFocus(Qt::OtherFocusReason);
                    // Selected so that the next key typed replaces the wrong password.
                    m_ui->securePasswordField->selectAll();
                } else {
                    showProblem(error);
                }
            });
        return;
    }
    const QString confirmation = m_ui->secureConfirmPasswordField->text();
    if (confirmation.size() < kMinimumPasswordLength)
        return;
    // An exact comparison, case included. Nothing has been stored yet, and both fields keep their
    // text for correction.
    if (password != confirmation) {
        showProblem(qtTrId("IDS_PASSWORD_NOTMATCH"));
        return;
    }
    // Store before opening the library: a vault opened without a stored password (and key)
    // would be lost to the user at the next start.
    setBusy(true);
    ISUserManager::sharedISUserManager().setUsernameInBackground(
        ISCurrentUser::loginName(), password, this, [this](bool done, const QString &error) {
            setBusy(false);
            stored(done, error);
        });
}

// The common end of all three modes. On failure the general text is shown, with the error as its
// tooltip, and the typed passwords stay for another try.
void ISWizardController::stored(bool stored, const QString &error)
{
    if (!stored) {
        showProblem(qtTrId("IDS_PASSWORD_SAVE_FAILED"), error);
        return;
    }
    m_ui->passwordTipsField->setVisible(false);
    m_ui->warningImageView->setVisible(false);
    // The password has served: it does not stay in the fields of a hidden screen.
    m_ui->securePasswordField->clear();
    m_ui->secureConfirmPasswordField->clear();
    // Nothing of this class runs after this call on any route here, so new work belongs before it.
    if (m_delegate)
        m_delegate->wizardFinished(this);
}

// One button with two meanings: while another vault's password is asked for, it goes back; for an
// existing vault in the usual folder, it asks whether to move that aside. In new-vault mode it
// does nothing.
void ISWizardController::startNewVault()
{
    if (m_busy || m_newVaultAlert)
        return;
    // Back from another vault's password: nothing was changed for it.
    if (!m_otherVault.isEmpty()) {
        m_ui->securePasswordField->clear();
        // Looked up afresh, because the screen may have been in either of its own modes before the
        // other vault was chosen. This call also forgets m_otherVault.
        showExistingVault(ISUserManager::sharedISUserManager().hasOrphanedVault());
        setFocus();
        return;
    }
    if (!m_existingVault)
        return;
    m_newVaultAlert =
        new QMessageBox(QMessageBox::Warning, QString(),
                        qtTrId("IDS_START_NEW_VAULT_CONFIRM")
                            .arg(QDir::toNativeSeparators(ISVaultFolders::vaultFolder())),
                        QMessageBox::NoButton, this);
    m_newVaultAlert->setObjectName(QStringLiteral("newVaultAlert"));
    QPushButton *start =
        m_newVaultAlert->addButton(qtTrId("IDS_START_NEW_VAULT_BUTTON"), QMessageBox::AcceptRole);
    QPushButton *cancel = m_newVaultAlert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    // Keeping the vault as it is must be the easy answer.
    m_newVaultAlert->setDefaultButton(cancel);
    m_newVaultAlert->setEscapeButton(cancel);
    m_newVaultAlert->setWindowModality(Qt::WindowModal);
    // The alert opens without blocking, so the answer is handled here. The clicked button is read
    // first; the alert is deleted later because it is still sending this signal. The plain pointer
    // has to be cleared by hand, or startNewVault() would refuse from then on.
    connect(m_newVaultAlert, &QMessageBox::finished, this, [this, start] {
        const bool accepted = m_newVaultAlert->clickedButton() == start;
        m_newVaultAlert->deleteLater();
        m_newVaultAlert = nullptr;
        if (accepted)
            moveVaultAside();
    });
    m_newVaultAlert->open();
}

// The two delegate calls form a pair around the rename, and the second is sent on failure too,
// with an empty folder. A return placed between them would leave the delegate waiting with its
// catalogue closed.
void ISWizardController::moveVaultAside()
{
    if (m_delegate)
        m_delegate->wizardWillMoveVaultAside(this);
    QString error;
    const QString kept = ISUserManager::sharedISUserManager().moveVaultAside(&error);
    if (m_delegate)
        m_delegate->wizardDidMoveVaultAside(this, kept);
    if (kept.isEmpty()) {
        // An empty path alone means failure; the error text may be missing, and then a general one
        // stands in.
        showProblem(error.isEmpty() ? qtTrId("IDS_PASSWORD_SAVE_FAILED") : error);
        return;
    }
    m_ui->securePasswordField->clear();
    m_ui->secureConfirmPasswordField->clear();
    showExistingVault(false);
    // After showExistingVault(), which writes the usual tips into the same label.
    m_ui->tipsField->setText(qtTrId("IDS_WIZARD_VAULT_KEPT").arg(QDir::toNativeSeparators(kept)));
    setFocus();
}

// Returns as soon as the panel is open; the choice arrives in the lambda. The guard allows one
// panel or question at a time.
void ISWizardController::openExistingVault()
{
    if (m_busy || m_vaultFolderPanel || m_openVaultAlert)
        return;
    auto *panel = new QFileDialog(this, qtTrId("IDS_OPEN_EXISTING_VAULT"), QDir::homePath());
    panel->setObjectName(u"vaultFolderPanel"_s);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setWindowModality(Qt::WindowModal);
    m_vaultFolderPanel = panel;
    // The selection is read while the panel still exists. value(0) gives an empty string for an
    // empty list, which is handled like Cancel.
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        const QString folder =
            result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
        panel->hide();
        panel->deleteLater();
        if (!folder.isEmpty())
            chooseExistingVault(folder);
    });
    panel->open();
}

// Called from the panel's own finished handler, when m_vaultFolderPanel is still set. Testing that
// pointer in the guard below would therefore refuse the folder just chosen.
void ISWizardController::chooseExistingVault(const QString &folder)
{
    if (m_busy || m_openVaultAlert)
        return;
    ISError error;
    // From here on the path returned is used, not the folder the user picked.
    const QString vault = ISUserManager::existingVaultFolder(folder, &error);
    if (vault.isEmpty()) {
        showProblem(error.description);
        return;
    }
    // The vault the application would open anyway needs no copy.
    if (QDir::cleanPath(vault) == QDir::cleanPath(ISVaultFolders::defaultVaultFolder())) {
        askOtherVaultPassword(vault, false);
        return;
    }
    // A vault is used where it is only on a disk that stays (as a moved vault must be).
    const ISVolumeInfo volume = ISVolumeInfo::forPath(vault);
    // Either reason is enough to leave out the in-place button, and inPlace is then null.
    const bool copyOnly = volume.isDetachable() || volume.hasUnsupportedFileSystem();
    m_openVaultAlert =
        new QMessageBox(QMessageBox::Question, QString(),
                        qtTrId(copyOnly ? "IDS_OPEN_VAULT_COPY_ONLY" : "IDS_OPEN_VAULT_HOW")
                            .arg(QDir::toNativeSeparators(vault),
                                 QDir::toNativeSeparators(ISVaultFolders::defaultVaultFolder())),
                        QMessageBox::NoButton, this);
    m_openVaultAlert->setObjectName(u"openVaultAlert"_s);
    QPushButton *copy =
        m_openVaultAlert->addButton(qtTrId("IDS_OPEN_VAULT_COPY"), QMessageBox::AcceptRole);
    QPushButton *inPlace = copyOnly ? nullptr
                                    : m_openVaultAlert->addButton(qtTrId("IDS_OPEN_VAULT_IN_PLACE"),
                                                                  QMessageBox::ActionRole);
    QPushButton *cancel =
        m_openVaultAlert->addButton(qtTrId("IDS_CANCEL"), QMessageBox::RejectRole);
    // A copy keeps working when the disk it came from is gone.
    m_openVaultAlert->setDefaultButton(copy);
    m_openVaultAlert->setEscapeButton(cancel);
    m_openVaultAlert->setWindowModality(Qt::WindowModal);
    connect(m_openVaultAlert, &QMessageBox::finished, this, [this, vault, copy, inPlace] {
        QAbstractButton *clicked = m_openVaultAlert->clickedButton();
        m_openVaultAlert->deleteLater();
        m_openVaultAlert = nullptr;
        // The null test matters when only a copy is offered: with no button clicked, clicked would
        // equal the null inPlace and the vault would be opened in place.
        if (clicked && (clicked == copy || clicked == inPlace))
            askOtherVaultPassword(vault, clicked == copy);
    });
    m_openVaultAlert->open();
}

// Builds on the new-vault mode and then changes what differs. The button for opening an existing
// vault stays visible, so another folder can be picked from here.
void ISWizardController::askOtherVaultPassword(const QString &vaultFolder, bool copy)
{
    if (m_busy)
        return;
    m_ui->securePasswordField->clear();
    m_ui->secureConfirmPasswordField->clear();
    showExistingVault(false);
    // Has to follow showExistingVault(), which clears it; set earlier, the mode would be lost and
    // Finish would make a new vault.
    m_otherVault = vaultFolder;
    m_copyOtherVault = copy;
    m_ui->tipsField->setText(
        qtTrId("IDS_OTHER_VAULT_PASSWORD").arg(QDir::toNativeSeparators(vaultFolder)));
    m_ui->passwordField->setText(qtTrId("IDS_PASSWORD_1"));
    m_ui->confirmPasswordField->setVisible(false);
    m_ui->secureConfirmPasswordField->setVisible(false);
    m_ui->passwordLongField->setVisible(false);
    m_ui->passwordStrengthView->setVisible(false);
    m_ui->finishButn->setText(qtTrId("IDS_OPEN_VAULT"));
    // Back to a new vault of one's own.
    m_ui->newVaultButn->setVisible(true);
    // Repeated because m_otherVault now lifts the need for a confirmation, whose field is hidden
    // and empty.
    processPassword();
    fitButtons();
    setFocus();
}

// Used after the check before a copy and after the switch itself. Both callers end the busy state
// first, and m_otherVault stays, so the user can simply type again.
void ISWizardController::wrongOtherPassword()
{
    showProblem(qtTrId("IDS_PASSWORD_INCORRECT"));
    m_ui->securePasswordField->setFocus(Qt::OtherFocusReason);
    m_ui->securePasswordField->selectAll();
}

// In place, the switch itself tests the password. With a copy the steps are check, copy, switch,
// and busy lasts from here to the end of the chain or its first failure.
void ISWizardController::openOtherVault(const QString &password)
{
    m_ui->passwordTipsField->setVisible(false);
    m_ui->warningImageView->setVisible(false);
    setBusy(true);
    if (!m_copyOtherVault) {
        switchToOtherVault(m_otherVault);
        return;
    }
    // Checked before anything is copied: a wrong password costs no copy.
    ISUserManager::sharedISUserManager().checkVaultFolderInBackground(
        m_otherVault, password, this,
        [this](ISUserManager::OpenResult result, const ISError &error) {
            if (result != ISUserManager::OpenResult::Opened) {
                setBusy(false);
                if (result == ISUserManager::OpenResult::WrongPassword)
                    wrongOtherPassword();
                else
                    showProblem(error.description);
                return;
            }
            copyOtherVault();
        });
}

// Makes room at the default place, then starts the copy. A missing target needs nothing, one that
// holds photos or a key is renamed, and any other is removed. Failures are collected in error, so
// that they all leave through copyFinished(), which lets the delegate open its catalogue again.
void ISWizardController::copyOtherVault()
{
    const QString target = ISVaultFolders::defaultVaultFolder();
    // Nothing may keep the catalogue at the default place open while it is replaced.
    if (m_delegate)
        m_delegate->wizardWillMoveVaultAside(this);
    QString error;
    if (QFileInfo::exists(target) && holdsPhotosOrKey(target)) {
        // Photos are never deleted to make room: that folder is renamed and kept.
        if (ISVaultFolders::moveVaultFolderAside(&error, target).isEmpty() && error.isEmpty())
            error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(target));
    } else if (QFileInfo::exists(target) && !QDir(target).removeRecursively()) {
        // Only the empty catalogue that the start made for a new vault.
        error = qtTrId("IDS_FOLDER_CREATE_FAILED").arg(QDir::toNativeSeparators(target));
    }
    ISError copyError;
    // With an error set, copyIn() is not called at all. If it returns false no copy is under way,
    // so the failure is reported directly; otherwise the outcome comes with the copier's finished
    // signal.
    if (!error.isEmpty() || !m_copier->copyIn(m_otherVault, &copyError)) {
        copyFinished(false, error.isEmpty() ? copyError.description : error);
        return;
    }
    m_ui->tipsField->setText(
        qtTrId("IDS_WIZARD_COPYING_VAULT").arg(QDir::toNativeSeparators(target)));
}

// Reached from the copier's signal, or directly from copyOtherVault() when the copy could not
// start.
void ISWizardController::copyFinished(bool copied, const QString &message)
{
    if (!copied) {
        // The catalogue the application had opens again.
        if (m_delegate)
            m_delegate->wizardDidMoveVaultAside(this, QString());
        setBusy(false);
        // Puts back the request for the password, which the copying text had replaced.
        // m_otherVault is kept, so Finish can try again.
        m_ui->tipsField->setText(
            qtTrId("IDS_OTHER_VAULT_PASSWORD").arg(QDir::toNativeSeparators(m_otherVault)));
        showProblem(qtTrId("IDS_OPEN_VAULT_COPY_FAILED").arg(message), message);
        return;
    }
    // The copy is opened, not the folder it came from. Busy goes on until the switch has answered.
    switchToOtherVault(ISVaultFolders::defaultVaultFolder());
}

// The first callback has the delegate close the old catalogue and open the new one; the folder it
// passes is empty because nothing was renamed. After a copy the delegate has already had one
// wizardWillMoveVaultAside(), so it must accept a second before the matching call.
void ISWizardController::switchToOtherVault(const QString &vaultFolder)
{
    ISUserManager::sharedISUserManager().switchVaultInBackground(
        vaultFolder, ISCurrentUser::loginName(), m_ui->securePasswordField->text(), this,
        [this](ISError *) {
            // The catalogue opens at the place now recorded.
            if (m_delegate) {
                m_delegate->wizardWillMoveVaultAside(this);
                m_delegate->wizardDidMoveVaultAside(this, QString());
            }
            return true;
        },
        [this](ISUserManager::OpenResult result, const ISError &error) {
            setBusy(false);
            if (result == ISUserManager::OpenResult::Opened) {
                // Cleared before stored(), so otherVaultFolder() is already empty when the
                // delegate hears that the wizard has finished. On failure it stays, and the form
                // keeps asking for that vault's password.
                m_otherVault.clear();
                stored(true, QString());
                return;
            }
            if (result == ISUserManager::OpenResult::WrongPassword)
                wrongOtherPassword();
            else
                showProblem(error.description);
        });
}

// Return typed in a line edit arrives here because QLineEdit passes it on to its parent.
void ISWizardController::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out so that it works like
    // Return. Shift+Return and other combinations go to QWidget.
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Return is Finish's key: it works only while Finish is enabled.
        if (m_ui->finishButn->isEnabled())
            m_ui->finishButn->click();
        // The key is used up even while Finish is disabled, so it does not travel on to the parent
        // window.
        return;
    }
    QWidget::keyPressEvent(event);
}
