#include "operations/ui/ISImportWaitingWindow.h"

#include "operations/ISImportController.h"
#include "operations/ui/ISWaitingBorderlessWindow.h"
#include "operations/ui/ISWaitingWindowController.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

ISImportWaitingWindow::ISImportWaitingWindow(QWidget *window) : m_window(window) {}

ISImportWaitingWindow::~ISImportWaitingWindow()
{
    closeQuestion();
}

void ISImportWaitingWindow::import(ISImportController *controller, const QList<QUrl> &items,
                                   bool isIncludeSubfolder, QWidget *window)
{
    ISImportWaitingWindow waiting(window);
    controller->import(items, isIncludeSubfolder, &waiting);
}

void ISImportWaitingWindow::startWaiting(std::function<void()> cancelAction)
{
    if (m_ended || m_controller)
        return;
    m_cancelAction = std::move(cancelAction);
    m_controller = std::make_unique<ISWaitingWindowController>();
    addProgressViews();
    m_controller->setCancelAction([this] { askToStop(); });
    // Returns once endWaiting() has ended the loop and dropped the controller.
    m_controller->startAnimation(m_window);
}

void ISImportWaitingWindow::addProgressViews()
{
    QLabel *label = m_controller->waitingLabel();
    auto *layout = qobject_cast<QBoxLayout *>(label->parentWidget()->layout());
    if (!layout)
        return;
    // Busy until the first count: the total is not known while files are still collected.
    m_progressIndicator = new QProgressBar(label->parentWidget());
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedWidth(220);
    auto *stopButn = new QPushButton(qtTrId("IDS_STOP"), label->parentWidget());
    stopButn->setObjectName(u"stopButn"_s);
    stopButn->setAutoDefault(false);
    QObject::connect(stopButn, &QPushButton::clicked, m_controller.get(), [this] { askToStop(); });
    layout->addWidget(m_progressIndicator, 0, Qt::AlignHCenter);
    layout->addWidget(stopButn, 0, Qt::AlignHCenter);
    // The window was sized for the spinner and label alone.
    QWidget *background = label->parentWidget();
    background->updateGeometry();
    ISWaitingBorderlessWindow *window = m_controller->window();
    window->layout()->invalidate();
    window->setFixedSize(window->sizeHint());
}

void ISImportWaitingWindow::setProgress(qint64 done, qint64 total)
{
    if (!m_controller || total <= 0)
        return;
    done = std::clamp<qint64>(done, 0, total);
    m_controller->waitingLabel()->setText(
        qtTrId("IDS_IMPORT_PROGRESS", int(std::min<qint64>(total, INT_MAX))).arg(done));
    if (!m_progressIndicator)
        return;
    // The bar counts in int; an enormous import is shown in proportion.
    const qint64 scale = total / INT_MAX + 1;
    m_progressIndicator->setRange(0, int(total / scale));
    m_progressIndicator->setValue(int(done / scale));
}

void ISImportWaitingWindow::askToStop()
{
    if (!m_controller || !m_cancelAction)
        return;
    if (m_question) {
        m_question->raise();
        m_question->activateWindow();
        return;
    }
    auto *question =
        new QMessageBox(QMessageBox::Question, QString(), qtTrId("IDS_IMPORT_STOP_QUESTION"),
                        QMessageBox::NoButton, m_controller->window());
    question->setObjectName(u"stopQuestion"_s);
    question->setInformativeText(qtTrId("IDS_IMPORT_STOP_INFORM"));
    QPushButton *stop = question->addButton(qtTrId("IDS_STOP"), QMessageBox::DestructiveRole);
    stop->setObjectName(u"stopImportButton"_s);
    QPushButton *goOn = question->addButton(qtTrId("IDS_IMPORT_CONTINUE"), QMessageBox::RejectRole);
    goOn->setObjectName(u"continueImportButton"_s);
    // Going on loses nothing: it is what Return and Escape do.
    question->setDefaultButton(goOn);
    question->setEscapeButton(goOn);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    // Ended without a click on Stop (done() when the import ends or the vault locks): go on.
    QObject::connect(question, &QMessageBox::finished, m_controller.get(), [this, question, stop] {
        m_question = nullptr; // deleted later; a new Stop asks again
        if (question->clickedButton() != stop)
            return;
        // A copy: the action may end the wait and drop it.
        const std::function<void()> action = m_cancelAction;
        if (action)
            action();
    });
    m_question = question;
    question->open();
}

void ISImportWaitingWindow::closeQuestion()
{
    if (QMessageBox *question = m_question)
        question->done(0);
    m_question = nullptr;
}

void ISImportWaitingWindow::endWaiting()
{
    m_ended = true;
    // The question has nothing left to stop; it must not outlive the wait either.
    closeQuestion();
    m_cancelAction = {};
    if (!m_controller)
        return;
    m_controller->setCancelAction({});
    m_controller->endAnimation();
    // Dropping the controller inside its own loop is safe; startAnimation() then returns.
    m_controller.reset();
    m_progressIndicator = nullptr;
}
