#pragma once

#include "catalogue/ISMediaObject.h"
#include "library/ISLibraryLoader.h"
#include "library/ISMediaArrayController.h"
#include "library/ui/ISImageBrowserViewDelegate.h"
#include "library/ui/ISLibraryOutlineView.h"
#include "platform/ui/ISViewController.h"
#include "viewer/ISSlideshowRunner.h"

#include <QList>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QTimer;
class ISCommandCenter;
class ISImageBrowserView;
class ISLibraryViewController;
namespace Ui {
class ISLibraryViewController;
}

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
// the search field, the zoom slider and the count. The source chosen in the sidebar is loaded
// off the main thread into the media list, whose arranged items (filtered, sorted) the grid
// shows. The library host owns it; the delegate is not owned. Main thread only.
class ISLibraryViewController : public QWidget,
                                public ISViewController,
                                public ISLibraryOutlineViewDelegate,
                                public ISImageBrowserViewDelegate
{
    Q_OBJECT

public:
    explicit ISLibraryViewController(QWidget *parent = nullptr);
    ~ISLibraryViewController() override;

    ISLibraryViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(ISLibraryViewControllerDelegate *delegate) { m_delegate = delegate; }
    void setCommandCenter(ISCommandCenter *commands);

    ISMediaArrayController *mediaArrayController() { return &m_media; }
    ISLibraryLoader *loader() { return &m_loader; }
    ISLibraryOutlineView *libraryOutlineView() const;
    ISImageBrowserView *browserView() const;
    // The source type of the sidebar's selected node; -1 when none is selected.
    int selectedSourceType() const;
    bool isLoading() const { return m_loader.isLoading(); }
    qint64 orderMode() const { return m_media.sortMode(); }

    // ISViewController
    bool supportDragDrop() const override;
    void dragOperation(const QStringList &paths) override;
    void dragDownloadOperation(const QStringList &paths) override;
    using QWidget::setFocus;
    void setFocus() override;

    // Loads the source of a sidebar node type (`albumID` for one album); other types change
    // nothing.
    void reload(int sourceType, const QString &albumID = QString());
    // Redraws the grid from the items it holds; the source is not loaded again.
    void reloadData();
    // Items changed elsewhere (a rotation in the preview): replaces those held, by mediaID.
    void updateItems(const QList<ISMediaObject> &items);

    void searchMedia(const QString &text);
    void cancelSearch();

    void import(QAction *sender);
    void newAlbum(QAction *sender);
    // The sender's data is the sort mode.
    void orderBy(QAction *sender);
    void slideshow(QAction *sender);
    void menuNeedsUpdate(QMenu *menu);
    bool validateMenuItem(const QAction *item) const;
    // Opens the selected photos in the preview.
    void openMediaObject();

    // ISLibraryOutlineViewDelegate
    void outlineViewLoaded(ISLibraryOutlineView *outlineView) override;
    void outlineViewSelectionDidChange(ISLibraryOutlineView *outlineView,
                                       MMChildNode *childNode) override;
    bool outlineView(ISLibraryOutlineView *outlineView, int action,
                     MMChildNode *selectedNode) override;
    // ISImageBrowserViewDelegate
    void cellWasDoubleClickedAtIndex(ISImageBrowserView *imageBrowser, int index) override;

signals:
    // The answers of validateMenuItem() may have changed (selection, source, loading).
    void menuValidationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMedia(int sourceType, const ISMediaContent &content);
    void updateCount();
    void updateButtons();
    void updateSortItems();
    void zoomValue(int sliderValue);
    void animate();

    std::unique_ptr<Ui::ISLibraryViewController> m_ui;
    ISLibraryViewControllerDelegate *m_delegate = nullptr;
    ISCommandCenter *m_commands = nullptr;
    ISMediaArrayController m_media;
    ISLibraryLoader m_loader;
    ISSlideshowRunner m_slideshow;
    QTimer *m_loadingTimer = nullptr;
};
