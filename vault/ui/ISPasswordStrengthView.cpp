/*
 * Estimates a password's strength and shows it as a coloured bar with a line of text beneath, both
 * refreshed by one setter that the constructor also runs.
 */
#include "vault/ui/ISPasswordStrengthView.h"

#include "platform/ISPasswordStrength.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ISPasswordStrengthView::ISPasswordStrengthView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"passwordStrengthView"_s);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(u"strengthBar"_s);
    m_bar->setRange(0, ISPasswordStrength::VeryStrong + 1);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    m_field = new QLabel(this);
    m_field->setObjectName(u"strengthField"_s);
    m_field->setTextFormat(Qt::PlainText);
    m_field->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_bar);
    layout->addWidget(m_field);
    // The empty password takes the ordinary path, so both widgets must exist by now.
    setPassword(QString());
}

ISPasswordStrengthView::~ISPasswordStrengthView() = default;

void ISPasswordStrengthView::setPassword(const QString &password)
{
    const ISPasswordStrength::Estimate estimate =
        ISPasswordStrength::estimate(password, m_knownWords);
    // The +1 keeps 0 for an empty password: level 0 fills one step and VeryStrong reaches the
    // maximum.
    m_bar->setValue(password.isEmpty() ? 0 : estimate.level + 1);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, ISPasswordStrength::colour(estimate.level));
    m_bar->setPalette(palette);
    m_field->setText(estimate.text);
}
