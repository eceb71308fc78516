/*
 * Runs a slideshow from its own copy of a list of items and serves its slides through a cache that
 * lives as long as the show. slideshow() ends a running show, sets up list and cache, then asks
 * the installed presenter for the object that runs it. The callbacks refill the cache around the
 * current index, and slideshowDidStop drops cache and list.
 */
#include "viewer/ISSlideshowRunner.h"

#include "platform/ImageAdditions.h"
#include "vault/ISUserSetting.h"

namespace {

ISSlideshowRunner::Presenter &presenter()
{
    // A local static exists from the first call on, whichever of setting and reading comes first.
    static ISSlideshowRunner::Presenter shared;
    return shared;
}

} // namespace

void ISSlideshowRunner::setPresenter(Presenter value)
{
    presenter() = std::move(value);
}

ISSlideshowRunner::~ISSlideshowRunner()
{
    // Must run before the members go, because the slideshow being deleted still calls
    // slideshowDidStop on this object.
    stop();
}

bool ISSlideshowRunner::slideshow(const QList<ISMediaObject> &items, qint64 startIndex)
{
    stop();
    if (items.isEmpty() || !presenter())
        return false;
    m_items = items;
    m_startIndex = startIndex >= 0 && startIndex < items.size() ? startIndex : 0;
    m_slideshowCache = std::make_unique<MMImageCache>(&ISSlideshowRunner::uprightImage);

    ISSlideshowOptions options;
    options.wrapAround = ISUserSetting::isSlideshowLoop();
    options.startIndex = m_startIndex;
    options.autoPlayDelay =
        ISUserSetting::slideDurationByIndex(ISUserSetting::slideshowDurationIndex());
    // List and cache are in place before this call, since the presenter receives this object and
    // may ask for slides at once. On null both are dropped, so isRunning() is false again.
    m_slideshow = presenter()(this, options);
    if (!m_slideshow) {
        m_slideshowCache.reset();
        m_items.clear();
        return false;
    }
    return true;
}

void ISSlideshowRunner::stop()
{
    // The slideshow tells us slideshowDidStop while it goes.
    delete m_slideshow.data();
    m_slideshow = nullptr;
}

QList<ISMediaObject> ISSlideshowRunner::itemsAround(const QList<ISMediaObject> &items, qint64 index)
{
    const qint64 count = items.size();
    if (index < 0 || index >= count)
        return {};
    const auto at = [count, index](qint64 offset) {
        // Adding count keeps the remainder from going negative: index 0 of 5 with offset -1 gives
        // 4.
        return ((index + offset) % count + count) % count;
    };
    QList<qint64> indexes;
    for (const qint64 offset : {0, 1, -1, 2, -2}) {
        const qint64 i = at(offset);
        // Short lists wrap onto themselves: 3 items at index 0 yield 0, 1, 2, 2, 1, kept as 0, 1,
        // 2.
        if (!indexes.contains(i))
            indexes.append(i);
    }
    QList<ISMediaObject> around;
    for (const qint64 i : indexes)
        around.append(items.at(i));
    return around;
}

QImage ISSlideshowRunner::uprightImage(const ISMediaObject &item)
{
    QImage image = item.mediaImage();
    // Brings the angle into 0 to 359, so -90 becomes 270 and 360 needs no turn.
    const int angle = (item.mediaAngle() % 360 + 360) % 360;
    if (image.isNull() || angle == 0)
        return image;
    return ImageAdditions::imageRotatedByDegrees(image, angle);
}

QImage ISSlideshowRunner::slideshowItemAtIndex(qint64 index)
{
    if (!m_slideshowCache || index < 0 || index >= m_items.size())
        return {};
    return m_slideshowCache->imageForMediaObject(m_items.at(index));
}

QString ISSlideshowRunner::nameOfSlideshowItemAtIndex(qint64 index)
{
    if (index < 0 || index >= m_items.size())
        return {};
    return m_items.at(index).mediaName();
}

QString ISSlideshowRunner::failureOfSlideshowItemAtIndex(qint64 index)
{
    if (index < 0 || index >= m_items.size())
        return qtTrId("IDS_OPEN_FAILED");
    return m_items.at(index).openFailureText();
}

void ISSlideshowRunner::slideshowWillStart()
{
    slideshowDidChangeCurrentIndex(m_startIndex);
}

void ISSlideshowRunner::slideshowDidChangeCurrentIndex(qint64 index)
{
    if (m_slideshowCache)
        m_slideshowCache->cacheMediaItems(itemsAround(m_items, index));
}

void ISSlideshowRunner::slideshowDidStop()
{
    m_slideshowCache.reset();
    m_items.clear();
}
