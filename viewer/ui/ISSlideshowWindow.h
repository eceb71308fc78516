#pragma once

#include "library/ISSlideshowDataSource.h"
#include "viewer/ISSlideshowOptions.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class QScreen;
class QToolButton;

// The full-screen slideshow: a frameless black window on the main window's screen that shows
// the slides of a data source fitted to the screen, one after another. Each slide stays
// `autoPlayDelay` seconds from the moment it is on screen, the first 250 ms of them a
// cross-fade from the one before. While a slide shows, the next one is fetched and scaled to
// the screen on a worker thread. Space pauses, Left and Right step, Escape leaves; moving the
// mouse shows a bar of controls and the slide's name, hidden with the cursor 2 s later.
//
// One slideshow runs at a time: starting one ends the running one, and stopAll() ends it (the
// lock does so before it covers the window). The window deletes itself once stopped; the data
// source is not owned and must outlive it (ISSlideshowRunner deletes the window it started when
// it goes). Main thread only.
class ISSlideshowWindow : public QWidget
{
    Q_OBJECT

public:
    // Starts a slideshow of the source, full screen on the screen of `mainWindow` (the primary
    // screen without one), after ending a running one. Null, and nothing happens, for a source
    // without slides.
    static ISSlideshowWindow *runSlideshowWithDataSource(ISSlideshowDataSource *source,
                                                         const ISSlideshowOptions &options,
                                                         QWidget *mainWindow = nullptr);
    // Makes this window the slideshow of every ISSlideshowRunner, shown on mainWindow's screen.
    static void install(QWidget *mainWindow);
    static ISSlideshowWindow *runningSlideshow();
    // Ends the running slideshow, if any, at once: hidden, its source told and its cache gone.
    static void stopAll();
    // Told true when a slideshow starts and false when it ends (the application keeps the
    // screen saver off meanwhile). One handler; a new one replaces it, an empty one clears it.
    using RunningHandler = std::function<void(bool running)>;
    static void setRunningHandler(RunningHandler handler);

    ~ISSlideshowWindow() override;

    // The slide on screen; -1 until the first is ready.
    qint64 currentIndex() const { return m_current; }
    // The slide on screen as drawn (fitted to the screen); null for one that does not decode.
    QImage currentSlide() const { return m_currentImage; }
    bool isPaused() const { return m_paused; }
    // The privacy cover: while covered the slideshow is paused and shows only a dark screen with
    // the application's name; uncovered, it goes on as it was.
    void setCovered(bool covered);
    bool isCovered() const { return m_covered; }
    bool isFading() const { return m_fade->state() == QAbstractAnimation::Running; }
    // A slide has been asked for and is being made ready.
    bool isWaitingForSlide() const { return m_wanted >= 0; }

public slots:
    // The delay is over: the next slide, faded in; nothing after the last without wrapping.
    void advance();
    // The user's steps: at once, the delay counted anew.
    void next();
    void previous();
    void togglePause();
    // Leaves the slideshow; the window deletes itself later.
    void stop();

signals:
    // A slide is on screen.
    void slideShown(qint64 index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ISSlideshowWindow(ISSlideshowDataSource *source, const ISSlideshowOptions &options,
                      QScreen *screen);

    void buildBar();
    // The slide one step from `from`; -1 when there is none.
    qint64 step(qint64 from, int direction) const;
    void goTo(qint64 index, bool fade);
    void prepare(qint64 index);
    void prepareAhead();
    void prepared();
    void display(qint64 index, const QImage &image, bool fade);
    void restartSlideTimer();
    void updatePauseButton();
    void showBar();
    void hideBar();
    void placeOverlays();
    void finish();

    ISSlideshowDataSource *m_source;
    const ISSlideshowOptions m_options;
    const qint64 m_count;
    QSize m_slideSize; // device pixels
    qreal m_devicePixelRatio = 1.0;

    qint64 m_current = -1;
    QImage m_currentImage;
    QImage m_previousImage; // fading out
    // The slide asked for and not ready yet, and whether it fades in.
    qint64 m_wanted = -1;
    bool m_wantedFades = false;
    // One slide made ready ahead of time.
    qint64 m_aheadIndex = -1;
    QImage m_aheadImage;
    qint64 m_jobIndex = -1;
    QFutureWatcher<QImage> m_job;

    bool m_paused = false;
    bool m_finished = false;
    bool m_covered = false;
    bool m_pausedBeforeCover = false;
    QTimer *m_slideTimer = nullptr; // "slideTimer"
    QTimer *m_barTimer = nullptr;   // "barTimer"
    QVariantAnimation *m_fade = nullptr;

    QWidget *m_controlBar = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_pauseButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_failureLabel = nullptr;

    static QPointer<ISSlideshowWindow> s_running;
    static RunningHandler s_runningHandler;
};
