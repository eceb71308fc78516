#pragma once

#include "operations/ISVaultMover.h"

#include <QObject>
#include <QPointer>

class QWidget;
class ISGeneralPanel;
class ISPasswordPanel;
class ISPreferenceWindowController;
class ISSecurityPanel;

// Owner of the preferences window and its three panes (Account, Security, General), made on
// the first showPreferencePanel() and kept for the rest of the process; closing only closes the
// window. The application delegate opens it, behind a password re-entry at the high security
// level, and closes it whenever the vault locks or the main window closes: closing first ends
// every window-modal dialog of the application and a running slideshow, also when the
// preferences were never opened. Not owned by the delegate; the main window is not owned.
// Main thread only.
class ISPreferenceController : public QObject
{
    Q_OBJECT

public:
    explicit ISPreferenceController(QObject *parent = nullptr);
    ~ISPreferenceController() override;

    // The parent of the preferences window; set before the first show.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    // How a vault moved by the Account pane takes effect in the running application.
    void setVaultSwitcher(ISVaultMover::Switcher switcher);

    // The preferences window, made with its panes on first use.
    ISPreferenceWindowController *preferenceWindowController();
    bool hasPreferenceWindowController() const;
    // Null until the window is made.
    ISPasswordPanel *passwordPanel() const;
    ISSecurityPanel *securityPanel() const;
    ISGeneralPanel *generalPanel() const;

    // Shows the window (made on first use) and brings it to the front.
    virtual void showPreferencePanel();
    // Ends every window-modal dialog of the application other than the preferences window with
    // code 0, ends a running slideshow, then closes the preferences window if it exists.
    virtual void closePreferencePanel();

    // Ends every visible window-modal dialog except `except` with code 0, those on top first.
    static void endSheets(const QWidget *except);

private:
    QPointer<QWidget> m_mainWindow;
    ISVaultMover::Switcher m_vaultSwitcher;
    QPointer<ISPreferenceWindowController> m_preferenceWindowController;
    QPointer<ISPasswordPanel> m_passwordPanel;
    QPointer<ISSecurityPanel> m_securityPanel;
    QPointer<ISGeneralPanel> m_generalPanel;
};
