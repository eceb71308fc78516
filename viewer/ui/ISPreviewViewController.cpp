/*
 * Shows one photo of a list with zooming, turning, stepping, a thumbnail strip and export or mail.
 * setMedia, the arrows and the strip's selection lead to viewMedia, which shows a cached image at
 * once or reads it on m_loadPool and continues in photoLoaded. Both paths meet in showPhoto, then
 * updateZoom, which also fetches the whole picture when a reduced one is too coarse.
 * m_currentIndex is the row shown, or -1 for none. Widgets and members belong to the main thread;
 * workers get copies, a shared abandon flag and the image cache.
 */
#include "viewer/ui/ISPreviewViewController.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISError.h"
#include "library/ISThumbnailLoader.h"
#include "library/ui/MMListBackgroundView.h"
#include "library/ui/MMListImageBrowserView.h"
#include "operations/ui/ISBatchProcessSheet.h"
#include "operations/ui/ISBatchRequests.h"
#include "operations/ui/ISProgressWindowController.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCaptureDate.h"
#include "platform/ISDateFormatter.h"
#include "platform/ISImageDecoder.h"
#include "platform/ui/MLColoredButton.h"
#include "viewer/ISPreviewMediaModel.h"
#include "viewer/MMImageView.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QColor areaColor()
{
    return QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f);
}

// The bar's buttons look like the window's title buttons.
MLColoredButton *barButton(const char *key, const QString &name, QWidget *parent)
{
    auto *button = new MLColoredButton(qtTrId(key), parent);
    button->setObjectName(name);
    const float text = 0.9f;
    const float disabled = 0.53f;
    button->setTextColor(QColor::fromRgbF(text, text, text, 1.0f));
    button->setDisableTextColor(QColor::fromRgbF(disabled, disabled, disabled, 1.0f));
    button->setBackgroundColor(
        QColor::fromRgbF(55.0f / 255.0f, 123.0f / 255.0f, 221.0f / 255.0f, 1.0f));
    // A click leaves the keyboard focus where it was, for instance on the strip.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *stepButton(QStyle::StandardPixmap icon, const char *toolTip, const QString &name,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(qtTrId(toolTip));
    button->setAccessibleName(qtTrId(toolTip));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

int normalized(int degrees)
{
    // The remainder of a negative number is negative in C++, so a full turn is added: -90 becomes
    // 270.
    return ((degrees % 360) + 360) % 360;
}

// Packs both sides into one 64-bit value, so that a worker reading the atomic gets width and
// height from the same resize. 1600 x 900 is stored as 1600 in the upper half and 900 in the
// lower. Negative sides count as 0.
quint64 packedSize(const QSize &size)
{
    return (quint64(quint32(std::max(0, size.width()))) << 32) |
           quint32(std::max(0, size.height()));
}

QSize unpackedSize(quint64 packed)
{
    return QSize(int(packed >> 32), int(packed & 0xffffffffu));
}

// Reduced images come from the image area's size; a decoder given by the caller is used as is.
MMImageCache::Decoder viewDecoder(MMImageCache::Decoder decoder,
                                  const std::shared_ptr<std::atomic<quint64>> &box)
{
    if (decoder)
        return decoder;
    // Captures the shared box and not the size: each read uses the area's size at that moment, and
    // the box lives as long as the decoder does.
    return [box](const ISMediaObject &item) { return item.viewImage(unpackedSize(box->load())); };
}

} // namespace

// The cache's decoder is built from m_viewBox, so that member has to be initialised before
// m_imageCache. The model comes before buildView because the strip is attached to it there.
ISPreviewViewController::ISPreviewViewController(QWidget *parent, MMImageCache::Decoder decoder)
    : QWidget(parent),
      m_imageCache(std::make_unique<MMImageCache>(viewDecoder(std::move(decoder), m_viewBox)))
{
    setObjectName(u"ISPreviewViewController"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_mediaArrayController = new ISPreviewMediaModel(this);
    m_batches = new ISBatchRequests(
        this, [this](int operation, const ISBatchProcessed &processed, bool cancelled) {
            batchEnded(operation, processed, cancelled);
        });
    m_mediaArrayController->setObjectName(u"mediaArrayController"_s);
    buildView();

    addKey(Qt::Key_Left, [this] { left(); });
    addKey(Qt::Key_Right, [this] { right(); });
    addKey(Qt::Key_Space, [this] { right(); });
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_Space), [this] { left(); });
    addKey(Qt::Key_Plus, [this] { zoomIn(nullptr); });
    addKey(Qt::Key_Equal, [this] { zoomIn(nullptr); });
    addKey(Qt::Key_Minus, [this] { zoomOut(nullptr); });
    addKey(Qt::Key_0, [this] { zoomActual(nullptr); });
    addKey(Qt::Key_Escape, [this] { back(nullptr); });
    // Two, so that the read of a photo stepped past does not hold up the next one.
    m_loadPool.setMaxThreadCount(2);
    // The watchers report on the main thread, so the two handlers may touch widgets without a
    // lock.
    connect(&m_loadWatcher, &QFutureWatcherBase::finished, this,
            &ISPreviewViewController::photoLoaded);
    connect(&m_wholeWatcher, &QFutureWatcherBase::finished, this,
            &ISPreviewViewController::wholePictureLoaded);
}

ISPreviewViewController::~ISPreviewViewController()
{
    // The strip's selection must not reach a half-destroyed controller.
    m_imageBrowserView->selectionModel()->disconnect(this);
}

void ISPreviewViewController::buildView()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, areaColor());
    setPalette(colours);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(u"previewBar"_s);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(6);
    m_backButn = barButton("IDS_BACK", u"backButn"_s, bar);
    connect(m_backButn, &QPushButton::clicked, this, [this] { back(nullptr); });
    barLayout->addWidget(m_backButn);
    // The texts take the bar's free width, whatever their length.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_nameField = new QLabel(bar);
    m_nameField->setObjectName(u"nameField"_s);
    m_descField = new QLabel(bar);
    m_descField->setObjectName(u"descField"_s);
    for (QLabel *field : {m_nameField, m_descField}) {
        field->setAlignment(Qt::AlignCenter);
        field->setTextFormat(Qt::PlainText);
        // With the Ignored policy a long file name does not raise the bar's minimum width and so
        // cannot widen the window.
        field->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(field);
    }
    QFont bold = m_nameField->font();
    bold.setBold(true);
    m_nameField->setFont(bold);
    barLayout->addLayout(texts, 1);
    m_exportButn = barButton("IDS_EXPORT", u"exportButn"_s, bar);
    m_mailButn = barButton("IDS_MAIL", u"mailButn"_s, bar);
    m_lockButn = barButton("IDS_LOCK", u"lockButn"_s, bar);
    connect(m_exportButn, &QPushButton::clicked, this, &ISPreviewViewController::exportMedia);
    connect(m_mailButn, &QPushButton::clicked, this, &ISPreviewViewController::mail);
    connect(m_lockButn, &QPushButton::clicked, this, &ISPreviewViewController::lock);
    barLayout->addWidget(m_exportButn);
    barLayout->addWidget(m_mailButn);
    barLayout->addWidget(m_lockButn);
    layout->addWidget(bar);

    auto *area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    m_leftButn = stepButton(QStyle::SP_ArrowLeft, "IDS_PREVIOUS_PHOTO", u"leftButn"_s, this);
    m_rightButn = stepButton(QStyle::SP_ArrowRight, "IDS_NEXT_PHOTO", u"rightButn"_s, this);
    connect(m_leftButn, &QToolButton::clicked, this, &ISPreviewViewController::left);
    connect(m_rightButn, &QToolButton::clicked, this, &ISPreviewViewController::right);
    m_imageClip = new MMImageClip(this);
    m_imageClip->setObjectName(u"imageClip"_s);
    m_imageClip->setAccessibleName(qtTrId("IDS_ACCESSIBLE_PHOTO"));
    m_imageClip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_imageView = new MMImageView;
    m_imageView->setObjectName(u"imageView"_s);
    m_imageView->setBackgroundColor(areaColor());
    m_imageClip->setDocument(m_imageView);
    m_imageClip->setClipDelegate(this);
    auto *clipLayout = new QVBoxLayout(m_imageClip);
    // Lies inside the clip in a centring layout, so the text stays in the middle of the image area
    // when that is resized.
    m_failedField = new QLabel(qtTrId("IDS_OPEN_FAILED"), m_imageClip);
    m_failedField->setObjectName(u"failedField"_s);
    m_failedField->setAlignment(Qt::AlignCenter);
    m_failedField->hide();
    clipLayout->addWidget(m_failedField, 0, Qt::AlignCenter);
    area->addWidget(m_leftButn);
    area->addWidget(m_imageClip, 1);
    area->addWidget(m_rightButn);
    layout->addLayout(area, 1);

    m_listView = new MMListBackgroundView(this);
    m_listView->setObjectName(u"listView"_s);
    auto *listLayout = new QVBoxLayout(m_listView);
    // Clear of the window's bottom edge, for the strip's scroll bar.
    listLayout->setContentsMargins(0, 4, 0, 6);
    m_imageBrowserView = new MMListImageBrowserView(m_listView);
    m_imageBrowserView->setObjectName(u"imageBrowserView"_s);
    m_imageBrowserView->setAccessibleName(qtTrId("IDS_ACCESSIBLE_PHOTO_STRIP"));
    m_imageBrowserView->setModel(m_mediaArrayController);
    listLayout->addWidget(m_imageBrowserView);
    m_listView->hide();
    layout->addWidget(m_listView);
    // Connected after setModel, because an item view gets a new selection model along with its
    // model and a connection to the earlier one would be lost.
    connect(m_imageBrowserView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ISPreviewViewController::selectionDidChange);
}

void ISPreviewViewController::addKey(const QKeySequence &key, std::function<void()> command)
{
    // Wherever the focus is inside the preview, also with the strip hidden.
    auto *shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(command));
}

const QList<double> &ISPreviewViewController::zoomSteps()
{
    // Must stay in ascending order, since both step functions stop at the first match. The ends
    // equal the image view's zoom limits, so a step taken from here is not refused by setZoom.
    static const QList<double> steps = {0.01, 0.02, 0.03, 0.05, 0.07, 0.1,  0.15, 0.2,
                                        0.3,  0.5,  0.7,  1.0,  1.5,  2.0,  3.0,  5.0,
                                        7.0,  10.0, 20.0, 30.0, 50.0, 70.0, 100.0};
    return steps;
}

double ISPreviewViewController::zoomInStep(double factor)
{
    // Strictly larger, so a zoom that lies on a step moves on: 0.5 gives 0.7, and 0.42 gives 0.5.
    // From 100 there is no larger step and the factor comes back unchanged.
    for (double step : zoomSteps()) {
        if (step > factor)
            return step;
    }
    return factor;
}

double ISPreviewViewController::zoomOutStep(double factor)
{
    const QList<double> &steps = zoomSteps();
    // Walks from the largest step down to find the nearest smaller one: 0.42 gives 0.3 and 0.5
    // gives 0.3 too. At 0.01 the factor is returned as it is.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (*it < factor)
            return *it;
    }
    return factor;
}

double ISPreviewViewController::fitZoom(const QSizeF &imageSize, const QSizeF &bounds)
{
    const double width = imageSize.width();
    const double height = imageSize.height();
    // An empty size has no fit. 1.0 avoids a division by zero.
    if (width <= 0 || height <= 0)
        return 1.0;
    double fitWidth = width;
    // A picture that fits already keeps zoom 1.0 and is not enlarged. Otherwise the tighter side
    // decides: 4000 x 3000 in 1000 x 600 compares 0.25 with 0.2 and takes 0.2.
    if (bounds.width() < width || bounds.height() < height) {
        // In single precision, so that a fit of 0.2 is the zoom step 0.2.
        const float scale =
            std::min(float(bounds.width()) / float(width), float(bounds.height()) / float(height));
        // The cast rounds away the small error of the single-precision scale. The width is then
        // 800, and 800 / 4000 is the same double as the step 0.2, so zooming out goes to 0.15 and
        // not to 0.2 again.
        fitWidth = float(width * double(scale));
    }
    // A fit below the smallest zoom would be refused by the image view: take the smallest.
    return std::clamp(fitWidth / width, MMImageView::kMinimumZoom, 1.0);
}

// Lists the shown row first, then its neighbours by distance, going round at both ends. Row 0 of 4
// gives 0, 1, 3, 2: the second step either way lands on row 2, which is entered once. An index
// outside the list gives nothing.
QList<int> ISPreviewViewController::warmIndexes(int index, int count)
{
    if (count <= 0 || index < 0 || index >= count)
        return {};
    const auto next = [count](int k) { return k + 1 < count ? k + 1 : 0; };
    const auto previous = [count](int k) { return k >= 1 ? k - 1 : count - 1; };
    QList<int> indexes;
    for (int k :
         {index, next(index), previous(index), next(next(index)), previous(previous(index))}) {
        if (!indexes.contains(k))
            indexes.append(k);
    }
    return indexes;
}

QString ISPreviewViewController::imageDescription(const QImage &image,
                                                  const QDateTime &modificationDate)
{
    if (image.isNull())
        return QString();
    // Takes the size from the decoder's helper, because the image itself may be a reduced copy and
    // its own size would then be too small for the text.
    const QSize size = ISImageDecoder::pictureSize(image);
    return u"%1 x %2, %3"_s.arg(size.width())
        .arg(size.height())
        .arg(ISDateFormatter::mediumDateString(ISCaptureDate::wallClock(modificationDate)));
}

void ISPreviewViewController::setPreviewDelegate(ISPreviewViewControllerDelegate *delegate)
{
    m_delegate = delegate;
}

void ISPreviewViewController::setMedia(const QList<ISMediaObject> &items, qint64 index)
{
    // A new list: nothing of the last one is on screen.
    m_currentIndex = -1;
    // The index was set to -1 above so that viewMedia does not take the same row number in the new
    // list for the photo already shown.
    m_mediaArrayController->setItems(items);
    const qsizetype count = items.size();
    // A single photo has no strip and nowhere to step to.
    m_listView->setVisible(count >= 2);
    m_leftButn->setVisible(count >= 2);
    m_rightButn->setVisible(count >= 2);
    // With nothing to show, pending reads are given up before the image and the cache are cleared,
    // so a late result cannot bring a photo back.
    if (count == 0) {
        abandonLoads();
        m_imageView->setImage(QImage(), 0);
        m_failedField->hide();
        m_nameField->clear();
        setImageDesc(QString());
        m_imageCache->clearCache();
        return;
    }
    // An index outside the list (a preview of a selection) starts at the first photo.
    viewMedia(index >= 0 && index < count ? int(index) : 0);
}

void ISPreviewViewController::forget()
{
    // The empty list drops the photo, its texts and the image cache. The strip's thumbnails are
    // held by a loader of their own and need the separate call.
    setMedia({}, NotFound);
    m_imageBrowserView->thumbnailLoader()->clear();
}

QList<ISMediaObject> ISPreviewViewController::media() const
{
    return m_mediaArrayController->items();
}

QWidget *ISPreviewViewController::listView() const
{
    return m_listView;
}

// False for -1 and also for a row beyond the model's end, so callers may fetch the item right
// after it.
bool ISPreviewViewController::hasCurrent() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_mediaArrayController->rowCount();
}

void ISPreviewViewController::viewMedia(int index)
{
    // The test for the same index also ends a loop: selectCurrent changes the strip's selection,
    // which calls selectionDidChange and comes back here with the row just set.
    if (index == m_currentIndex || index < 0 || index >= m_mediaArrayController->rowCount())
        return;
    const ISMediaObject item = m_mediaArrayController->item(index);
    // Reads for the previous photo are given up before the index moves on, as photoLoaded applies
    // its result to whatever row is current.
    abandonLoads();
    m_currentIndex = index;
    // Each photo starts fitted, and a zoom chosen for the last one does not carry over.
    m_zoomMode = ZoomFit;
    selectCurrent();
    m_nameField->setText(item.mediaName());
    // A cached photo shows in this turn of the event loop; any other is read on the pool.
    const QImage image = m_imageCache->cachedImageForMediaObject(item);
    if (image.isNull()) {
        m_failedField->hide();
        startLoad(item);
    } else {
        showPhoto(item, image, QString());
    }
    warmCache();
}

bool ISPreviewViewController::showsPhoto() const
{
    // While a photo is being read the image view can still hold the previous one. Testing
    // m_loading keeps zooming and turning from acting on that image as if it were the current
    // photo.
    return !m_loading && !m_imageView->image().isNull();
}

void ISPreviewViewController::showPhoto(const ISMediaObject &item, const QImage &image,
                                        const QString &failure)
{
    // The image goes in before updateZoom, which computes the fit from the view's originalSize.
    // That size already has its sides exchanged for a quarter turn.
    m_imageView->setImage(image, normalized(item.mediaAngle()), ISImageDecoder::pictureSize(image));
    updateZoom();
    if (image.isNull())
        m_failedField->setText(failure);
    m_failedField->setVisible(image.isNull());
    setImageDesc(imageDescription(image, item.mediaModificationDate()));
}

// Reads the photo on the pool. The worker shares the abandon flag and owns a copy of the item, but
// it holds the cache by plain pointer, so the cache has to outlive the reads.
void ISPreviewViewController::startLoad(const ISMediaObject &item)
{
    const Abandoned abandoned = std::make_shared<std::atomic<bool>>(false);
    m_loading = abandoned;
    MMImageCache *cache = m_imageCache.get();
    m_loadWatcher.setFuture(QtConcurrent::run(&m_loadPool, [cache, item, abandoned] {
        Loaded loaded;
        loaded.image = cache->imageForMediaObject(item, *abandoned);
        // The payload is read again to say why, off the main thread too.
        if (loaded.image.isNull() && !abandoned->load())
            loaded.failure = item.openFailureText();
        return loaded;
    }));
}

void ISPreviewViewController::photoLoaded()
{
    // Also when an emptied watcher reports its empty future.
    if (!m_loading || !m_loadWatcher.isFinished() || m_loadWatcher.isCanceled())
        return;
    const Loaded loaded = m_loadWatcher.result();
    // The watcher keeps no image: it would outlive a lock.
    m_loadWatcher.setFuture(QFuture<Loaded>());
    // Cleared before showPhoto, because loadWholePicture, reached through updateZoom, does nothing
    // while m_loading is set. The result was copied out first, as replacing the future lets go of
    // it.
    m_loading.reset();
    if (hasCurrent())
        showPhoto(m_mediaArrayController->item(int(m_currentIndex)), loaded.image, loaded.failure);
}

void ISPreviewViewController::abandonLoads()
{
    // A read not yet begun never begins; one under way drops its image on its own thread, and
    // its answer no longer reaches a watcher.
    for (Abandoned *load : {&m_loading, &m_wholeLoading}) {
        if (*load)
            (*load)->store(true);
        load->reset();
    }
    m_loadWatcher.setFuture(QFuture<Loaded>());
    m_wholeWatcher.setFuture(QFuture<QImage>());
    // Without this, coming back to the same photo would look as if its whole picture had been
    // asked for already.
    m_wholeFor.clear();
}

void ISPreviewViewController::selectCurrent()
{
    const QModelIndex index = m_mediaArrayController->index(int(m_currentIndex));
    QItemSelectionModel *selection = m_imageBrowserView->selectionModel();
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_imageBrowserView->scrollTo(index);
}

void ISPreviewViewController::selectionDidChange()
{
    const QModelIndexList selected = m_imageBrowserView->selectionModel()->selectedIndexes();
    // An empty selection, such as after a click beside the thumbnails, leaves the current photo on
    // screen.
    if (selected.isEmpty())
        return;
    int first = selected.constFirst().row();
    // The selection's indexes come in no promised order, so with several rows selected the topmost
    // is looked for.
    for (const QModelIndex &index : selected)
        first = std::min(first, index.row());
    viewMedia(first);
}

void ISPreviewViewController::warmCache()
{
    QList<ISMediaObject> items;
    for (int row : warmIndexes(int(m_currentIndex), m_mediaArrayController->rowCount()))
        items.append(m_mediaArrayController->item(row));
    m_imageCache->cacheMediaItems(items);
}

void ISPreviewViewController::setImageDesc(const QString &text)
{
    m_descField->setText(text);
    // The label is set in any case, but listeners hear of a text once: two photos with the same
    // size and date send a single signal.
    if (text == m_imageDesc)
        return;
    m_imageDesc = text;
    emit imageDescChanged(text);
}

void ISPreviewViewController::left()
{
    const int count = m_mediaArrayController->rowCount();
    if (count > 0)
        viewMedia(m_currentIndex >= 1 ? int(m_currentIndex) - 1 : count - 1);
}

void ISPreviewViewController::right()
{
    const int count = m_mediaArrayController->rowCount();
    if (count > 0)
        viewMedia(m_currentIndex + 1 < count ? int(m_currentIndex) + 1 : 0);
}

// Applies the zoom mode to the image view. m_zoomFactor is updated in each mode that computes a
// zoom, so that a later step or pinch starts from what is on screen: after a fit of 0.2, zooming
// in gives 0.3.
void ISPreviewViewController::updateZoom()
{
    if (m_imageView->image().isNull())
        return;
    switch (m_zoomMode) {
    case ZoomFree:
        // A free zoom does not centre the image, unlike the two other modes.
        m_imageView->setZoom(m_zoomFactor);
        break;
    case ZoomActual:
        m_zoomFactor = 1.0;
        m_imageView->setZoom(m_zoomFactor);
        m_imageClip->centerImage();
        break;
    default:
        m_zoomFactor = fitZoom(m_imageView->originalSize(), m_imageClip->size());
        m_imageView->setZoom(m_zoomFactor);
        m_imageClip->centerImage();
        break;
    }
    loadWholePicture();
}

void ISPreviewViewController::loadWholePicture()
{
    // Waits for the first read to finish, since until then the view's image may belong to another
    // photo. photoLoaded comes back here by way of updateZoom.
    if (!hasCurrent() || m_loading ||
        !m_imageView->needsWholePicture(m_imageClip->devicePixelRatioF()))
        return;
    const ISMediaObject item = m_mediaArrayController->item(int(m_currentIndex));
    // Asks once for a photo, however often the zoom or the size changes. The path stays noted
    // after a failed read too, so that is not repeated until abandonLoads clears it.
    if (m_wholeFor == item.mediaPath())
        return;
    m_wholeFor = item.mediaPath();
    const Abandoned abandoned = std::make_shared<std::atomic<bool>>(false);
    m_wholeLoading = abandoned;
    m_wholeWatcher.setFuture(QtConcurrent::run(&m_loadPool, [item, abandoned] {
        if (abandoned->load())
            return QImage();
        QImage image = item.mediaImage();
        // A picture given up meanwhile goes here, on this thread.
        return abandoned->load() ? QImage() : image;
    }));
}

void ISPreviewViewController::wholePictureLoaded()
{
    if (!m_wholeLoading || !m_wholeWatcher.isFinished() || m_wholeWatcher.isCanceled())
        return;
    const QImage image = m_wholeWatcher.result();
    m_wholeWatcher.setFuture(QFuture<QImage>());
    m_wholeLoading.reset();
    // Only for the photo still shown, at the zoom and turn it has now.
    if (hasCurrent() && !image.isNull())
        m_imageView->setImage(image, m_imageView->angle());
}

void ISPreviewViewController::zoomIn(QAction *sender)
{
    (void)sender;
    if (!showsPhoto())
        return;
    // Leaving the fit mode keeps a later resize of the window from replacing the zoom just chosen.
    m_zoomMode = ZoomFree;
    m_zoomFactor = zoomInStep(m_zoomFactor);
    updateZoom();
}

void ISPreviewViewController::zoomOut(QAction *sender)
{
    (void)sender;
    if (!showsPhoto())
        return;
    m_zoomMode = ZoomFree;
    m_zoomFactor = zoomOutStep(m_zoomFactor);
    updateZoom();
}

void ISPreviewViewController::zoomActual(QAction *sender)
{
    (void)sender;
    if (!showsPhoto())
        return;
    m_zoomMode = ZoomActual;
    updateZoom();
}

void ISPreviewViewController::zoomFit(QAction *sender)
{
    (void)sender;
    if (!showsPhoto())
        return;
    m_zoomMode = ZoomFit;
    updateZoom();
}

void ISPreviewViewController::zoom(double factor)
{
    // NaN would pass through std::clamp unchanged, so it is turned away here together with the
    // infinities. Finite factors outside the limits are brought to the nearest limit.
    if (!showsPhoto() || !std::isfinite(factor))
        return;
    m_zoomMode = ZoomFree;
    m_zoomFactor = std::clamp(factor, MMImageView::kMinimumZoom, MMImageView::kMaximumZoom);
    updateZoom();
}

void ISPreviewViewController::rotateLeft(QAction *sender)
{
    (void)sender;
    rotate(1);
}

void ISPreviewViewController::rotateRight(QAction *sender)
{
    (void)sender;
    // Three quarter turns to the left equal one to the right.
    rotate(3);
}

// Turns the view first, then the item in the model, then the stored angle, and tells the delegate
// last. A failed save shows an alert, but the turn stays on screen and the delegate still hears of
// it.
void ISPreviewViewController::rotate(int quarterTurnsLeft)
{
    if (!showsPhoto())
        return;
    // One turn left from 270 gives 360, which wraps to 0, so the stored angle stays within 0 to
    // 270.
    const int angle = (normalized(m_imageView->angle()) + 90 * quarterTurnsLeft) % 360;
    m_imageView->setAngle(angle);
    if (hasCurrent()) {
        ISMediaObject item = m_mediaArrayController->item(int(m_currentIndex));
        item.setMediaAngle(angle);
        // The strip's thumbnail follows the item's new version.
        m_mediaArrayController->replaceItem(int(m_currentIndex), item);
        // Saved at once, so that a crash loses no turn.
        ISDataCenter *center = ISDataCenter::sharedISDataCenter();
        ISError error;
        if (!center->setAngle(item.mediaID(), angle, center->mainManagedObjectContext(), &error))
            showSaveAlert(error);
        if (m_delegate)
            m_delegate->previewDidChangeMedia(this, item);
    }
    // A quarter turn exchanges width and height, so the fit has to be computed anew. The other
    // modes keep their zoom.
    if (m_zoomMode == ZoomFit)
        updateZoom();
}

void ISPreviewViewController::showSaveAlert(const ISError &error)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, ISApplicationInfo::applicationName(),
                                  error.description, QMessageBox::NoButton, this, Qt::Sheet);
    alert->setObjectName(u"saveAlert"_s);
    alert->setInformativeText(error.failureReason);
    alert->addButton(qtTrId("IDS_OK"), QMessageBox::AcceptRole);
    // open() returns at once and the alert stays up by itself, so it has to delete itself when it
    // closes.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

void ISPreviewViewController::orderBy(QAction *sender)
{
    bool ok = false;
    // A missing sender, or data that is no number, ends as -1, which brings back the order the
    // items came in.
    const int tag = sender ? sender->data().toInt(&ok) : -1;
    orderByTag(ok ? tag : -1);
}

void ISPreviewViewController::orderByTag(int tag)
{
    // m_currentIndex is a plain number and would point at another photo after the sort. The
    // persistent index is moved along by the model's layout change and tells the photo's new row.
    const QPersistentModelIndex current =
        hasCurrent() ? QPersistentModelIndex(m_mediaArrayController->index(int(m_currentIndex)))
                     : QPersistentModelIndex();
    m_mediaArrayController->sortBy(tag);
    if (!current.isValid())
        return;
    // The same photo stays on screen, selected and in view; its neighbours changed.
    m_currentIndex = current.row();
    selectCurrent();
    warmCache();
}

void ISPreviewViewController::slideshow(QAction *sender)
{
    (void)sender;
    // Does nothing without an installed starter or with an empty list.
    if (m_slideshowStarter && m_mediaArrayController->rowCount() > 0)
        m_slideshowStarter(this);
}

void ISPreviewViewController::back(QAction *sender)
{
    (void)sender;
    if (!m_delegate)
        return;
    // Everything is let go before the delegate is told, so the delegate finds no photo current.
    // The model keeps its list, and media() still answers it.
    abandonLoads();
    m_imageCache->clearCache();
    m_currentIndex = -1;
    m_imageView->setImage(QImage(), 0);
    m_listView->hide();
    m_delegate->leavePreviewViewController(this);
}

// Hides QWidget's function of the same name, which is not virtual: a call through a QWidget
// pointer gets the plain version. isVisibleTo asks whether the strip would show along with this
// widget, so the choice also works before the preview is on screen.
void ISPreviewViewController::setFocus()
{
    if (m_listView->isVisibleTo(this))
        m_imageBrowserView->setFocus();
    else
        QWidget::setFocus();
}

void ISPreviewViewController::lock()
{
    if (m_delegate)
        m_delegate->lockPreviewViewController(this);
}

void ISPreviewViewController::exportMedia()
{
    // Passes a function and not the photo's id, so the photo is the one current when the function
    // is called.
    m_batches->request(ISBatchProcessController::ExportFiles, [this] { return batchItems(); });
}

void ISPreviewViewController::mail()
{
    // Mail, like export, goes through the batch operation: the photo as stored, turned and named.
    m_batches->request(ISBatchProcessController::MailFiles, [this] { return batchItems(); });
}

QStringList ISPreviewViewController::batchItems() const
{
    // One export or mail at a time.
    if (!hasCurrent() || !m_batches->controllers().isEmpty())
        return {};
    return {m_mediaArrayController->item(int(m_currentIndex)).mediaID()};
}

void ISPreviewViewController::batchEnded(int operation, const ISBatchProcessed &processed,
                                         bool cancelled)
{
    // A cancelled batch ends silently. Otherwise mail opens a message if there are images to send,
    // while an export reports its result even when nothing was written.
    if (cancelled)
        return;
    // A failure to hand over shows its alert on the window.
    if (operation == ISBatchProcessController::MailFiles && !processed.images.isEmpty())
        ISBatchProcessSheet::composeMail(window(), processed);
    else if (operation == ISBatchProcessController::ExportFiles)
        ISBatchProcessSheet::showExportResult(window(), processed);
}

ISBatchProcessController *ISPreviewViewController::batchProcessController() const
{
    // value(0) gives null for an empty list, where at(0) would not be allowed.
    return m_batches->controllers().value(0);
}

ISPasswordController *ISPreviewViewController::passwordController() const
{
    return m_batches->passwordController();
}

void ISPreviewViewController::imageClipDoubleClick(MMImageClip *clip)
{
    (void)clip;
    if (!showsPhoto())
        return;
    // Goes from fit to actual size, and from either other mode back to fit, so a free zoom takes
    // two double clicks to reach actual size.
    m_zoomMode = m_zoomMode == ZoomFit ? ZoomActual : ZoomFit;
    updateZoom();
}

void ISPreviewViewController::imageClipMagnify(MMImageClip *clip, double magnification)
{
    (void)clip;
    // The magnification is a relative change: 0.1 at zoom 0.5 asks for 0.55. zoom() does the
    // checking and limiting.
    zoom((magnification + 1.0) * m_zoomFactor);
}

void ISPreviewViewController::imageClipScrollWheel(MMImageClip *clip, double delta)
{
    // The wheel does not zoom or step.
    (void)clip;
    (void)delta;
}

void ISPreviewViewController::imageClipZoomSteps(MMImageClip *clip, int steps)
{
    (void)clip;
    // Takes the steps one by one, so +3 from 0.2 passes 0.3 and 0.5 and ends at 0.7. Zero does
    // nothing, and steps past the last one leave the zoom where it is.
    for (int step = 0; step < std::abs(steps); ++step) {
        if (steps > 0)
            zoomIn(nullptr);
        else
            zoomOut(nullptr);
    }
}

void ISPreviewViewController::imageClipDidResize(MMImageClip *clip)
{
    // Stored in device pixels, 800 x 600 at ratio 2 as 1600 x 1200, and ahead of the zoom update.
    // Photos decoded from now on use it; images already cached keep the size they were read at.
    m_viewBox->store(packedSize(clip->size() * clip->devicePixelRatioF()));
    if (m_zoomMode == ZoomFit)
        updateZoom();
    else
        loadWholePicture();
}
