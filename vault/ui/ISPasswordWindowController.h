#pragma once

#include "platform/ui/ISModalWindow.h"

#include <functional>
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
// The check is the vault password's unless another one is set (another vault's password, say).
// Main thread only.
class ISPasswordWindowController : public ISModalWindow
{
    Q_OBJECT

public:
    // Checks a password and answers, on the main thread and only while context lives, whether
    // it is right; a non-empty error says why no answer could be given.
    using Checker =
        std::function<void(const QString &password, QObject *context,
                           std::function<void(bool isCorrect, const QString &error)> reply)>;

    explicit ISPasswordWindowController(QWidget *parent = nullptr);
    ~ISPasswordWindowController() override;

    void setChecker(Checker checker) { m_checker = std::move(checker); }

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
    void passwordChecked(bool isCorrect, const QString &error = QString());
    void updateOk();

    std::unique_ptr<Ui::ISPasswordWindowController> m_ui;
    bool m_checking = false;
    Checker m_checker;
    // Tells a verdict of this request from one of a request given up.
    quint64 m_request = 0;
};
