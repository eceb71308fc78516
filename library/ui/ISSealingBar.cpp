/*
 * Shows a sealer's progress as one line of text and lets the user pause or resume it. The sealer's
 * progressChanged signal drives the text, the button's caption and the bar's visibility together,
 * and its finished signal hides the bar. Each of these changes of visibility goes through
 * setShown(), which announces it.
 */
#include "library/ui/ISSealingBar.h"

#include "operations/ISVaultSealer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <climits>

using namespace Qt::StringLiterals;

ISSealingBar::ISSealingBar(ISVaultSealer *sealer, QWidget *parent)
    : QWidget(parent), m_sealer(sealer), m_sealingField(new QLabel(this)),
      m_pauseButton(new QPushButton(qtTrId("IDS_SEALING_PAUSE"), this))
{
    setObjectName(u"sealingBar"_s);
    m_sealingField->setObjectName(u"sealingField"_s);
    m_pauseButton->setObjectName(u"pauseButton"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(m_sealingField, 1);
    layout->addWidget(m_pauseButton);
    connect(m_pauseButton, &QPushButton::clicked, this, [this] {
        if (m_sealer->isPaused())
            m_sealer->resume();
        else
            m_sealer->pause();
        m_pauseButton->setText(
            qtTrId(m_sealer->isPaused() ? "IDS_SEALING_RESUME" : "IDS_SEALING_PAUSE"));
    });
    connect(sealer, &ISVaultSealer::progressChanged, this, &ISSealingBar::update);
    connect(sealer, &ISVaultSealer::finished, this, [this] { setShown(false); });
    // Starts hidden without emitting visibilityChanged; being hidden explicitly, the bar does not
    // appear when its parent is shown.
    QWidget::hide();
}

void ISSealingBar::update(qint64 done, qint64 total)
{
    // The count that selects the plural form is an int, so a larger total is clamped to INT_MAX.
    m_sealingField->setText(
        qtTrId("IDS_SEALING_PROGRESS", int(std::min<qint64>(total, INT_MAX))).arg(done));
    m_pauseButton->setText(
        qtTrId(m_sealer->isPaused() ? "IDS_SEALING_RESUME" : "IDS_SEALING_PAUSE"));
    // Nothing to say for a vault that has no older photo.
    setShown(m_sealer->isRunning() && total > 0 && done < total);
}

void ISSealingBar::setShown(bool shown)
{
    // Compares against the parent, so a bar inside a hidden library still reports its own state
    // and repeated progress emits nothing.
    if (shown == isVisibleTo(parentWidget()))
        return;
    setVisible(shown);
    emit visibilityChanged();
}
