#pragma once

#include "operations/ISLibraryInfo.h"

#include <QThreadPool>
#include <QWidget>

class MMSpinnerView;
class QLabel;
class QListWidget;
class QTimer;

// The content of the library information popover: the number of photos and their total size,
// and one row per file type (icon, name, "<size> <count> <photo|photos>"), or the empty text.
// The statistics are gathered on an operation queue of its own, in a child store context, each
// time startGatherLibrary is called; a spinner turns meanwhile.
//
// Lives with its popover; going away cancels pending work and waits for a running gathering.
// Main thread only.
class ISLibraryInformationViewController : public QWidget
{
    Q_OBJECT

public:
    explicit ISLibraryInformationViewController(QWidget *parent = nullptr);
    ~ISLibraryInformationViewController() override;

    // The popover has appeared: spinner on, results hidden, one gathering queued.
    void startGatherLibrary();
    // The popover is about to close: pending work is cancelled, a running gathering waited for
    // (its result is dropped), the spinner's timer stopped.
    void close();
    // The popover has closed: pending work is cancelled and waited for.
    void finishGatherLibrary();

    bool isGathering() const;
    // The last result shown.
    const ISLibraryInfo &libraryInfo() const { return m_libraryInfo; }

    QListWidget *infoCollectionView() const { return m_infoCollectionView; }
    QLabel *totalFilesField() const { return m_totalFilesField; }
    QLabel *totalSizeField() const { return m_totalSizeField; }
    QLabel *emptyField() const { return m_emptyField; }
    MMSpinnerView *waitingIndicator() const { return m_waitingIndicator; }
    QTimer *animationTimer() const { return m_animationTimer; }

    static constexpr int kTypeIdentifierRole = Qt::UserRole;
    static constexpr int kNameRole = Qt::UserRole + 1;
    static constexpr int kDescriptionRole = Qt::UserRole + 2;

private:
    void gatheringFinished(const ISLibraryInfo &info, quint64 generation);
    void cancelAndWait();

    QListWidget *m_infoCollectionView = nullptr;
    QLabel *m_totalFilesField = nullptr;
    QLabel *m_totalSizeField = nullptr;
    QLabel *m_emptyField = nullptr;
    MMSpinnerView *m_waitingIndicator = nullptr;
    QTimer *m_animationTimer = nullptr;
    QThreadPool m_libraryOperationQueue;
    ISLibraryInfo m_libraryInfo;
    // A result of an older generation (before a close) is dropped.
    quint64 m_generation = 0;
};
