/*
 * Runs a modal progress sheet that tells its owner once that it has ended. The stop button,
 * endSheet() and QDialog's own reject path all arrive at done(), where m_ended lets the first call
 * through to the handler. After that beginSheet() does nothing, so a further run needs a new
 * object.
 */
#include "operations/ui/ISProgressWindowController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

ISProgressWindowController::ISProgressWindowController(QWidget *parent) : QDialog(parent, Qt::Sheet)
{
    setObjectName(u"ISProgressWindowController"_s);
    setWindowModality(Qt::WindowModal);

    m_descField = new QLabel(qtTrId("IDS_PROCESSING"), this);
    m_descField->setObjectName(u"descField"_s);
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setRange(0, kBarRange);
    m_progressIndicator->setValue(0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMinimumWidth(320);
    m_stopButn = new QPushButton(qtTrId("IDS_STOP"), this);
    m_stopButn->setObjectName(u"stopButn"_s);
    // Enter must not press Stop by accident, which an auto-default button in a dialog would allow.
    m_stopButn->setAutoDefault(false);
    connect(m_stopButn, &QPushButton::clicked, this, &ISProgressWindowController::cancel);

    auto *row = new QHBoxLayout;
    row->addWidget(m_progressIndicator, 1);
    row->addWidget(m_stopButn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_descField);
    layout->addLayout(row);
}

void ISProgressWindowController::beginSheet(QWidget *window)
{
    if (m_ended)
        return;
    // setParent() hides the widget and would reset its window flags, so the flags are passed along
    // and show() follows below.
    if (window && parentWidget() != window)
        setParent(window, windowFlags());
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    adjustSize();
    show();
    // Placed once shown, when the frame around it is known.
    if (window) {
        const QRect frame = window->window()->frameGeometry();
        const QSize own = frameGeometry().size();
        move(frame.x() + (frame.width() - own.width()) / 2,
             frame.y() + (frame.height() - own.height()) / 2);
    }
    raise();
}

void ISProgressWindowController::endSheet(int returnCode)
{
    done(returnCode);
}

void ISProgressWindowController::cancel()
{
    endSheet(0);
}

void ISProgressWindowController::setEndHandler(std::function<void(int)> handler)
{
    m_endHandler = std::move(handler);
}

void ISProgressWindowController::done(int returnCode)
{
    if (m_ended) {
        hide();
        return;
    }
    // Set before QDialog::done(), which emits finished(): a slot that ends the sheet again lands
    // in the branch above and cannot call the handler twice.
    m_ended = true;
    QDialog::done(returnCode);
    // A copy: the handler may drop this sheet.
    const std::function<void(int)> handler = m_endHandler;
    if (handler)
        handler(returnCode);
}

void ISProgressWindowController::setProgress(double fraction, const QString &)
{
    // NaN and infinity become 0, since clamp would let NaN through to lround. A fraction of 0.4567
    // sets the bar to 457 of 1000, and progress() then returns 0.457.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    m_progressIndicator->setValue(int(std::lround(clamped * kBarRange)));
    m_progressIndicator->repaint();
}

double ISProgressWindowController::progress() const
{
    return double(m_progressIndicator->value()) / kBarRange;
}
