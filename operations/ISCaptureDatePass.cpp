/*
 * Fills in missing capture dates in the background. start() queues a body on a one-thread pool; it
 * lists the undated photos, then runs readDates() on one batch after another in a child context.
 * After each saved batch it posts batchDone() to the object's own thread, which saves the main
 * context and announces the dates, and at the end passDone(). The stop flag is shared with the
 * body, while m_running and m_generation are touched only outside it.
 */
#include "operations/ISCaptureDatePass.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "operations/ISOperationsLog.h"
#include "operations/ISVaultActivity.h"
#include "platform/ISCaptureDate.h"
#include "vault/ISMediaCipher.h"

#include <QtDebug>

using namespace Qt::StringLiterals;

ISCaptureDatePass::ISCaptureDatePass(QObject *parent) : QObject(parent)
{
    // With one thread, a pass started right after cancel() waits until the stopped one has ended,
    // so two passes never read the same photos at once.
    m_pool.setMaxThreadCount(1);
}

ISCaptureDatePass::~ISCaptureDatePass()
{
    // The body uses `this`, so it must have ended before the members go.
    cancel();
    m_pool.waitForDone();
}

void ISCaptureDatePass::start()
{
    if (m_running)
        return;
    m_running = true;
    // Each pass gets a flag of its own, so a new start() cannot revive a pass that was told to
    // stop.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelled = cancelled;
    const quint64 generation = ++m_generation;
    m_pool.start([this, cancelled, generation] {
        const ISVaultActivity::Scope activity;
        std::unique_ptr<ISManagedObjectContext> context =
            ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
        QStringList ids;
        if (context && !undatedIDs(context.get(), &ids))
            qCWarning(lcOperations,
                      "ISCaptureDatePass: the photos without a date could not be read");
        // With 70 ids the batches hold 32, 32 and 6, as mid() stops at the end of the list.
        for (qsizetype first = 0; first < ids.size() && !cancelled->load(); first += kBatchSize) {
            QHash<QString, QString> found;
            if (!readDates(context.get(), ids.mid(first, kBatchSize), *cancelled, &found))
                break;
            // After the data center's merge of that save, which was posted first.
            QMetaObject::invokeMethod(
                this, [this, found] { batchDone(found); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, generation] { passDone(generation); }, Qt::QueuedConnection);
    });
}

void ISCaptureDatePass::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    // The body holds its own reference to the flag, so it still sees the stop.
    m_cancelled.reset();
    m_running = false;
}

bool ISCaptureDatePass::undatedIDs(ISManagedObjectContext *context, QStringList *fileIDs)
{
    fileIDs->clear();
    return context->enumerateFetchRequest(
        {ISPhotoFile::entityName(), ISPredicate::equal(u"fileCaptureDate"_s, QVariant()), 0, false},
        [fileIDs](const ISManagedObject &record) {
            fileIDs->append(record.value(u"fileID"_s).toString());
            return true;
        });
}

bool ISCaptureDatePass::readDates(ISManagedObjectContext *context, const QStringList &fileIDs,
                                  const std::atomic<bool> &cancelled,
                                  QHash<QString, QString> *found)
{
    // The null date is tested again because the ids were listed when the pass began and a record
    // may have changed since.
    const auto records =
        context->executeFetchRequest({ISPhotoFile::entityName(),
                                      ISPredicate::in(u"fileID"_s, fileIDs) &&
                                          ISPredicate::equal(u"fileCaptureDate"_s, QVariant()),
                                      0});
    if (!records)
        return false;
    for (ISManagedObject *object : *records) {
        if (cancelled.load())
            break;
        auto *record = static_cast<ISPhotoFile *>(object);
        // A file that cannot be read now keeps its null date, for the next pass.
        const std::optional<QByteArray> bytes = ISMediaObject::photoObject(*record).payloadData();
        if (!bytes || cancelled.load())
            continue;
        const QString text = ISCaptureDate::toText(ISCaptureDate::read(*bytes));
        record->setFileCaptureDate(text);
        if (!text.isEmpty())
            found->insert(record->fileID(), text);
    }
    // Also reached after a stop, so dates already set in this batch are kept.
    if (context->hasChanges() && !context->save()) {
        qCWarning(lcOperations, "ISCaptureDatePass: the dates read could not be saved");
        return false;
    }
    return true;
}

void ISCaptureDatePass::batchDone(const QHash<QString, QString> &dates)
{
    ISManagedObjectContext *main = ISDataCenter::sharedISDataCenter()->mainManagedObjectContext();
    if (main && main->hasChanges() && !main->save()) {
        qCWarning(lcOperations, "ISCaptureDatePass: the dates read could not be saved");
        return;
    }
    if (!dates.isEmpty())
        emit datesFound(dates);
}

void ISCaptureDatePass::passDone(quint64 generation)
{
    // After cancel() and a new start(), pass 1 ends while m_generation is 2; its late call must
    // not clear m_running for pass 2.
    if (generation != m_generation)
        return;
    m_running = false;
    emit finished();
}
