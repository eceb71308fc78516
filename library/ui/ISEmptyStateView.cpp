/*
 * Lays a centred column of title, detail, button and warning over the parent widget and keeps it
 * at the parent's size. The constructor builds the widgets once; setMessage() and setWarning()
 * then change only texts and visibility. An event filter on the parent follows its resizes, and
 * showEvent() refits the view when it is shown.
 */
#include "library/ui/ISEmptyStateView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ISEmptyStateView::ISEmptyStateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"emptyStateView"_s);
    // Drops belong to the grid underneath.
    setAcceptDrops(false);
    // It covers its parent (the grid's viewport) whatever size that takes.
    if (parent)
        parent->installEventFilter(this);

    m_title = new QLabel(this);
    m_title->setObjectName(u"titleField"_s);
    m_title->setAlignment(Qt::AlignCenter);
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_title->setFont(big);
    m_detail = new QLabel(this);
    m_detail->setObjectName(u"detailField"_s);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_warning = new QLabel(this);
    m_warning->setObjectName(u"warningField"_s);
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->setWordWrap(true);
    m_warning->hide();
    m_import = new QPushButton(qtTrId("IDS_IMPORT_MEIDA"), this);
    m_import->setObjectName(u"importButn"_s);
    // Signal to signal: the view starts no import itself, it only passes the click on.
    connect(m_import, &QPushButton::clicked, this, &ISEmptyStateView::importRequested);

    for (QLabel *label : {m_title, m_detail, m_warning}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgbF(0.75f, 0.75f, 0.75f));
        label->setPalette(palette);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A search text is shown as typed, never read as markup.
        label->setTextFormat(Qt::PlainText);
    }

    auto *layout = new QVBoxLayout(this);
    // This stretch and the equal one at the end share the spare height, which keeps the column in
    // the middle as lines are shown or hidden.
    layout->addStretch(1);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addSpacing(12);
    layout->addWidget(m_import, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(m_warning);
    layout->addStretch(1);
}

void ISEmptyStateView::setMessage(const QString &title, const QString &detail, bool showImport)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_detail->setText(detail);
    m_import->setVisible(showImport);
}

void ISEmptyStateView::setWarning(const QString &warning)
{
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());
}

bool ISEmptyStateView::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event goes on to the base class, so the parent still handles its own
    // resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fillParent();
    return QWidget::eventFilter(watched, event);
}

void ISEmptyStateView::showEvent(QShowEvent *event)
{
    // The viewport moves its children when it scrolls, hidden ones too.
    fillParent();
    QWidget::showEvent(event);
}

void ISEmptyStateView::fillParent()
{
    // parent->rect() starts at (0, 0) in the parent's coordinates, so this also undoes an offset
    // left by scrolling, not just a wrong size.
    if (const QWidget *parent = parentWidget())
        setGeometry(parent->rect());
}
