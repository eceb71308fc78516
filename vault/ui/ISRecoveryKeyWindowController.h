#pragma once

#include "platform/ui/ISModalWindow.h"
#include "vault/ISRecoveryKey.h"

#include <QPointer>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that shows a new recovery key once: the key in groups, Copy, Save as Text File…
// (mode 0600, where the user chooses), and a field for the key's last group. Done stores the key
// (ISUserManager::setRecoveryKey, in place of an earlier one) only once the last group was typed
// back, and ends the sheet with 1; Cancel and Escape end it with 0 and store nothing, so an
// earlier key stays valid. Main thread only.
class ISRecoveryKeyWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    ISRecoveryKeyWindowController(ISRecoveryKey key, QWidget *parent = nullptr);
    ~ISRecoveryKeyWindowController() override;

    QLabel *titleField() const { return m_titleField; }
    QLabel *keyField() const { return m_keyField; }
    QLabel *keepField() const { return m_keepField; }
    QPushButton *copyButn() const { return m_copyButn; }
    QPushButton *saveButn() const { return m_saveButn; }
    QLabel *confirmField() const { return m_confirmField; }
    QLineEdit *lastGroupField() const { return m_lastGroupField; }
    QLabel *errorField() const { return m_errorField; }
    QPushButton *cancelButn() const { return m_cancelButn; }
    QPushButton *doneButn() const { return m_doneButn; }
    // The save panel while it is open, else null.
    QFileDialog *savePanel() const { return m_savePanel; }

    // Copy: the key to the clipboard.
    void copy();
    // Save as Text File…: opens the save panel.
    void save();
    // Writes the key as a text file (mode 0600, never through a link); false with the message
    // shown.
    [[nodiscard]] bool saveToFile(const QString &path);

public slots:
    void ok() override;

private:
    void showError(const QString &message);

    ISRecoveryKey m_key;
    QLabel *m_titleField = nullptr;
    QLabel *m_keyField = nullptr;
    QLabel *m_keepField = nullptr;
    QPushButton *m_copyButn = nullptr;
    QPushButton *m_saveButn = nullptr;
    QLabel *m_confirmField = nullptr;
    QLineEdit *m_lastGroupField = nullptr;
    QLabel *m_errorField = nullptr;
    QPushButton *m_cancelButn = nullptr;
    QPushButton *m_doneButn = nullptr;
    QPointer<QFileDialog> m_savePanel;
};
