#pragma once

// A sandboxed home and a generated vault of photo records, for the benchmarks that start the
// window as the application does.

#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISPersistentStoreCoordinator.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "vault/ISUserManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace BenchVault {

using namespace Qt::StringLiterals;

// HOME and the XDG folders in `root`, for a child process.
inline QProcessEnvironment sandboxEnvironment(const QString &root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, root + u"/home"_s);
    environment.insert(u"XDG_DATA_HOME"_s, root + u"/home/.local/share"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, root + u"/home/.config"_s);
    environment.insert(u"XDG_CACHE_HOME"_s, root + u"/home/.cache"_s);
    environment.insert(u"XDG_STATE_HOME"_s, root + u"/home/.local/state"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, root + u"/run"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QDir().mkpath(root + u"/home"_s);
    QDir().mkpath(root + u"/run"_s);
    QFile::setPermissions(root + u"/run"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

// HOME and the XDG folders in a temporary folder for this process, before the application
// object exists.
inline void sandbox(const QTemporaryDir &dir)
{
    const QByteArray root = dir.path().toUtf8();
    setenv("HOME", (root + "/home").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/home/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/home/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/home/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (root + "/home/.local/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
    QDir().mkpath(dir.path() + u"/home"_s);
    QDir().mkpath(dir.path() + u"/run"_s);
    QFile::setPermissions(dir.path() + u"/run"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Names, dates, sizes and types with the repeats a real library has, in no particular order.
inline void fill(ISPhotoFile *photo, int i, int count, const QString &storage,
                 const QString &thumbnail)
{
    static const QString types[] = {u"public.jpeg"_s, u"public.jpeg"_s, u"public.jpeg"_s,
                                    u"public.png"_s, u"public.heic"_s};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const int n = int((qint64(i) * 7919) % count);
    photo->setFileID(id);
    photo->setFileModificationDate(QDateTime::fromMSecsSinceEpoch(
        1'500'000'000'000LL + qint64(n / 40) * 86'400'000LL + (n % 40) * 60'000, Qt::UTC));
    photo->setFilePath(storage + u"/ISF.package/"_s + id + u".ISF"_s);
    photo->setFileRating(i % 20 == 0 ? 1 : 0);
    photo->setFileSize(1'500'000 + (n * 7919) % 4'000'000 / 1000 * 1000);
    photo->setFileThumbnail(thumbnail);
    const QString stem = n % 3 == 0 ? u"IMG_"_s : n % 3 == 1 ? u"img_"_s : u"Été à la mer "_s;
    photo->setFileDisplayName(stem + u"%1.JPG"_s.arg(n, 5, 10, QChar(u'0')));
    photo->setFileUTI(types[n % 5]);
    photo->setFileStorage(storage);
    photo->setFileOriginalPath(
        u"/home/someone/Pictures/2023/Trip to the coast/IMG_%1.JPG"_s.arg(n, 5, 10, QChar(u'0')));
}

// `count` photo records, all naming `thumbnail`, in the vault of the current user, saved in
// short-lived contexts so that building holds little memory.
inline bool addRecords(int count, const QString &thumbnail)
{
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISError error;
    ISPersistentStoreCoordinator *coordinator = stack.persistentStoreCoordinator(&error);
    if (!coordinator) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(error.description));
        return false;
    }
    const QString storage = ISUserManager::dataLocation();
    constexpr int kBatch = 10'000;
    for (int start = 0; start < count; start += kBatch) {
        ISManagedObjectContext context(coordinator);
        for (int i = start; i < std::min(count, start + kBatch); ++i)
            fill(context.insertNewObject<ISPhotoFile>(), i, count, storage, thumbnail);
        if (!context.save(&error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error.description));
            return false;
        }
    }
    return true;
}

} // namespace BenchVault
