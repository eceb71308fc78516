#pragma once

#include "platform/ui/ISModalWindow.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MMSpinnerView;

namespace Ui {
class ISPasswordWindowController;
}

// The password re-entry dialog: a sheet with a masked and a clear password field (one shown at
// a time, always holding the same text), a show-password switch, and OK and Cancel. OK starts a
// check off the main thread, with the spinner turning and the fields read-only; the sheet ends
// with 1 only for the right password, and a wrong one shows the message and shakes the dialog.
// Cancel and Escape end it with 0 at any time; a check still running is then forgotten.
// Main thread only.
class ISPasswordWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    explicit ISPasswordWindowController(QWidget *parent = nullptr);
    ~ISPasswordWindowController() override;

    QLabel *descField() const;
    QLabel *passwordField() const;
    QLineEdit *secureField() const;
    QLineEdit *visualField() const;
    QLabel *wrongPasswordField() const;
    QCheckBox *showPasswordChck() const;
    QPushButton *okButn() const;
    QPushButton *cancelButn() const;
    MMSpinnerView *spinnerView() const;
    // True from ok() until the verdict has come.
    bool isChecking() const { return m_checking; }

public slots:
    void ok() override;
    void cancel() override;
    void showPassword(bool show);
    void done(int result) override;

private slots:
    void processPassword(const QString &text);

private:
    void setChecking(bool checking);
    void passwordChecked(bool isCorrect);
    void updateOk();

    std::unique_ptr<Ui::ISPasswordWindowController> m_ui;
    bool m_checking = false;
    // Tells a verdict of this request from one of a request given up.
    quint64 m_request = 0;
};
