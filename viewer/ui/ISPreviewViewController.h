#pragma once

#include "catalogue/MMImageCache.h"
#include "library/ui/ISPreviewScreen.h"
#include "operations/ISBatchProcessController.h"
#include "vault/ui/ISPasswordController.h"
#include "viewer/ui/MMImageClip.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

struct ISError;
class ISPreviewMediaModel;
class MLColoredButton;
class MMImageView;
class MMListBackgroundView;
class MMListImageBrowserView;
class QKeySequence;
class QLabel;
class ISBatchRequests;
class QToolButton;

// The screen that shows one photo at a time, large: a bar (back, the photo's name and size line,
// export, mail, lock), the image area with previous and next buttons, and the strip of the whole
// list below, hidden for fewer than two photos. The strip's selection decides the photo shown.
// It carries out the library commands the host routes to it (zoom, turn, sort, slideshow), and
// its own keys work wherever the focus is inside it.
//
// A photo already in the image cache shows at once. Any other is read on the preview's own pool
// while the previous photo's frame stays on screen (the strip and the name move at once); its
// picture, zoom and size line follow when it is decoded, and zoom and turns wait for it. Stepping
// on gives up the read under way: its image is not shown, and a read not yet begun never begins.
// The whole picture for a zoom is read on the same pool, the same way.
//
// A turn is saved at once and told to the host. Export and mail run as batch operations, after
// the password when the vault asks for it before them.
//
// Made once by the library host (through its factory) and reused; owns its image cache, the
// image view (through the clip), and the password and batch controllers while they run. The
// delegate is not owned. Main thread only.
class ISPreviewViewController : public QWidget, public ISPreviewScreen, public MMImageClipDelegate
{
    Q_OBJECT

public:
    enum ZoomMode
    {
        ZoomFit = 0,
        ZoomActual = 1,
        ZoomFree = 2,
    };
    // The tag of the password request before each command (ISBatchRequests's).
    enum PasswordTag
    {
        ExportTag = 1,
        MailTag = 2,
    };
    // Starts a slideshow of the preview's list from its current photo; the slideshow window is
    // not the preview's.
    using SlideshowStarter = std::function<void(ISPreviewViewController *preview)>;

    // `decoder` makes the cached images, on other threads. By default they are read for the
    // image area's size (ISMediaObject::viewImage), and the whole picture (mediaImage) is read
    // when a zoom needs more pixels; a decoder given here makes full images.
    explicit ISPreviewViewController(QWidget *parent = nullptr, MMImageCache::Decoder decoder = {});
    ~ISPreviewViewController() override;

    // The 23 zoom steps.
    static const QList<double> &zoomSteps();
    // The first step strictly above, or below, the factor; the factor itself when there is none.
    static double zoomInStep(double factor);
    static double zoomOutStep(double factor);
    // The factor that fits an image of `imageSize` (as seen) into `bounds`, never above 1.0 and
    // never below the image view's smallest zoom.
    static double fitZoom(const QSizeF &imageSize, const QSizeF &bounds);
    // The rows to decode ahead around `index` of `count`: it, next, previous, next of next,
    // previous of previous, wrapping at both ends, each once.
    static QList<int> warmIndexes(int index, int count);
    // The size line: "4000 x 3000, <medium date>".
    static QString imageDescription(const QImage &image, const QDateTime &modificationDate);

    // ISPreviewScreen
    QWidget *view() override { return this; }
    void setPreviewDelegate(ISPreviewViewControllerDelegate *delegate) override;
    void setMedia(const QList<ISMediaObject> &items, qint64 index) override;
    QList<ISMediaObject> media() const override;
    void back(QAction *sender) override;
    void orderBy(QAction *sender) override;
    void zoomIn(QAction *sender) override;
    void zoomOut(QAction *sender) override;
    void zoomActual(QAction *sender) override;
    void zoomFit(QAction *sender) override;
    void rotateLeft(QAction *sender) override;
    void rotateRight(QAction *sender) override;
    void slideshow(QAction *sender) override;
    // ISViewController: the strip takes the keyboard (the screen itself while it is hidden).
    using QWidget::setFocus;
    void setFocus() override;

    void setSlideshowStarter(SlideshowStarter starter) { m_slideshowStarter = std::move(starter); }

    // Sorts by the menu's tag (0 to 3; anything else: the order the list came in), keeping the
    // photo on screen.
    void orderByTag(int tag);
    // Shows the photo at the row; an index outside the list, or the one shown, changes nothing.
    void viewMedia(int index);
    void left();
    void right();
    // A free zoom factor, kept within the image view's range.
    void zoom(double factor);
    void exportMedia();
    void mail();
    void lock();

    // State, for the host, the slideshow and tests.
    qint64 currentIndex() const override { return m_currentIndex; }
    void forget() override;
    QList<ISMediaObject> arrangedObjects() const { return media(); }
    int zoomMode() const { return m_zoomMode; }
    double zoomFactor() const { return m_zoomFactor; }
    QString imageDesc() const { return m_imageDesc; }
    // Whether the current photo is still being read (the previous frame shows meanwhile).
    bool isLoading() const { return m_loading != nullptr; }
    // Where the photos are read: for tests, to wait for the reads given up.
    QThreadPool *loadPool() { return &m_loadPool; }
    ISPreviewMediaModel *mediaArrayController() const { return m_mediaArrayController; }
    MMImageCache *imageCache() const { return m_imageCache.get(); }
    MMImageView *imageView() const { return m_imageView; }
    MMImageClip *imageClip() const { return m_imageClip; }
    MMListImageBrowserView *imageBrowserView() const { return m_imageBrowserView; }
    QWidget *listView() const;
    QLabel *failedField() const { return m_failedField; }
    QLabel *nameField() const { return m_nameField; }
    QLabel *descField() const { return m_descField; }
    QToolButton *leftButn() const { return m_leftButn; }
    QToolButton *rightButn() const { return m_rightButn; }
    MLColoredButton *backButn() const { return m_backButn; }
    MLColoredButton *exportButn() const { return m_exportButn; }
    MLColoredButton *mailButn() const { return m_mailButn; }
    MLColoredButton *lockButn() const { return m_lockButn; }
    // While a password is asked, and while an export or mail runs.
    ISPasswordController *passwordController() const;
    ISBatchProcessController *batchProcessController() const;

    // MMImageClipDelegate
    void imageClipDoubleClick(MMImageClip *clip) override;
    void imageClipMagnify(MMImageClip *clip, double magnification) override;
    void imageClipScrollWheel(MMImageClip *clip, double delta) override;
    void imageClipZoomSteps(MMImageClip *clip, int steps) override;
    void imageClipDidResize(MMImageClip *clip) override;

signals:
    // The size line changed.
    void imageDescChanged(const QString &imageDesc);

private:
    void buildView();
    void addKey(const QKeySequence &key, std::function<void()> command);
    void selectionDidChange();
    void setImageDesc(const QString &text);
    void updateZoom();
    void rotate(int quarterTurnsLeft);
    void warmCache();
    void selectCurrent();
    bool hasCurrent() const;
    // The photo shown, for an export or mail; none while one runs.
    QStringList batchItems() const;
    void batchEnded(int operation, const ISBatchProcessed &processed, bool cancelled);
    void showSaveAlert(const ISError &error);
    // What a read of the current photo gives: its image, or why there is none.
    struct Loaded
    {
        QImage image;
        QString failure;
    };
    // A read's flag, set when it is given up.
    using Abandoned = std::shared_ptr<std::atomic<bool>>;
    bool showsPhoto() const;
    void showPhoto(const ISMediaObject &item, const QImage &image, const QString &failure);
    void startLoad(const ISMediaObject &item);
    void photoLoaded();
    void abandonLoads();
    void loadWholePicture();
    void wholePictureLoaded();

    // The image area's size in device pixels, width in the high half: read by the cache's
    // decode threads, so shared with them.
    std::shared_ptr<std::atomic<quint64>> m_viewBox = std::make_shared<std::atomic<quint64>>(0);
    ISPreviewViewControllerDelegate *m_delegate = nullptr;
    SlideshowStarter m_slideshowStarter;
    std::unique_ptr<MMImageCache> m_imageCache;
    ISPreviewMediaModel *m_mediaArrayController = nullptr;
    ISBatchRequests *m_batches = nullptr; // a child

    MLColoredButton *m_backButn = nullptr;
    MLColoredButton *m_exportButn = nullptr;
    MLColoredButton *m_mailButn = nullptr;
    MLColoredButton *m_lockButn = nullptr;
    QLabel *m_nameField = nullptr;
    QLabel *m_descField = nullptr;
    QToolButton *m_leftButn = nullptr;
    QToolButton *m_rightButn = nullptr;
    MMImageClip *m_imageClip = nullptr;
    MMImageView *m_imageView = nullptr;
    QLabel *m_failedField = nullptr;
    MMListBackgroundView *m_listView = nullptr;
    MMListImageBrowserView *m_imageBrowserView = nullptr;

    qint64 m_currentIndex = -1;
    int m_zoomMode = ZoomFit;
    double m_zoomFactor = 1.0;
    QString m_imageDesc;
    // The reads running for the current photo: its first image, and the whole picture for a
    // zoom (with the path it was asked for). A read given up leaves its watcher at once.
    Abandoned m_loading;
    QFutureWatcher<Loaded> m_loadWatcher;
    Abandoned m_wholeLoading;
    QFutureWatcher<QImage> m_wholeWatcher;
    QString m_wholeFor;
    // Last, so destroyed first: it waits for the reads, which use the cache.
    QThreadPool m_loadPool;
};
