#pragma once

#include "catalogue/ISMediaObject.h"
#include "platform/ui/ISViewController.h"

#include <QList>
#include <QWidget>

class QAction;
class QMenu;
class ISCommandCenter;
class ISLibraryViewController;

// What the library view asks of the library host. Optional.
class ISLibraryViewControllerDelegate
{
public:
    virtual ~ISLibraryViewControllerDelegate() = default;
    virtual void lockLibraryViewController(ISLibraryViewController *controller)
    {
        (void)controller;
    }
    // Show these photos one at a time, starting at the index (NotFound: the first).
    virtual void previewLibraryViewController(ISLibraryViewController *controller,
                                              const QList<ISMediaObject> &items, qint64 index)
    {
        (void)controller;
        (void)items;
        (void)index;
    }
};

// The library screen: the sidebar of sources beside the thumbnail grid, with the button row,
// the search field, the zoom slider and the count. The library host owns it; the delegate is not
// owned. Main thread only.
class ISLibraryViewController : public QWidget, public ISViewController
{
    Q_OBJECT

public:
    explicit ISLibraryViewController(QWidget *parent = nullptr);
    ~ISLibraryViewController() override;

    ISLibraryViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISLibraryViewControllerDelegate *delegate) { m_delegate = delegate; }
    void setCommandCenter(ISCommandCenter *commands) { m_commands = commands; }

    // ISViewController
    bool supportDragDrop() const override;
    void dragOperation(const QStringList &paths) override;
    void dragDownloadOperation(const QStringList &paths) override;
    using QWidget::setFocus;
    void setFocus() override;

    void import(QAction *sender);
    void newAlbum(QAction *sender);
    void orderBy(QAction *sender);
    void slideshow(QAction *sender);
    void menuNeedsUpdate(QMenu *menu);
    bool validateMenuItem(const QAction *item) const;
    // Redraws the grid from the items it holds; the source is not loaded again.
    void reloadData();
    // Items changed elsewhere (a rotation in the preview): replaces those held, by mediaID.
    void updateItems(const QList<ISMediaObject> &items);

signals:
    // The answers of validateMenuItem() may have changed (selection, source, loading).
    void menuValidationChanged();

private:
    ISLibraryViewControllerDelegate *m_delegate = nullptr;
    ISCommandCenter *m_commands = nullptr;
};
