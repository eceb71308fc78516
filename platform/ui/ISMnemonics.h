#pragma once

#include <QList>

class QAction;
class QMenu;
class QMenuBar;

// Keyboard mnemonics (the underlined letter reached with Alt) for menus in any language: each
// item of a menu gets a letter of its own, the first letter of a word where it is free, so that
// translated titles need no hand-placed markers. Main thread only.
class ISMnemonics
{
public:
    ISMnemonics() = delete;

    // The menu bar's titles, then every menu and submenu below it.
    static void assign(QMenuBar *bar);
    static void assign(QMenu *menu);
    // Items that already carry a marker keep theirs; the others get a free letter, or none.
    static void assign(const QList<QAction *> &items);
};
