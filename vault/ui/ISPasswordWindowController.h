#pragma once

#include "platform/ui/ISModalWindow.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class ISPasswordWindowController;
}

// The password re-entry dialog: a sheet with a masked and a clear password field (one shown at
// a time, always holding the same text), a show-password switch, and OK and Cancel. OK ends the
// sheet with 1 only for the right password; a wrong one shows the message and shakes the
// dialog. Cancel and Escape end it with 0. Main thread only.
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

public slots:
    void ok() override;
    void cancel() override;
    void showPassword(bool show);

private slots:
    void processPassword(const QString &text);

private:
    std::unique_ptr<Ui::ISPasswordWindowController> m_ui;
};
