/*
 * Shows a data source's images one after another, full screen, with a cross-fade on timed steps.
 * goTo() asks for a slide; if it is not at hand, prepare() reads and scales it on a worker thread,
 * prepared() receives it back on the window's thread, and display() puts it on screen, restarts
 * the delay and has the following slide made ahead. One job runs at a time, marked by m_jobIndex,
 * while m_wanted holds the latest slide asked for. One show runs at a time (s_running), and each
 * way of ending it passes through finish(), which does its work once.
 */
#include "viewer/ui/ISSlideshowWindow.h"

#include "platform/ISApplicationInfo.h"
#include "viewer/ISSlideshowRunner.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kFadeMs = 250;
constexpr int kBarMs = 2000;

// The image scaled to fill `size` (device pixels) with its aspect ratio kept, in a format the
// window draws without converting. Run on a worker thread.
QImage fitted(const QImage &image, const QSize &size, qreal devicePixelRatio)
{
    // A null image passes through unchanged; display() takes it as the sign to show the failure
    // text.
    if (image.isNull() || size.isEmpty())
        return image;
    // A 4000 x 3000 image for a 1920 x 1080 screen becomes 1440 x 1080; smaller images are
    // enlarged too. A very thin one, such as 10000 x 1, would round to a height of 0, so each side
    // is kept at 1 or more.
    const QSize target = image.size().scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    QImage slide = target == image.size()
                       ? image
                       : image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format =
        slide.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (slide.format() != format)
        slide.convertTo(format);
    // Set after scaling, so that drawSlide() gets a logical size: 1440 x 1080 pixels at a ratio of
    // 2 draw as 720 x 540.
    slide.setDevicePixelRatio(devicePixelRatio);
    return slide;
}

// Centred in the area, at its own size unless that does not fit (a window smaller than the
// screen the slide was made for).
void drawSlide(QPainter &painter, const QImage &slide, const QRect &area)
{
    if (slide.isNull())
        return;
    QSizeF size = slide.deviceIndependentSize();
    if (size.width() > area.width() || size.height() > area.height())
        size = size.scaled(QSizeF(area.size()), Qt::KeepAspectRatio);
    const QPointF topLeft((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    // The corner is rounded to a whole logical pixel, so a centred slide does not start at half a
    // pixel.
    painter.drawImage(QRectF(topLeft.toPoint(), size), slide);
}

// The style's icon drawn in white, so that it shows on the dark bar.
QIcon lightIcon(const QWidget *widget, QStyle::StandardPixmap which)
{
    QPixmap pixmap =
        widget->style()->standardIcon(which).pixmap(QSize(24, 24), widget->devicePixelRatioF());
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's transparency and replaces its colours, so the white fill takes the
    // icon's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Qt::white);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Cleared by finish(), and by QPointer itself should the window be deleted.
QPointer<ISSlideshowWindow> ISSlideshowWindow::s_running;
ISSlideshowWindow::RunningHandler ISSlideshowWindow::s_runningHandler;

ISSlideshowWindow *ISSlideshowWindow::runSlideshowWithDataSource(ISSlideshowDataSource *source,
                                                                 const ISSlideshowOptions &options,
                                                                 QWidget *mainWindow)
{
    // Tested before stopAll(), so a source with nothing to show leaves a running slideshow alone.
    if (!source || source->numberOfSlideshowItems() <= 0)
        return nullptr;
    // The old show ends completely here: its source hears slideshowDidStop() and the handler gets
    // false before the new show begins.
    stopAll();
    QScreen *screen = mainWindow && mainWindow->screen() ? mainWindow->screen()
                                                         : QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;

    auto *window = new ISSlideshowWindow(source, options, screen);
    s_running = window;
    // The source hears of the start before goTo() has the first slide read.
    source->slideshowWillStart();
    window->showFullScreen();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
    // A start index outside the list falls back to the first slide.
    const qint64 start =
        options.startIndex >= 0 && options.startIndex < window->m_count ? options.startIndex : 0;
    window->goTo(start, false);
    if (s_runningHandler)
        s_runningHandler(true);
    // The window deletes itself after stop(), so the caller must not hold this pointer beyond
    // that.
    return window;
}

void ISSlideshowWindow::install(QWidget *mainWindow)
{
    // The main window is held by a QPointer: once it is gone the slideshow opens on the primary
    // screen instead.
    ISSlideshowRunner::setPresenter(
        [main = QPointer<QWidget>(mainWindow)](ISSlideshowDataSource *source,
                                               const ISSlideshowOptions &options) -> QObject * {
            return runSlideshowWithDataSource(source, options, main);
        });
}

ISSlideshowWindow *ISSlideshowWindow::runningSlideshow()
{
    return s_running;
}

void ISSlideshowWindow::stopAll()
{
    if (s_running)
        s_running->stop();
}

void ISSlideshowWindow::setRunningHandler(RunningHandler handler)
{
    s_runningHandler = std::move(handler);
}

// The source is not owned and must live until slideshowDidStop(). Its item count is read once
// here, and all later stepping relies on that number.
ISSlideshowWindow::ISSlideshowWindow(ISSlideshowDataSource *source,
                                     const ISSlideshowOptions &options, QScreen *screen)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_source(source), m_options(options),
      m_count(source->numberOfSlideshowItems()), m_paused(options.startPaused)
{
    setObjectName(u"ISSlideshowWindow"_s);
    // Lets Qt skip erasing the background; paintEvent() must therefore go on filling the whole
    // window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    setScreen(screen);
    setGeometry(screen->geometry());
    m_devicePixelRatio = screen->devicePixelRatio();
    // Slides are made in device pixels: a 1920 x 1080 screen at a ratio of 2 needs 3840 x 2160.
    m_slideSize = (QSizeF(screen->size()) * m_devicePixelRatio).toSize();

    // The option is in seconds: 3.5 gives 3500 ms. Zero or a negative delay becomes 1 ms.
    const int delay = std::max(1, qRound(options.autoPlayDelay * 1000));
    m_slideTimer = new QTimer(this);
    m_slideTimer->setObjectName(u"slideTimer"_s);
    // Single shot, because display() starts it again for each slide; the time spent making a slide
    // does not shorten its delay.
    m_slideTimer->setSingleShot(true);
    m_slideTimer->setInterval(delay);
    connect(m_slideTimer, &QTimer::timeout, this, &ISSlideshowWindow::advance);

    m_barTimer = new QTimer(this);
    m_barTimer->setObjectName(u"barTimer"_s);
    m_barTimer->setSingleShot(true);
    m_barTimer->setInterval(kBarMs);
    connect(m_barTimer, &QTimer::timeout, this, &ISSlideshowWindow::hideBar);

    // The fade is part of the delay, so it never outlasts it.
    m_fade = new QVariantAnimation(this);
    m_fade->setObjectName(u"fade"_s);
    // With a delay of 100 ms the fade also takes 100 ms instead of 250.
    m_fade->setDuration(std::min(kFadeMs, delay));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The old slide is needed only while fading, so its memory is released at the end.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_previousImage = QImage();
        update();
    });

    connect(&m_job, &QFutureWatcherBase::finished, this, &ISSlideshowWindow::prepared);

    m_failureLabel = new QLabel(this);
    m_failureLabel->setObjectName(u"failureLabel"_s);
    m_failureLabel->setTextFormat(Qt::PlainText);
    m_failureLabel->setAlignment(Qt::AlignCenter);
    m_failureLabel->setWordWrap(true);
    QPalette text = m_failureLabel->palette();
    text.setColor(QPalette::WindowText, QColor(220, 220, 220));
    m_failureLabel->setPalette(text);
    m_failureLabel->hide();

    buildBar();
    placeOverlays();
}

// Covers a window deleted without stop(); after a stop() this call returns at once.
ISSlideshowWindow::~ISSlideshowWindow()
{
    finish();
}

void ISSlideshowWindow::buildBar()
{
    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(u"controlBar"_s);
    m_controlBar->setAutoFillBackground(true);
    m_controlBar->setMouseTracking(true);
    QPalette palette = m_controlBar->palette();
    palette.setColor(QPalette::Window, QColor(28, 28, 28, 210));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    m_controlBar->setPalette(palette);
    // Mouse moves over the bar go to the bar and its children, not to the window, so eventFilter()
    // watches them to keep the bar up.
    m_controlBar->installEventFilter(this);

    auto *layout = new QHBoxLayout(m_controlBar);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    const auto makeButton = [this, layout](const QString &name, QStyle::StandardPixmap icon,
                                           const char *key, void (ISSlideshowWindow::*slot)()) {
        auto *button = new QToolButton(m_controlBar);
        button->setObjectName(name);
        button->setIcon(lightIcon(this, icon));
        button->setIconSize(QSize(24, 24));
        button->setAutoRaise(true);
        button->setToolTip(qtTrId(key));
        button->setAccessibleName(qtTrId(key));
        // The keyboard stays with the window, so Space never presses a button.
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, slot);
        layout->addWidget(button);
        return button;
    };
    m_previousButton = makeButton(u"previousButton"_s, QStyle::SP_MediaSkipBackward,
                                  "IDS_SLIDESHOW_PREVIOUS", &ISSlideshowWindow::previous);
    m_pauseButton = makeButton(u"pauseButton"_s, QStyle::SP_MediaPause, "IDS_SLIDESHOW_PAUSE",
                               &ISSlideshowWindow::togglePause);
    m_nextButton = makeButton(u"nextButton"_s, QStyle::SP_MediaSkipForward, "IDS_SLIDESHOW_NEXT",
                              &ISSlideshowWindow::next);

    m_nameLabel = new QLabel(m_controlBar);
    m_nameLabel->setObjectName(u"nameLabel"_s);
    m_nameLabel->setTextFormat(Qt::PlainText);
    // A third of the window, at least 200: 640 for a width of 1920. display() shortens the name to
    // this same limit.
    m_nameLabel->setMaximumWidth(std::max(200, width() / 3));
    m_nameLabel->installEventFilter(this);
    layout->addWidget(m_nameLabel);

    m_closeButton = makeButton(u"closeButton"_s, QStyle::SP_TitleBarCloseButton,
                               "IDS_SLIDESHOW_CLOSE", &ISSlideshowWindow::stop);
    // Needs m_pauseButton to exist; it corrects the icon when the show starts paused.
    updatePauseButton();
    m_controlBar->hide();
}

// Gives the neighbouring index, or -1 past an end without wrapping. With a single slide and
// wrapping it gives `from` itself, so callers must compare the two.
qint64 ISSlideshowWindow::step(qint64 from, int direction) const
{
    const qint64 to = from + direction;
    if (to >= 0 && to < m_count)
        return to;
    if (!m_options.wrapAround)
        return -1;
    // The remainder of a negative number is negative in C++, hence the added count: with 5 slides,
    // -1 gives -1, then 4; 5 gives 0.
    return (to % m_count + m_count) % m_count;
}

void ISSlideshowWindow::goTo(qint64 index, bool fade)
{
    if (m_finished)
        return;
    m_slideTimer->stop();
    // A job still running is not cancelled; prepared() will store its result as the slide ahead.
    if (index == m_current) {
        // Stepped away and back before the other slide was ready.
        m_wanted = -1;
        restartSlideTimer();
        return;
    }
    // The slide made ahead is taken out of its slot and shown without waiting for a worker.
    if (index == m_aheadIndex) {
        const QImage image = std::exchange(m_aheadImage, QImage());
        m_aheadIndex = -1;
        display(index, image, fade);
        return;
    }
    // A later request replaces an earlier one. If slide 5 is being made and 6, then 7 are asked
    // for, 5 is finished, 7 comes next and 6 is never read.
    m_wanted = index;
    m_wantedFades = fade;
    // A slide being made now is finished first; prepared() then makes this one.
    if (m_jobIndex < 0)
        prepare(index);
}

// Call only while m_jobIndex is negative, since the watcher follows one future. The lambda copies
// what it needs and does not touch the window, but it calls slideshowItemAtIndex() on a worker
// thread, so the source must allow that.
void ISSlideshowWindow::prepare(qint64 index)
{
    m_jobIndex = index;
    ISSlideshowDataSource *const source = m_source;
    const QSize size = m_slideSize;
    const qreal ratio = m_devicePixelRatio;
    m_job.setFuture(QtConcurrent::run([source, index, size, ratio] {
        return fitted(source->slideshowItemAtIndex(index), size, ratio);
    }));
}

void ISSlideshowWindow::prepareAhead()
{
    if (m_finished || m_jobIndex >= 0)
        return;
    const qint64 ahead = step(m_current, 1);
    // Nothing to do at the last slide without wrapping, with a single slide, or when the slide is
    // ready already.
    if (ahead < 0 || ahead == m_current || ahead == m_aheadIndex)
        return;
    prepare(ahead);
}

void ISSlideshowWindow::prepared()
{
    // Freed first, because display(), goTo() and prepareAhead() below may each start the next job.
    const qint64 index = std::exchange(m_jobIndex, -1);
    if (m_finished || index < 0)
        return;
    // Taken before display(), which can set a new future on the same watcher.
    QImage image = m_job.result();
    if (index == m_wanted) {
        m_wanted = -1;
        display(index, image, m_wantedFades);
    } else {
        // Either the slide made ahead or one no longer asked for; both are kept, in case the next
        // step leads there.
        m_aheadIndex = index;
        m_aheadImage = std::move(image);
    }
    // display() has already started the next job through prepareAhead().
    if (m_jobIndex >= 0)
        return;
    if (m_wanted >= 0)
        goTo(m_wanted, m_wantedFades);
    else
        prepareAhead();
}

void ISSlideshowWindow::display(qint64 index, const QImage &image, bool fade)
{
    if (m_finished)
        return;
    // False for the first slide, which therefore appears without a fade and without a change
    // notice to the source.
    const bool changed = m_current >= 0 && index != m_current;
    const bool fades = fade && changed;
    m_previousImage = fades ? m_currentImage : QImage();
    m_current = index;
    m_currentImage = image;
    if (m_aheadIndex == index) {
        m_aheadIndex = -1;
        m_aheadImage = QImage();
    }

    const QString name = m_source->nameOfSlideshowItemAtIndex(index);
    m_nameLabel->setText(
        m_nameLabel->fontMetrics().elidedText(name, Qt::ElideMiddle, m_nameLabel->maximumWidth()));
    m_nameLabel->setToolTip(name);
    if (image.isNull())
        m_failureLabel->setText(name + u'\n' + m_source->failureOfSlideshowItemAtIndex(index));
    m_failureLabel->setVisible(image.isNull());
    placeOverlays();

    // Stopping midway does not emit finished(), so the m_previousImage set above survives for the
    // new fade.
    m_fade->stop();
    if (fades)
        m_fade->start();
    update();

    // The source may stop the show from this call: restartSlideTimer() and prepareAhead() both
    // test m_finished and then start nothing.
    if (changed)
        m_source->slideshowDidChangeCurrentIndex(index);
    restartSlideTimer();
    emit slideShown(index);
    prepareAhead();
}

void ISSlideshowWindow::restartSlideTimer()
{
    m_slideTimer->stop();
    const qint64 ahead = step(m_current, 1);
    // Without wrapping the timer stays off at the last slide, and the show remains there until the
    // user acts.
    if (!m_finished && !m_paused && m_current >= 0 && ahead >= 0 && ahead != m_current)
        m_slideTimer->start();
}

void ISSlideshowWindow::advance()
{
    // Resuming from a pause can start the timer while a slide is still being made; such a tick is
    // dropped, and display() starts the delay afresh.
    if (m_finished || m_current < 0 || m_wanted >= 0)
        return;
    const qint64 ahead = step(m_current, 1);
    if (ahead < 0 || ahead == m_current)
        return;
    goTo(ahead, true);
}

void ISSlideshowWindow::next()
{
    // From the slide asked for, so quick presses are not lost while it is being made.
    const qint64 from = m_wanted >= 0 ? m_wanted : m_current;
    const qint64 to = from < 0 ? -1 : step(from, 1);
    // Steps by hand do not fade, unlike those from advance().
    if (to >= 0 && to != from)
        goTo(to, false);
}

void ISSlideshowWindow::previous()
{
    const qint64 from = m_wanted >= 0 ? m_wanted : m_current;
    const qint64 to = from < 0 ? -1 : step(from, -1);
    if (to >= 0 && to != from)
        goTo(to, false);
}

void ISSlideshowWindow::togglePause()
{
    m_paused = !m_paused;
    updatePauseButton();
    // A pause stops the timer but not a job under way; resuming gives the slide its full delay
    // again.
    if (m_paused)
        m_slideTimer->stop();
    else
        restartSlideTimer();
}

void ISSlideshowWindow::setCovered(bool covered)
{
    if (covered == m_covered || m_finished)
        return;
    m_covered = covered;
    if (covered) {
        // Remembers whether the user had paused, so that uncovering resumes only a show that the
        // cover itself paused.
        m_pausedBeforeCover = m_paused;
        if (!m_paused)
            togglePause();
        hideBar();
    } else if (!m_pausedBeforeCover && m_paused) {
        togglePause();
    }
    update();
}

void ISSlideshowWindow::updatePauseButton()
{
    // The button names what a click will do: play while paused, pause while playing.
    const char *key = m_paused ? "IDS_SLIDESHOW_PLAY" : "IDS_SLIDESHOW_PAUSE";
    m_pauseButton->setIcon(
        lightIcon(this, m_paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    m_pauseButton->setToolTip(qtTrId(key));
    m_pauseButton->setAccessibleName(qtTrId(key));
}

void ISSlideshowWindow::stop()
{
    finish();
    hide();
    // Deferred, because stop() can be called from this window's own key, click or close handling,
    // which must return before the object goes.
    deleteLater();
}

void ISSlideshowWindow::finish()
{
    if (m_finished)
        return;
    // Set first, so that anything called from here on finds the show ended and a second finish()
    // does nothing.
    m_finished = true;
    m_slideTimer->stop();
    m_barTimer->stop();
    m_fade->stop();
    if (s_running == this)
        s_running = nullptr;
    // The worker asks the source for a slide; it is done before the source hears of the end.
    m_job.waitForFinished();
    m_currentImage = QImage();
    m_previousImage = QImage();
    m_aheadImage = QImage();
    // m_source is already null when the source gets this call, so the window does not use it
    // again.
    std::exchange(m_source, nullptr)->slideshowDidStop();
    if (s_runningHandler)
        s_runningHandler(false);
}

void ISSlideshowWindow::showBar()
{
    if (m_finished || m_covered)
        return;
    placeOverlays();
    m_controlBar->show();
    m_controlBar->raise();
    unsetCursor();
    // Each mouse move starts the two seconds again.
    m_barTimer->start();
}

void ISSlideshowWindow::hideBar()
{
    // The bar stays while the pointer rests on it, and is looked at again two seconds later.
    if (m_controlBar->underMouse()) {
        m_barTimer->start();
        return;
    }
    m_controlBar->hide();
    setCursor(Qt::BlankCursor);
}

void ISSlideshowWindow::placeOverlays()
{
    m_failureLabel->setGeometry(rect().adjusted(40, 40, -40, -40));
    // The size must be settled before the move uses it: a 600 x 40 bar in a 1920 x 1080 window
    // goes to (660, 1000).
    m_controlBar->adjustSize();
    m_controlBar->move((width() - m_controlBar->width()) / 2,
                       height() - m_controlBar->height() - 40);
}

void ISSlideshowWindow::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // While covered, the application's name is painted and no slide is drawn.
    if (m_covered) {
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 2.5);
        font.setWeight(QFont::Light);
        painter.setFont(font);
        painter.setPen(QColor::fromRgbF(0.9f, 0.9f, 0.9f));
        painter.drawText(rect(), Qt::AlignCenter, ISApplicationInfo::applicationName());
        return;
    }
    const double shown = isFading() ? m_fade->currentValue().toDouble() : 1.0;
    if (shown < 1.0 && !m_previousImage.isNull()) {
        // At 0.25, a pixel of 200 in both slides gives 150 + 50 = 200; drawing the new one over
        // the old in the normal way would give about 162.
        painter.setOpacity(1.0 - shown);
        drawSlide(painter, m_previousImage, rect());
        // Adding the two weighted slides keeps the brightness even throughout the fade.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
    }
    painter.setOpacity(shown);
    drawSlide(painter, m_currentImage, rect());
}

void ISSlideshowWindow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Holding Space down toggles once; held arrow keys go on stepping.
        if (!event->isAutoRepeat())
            togglePause();
        break;
    case Qt::Key_Left:
        previous();
        break;
    case Qt::Key_Right:
        next();
        break;
    case Qt::Key_Escape:
        stop();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ISSlideshowWindow::mouseMoveEvent(QMouseEvent *event)
{
    showBar();
    QWidget::mouseMoveEvent(event);
}

void ISSlideshowWindow::resizeEvent(QResizeEvent *event)
{
    // Slides are not made again for a new size; drawSlide() shrinks them when the window is
    // smaller.
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ISSlideshowWindow::closeEvent(QCloseEvent *event)
{
    // A close from the window system takes the same path as Escape, so the source still hears of
    // the end.
    stop();
    event->accept();
}

bool ISSlideshowWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        showBar();
    // The event is passed on, so the buttons still get their hover and mouse handling.
    return QWidget::eventFilter(watched, event);
}
