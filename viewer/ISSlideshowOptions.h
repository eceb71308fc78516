#pragma once

#include <QtGlobal>

// How a slideshow runs: handed by ISSlideshowRunner to the slideshow window.
struct ISSlideshowOptions
{
    bool startPaused = false;
    // After the last slide comes the first (and before the first the last); otherwise the
    // slideshow stays on the last one.
    bool wrapAround = true;
    // The first slide; one outside the list means the first.
    qint64 startIndex = 0;
    // Seconds each slide stays on screen, its fade-in included.
    double autoPlayDelay = 1.0;
};
