/*
 * Gathers the library's statistics on a worker thread and turns them into widgets on the main
 * thread. startGatherLibrary() switches to the spinner and queues a job; the job reads the store
 * and posts its result back to gatheringFinished(), which replaces the spinner with rows and
 * totals or with the empty text. close() raises m_generation, so a result still waiting in the
 * event queue no longer matches and is ignored. The animation timer also serves as the busy flag.
 */
#include "operations/ui/ISLibraryInformationViewController.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/MMUtility.h"
#include "platform/ui/MMSpinnerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace {
// Integer division gives 83 milliseconds.
constexpr int kTurnInterval = 1000 / 12; // a twelfth of a second
constexpr int kIconSize = 32;
} // namespace

ISLibraryInformationViewController::ISLibraryInformationViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ISLibraryInformationViewController"_s);

    m_totalFilesField = new QLabel(this);
    m_totalFilesField->setObjectName(u"totalFilesField"_s);
    m_totalSizeField = new QLabel(this);
    m_totalSizeField->setObjectName(u"totalSizeField"_s);
    m_totalSizeField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_infoCollectionView = new QListWidget(this);
    m_infoCollectionView->setObjectName(u"infoCollectionView"_s);
    m_infoCollectionView->setIconSize(QSize(kIconSize, kIconSize));
    m_infoCollectionView->setSelectionMode(QAbstractItemView::NoSelection);
    m_infoCollectionView->setFocusPolicy(Qt::NoFocus);
    m_infoCollectionView->setFrameShape(QFrame::NoFrame);
    m_infoCollectionView->viewport()->setAutoFillBackground(false);
    m_infoCollectionView->setStyleSheet(u"QListWidget { background: transparent; }"_s);

    m_emptyField = new QLabel(qtTrId("IDS_EMPTY"), this);
    m_emptyField->setObjectName(u"emptyField"_s);
    m_emptyField->setAlignment(Qt::AlignCenter);
    m_emptyField->setWordWrap(true);

    m_waitingIndicator = new MMSpinnerView(this);
    m_waitingIndicator->setObjectName(u"waitingIndicator"_s);
    m_waitingIndicator->setEnabled(false);

    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(kTurnInterval);
    connect(m_animationTimer, &QTimer::timeout, m_waitingIndicator, &MMSpinnerView::advance);

    auto *header = new QHBoxLayout;
    header->addWidget(m_totalFilesField, 1);
    header->addWidget(m_totalSizeField);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    // The list, the empty text and the spinner have equal stretch below the header. A hidden
    // widget takes no room in a layout, so whichever one is shown alone gets the whole area.
    layout->addWidget(m_infoCollectionView, 1);
    layout->addWidget(m_emptyField, 1);
    layout->addWidget(m_waitingIndicator, 1, Qt::AlignCenter);
    setMinimumSize(280, 220);

    m_totalFilesField->hide();
    m_totalSizeField->hide();
    m_emptyField->hide();
}

ISLibraryInformationViewController::~ISLibraryInformationViewController()
{
    close();
}

void ISLibraryInformationViewController::startGatherLibrary()
{
    m_animationTimer->start();
    m_waitingIndicator->show();
    m_infoCollectionView->hide();
    m_totalFilesField->hide();
    m_totalSizeField->hide();
    m_emptyField->hide();

    // Read on the main thread and copied into the job, so the worker does not touch m_generation
    // and no lock is needed.
    const quint64 generation = m_generation;
    // The queue is waited for before this object goes, so the post always finds it alive.
    (void)QtConcurrent::run(&m_libraryOperationQueue, [this, generation] {
        ISLibraryInfo info;
        {
            // The inner block destroys the context on the worker thread that obtained it, before
            // the result is posted. What crosses the threads is a copy of the info.
            const std::unique_ptr<ISManagedObjectContext> context =
                ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
            info = ISLibraryInfo::gather(context.get());
        }
        QMetaObject::invokeMethod(
            this, [this, info, generation] { gatheringFinished(info, generation); },
            Qt::QueuedConnection);
    });
}

// A job started at generation 0 may have posted its result just before this call. Raising the
// generation to 1 makes gatheringFinished() compare 0 with 1 and return.
void ISLibraryInformationViewController::close()
{
    cancelAndWait();
    ++m_generation;
    m_animationTimer->stop();
}

// Unlike close(), this leaves the generation and the timer alone, so a result already posted would
// still be shown.
void ISLibraryInformationViewController::finishGatherLibrary()
{
    cancelAndWait();
}

bool ISLibraryInformationViewController::isGathering() const
{
    return m_animationTimer->isActive();
}

// clear() drops jobs that have not started; waitForDone() blocks the caller until a running one
// returns. The job's post is queued and does not wait for the main thread, so it cannot deadlock
// with this wait.
void ISLibraryInformationViewController::cancelAndWait()
{
    m_libraryOperationQueue.clear();
    m_libraryOperationQueue.waitForDone();
}

void ISLibraryInformationViewController::gatheringFinished(const ISLibraryInfo &info,
                                                           quint64 generation)
{
    if (generation != m_generation)
        return;
    m_waitingIndicator->hide();
    m_animationTimer->stop();
    m_libraryInfo = info;
    // The list and the totals were hidden when the gathering started and simply stay hidden here.
    if (info.fileCount() < 1) {
        m_emptyField->show();
        return;
    }
    // Rows of an earlier gathering are still in the list, so without this they would appear twice.
    m_infoCollectionView->clear();
    for (const ISLibraryTypeInfo &typeInfo : info.typeInfos()) {
        ISLibraryTypeInfo shown = typeInfo;
        // The icon goes into a local copy; m_libraryInfo keeps the info as it was gathered.
        shown.setInfoImage(ISLibraryTypeInfo::infoImage(typeInfo.typeIdentifier()));
        auto *item = new QListWidgetItem(m_infoCollectionView);
        item->setIcon(QPixmap::fromImage(shown.infoImage()));
        item->setText(shown.infoName() + u'\n' + shown.infoDesc());
        item->setData(kTypeIdentifierRole, shown.typeIdentifier());
        item->setData(kNameRole, shown.infoName());
        item->setData(kDescriptionRole, shown.infoDesc());
    }
    m_infoCollectionView->show();
    m_totalFilesField->setText(ISMediaObject::photoCountText(info.fileCount()));
    m_totalFilesField->show();
    m_totalSizeField->setText(MMUtility::localizedFileSize(info.fileTotalSize()));
    m_totalSizeField->show();
}
