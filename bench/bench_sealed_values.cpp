// Opens the sealed values of a catalogue of 100,000 photos (name, original path and type of each)
// on one thread and on all cores, as a library load would open them: the cipher's floor under
// any sealed catalogue.
//
// Usage: bench_sealed_values [records] [rounds]   (default 100000 and 5)

#include "vault/ISSealedValue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

template <typename Work> double milliseconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// A blob is kept with the place it was sealed for, because opening it takes that same place again.
struct Sealed
{
    QByteArray blob;
    ISSealedValue::Place place;
};

} // namespace

int main(int argc, char *argv[])
{
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QCoreApplication app(argc, argv);
    const QByteArray key(ISSealedValue::kKeyLength, '\x5a');

    QList<Sealed> values;
    // Three values per record. Widening before the multiplication keeps a very large record count
    // from overflowing int.
    values.reserve(qsizetype(records) * 3);
    for (int i = 0; i < records; ++i) {
        // The record number in eight hexadecimal digits makes the ID unique: record 255 starts
        // with 000000ff.
        const QString id = u"%1-0000-4000-8000-000000000000"_s.arg(i, 8, 16, QChar(u'0'));
        const QString name = u"IMG_%1.JPG"_s.arg(i, 5, 10, QChar(u'0'));
        // 500 records share a folder: record 1234 gets "Holidays 2" and the name IMG_01234.JPG,
        // which also ends its original path.
        const std::pair<QString, QString> columns[] = {
            {u"fileDisplayName"_s, name},
            {u"fileOriginalPath"_s, u"/home/someone/Pictures/Holidays %1/"_s.arg(i / 500) + name},
            {u"fileUTI"_s, u"public.jpeg"_s}};
        for (const auto &[column, value] : columns) {
            ISSealedValue::Place place{u"ISPhotoFile"_s, column, id};
            std::optional<QByteArray> blob = ISSealedValue::seal(value, place, key);
            if (!blob)
                return 1;
            // Both are moved only now, as sealing still needed the place.
            values.append({std::move(*blob), std::move(place)});
        }
    }

    // Atomic because the slices below count their failures from several threads at once.
    std::atomic<qsizetype> failures = 0;
    // Each value is opened and its result dropped. Nothing else shares the list, so indexing it
    // does not make it detach while several threads read it.
    auto openRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            QString error;
            if (!ISSealedValue::open(values[i].blob, values[i].place, key, &error))
                ++failures;
        }
    };
    const int cores = std::max(1, QThread::idealThreadCount());
    QList<double> single;
    QList<double> parallel;
    for (int round = 0; round < rounds; ++round) {
        single.append(milliseconds([&] { openRange(0, values.size()); }));
        parallel.append(milliseconds([&] {
            QList<std::pair<qsizetype, qsizetype>> slices;
            // Rounded up, so there are never more slices than cores: 300,000 values on 7 cores
            // give a step of 42,858 and a last slice of 42,852.
            const qsizetype step = (values.size() + cores - 1) / cores;
            for (qsizetype from = 0; from < values.size(); from += step)
                slices.append({from, std::min(values.size(), from + step)});
            // Returns only when all slices are done, so the time covers the whole list, including
            // the cutting into slices.
            QtConcurrent::blockingMap(slices, [&](const std::pair<qsizetype, qsizetype> &slice) {
                openRange(slice.first, slice.second);
            });
        }));
    }
    // Any failed open in any round ends the program before figures are printed, since they would
    // not be times of complete opens.
    if (failures.load() != 0)
        return 1;
    std::printf("%d records, %lld sealed values, %d cores\n", records,
                static_cast<long long>(values.size()), cores);
    std::printf("open on one thread: %.1f ms (median of %d)\n", median(single), rounds);
    std::printf("open on all cores: %.1f ms (median of %d)\n", median(parallel), rounds);
    std::printf("RESULT sealed_values_open_ms=%.1f sealed_values_open_all_cores_ms=%.1f "
                "records=%d cores=%d\n",
                median(single), median(parallel), records, cores);
    return 0;
}
