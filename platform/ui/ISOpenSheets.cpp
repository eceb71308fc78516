/*
 * Keeps open sheets in the order they were added, behind guarded pointers, so a sheet destroyed
 * elsewhere leaves a null entry that lookups skip and the next add() sweeps out. endAll() and
 * deleteAll() empty the list before they touch a sheet, so calls back into this object cannot
 * disturb their loops.
 */
#include "platform/ui/ISOpenSheets.h"

#include <QWidget>

#include <utility>

void ISOpenSheets::add(int role, QObject *sheet, End end)
{
    if (!sheet)
        return;
    m_entries.removeIf([](const Entry &entry) { return !entry.sheet; });
    m_entries.append({role, sheet, std::move(end)});
}

QObject *ISOpenSheets::sheet(int role) const
{
    // Searched from the back, so the newest wins where several share a role.
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry)
        if (entry->role == role && entry->sheet)
            return entry->sheet;
    return nullptr;
}

void ISOpenSheets::release(const QObject *sheet)
{
    m_entries.removeIf([sheet](const Entry &entry) { return entry.sheet == sheet; });
}

void ISOpenSheets::endAll()
{
    // Ending one may open, release or delete another: the list is taken first.
    const QList<Entry> entries = std::exchange(m_entries, {});
    for (const Entry &entry : entries) {
        QObject *sheet = entry.sheet;
        // Ending an earlier sheet may have destroyed this one.
        if (!sheet)
            continue;
        if (entry.end)
            entry.end(sheet);
        else if (auto *widget = qobject_cast<QWidget *>(sheet))
            widget->close();
        else
            sheet->deleteLater();
    }
}

void ISOpenSheets::deleteAll()
{
    const QList<Entry> entries = std::exchange(m_entries, {});
    // Deletes at once, not from the event loop; a null entry is harmless to delete.
    for (const Entry &entry : entries)
        delete entry.sheet.data();
}
