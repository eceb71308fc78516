/*
 * Turns catalogue values into sealed blobs and back, and keeps a bounded record of those that fail
 * to open. Writing goes through place() and sealed(), with the key passed in by the caller;
 * reading goes through openAll(), which fetches the key once for a whole batch. Failures may be
 * reported from several pool threads at once, so their list and count share one mutex.
 */
#include "catalogue/ISCatalogueSeal.h"

#include "catalogue/ISCatalogueLog.h"
#include "catalogue/ISEntityDescription.h"
#include "catalogue/ISManagedObject.h"
#include "vault/ISMediaKey.h"

#include <QMutex>
#include <QThreadPool>
#include <QtConcurrentMap>
#include <QtDebug>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kKeptFailures = 100;
// Fewer blobs than this open on the calling thread: a pool's start, and its threads taken from
// other work, cost more.
constexpr qsizetype kParallelFrom = 1024;

// Guards both the list and the count below.
QMutex g_failuresMutex;
QStringList g_failures;
qint64 g_failureCount = 0;

} // namespace

bool ISCatalogueSeal::sealsValues()
{
    return ISMediaKey::isVaultKeyRequired();
}

std::optional<ISSecretBytes> ISCatalogueSeal::key()
{
    return ISMediaKey::subkey(ISMediaKey::Purpose::Catalogue);
}

ISSealedValue::Place ISCatalogueSeal::place(const ISManagedObject &record, int index)
{
    const ISEntityDescription &entity = record.entity();
    // The identifier is read at the time of the call, so it must already be set on the record.
    return {entity.name(), entity.attributes().at(index).name, record.stringAt(0)};
}

std::optional<QVariant> ISCatalogueSeal::sealed(const QVariant &value,
                                                const ISSealedValue::Place &place,
                                                const std::optional<ISSecretBytes> &key)
{
    // Null is answered before the key is checked, so unset values can be stored even while the
    // vault is locked.
    if (value.isNull())
        return QVariant();
    if (!key)
        return std::nullopt;
    const std::optional<QByteArray> blob =
        ISSealedValue::seal(value.toString(), place, key->view());
    if (!blob)
        return std::nullopt;
    return QVariant(*blob);
}

void ISCatalogueSeal::openAll(QList<Opening> *openings)
{
    if (openings->isEmpty())
        return;
    // The qualified name is required: the constant being declared already hides the member
    // function in its own initialiser.
    const std::optional<ISSecretBytes> key = ISCatalogueSeal::key();
    if (!key) {
        // Not damage: nothing before an unlock needs these values.
        qCWarning(lcCatalogue,
                  "ISCatalogueSeal: %lld sealed values read while the vault is locked stay unset",
                  qlonglong(openings->size()));
        return;
    }
    // Each call writes only its own element and shares the key read-only, so calls can run in
    // parallel.
    auto open = [&key](Opening &opening) {
        QString error;
        opening.text = ISSealedValue::open(opening.blob, opening.place, key->view(), &error);
        if (!opening.text)
            reportFailure(opening.place, error);
    };
    // A pool of its own: the callers often run on the global pool themselves (a load's batches),
    // and waiting there for work queued behind them would wait for ever.
    static QThreadPool pool;
    // 1023 blobs open in a plain loop, 1024 go to the pool; both ways return only when every blob
    // has been tried.
    if (openings->size() < kParallelFrom)
        std::for_each(openings->begin(), openings->end(), open);
    else
        QtConcurrent::blockingMap(&pool, *openings, open);
}

void ISCatalogueSeal::reportFailure(const ISSealedValue::Place &place, const QString &reason)
{
    const QString line =
        u"%1.%2 of record %3: %4"_s.arg(place.table, place.column, place.recordID, reason);
    qCWarning(lcCatalogue,
              "ISCatalogueSeal: a sealed value does not open, the record shows it unset (%s)",
              qPrintable(line));
    QMutexLocker locker(&g_failuresMutex);
    ++g_failureCount;
    g_failures.append(line);
    // Only the list is trimmed: after 101 failures it holds the last 100 while the count says 101.
    if (g_failures.size() > kKeptFailures)
        g_failures.removeFirst();
}

QStringList ISCatalogueSeal::failures()
{
    QMutexLocker locker(&g_failuresMutex);
    return g_failures;
}

qint64 ISCatalogueSeal::failureCount()
{
    QMutexLocker locker(&g_failuresMutex);
    return g_failureCount;
}

void ISCatalogueSeal::clearFailures()
{
    QMutexLocker locker(&g_failuresMutex);
    g_failures.clear();
    g_failureCount = 0;
}
