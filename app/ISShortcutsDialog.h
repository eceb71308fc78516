#pragma once

#include <QDialog>

class QTableWidget;
class ISCommandCenter;

// Lists the keys of the application: every command's shortcut, read from the command center so
// the list cannot drift from the real keys, and the keys of the grid and the preview. Non-modal.
class ISShortcutsDialog : public QDialog
{
    Q_OBJECT

public:
    ISShortcutsDialog(const ISCommandCenter &commands, QWidget *parent = nullptr);

    QTableWidget *shortcutsTable() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};
