/*
 * Places a '&' marker in menu texts so that items of one level get different letters. The list
 * overload does the work, and the menu and bar overloads run it on their own items before
 * descending into submenus. Each level starts with an empty set of taken letters, so a letter may
 * come back in a submenu.
 */
#include "platform/ui/ISMnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

// The letter after a single '&', lower case; a null character when there is none.
QChar markedLetter(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        // A doubled '&' is a literal ampersand, so both are skipped: "R&&D &Lab" gives 'l'.
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toLower();
    }
    return QChar();
}

// Where the marker goes: the first free letter that starts a word, else any free letter.
qsizetype markerPlace(const QString &text, const QSet<QChar> &taken)
{
    // The fallback, used only if no word starts with a free letter. With 's' taken, "Save As"
    // gives 5 (the 'A'); with 'a' taken as well it gives 2 (the 'v').
    qsizetype anyLetter = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
            continue;
        if (i == 0 || !text.at(i - 1).isLetterOrNumber())
            return i;
        if (anyLetter < 0)
            anyLetter = i;
    }
    return anyLetter;
}

} // namespace

void ISMnemonics::assign(const QList<QAction *> &items)
{
    // Existing markers are collected from the whole list first, so that an early item cannot take
    // a letter that a later one already carries.
    QSet<QChar> taken;
    for (const QAction *item : items)
        if (const QChar letter = markedLetter(item->text()); !letter.isNull())
            taken.insert(letter);
    for (QAction *item : items) {
        const QString text = item->text();
        // Skipping marked texts also means that a second run adds no second marker.
        if (item->isSeparator() || text.isEmpty() || !markedLetter(text).isNull())
            continue;
        const qsizetype place = markerPlace(text, taken);
        if (place < 0)
            continue;
        taken.insert(text.at(place).toLower());
        QString marked = text;
        marked.insert(place, u'&');
        item->setText(marked);
    }
}

void ISMnemonics::assign(QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    assign(items);
    for (const QAction *item : items)
        if (item->menu())
            assign(item->menu());
}

void ISMnemonics::assign(QMenuBar *bar)
{
    const QList<QAction *> titles = bar->actions();
    assign(titles);
    for (const QAction *title : titles)
        if (title->menu())
            assign(title->menu());
}
