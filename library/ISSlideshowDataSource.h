#pragma once

#include <QImage>
#include <QString>

// What a slideshow asks of the screen whose photos it shows: how many slides there are, each
// slide's image and name, and the news of its start, of each slide it shows and of its end. The
// library view and the preview answer it (through ISSlideshowRunner); every operation has a
// do-nothing default.
//
// Threads: the slideshow calls every operation on the main thread, except
// slideshowItemAtIndex, which it also calls from one worker thread at a time to make the next
// slide ready; so that one must be safe beside the others. Nothing is called once
// slideshowDidStop has been called, and the slideshow waits for its worker before that call.
class ISSlideshowDataSource
{
public:
    virtual ~ISSlideshowDataSource() = default;

    virtual qint64 numberOfSlideshowItems() const { return 0; }
    // The slide's image, upright as it is to be shown; null for an index outside the list or
    // a photo that does not decode.
    virtual QImage slideshowItemAtIndex(qint64 index)
    {
        (void)index;
        return {};
    }
    virtual QString nameOfSlideshowItemAtIndex(qint64 index)
    {
        (void)index;
        return {};
    }
    // Why the slide's image is null, to show under its name: that it is damaged, or that it
    // cannot be opened.
    virtual QString failureOfSlideshowItemAtIndex(qint64 index)
    {
        (void)index;
        return qtTrId("IDS_OPEN_FAILED");
    }
    virtual void slideshowWillStart() {}
    // A new slide is on screen (not called for the first one).
    virtual void slideshowDidChangeCurrentIndex(qint64 index) { (void)index; }
    virtual void slideshowDidStop() {}
};
