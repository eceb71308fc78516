#pragma once

#include "catalogue/ISMediaObject.h"
#include "operations/ISBatchProcessController.h"
#include "vault/ui/ISPasswordController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

// The batch operations a screen runs on its photos: export and mail behind the password when the
// security level asks for it, then every operation under its progress sheet on the screen's
// window. Each running operation is held until its end callback, which is handed to `ended`,
// and dropped after it; an export whose folder panel was dismissed is dropped then, since no
// callback follows.
//
// The screen owns it (as its Qt parent) and is the widget whose window the sheets open on.
// Main thread only.
class ISBatchRequests : public QObject,
                        public ISPasswordControllerDelegate,
                        public ISBatchProcessControllerDelegate
{
    Q_OBJECT

public:
    using Ended =
        std::function<void(int operation, const ISBatchProcessed &processed, bool cancelled)>;
    using Items = std::function<QStringList()>;

    ISBatchRequests(QWidget *screen, Ended ended);
    ~ISBatchRequests() override;

    // Export or mail: asks for the password first when the security level wants it (a request
    // still open is replaced). `items` is read when the operation starts, so that the photos
    // chosen then are the ones that go; nothing runs when it answers none.
    void request(int operation, Items items);
    // Runs the operation now, under its progress sheet, or without one (withSheet false).
    void start(const QStringList &mediaIDs, int operation, bool withSheet = true);
    void start(const QList<ISMediaObject> &mediaItems, int operation);

    // While the password is asked.
    ISPasswordController *passwordController() const { return m_passwordController; }
    const QList<ISBatchProcessController *> &controllers() const { return m_controllers; }

    // The vault is locking: the password request ends as cancelled, and an export still waiting
    // for its folder ends (it has written nothing). Operations already running go on.
    void endWaiting();

    // ISPasswordControllerDelegate
    void passwordCorrect(ISPasswordController *controller) override;
    void passwordCancel(ISPasswordController *controller) override;
    // ISBatchProcessControllerDelegate
    void processFinished(ISBatchProcessController *controller, int operation,
                         const ISBatchProcessed &processed) override;
    void processCanceled(ISBatchProcessController *controller, int operation,
                         const ISBatchProcessed &processed) override;

signals:
    // An operation started or was dropped: controllers() changed.
    void runningChanged();

private:
    ISBatchProcessController *newController();
    void dropController(ISBatchProcessController *controller);
    void dropPasswordController(ISPasswordController *controller);

    QWidget *m_screen;
    Ended m_ended;
    QPointer<ISPasswordController> m_passwordController;
    int m_requestedOperation = -1;
    Items m_requestedItems;
    QList<ISBatchProcessController *> m_controllers;
};
