#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// The sheets, panels, alerts and menus a screen has open, each kept with the way a lock ends it
// as cancelled, so that one endAll() closes everything. A sheet is found by its role (the
// screen's own numbering; alerts may share one), and leaves the list when it is destroyed or
// released. Does not own the sheets. Main thread only.
class ISOpenSheets
{
public:
    using End = std::function<void(QObject *sheet)>;

    // Keeps the sheet under the role; `end` ends it as cancelled (none: it is closed if it is a
    // widget, else deleted).
    void add(int role, QObject *sheet, End end = {});
    // The newest living sheet of the role; null when there is none.
    QObject *sheet(int role) const;
    template <class T> T *sheet(int role) const { return qobject_cast<T *>(sheet(role)); }
    // Forgets the sheet: it is ending by itself.
    void release(const QObject *sheet);

    // Ends every sheet as cancelled, oldest first, and forgets them all.
    void endAll();
    // Deletes every sheet without an answer (the screen is going, the window may stay).
    void deleteAll();

private:
    struct Entry
    {
        int role = 0;
        QPointer<QObject> sheet;
        End end;
    };

    QList<Entry> m_entries;
};
