#include "platform/ui/ISModalSheets.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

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

void ISModalSheets::endAll(const QWidget *except)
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
