// Figures for the library's loaders: how long a hundred thousand photo records take to read
// raw from the store, to fetch as records, and to turn into media items with their date texts.

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISManagedObjectContext.h"
#include "catalogue/ISMediaObject.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "platform/ISDateFormatter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Every per-photo figure is divided by this count, so the record loop and the printed averages
// have to go on using the same constant.
constexpr int kPhotoCount = 100000;

// Takes nanoseconds and prints them twice: 250,000,000 ns comes out as 250.0 ms in total and 2500
// ns per photo.
void report(const char *what, qint64 nanoseconds)
{
    std::printf("%-44s %9.1f ms  (%6.0f ns per photo)\n", what, nanoseconds / 1e6,
                double(nanoseconds) / kPhotoCount);
}

// Gives the nanoseconds from preparing the statement to finalizing it, with opening and closing
// the file left out, or -1 when the store does not open or no column bytes were read.
qint64 rawSelect(const QString &storePath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and that handle has to be closed
        // too.
        sqlite3_close(db);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = "SELECT * FROM \"" + ISPhotoFile::entityName().toUtf8() + "\"";
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    qint64 bytes = 0;
    // Asking for the byte count makes SQLite load each value, and numbers are turned into text for
    // it, so the sum covers more than the text columns. If preparing failed, the first step does
    // not return a row and the sum stays 0.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            bytes += sqlite3_column_bytes(statement, column);
    }
    sqlite3_finalize(statement);
    const qint64 elapsed = timer.nsecsElapsed();
    sqlite3_close(db);
    return bytes > 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ISStoreStack stack(dir.path(), dir.path());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main) {
        std::fprintf(stderr, "no store\n");
        return 1;
    }
    ISDataCenter::sharedISDataCenter()->initMainMOC(main);

    const QDateTime base(QDate(2015, 1, 1), QTime(9, 0));
    // Only records are made; the photo and thumbnail paths name files that are not written. The
    // dates lie one hour apart, so they run for about 11.4 years from 2015.
    for (int i = 0; i < kPhotoCount; ++i) {
        auto *photo = main->insertNewObject<ISPhotoFile>();
        const QString id = MMUtility::createUUID();
        photo->setFileID(id);
        photo->setFileDisplayName(u"IMG_%1.JPG"_s.arg(i));
        photo->setFilePath(dir.filePath(id + u".ISF"_s));
        photo->setFileThumbnail(dir.filePath(id + u".IST"_s));
        photo->setFileUTI(u"public.jpeg"_s);
        photo->setFileStorage(dir.path());
        photo->setFileSize(2000000 + i);
        photo->setFileModificationDate(base.addSecs(qint64(i) * 3600));
    }
    // The raw read opens the file through a connection of its own and sees only what has been
    // saved, so this has to come first.
    if (!main->save()) {
        std::fprintf(stderr, "save failed\n");
        return 1;
    }

    report("raw SELECT of every photo row", rawSelect(stack.storeFilePath()));

    const std::unique_ptr<ISManagedObjectContext> child =
        ISDataCenter::sharedISDataCenter()->threadManagedObjectContext();
    // Started after the child context exists, so the figure is the fetch alone.
    QElapsedTimer timer;
    timer.start();
    const QList<ISPhotoFile *> records = child->fetch<ISPhotoFile>();
    report("fetch of every record (child context)", timer.nsecsElapsed());

    timer.restart();
    QList<ISMediaObject> items;
    items.reserve(records.size());
    for (const ISPhotoFile *record : records)
        items.append(ISMediaObject::photoObject(*record));
    report("media items from the records", timer.nsecsElapsed());

    timer.restart();
    // The summed length is printed at the end, so the formatted texts are used for something.
    qsizetype length = 0;
    for (const ISMediaObject &item : std::as_const(items))
        length += ISDateFormatter::mediumDateString(item.mediaModificationDate()).size();
    report("medium date texts alone", timer.nsecsElapsed());

    std::printf("items: %lld, sizeof(ISMediaObject): %zu bytes, text length %lld\n",
                qint64(items.size()), sizeof(ISMediaObject), qint64(length));
    // The stack and its context go away when this function returns, so the shared centre lets go
    // of the context first.
    ISDataCenter::sharedISDataCenter()->initMainMOC(nullptr);
    return 0;
}
