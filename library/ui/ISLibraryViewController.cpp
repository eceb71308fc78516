#include "library/ui/ISLibraryViewController.h"

using namespace Qt::StringLiterals;

ISLibraryViewController::ISLibraryViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ISLibraryViewController"_s);
    setFocusPolicy(Qt::StrongFocus);
}

ISLibraryViewController::~ISLibraryViewController() = default;

bool ISLibraryViewController::supportDragDrop() const
{
    return false;
}

void ISLibraryViewController::dragOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryViewController::dragDownloadOperation(const QStringList &paths)
{
    (void)paths;
}

void ISLibraryViewController::setFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

void ISLibraryViewController::import(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::newAlbum(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::orderBy(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::slideshow(QAction *sender)
{
    (void)sender;
}

void ISLibraryViewController::menuNeedsUpdate(QMenu *menu)
{
    (void)menu;
}

bool ISLibraryViewController::validateMenuItem(const QAction *item) const
{
    (void)item;
    return true;
}

void ISLibraryViewController::reloadData() {}

void ISLibraryViewController::updateItems(const QList<ISMediaObject> &items)
{
    (void)items;
}
