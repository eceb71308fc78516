/*
 * Builds a read-only table of commands and their keys, with one button that closes the window. The
 * constructor gathers the rows as text, sizes the table to their number, fills it and then derives
 * the window's width from the finished columns. The texts are read once, so a dialog already open
 * does not follow a later change of a shortcut.
 */
#include "app/ISShortcutsDialog.h"

#include "platform/ISCommandCenter.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ISShortcutsDialog::ISShortcutsDialog(const ISCommandCenter &commands, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"ISShortcutsDialog"_s);
    setWindowTitle(qtTrId("IDS_KEYBOARD_SHORTCUTS"));

    QList<std::pair<QString, QString>> rows;
    for (const QAction *item : commands.allActions()) {
        // An action without keys gets no row; one with several gets a single row, so Ctrl+O and F3
        // appear as "Ctrl+O, F3".
        if (item->shortcuts().isEmpty())
            continue;
        QStringList keys;
        for (const QKeySequence &key : item->shortcuts())
            keys.append(key.toString(QKeySequence::NativeText));
        // The ampersand marks a mnemonic letter and would show as itself in a table cell: "&Open"
        // becomes "Open".
        rows.append({item->text().remove(u'&'), keys.join(u", "_s)});
    }
    // Keys that the grid and the preview handle themselves.
    const char *const viewKeys[][2] = {
        {"IDS_KEYS_GRID_MOVE", "IDS_KEYS_GRID_MOVE_KEYS"},
        {"IDS_KEYS_GRID_EXTEND", "IDS_KEYS_GRID_EXTEND_KEYS"},
        {"IDS_KEYS_GRID_OPEN", "IDS_KEYS_GRID_OPEN_KEYS"},
        {"IDS_KEYS_GRID_DELETE", "IDS_KEYS_GRID_DELETE_KEYS"},
        {"IDS_KEYS_PREVIEW_STEP", "IDS_KEYS_PREVIEW_STEP_KEYS"},
        {"IDS_KEYS_PREVIEW_BACK", "IDS_KEYS_PREVIEW_BACK_KEYS"},
    };
    for (const auto &row : viewKeys)
        rows.append({qtTrId(row[0]), qtTrId(row[1])});

    m_table = new QTableWidget(int(rows.size()), 2, this);
    m_table->setObjectName(u"shortcutsTable"_s);
    m_table->setHorizontalHeaderLabels({qtTrId("IDS_KEYS_COMMAND"), qtTrId("IDS_KEYS_KEY")});
    m_table->verticalHeader()->hide();
    // Each column as wide as its longest text (German names run long), the keys the rest.
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    for (int row = 0; row < rows.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(rows.at(row).first));
        m_table->setItem(row, 1, new QTableWidgetItem(rows.at(row).second));
    }

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(qtTrId("IDS_OK"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    // The columns need their widths now, because the header's length is measured next, before the
    // dialog is shown.
    m_table->resizeColumnsToContents();
    const QMargins margins = layout->contentsMargins();
    // Columns of 500 pixels, a scroll bar of 15, a frame of 1 and side margins of 9 make 500 + 15
    // + 2 + 18 = 535; a sum below 460 is raised to 460.
    const int width = m_table->horizontalHeader()->length() +
                      m_table->verticalScrollBar()->sizeHint().width() + 2 * m_table->frameWidth() +
                      margins.left() + margins.right();
    resize(qMax(460, width), 520);
}
