/*
 * Keeps a position in [0, 1) and paints it as a ring of fading spokes. Both ways of turning, the
 * owner's calls and the timer through advance(), end in setValue(), which repaints only on a
 * change. step() turns the position into the leading spoke for advance() and paintEvent().
 */
#include "platform/ui/MMSpinnerView.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

MMSpinnerView::MMSpinnerView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void MMSpinnerView::setValue(double value)
{
    // fmod keeps the sign, so -0.25 stays -0.25 here and is lifted to 0.75 below.
    double wrapped = std::isfinite(value) ? std::fmod(value, 1.0) : 0.0;
    if (wrapped < 0)
        wrapped += 1.0;
    if (wrapped == m_value)
        return;
    m_value = wrapped;
    update();
}

int MMSpinnerView::step() const
{
    // Rounding can reach 12: 0.97 gives 11.64, then 12, which the remainder turns into 0.
    return int(std::lround(m_value * kSteps)) % kSteps;
}

void MMSpinnerView::advance()
{
    // From the step rather than by adding 1/12, so that rounding never drifts.
    setValue(double((step() + 1) % kSteps) / kSteps);
}

void MMSpinnerView::setSpinning(bool spinning)
{
    if (!m_timer) {
        // It comes and goes beside a button: its place stays, so that nothing moves.
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
        m_timer = new QTimer(this);
        // Whole milliseconds: 1000 / 12 gives 83.
        m_timer->setInterval(1000 / kSteps);
        connect(m_timer, &QTimer::timeout, this, &MMSpinnerView::advance);
    }
    if (spinning)
        m_timer->start();
    else
        m_timer->stop();
    setVisible(spinning);
}

bool MMSpinnerView::isSpinning() const
{
    return m_timer && m_timer->isActive();
}

QSize MMSpinnerView::sizeHint() const
{
    return {32, 32};
}

void MMSpinnerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(Qt::white, qMax<qreal>(1.5, side / 12), Qt::SolidLine, Qt::RoundCap);
    const int lead = step();
    // With spoke 2 leading, spoke 1 is 1 behind and spoke 3 is 11 behind; alpha falls from 1.0 to
    // 0.25 over that range.
    for (int i = 0; i < kSteps; ++i) {
        // The leading spoke is brightest; those behind it fade out.
        const int behind = (lead - i + kSteps) % kSteps;
        QColor colour(Qt::white);
        colour.setAlphaF(1.0 - 0.75 * behind / (kSteps - 1));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / kSteps);
        // Negative y is up, so spoke 0 points up and the later ones follow clockwise.
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
        painter.restore();
    }
}
