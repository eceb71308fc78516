#include "vault/ui/ISPasswordController.h"

#include "vault/ISUserSetting.h"
#include "vault/ui/ISPasswordWindowController.h"

ISPasswordController::ISPasswordController(QObject *parent) : QObject(parent) {}

ISPasswordController::~ISPasswordController()
{
    delete m_passwordWindowController.data();
}

bool ISPasswordController::needInputPassword()
{
    return ISUserSetting::securityLevel() == 1;
}

bool ISPasswordController::inputPassword(QWidget *parentWindow)
{
    if (m_passwordWindowController) {
        // The previous request is replaced without an answer.
        m_passwordWindowController->disconnect(this);
        m_passwordWindowController->deleteLater();
    }
    m_passwordWindowController =
        new ISPasswordWindowController(parentWindow ? parentWindow->window() : nullptr);
    connect(m_passwordWindowController, &QDialog::finished, this,
            &ISPasswordController::passwordSheetDidEnd);
    m_passwordWindowController->beginSheet();
    return true;
}

void ISPasswordController::passwordSheetDidEnd(int returnCode)
{
    // Let go of the dialog first: the delegate may delete this controller, and the dialog is
    // still in the middle of ending.
    ISPasswordWindowController *window = m_passwordWindowController;
    m_passwordWindowController = nullptr;
    if (window) {
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
    if (!m_delegate)
        return;
    if (returnCode != 0)
        m_delegate->passwordCorrect(this);
    else
        m_delegate->passwordCancel(this);
}
