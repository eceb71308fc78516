/*
 * Builds the preferences window on demand and closes it together with the dialogs and the
 * slideshow that may be open. The window and panes are held by QPointer, so one destroyed along
 * with the main window reads as not made, and the next preferenceWindowController() builds a new
 * set.
 */
#include "app/ISPreferenceController.h"

#include "platform/ui/ISModalSheets.h"

#include "app/ISGeneralPanel.h"
#include "app/ISPasswordPanel.h"
#include "app/ISPreferenceWindowController.h"
#include "app/ISSecurityPanel.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

ISPreferenceController::ISPreferenceController(QObject *parent) : QObject(parent) {}

ISPreferenceController::~ISPreferenceController()
{
    // The pointer is null when the window was never made or its parent has already deleted it;
    // delete then does nothing.
    delete m_preferenceWindowController.data();
}

void ISPreferenceController::setVaultSwitcher(ISVaultMover::Switcher switcher)
{
    // Kept as well as passed on, since the Account pane may not exist yet;
    // preferenceWindowController() hands it over when it makes the pane.
    m_vaultSwitcher = std::move(switcher);
    if (m_passwordPanel)
        m_passwordPanel->setVaultSwitcher(m_vaultSwitcher);
}

ISPreferenceWindowController *ISPreferenceController::preferenceWindowController()
{
    if (m_preferenceWindowController)
        return m_preferenceWindowController;
    m_passwordPanel = new ISPasswordPanel;
    m_passwordPanel->setVaultSwitcher(m_vaultSwitcher);
    m_securityPanel = new ISSecurityPanel;
    m_generalPanel = new ISGeneralPanel;
    m_preferenceWindowController =
        new ISPreferenceWindowController({m_passwordPanel, m_securityPanel, m_generalPanel},
                                         qtTrId("IDS_PREFERENCES"), m_mainWindow);
    return m_preferenceWindowController;
}

bool ISPreferenceController::hasPreferenceWindowController() const
{
    return !m_preferenceWindowController.isNull();
}

ISPasswordPanel *ISPreferenceController::passwordPanel() const
{
    return m_passwordPanel;
}

ISSecurityPanel *ISPreferenceController::securityPanel() const
{
    return m_securityPanel;
}

ISGeneralPanel *ISPreferenceController::generalPanel() const
{
    return m_generalPanel;
}

void ISPreferenceController::showPreferencePanel()
{
    preferenceWindowController()->showWindow();
}

void ISPreferenceController::closePreferencePanel()
{
    // Dialogs end before the window that may be their parent closes. With no preferences window
    // the exception is null and no dialog is spared.
    endSheets(m_preferenceWindowController);
    ISSlideshowWindow::stopAll();
    if (m_preferenceWindowController)
        m_preferenceWindowController->close();
}

void ISPreferenceController::endSheets(const QWidget *except)
{
    ISModalSheets::endAll(except);
}
