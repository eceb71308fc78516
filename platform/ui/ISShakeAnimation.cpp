/*
 * Moves a widget along the points of a painter path and brings it back. shake() picks what to
 * move, shakeWidget() runs one animation object per widget, and shakePath() supplies the points
 * that become its key values. The animation is found again by its object name and the resting
 * position is kept in a property of the widget, so a repeated call can pick up both.
 */
#include "platform/ui/ISShakeAnimation.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int kShakeCount = 3;
const char *const kAnimationName = "ISShakeAnimation";
// Where the widget stood when the running shake began, so that a restart does not drift.
const char *const kStartProperty = "_hf_shakeStart";

// A main window gives its central widget, which may be null; another window gives its first
// visible child that is not itself a window. A null result makes shake() answer null.
QWidget *contentWidget(QWidget *window)
{
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window))
        return mainWindow->centralWidget();
    for (QObject *child : window->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow() && widget->isVisibleTo(window))
            return widget;
    }
    return nullptr;
}

} // namespace

QPainterPath ISShakeAnimation::shakePath(const QRect &frame)
{
    const qreal x = frame.x();
    const qreal y = frame.y();
    const qreal dx = frame.width() * qreal(0.01f);
    QPainterPath path;
    path.moveTo(x, y);
    for (int i = 0; i < kShakeCount; ++i) {
        path.lineTo(x - dx, y);
        path.lineTo(x + dx, y);
    }
    path.closeSubpath();
    return path;
}

QPropertyAnimation *ISShakeAnimation::shake(QWidget *window)
{
    if (!window)
        return nullptr;
    QWidget *target = window->window();
    if (QGuiApplication::platformName() == "wayland"_L1)
        target = contentWidget(target);
    return shakeWidget(target);
}

QPropertyAnimation *ISShakeAnimation::shakeWidget(QWidget *widget)
{
    if (!widget)
        return nullptr;
    auto *animation = widget->findChild<QPropertyAnimation *>(QLatin1StringView(kAnimationName),
                                                              Qt::FindDirectChildrenOnly);
    QPoint start = widget->pos();
    if (animation) {
        // In the middle of a shake pos() is a displaced point, so the start comes from the
        // property instead.
        if (animation->state() != QAbstractAnimation::Stopped) {
            start = widget->property(kStartProperty).toPoint();
            animation->stop();
        }
    } else {
        animation = new QPropertyAnimation(widget, "pos", widget);
        animation->setObjectName(QLatin1StringView(kAnimationName));
        // Land exactly on the start, whatever rounding the steps took.
        QObject::connect(animation, &QPropertyAnimation::finished, widget,
                         [widget] { widget->move(widget->property(kStartProperty).toPoint()); });
    }
    widget->setProperty(kStartProperty, start);

    // The path's points, spread evenly over the duration.
    const QPainterPath path = shakePath(QRect(start, widget->frameGeometry().size()));
    // Eight points for a frame 400 wide at x = 100: the start, six swings between 96 and 104, and
    // the closing line. The key times then step by 1/7, about 43 ms each.
    const int count = path.elementCount();
    animation->setDuration(durationMs);
    // A reused animation still holds the keys of its last run, which may belong to another
    // position.
    animation->setKeyValues({});
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPoint point(qRound(element.x), qRound(element.y));
        animation->setKeyValueAt(qreal(i) / qreal(count - 1), point);
    }
    animation->start();
    return animation;
}
