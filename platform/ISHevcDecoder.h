#pragma once

#include <QtGlobal>

// HEVC pictures for libheif, decoded by libde265 on worker threads: libheif's own decoder runs
// libde265 on one thread, which leaves a photo stored as one picture (not as a grid of tiles) to
// one core, however idle the others are. Installed ahead of libheif's own decoder for every
// context; a decode gets the worker threads of the Threads scope around it on its thread, and
// one worker elsewhere (the tiles of a grid, which libheif decodes on threads of its own).
//
// Thread-safe: install() and Threads from any thread.
class ISHevcDecoder
{
public:
    ISHevcDecoder() = delete;

    // Puts the decoder before libheif's own, once per process; done at start-up already.
    static void install();

    // The worker threads that each picture decoded on this thread gets while the scope lives.
    class Threads
    {
    public:
        explicit Threads(int count);
        ~Threads();
        Threads(const Threads &) = delete;
        Threads &operator=(const Threads &) = delete;

    private:
        int m_previous;
    };

    // Pictures this decoder has decoded since the process started; for tests.
    static quint64 picturesDecoded();
};
