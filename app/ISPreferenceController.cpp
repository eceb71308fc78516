#include "app/ISPreferenceController.h"

#include "app/ISGeneralPanel.h"
#include "app/ISPasswordPanel.h"
#include "app/ISPreferenceWindowController.h"
#include "app/ISSecurityPanel.h"
#include "viewer/ui/ISSlideshowWindow.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace {

int depth(const QWidget *widget)
{
    int levels = 0;
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        ++levels;
    return levels;
}

} // namespace

ISPreferenceController::ISPreferenceController(QObject *parent) : QObject(parent) {}

ISPreferenceController::~ISPreferenceController()
{
    delete m_preferenceWindowController.data();
}

void ISPreferenceController::setVaultSwitcher(ISVaultMover::Switcher switcher)
{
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
    endSheets(m_preferenceWindowController);
    ISSlideshowWindow::stopAll();
    if (m_preferenceWindowController)
        m_preferenceWindowController->close();
}

void ISPreferenceController::endSheets(const QWidget *except)
{
    // Ending one dialog may end or open another (a confirmation ends the dialog under it, a
    // stopped batch reports): look again until none is left.
    for (int pass = 0; pass < 8; ++pass) {
        QList<QPointer<QDialog>> sheets;
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *dialog = qobject_cast<QDialog *>(window);
            if (dialog && dialog != except && dialog->isVisible() &&
                dialog->windowModality() == Qt::WindowModal)
                sheets.append(dialog);
        }
        if (sheets.isEmpty())
            return;
        std::stable_sort(sheets.begin(), sheets.end(),
                         [](const QPointer<QDialog> &a, const QPointer<QDialog> &b) {
                             return depth(a) > depth(b);
                         });
        for (const QPointer<QDialog> &sheet : std::as_const(sheets))
            if (sheet && sheet->isVisible())
                sheet->done(0);
    }
}
