#pragma once

#include <QApplication>
#include <QLabel>

// Whether every label shown in the window has the height its text needs, once the pending
// layout requests have run: a message that appears must make room for itself.
inline bool labelsFit(QWidget *window)
{
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->isVisible())
            continue;
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->minimumSizeHint().height();
        if (label->height() < needed) {
            qWarning("%s: %d high, needs %d", qPrintable(label->objectName()), label->height(),
                     needed);
            return false;
        }
    }
    return true;
}
