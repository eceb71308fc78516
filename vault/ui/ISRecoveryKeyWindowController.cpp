/*
 * Shows the recovery key handed to it, lets the user copy it or write it to a file, and has the
 * user manager store it once its last group has been typed back. Done is enabled by the length of
 * the typed group alone; whether the group is right is tested when Done is pressed. Copying and
 * saving are independent of that step and may be repeated or left out. Errors from the
 * confirmation, from storing and from writing the file share one label, and the sheet stays open
 * after them.
 */
#include "vault/ui/ISRecoveryKeyWindowController.h"

#include "platform/ISPrivateFiles.h"
#include "platform/ui/ISShakeAnimation.h"
#include "platform/ui/ISWindowBackgroundView.h"
#include "vault/ISUserManager.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plainLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Literal text: an error message that happens to hold angle brackets is not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Keeps QDialog from picking one of these buttons for the Return key while the user types the
    // last group.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ISRecoveryKeyWindowController::ISRecoveryKeyWindowController(ISRecoveryKey key, QWidget *parent)
    : ISModalWindow(parent), m_key(std::move(key))
{
    setObjectName(u"recoveryKeyWindowController"_s);
    auto *background = new ISWindowBackgroundView(this);
    auto *outer = new QVBoxLayout(this);
    // The sheet follows its layout's size hint, so it grows when the error label appears and
    // shrinks when it goes.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    m_titleField = plainLabel(u"titleField"_s, qtTrId("IDS_RECOVERY_KEY_TITLE"), background);
    QFont bold = m_titleField->font();
    bold.setBold(true);
    m_titleField->setFont(bold);
    QString shown = m_key.text();
    m_keyField = plainLabel(u"keyField"_s, shown, background);
    ISSecretBytes::wipe(shown);
    // Undoes the wrapping set by plainLabel(), so that the key is not broken across lines.
    m_keyField->setWordWrap(false);
    m_keyField->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_keyField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_keyField->setAlignment(Qt::AlignCenter);
    m_keepField = plainLabel(u"keepField"_s, qtTrId("IDS_RECOVERY_KEY_KEEP"), background);
    m_copyButn = button(u"copyButn"_s, qtTrId("IDS_RECOVERY_KEY_COPY"), background);
    m_saveButn = button(u"saveButn"_s, qtTrId("IDS_RECOVERY_KEY_SAVE"), background);
    m_confirmField = plainLabel(u"confirmField"_s, qtTrId("IDS_RECOVERY_KEY_CONFIRM"), background);
    m_lastGroupField = new QLineEdit(background);
    m_lastGroupField->setObjectName(u"lastGroupField"_s);
    m_lastGroupField->setMaxLength(ISRecoveryKey::kGroupLength);
    m_lastGroupField->setFont(m_keyField->font());
    m_confirmField->setBuddy(m_lastGroupField);
    m_errorField = plainLabel(u"errorField"_s, QString(), background);
    m_errorField->setVisible(false);
    m_cancelButn = button(u"cancelButn"_s, qtTrId("IDS_CANCEL"), background);
    m_doneButn = button(u"doneButn"_s, qtTrId("IDS_RECOVERY_KEY_DONE"), background);
    m_doneButn->setEnabled(false);

    auto *layout = new QVBoxLayout(background);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(m_titleField);
    layout->addWidget(m_keyField);
    layout->addWidget(m_keepField);
    auto *keepButtons = new QHBoxLayout;
    keepButtons->addStretch(1);
    keepButtons->addWidget(m_copyButn);
    keepButtons->addWidget(m_saveButn);
    layout->addLayout(keepButtons);
    layout->addSpacing(8);
    auto *confirm = new QHBoxLayout;
    confirm->addWidget(m_confirmField, 1);
    confirm->addWidget(m_lastGroupField);
    layout->addLayout(confirm);
    layout->addWidget(m_errorField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButn);
    buttons->addWidget(m_doneButn);
    layout->addLayout(buttons);
    background->setMinimumWidth(520);

    setFocusProxy(m_lastGroupField);
    m_lastGroupField->setFocus();
    connect(m_lastGroupField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Length is the whole test here: a wrong group of the right length enables Done and is
        // turned down in ok().
        m_doneButn->setEnabled(text.trimmed().size() == ISRecoveryKey::kGroupLength);
    });
    connect(m_copyButn, &QPushButton::clicked, this, &ISRecoveryKeyWindowController::copy);
    connect(m_saveButn, &QPushButton::clicked, this, &ISRecoveryKeyWindowController::save);
    connect(m_cancelButn, &QPushButton::clicked, this, &ISRecoveryKeyWindowController::cancel);
    connect(m_doneButn, &QPushButton::clicked, this, &ISRecoveryKeyWindowController::ok);
}

ISRecoveryKeyWindowController::~ISRecoveryKeyWindowController()
{
    // The label's copy goes with the sheet; this one is emptied first.
    if (m_keyField)
        m_keyField->clear();
}

void ISRecoveryKeyWindowController::copy()
{
    QString shown = m_key.text();
    QGuiApplication::clipboard()->setText(shown);
    ISSecretBytes::wipe(shown);
}

void ISRecoveryKeyWindowController::save()
{
    // One panel at a time. The pointer clears itself when the panel is deleted, which
    // deleteLater() puts off to the event loop, so another panel can open only after that.
    if (m_savePanel)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto *panel = new QFileDialog(this, qtTrId("IDS_RECOVERY_KEY_SAVE"),
                                  QDir(folder).filePath(qtTrId("IDS_RECOVERY_KEY_FILE_NAME")));
    panel->setObjectName(u"savePanel"_s);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setWindowModality(Qt::WindowModal);
    m_savePanel = panel;
    connect(panel, &QDialog::finished, this, [this, panel](int result) {
        // A cancelled panel, or an accepted one with no file, gives an empty path, and then
        // nothing is written.
        const QString path =
            result == QDialog::Accepted ? panel->selectedFiles().value(0) : QString();
        panel->hide();
        panel->deleteLater();
        // A failure is shown in the sheet by saveToFile itself.
        if (!path.isEmpty())
            (void)saveToFile(path);
    });
    // Returns at once, unlike exec(); the user's choice arrives in the handler above.
    panel->open();
}

bool ISRecoveryKeyWindowController::saveToFile(const QString &path)
{
    QString shown = m_key.text();
    QString text = qtTrId("IDS_RECOVERY_KEY_FILE_TEXT").arg(shown);
    ISSecretBytes::wipe(shown);
    ISSecretBytes bytes = ISSecretBytes::fromText(text);
    ISSecretBytes::wipe(text);
    QString error;
    if (!ISPrivateFiles::writeAtomically(path, bytes.bytes(), &error)) {
        showError(error);
        return false;
    }
    // A successful write also takes away the message of an earlier failure, whichever step it came
    // from.
    m_errorField->setVisible(false);
    return true;
}

void ISRecoveryKeyWindowController::ok()
{
    if (!m_doneButn->isEnabled())
        return;
    // Case and surrounding spaces are forgiven: if the last group were "AB12", "ab12" would pass
    // and "AB13" would not.
    if (m_lastGroupField->text().trimmed().compare(m_key.lastGroup(), Qt::CaseInsensitive) != 0) {
        showError(qtTrId("IDS_RECOVERY_KEY_CONFIRM_WRONG"));
        m_lastGroupField->selectAll();
        return;
    }
    QString error;
    // Stored before the sheet ends, so a failure leaves the key on show and Done can be pressed
    // again. A result of 1 from here means that storing succeeded.
    if (!ISUserManager::sharedISUserManager().setRecoveryKey(m_key, &error)) {
        showError(qtTrId("IDS_RECOVERY_KEY_NOT_MADE").arg(error));
        return;
    }
    done(1);
}

// Replaces the message shown before. It then stays until another one replaces it or saveToFile()
// succeeds.
void ISRecoveryKeyWindowController::showError(const QString &message)
{
    m_errorField->setText(message);
    m_errorField->setVisible(true);
    ISShakeAnimation::shake(this);
}
