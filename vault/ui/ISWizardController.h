#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class ISWizardController;

namespace Ui {
class ISWizardController;
}

// What the first-run wizard tells its owner (the main window). Optional.
class ISWizardControllerDelegate
{
public:
    virtual ~ISWizardControllerDelegate() = default;
    // The vault password has been stored; the library may open.
    virtual void wizardFinished(ISWizardController *controller) { (void)controller; }
};

// The first-run screen: the user types a new vault password twice; Finish stores it for the
// current login name when both agree. The main window owns it (as a child widget) and is its
// delegate, which is not owned. Main thread only.
class ISWizardController : public QWidget
{
    Q_OBJECT

public:
    explicit ISWizardController(QWidget *parent = nullptr);
    ~ISWizardController() override;

    ISWizardControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISWizardControllerDelegate *delegate) { m_delegate = delegate; }

    // Gives the new-password field the keyboard focus; call when the screen shows.
    using QWidget::setFocus;
    void setFocus();

    QLabel *welcomeField() const;
    QLabel *tipsField() const;
    QLabel *passwordField() const;
    QLabel *confirmPasswordField() const;
    QLineEdit *securePasswordField() const;
    QLineEdit *secureConfirmPasswordField() const;
    QLabel *passwordTipsField() const;
    QLabel *warningImageView() const;
    QLabel *passwordLongField() const;
    QPushButton *finishButn() const;

public slots:
    // Finish's action; Return presses Finish.
    void finish();

private slots:
    void processPassword();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::ISWizardController> m_ui;
    ISWizardControllerDelegate *m_delegate = nullptr;
};
