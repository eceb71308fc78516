#pragma once

#include "catalogue/ISMediaObject.h"
#include "catalogue/MMImageCache.h"
#include "library/ISSlideshowDataSource.h"
#include "viewer/ISSlideshowOptions.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// Runs a slideshow of one screen's list of photos and answers the slideshow about it. The
// library view and the preview each own one: `slideshow(items, index)` starts it with the loop
// and duration settings, and the runner keeps the slideshow's own image cache, made anew at the
// start and dropped when the slideshow stops, so the preview's cache is never touched. Slides
// are the photos' full images turned by their stored angle.
//
// The slideshow window installs itself as the presenter (the widgets side; this side has none).
// The runner owns the running slideshow: destroying the runner, or calling stop(), ends it.
//
// Threads: main thread, except slideshowItemAtIndex (see ISSlideshowDataSource). The items are
// fixed while a slideshow runs, so the worker reads them safely.
class ISSlideshowRunner final : public ISSlideshowDataSource
{
public:
    // Shows a slideshow of the source and answers the object that runs it (deleting that object
    // ends it), or null when nothing is shown (a source without slides).
    using Presenter =
        std::function<QObject *(ISSlideshowDataSource *source, const ISSlideshowOptions &options)>;
    static void setPresenter(Presenter presenter);

    ISSlideshowRunner() = default;
    ~ISSlideshowRunner() override;
    ISSlideshowRunner(const ISSlideshowRunner &) = delete;
    ISSlideshowRunner &operator=(const ISSlideshowRunner &) = delete;

    // Starts a slideshow of the items at `startIndex` (the first for an index outside the
    // list), ending one this runner runs first. False when nothing starts: no items, or no
    // presenter installed.
    bool slideshow(const QList<ISMediaObject> &items, qint64 startIndex = 0);
    bool isRunning() const { return m_slideshowCache != nullptr; }
    // Ends the running slideshow, if any. Not from inside a data-source call.
    void stop();

    // The slideshow's cache; null while none runs.
    MMImageCache *slideshowCache() const { return m_slideshowCache.get(); }

    // The distinct items at index, next, previous, next of next and previous of previous,
    // wrapping at both ends, in this order: what is worth having decoded around a slide.
    static QList<ISMediaObject> itemsAround(const QList<ISMediaObject> &items, qint64 index);
    // The item's full image turned by its stored angle; null when it does not decode. Any thread.
    static QImage uprightImage(const ISMediaObject &item);

    // ISSlideshowDataSource
    qint64 numberOfSlideshowItems() const override { return m_items.size(); }
    QImage slideshowItemAtIndex(qint64 index) override;
    QString nameOfSlideshowItemAtIndex(qint64 index) override;
    QString failureOfSlideshowItemAtIndex(qint64 index) override;
    void slideshowWillStart() override;
    void slideshowDidChangeCurrentIndex(qint64 index) override;
    void slideshowDidStop() override;

private:
    QList<ISMediaObject> m_items;
    qint64 m_startIndex = 0;
    std::unique_ptr<MMImageCache> m_slideshowCache;
    QPointer<QObject> m_slideshow;
};
