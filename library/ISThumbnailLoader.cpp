#include "library/ISThumbnailLoader.h"

#include "library/ISMediaRoles.h"

#include <QRunnable>
#include <QThread>

#include <algorithm>

namespace {

// Every item of the library could be shown at 100,000 rows: enough for several screens of the
// largest cells, a small part of what the items themselves take.
constexpr qint64 defaultCacheLimit = 64 * 1024 * 1024;
// A failed decode is remembered too, so that it is not retried on every scroll; it costs
// little but must count, or the cache would grow without bound.
constexpr qint64 invalidEntryCost = 256;

// A screen of cells wants a few dozen decodes at once: half the cores, between four and eight.
int defaultMaximumJobs()
{
    return std::clamp(QThread::idealThreadCount() / 2, 4, 8);
}

} // namespace

ISThumbnailLoader::ISThumbnailLoader(QObject *parent)
    : QObject(parent), m_decode(&ISThumbnailLoader::defaultDecode),
      m_maximumJobs(defaultMaximumJobs()), m_cache(defaultCacheLimit)
{
    m_pool.setMaxThreadCount(m_maximumJobs);
}

ISThumbnailLoader::~ISThumbnailLoader()
{
    // The decodes in flight post back to this object; wait for them while it is still whole.
    m_queue.clear();
    m_pool.clear();
    m_pool.waitForDone();
}

QImage ISThumbnailLoader::defaultDecode(const ISMediaObject &item, const QSize &size)
{
    return item.thumbnailImage(size);
}

void ISThumbnailLoader::setDecodeFunction(DecodeFunction decode)
{
    m_decode = decode ? std::move(decode) : DecodeFunction(&ISThumbnailLoader::defaultDecode);
}

void ISThumbnailLoader::setMaximumJobs(int jobs)
{
    m_maximumJobs = std::max(1, jobs);
    m_pool.setMaxThreadCount(m_maximumJobs);
    startJobs();
}

void ISThumbnailLoader::setCacheLimit(qint64 bytes)
{
    m_cache.setMaxCost(std::max<qint64>(0, bytes));
}

ISThumbnailLoader::Key ISThumbnailLoader::keyOf(const ISMediaObject &item)
{
    return {item.imageUID(), item.imageVersion()};
}

ISThumbnailLoader::Thumbnail ISThumbnailLoader::thumbnail(const ISMediaObject &item) const
{
    const Entry *entry = m_cache.object(keyOf(item));
    if (!entry)
        return {};
    if (entry->image.isNull())
        return {State::Invalid, {}};
    return {State::Ready, entry->image};
}

void ISThumbnailLoader::request(const QList<QModelIndex> &indexes, const QSize &size)
{
    m_size = size;
    m_queue.clear();
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        const QVariant value = index.data(ISMediaRoles::ItemRole);
        if (!value.canConvert<ISMediaObject>())
            continue;
        const ISMediaObject item = value.value<ISMediaObject>();
        const Key key = keyOf(item);
        const Entry *entry = m_cache.object(key);
        if (entry && entry->size == size)
            continue;
        const auto running = m_running.find(Job{key, size});
        if (running != m_running.end()) {
            if (!running->contains(index))
                running->append(QPersistentModelIndex(index));
            continue;
        }
        m_queue.append({QPersistentModelIndex(index), item});
    }
    startJobs();
}

void ISThumbnailLoader::clear()
{
    ++m_generation;
    m_queue.clear();
    m_running.clear();
    m_cache.clear();
}

void ISThumbnailLoader::startJobs()
{
    while (m_running.size() < m_maximumJobs && !m_queue.isEmpty()) {
        const Request request = m_queue.takeFirst();
        if (!request.index.isValid())
            continue;
        const Job job{keyOf(request.item), m_size};
        const auto running = m_running.find(job);
        if (running != m_running.end()) {
            running->append(request.index);
            continue;
        }
        m_running.insert(job, {request.index});
        const int generation = m_generation;
        m_pool.start([this, job, generation, item = request.item, decode = m_decode] {
            const QImage image = decode(item, job.size);
            QMetaObject::invokeMethod(
                this,
                [this, job, generation, image] {
                    if (generation == m_generation)
                        finished(job, image);
                },
                Qt::QueuedConnection);
        });
    }
}

void ISThumbnailLoader::finished(const Job &job, const QImage &image)
{
    const QList<QPersistentModelIndex> waiting = m_running.take(job);
    // An image made for an older size must not replace one made for the size wanted now.
    const Entry *current = m_cache.object(job.key);
    if (!current || current->size != m_size || job.size == m_size) {
        const qint64 cost = image.isNull() ? invalidEntryCost : image.sizeInBytes();
        m_cache.insert(job.key, new Entry{image, job.size}, cost);
    }
    for (const QPersistentModelIndex &index : waiting)
        if (index.isValid())
            emit thumbnailChanged(index);
    startJobs();
}
