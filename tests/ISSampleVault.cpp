// Makes a sample vault in the vault folders of its environment (HOME and XDG_*), as a user
// would have it after a while: the password set, painted landscape photos imported through the
// import controller, two albums and a few favorites. scripts/screenshots.sh runs it on a
// temporary home; never run it on a real one.
//
// Usage: ISSampleVault <password>
// Exit code: 0 when the vault is complete; otherwise the reason is printed.

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "operations/ISImportController.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "vault/ISUserManager.h"
#include "vault/ISVaultConfig.h"

#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The scenes below are filled in by position, so the order of these fields matters. A scene with
// stars but no water still has to spell out the false for water, as "Night sky" does; a scene with
// neither leaves both out.
struct Scene
{
    const char *name;
    QColor skyTop, skyBottom, sun, hills;
    bool water = false;
    bool stars = false;
};

// Hills in layers, lighter towards the horizon, with a sun or moon and water or stars.
QImage paint(const Scene &scene, quint32 seed)
{
    // The numbers follow from the seed and are drawn in sequence: stars first, then the sun's
    // place, then the hills. A draw added or removed early on shifts everything after it; the 160
    // stars alone use 320 numbers.
    QRandomGenerator random(seed);
    QImage image(1500, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(image.rect());

    // The gradient ends at 70 % of the height, y = 700; below that the fill stays skyBottom, which
    // the hills or the water then cover.
    QLinearGradient sky(0, 0, 0, all.height() * 0.7);
    sky.setColorAt(0, scene.skyTop);
    sky.setColorAt(1, scene.skyBottom);
    painter.fillRect(all, sky);
    if (scene.stars) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 240, 200));
        for (int i = 0; i < 160; ++i)
            painter.drawEllipse(QPointF(random.bounded(1500), random.bounded(600)), 1.4, 1.4);
    }
    // The centre lies at x 300 to 1199 and y 180 to 399, so the disc of radius 70 is never cut off
    // by an edge of the picture.
    const QPointF sunCentre(300 + random.bounded(900), 180 + random.bounded(220));
    QRadialGradient glow(sunCentre, 260);
    glow.setColorAt(0, QColor(scene.sun.red(), scene.sun.green(), scene.sun.blue(), 120));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(all, glow);
    // Set again here because the pen is switched off above only for scenes with stars; without
    // this the sun and hills of the others would get an outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(scene.sun);
    painter.drawEllipse(sunCentre, 70, 70);

    const int layers = 4;
    for (int layer = 0; layer < layers; ++layer) {
        // The base lines are 560, 670, 780 and 890, from far to near. Each layer is painted over
        // the one before, so the order of the loop gives the depth.
        const double base = 560 + layer * 110;
        QPainterPath hill(QPointF(0, all.height()));
        for (int x = 0; x <= 1500; x += 50) {
            // The seed shifts the sine sideways by up to 399, and the divisor falls from 180 to
            // 105, so nearer hills have shorter waves. The sine gives ±50 and the random part adds
            // 0 to 29, so a ridge lies between 79 above its base line and 50 below it.
            const double wave =
                std::sin((x + seed % 400) / (180.0 - layer * 25) + layer) * 50 + random.bounded(30);
            hill.lineTo(x, base - wave);
        }
        hill.lineTo(all.width(), all.height());
        hill.closeSubpath();
        // The lightness factors are 184, 156, 128 and 100 from far to near, so the nearest layer
        // has the scene's own colour.
        painter.setBrush(scene.hills.lighter(100 + (layers - 1 - layer) * 28));
        painter.drawPath(hill);
        // Water takes the place of the two nearest layers: it starts at y = 690, below the second
        // base line of 670, and the break ends the hills there. The sky's colours come in reverse,
        // the horizon's at the top, as in a reflection. The rectangle reaches past the lower edge
        // and is clipped.
        if (scene.water && layer == 1) {
            QLinearGradient water(0, base, 0, all.height());
            water.setColorAt(0, scene.skyBottom.darker(110));
            water.setColorAt(1, scene.skyTop.darker(140));
            painter.fillRect(QRectF(0, base + 20, all.width(), all.height()), water);
            painter.setBrush(QColor(255, 255, 255, 60));
            painter.drawRect(QRectF(sunCentre.x() - 60, base + 30, 120, 6));
            break;
        }
    }
    return image;
}

struct Group
{
    QString album; // null: no album
    QList<Scene> scenes;
};

// Gives 5, 4 and 8 scenes, 17 in all. A name becomes a file name in a folder shared by all groups,
// so it must be unique and hold no slash, or one photo would overwrite another or fail to be
// written. Each group needs at least two scenes, since main() marks the first two as favorites.
QList<Group> groups()
{
    const QColor dawnTop(38, 60, 122), dawnBottom(250, 180, 140);
    const QColor dayTop(70, 140, 220), dayBottom(200, 230, 250);
    const QColor duskTop(60, 30, 90), duskBottom(245, 120, 80);
    const QColor nightTop(8, 12, 40), nightBottom(40, 60, 110);
    const QColor fernGreen(40, 95, 60), sand(170, 140, 90), slate(70, 80, 100);
    const QColor sun(255, 236, 180), noon(255, 250, 230), moon(235, 235, 220);
    return {
        {u"Summer"_s,
         {{"Beach at noon", dayTop, dayBottom, noon, sand, true},
          {"Harbour evening", duskTop, duskBottom, sun, slate, true},
          {"Dunes", dayTop, QColor(240, 220, 190), noon, sand},
          {"Sunset over the bay", duskTop, QColor(255, 150, 90), sun, slate, true},
          {"Lighthouse walk", dayTop, dayBottom, noon, fernGreen, true}}},
        {u"Ferns"_s,
         {{"Fern valley", dawnTop, dawnBottom, sun, fernGreen},
          {"Misty ridge", QColor(120, 140, 160), QColor(220, 225, 230), noon, fernGreen},
          {"Hollow in the woods", QColor(60, 90, 70), QColor(170, 200, 160), sun, fernGreen},
          {"Moss and stone", dayTop, dayBottom, noon, QColor(70, 110, 70)}}},
        {QString(),
         {{"Lake at dawn", dawnTop, dawnBottom, sun, slate, true},
          {"Night sky", nightTop, nightBottom, moon, QColor(20, 30, 50), false, true},
          {"Mountain pass", dayTop, dayBottom, noon, slate},
          {"First snow", QColor(150, 170, 200), QColor(235, 240, 245), noon, QColor(200, 210, 225)},
          {"Autumn hills", dayTop, QColor(250, 210, 160), sun, QColor(150, 90, 40)},
          {"Quiet river", dawnTop, dawnBottom, sun, fernGreen, true},
          {"Stars over the lake", nightTop, nightBottom, moon, QColor(15, 25, 45), true, true},
          {"Evening fields", duskTop, duskBottom, sun, QColor(110, 100, 50)}}},
    };
}

// Returns the exit code, so that a caller can print the reason and leave main() in one statement.
int fail(const QString &reason)
{
    std::fprintf(stderr, "ISSampleVault: %s\n", qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Counted on the raw command line, before QGuiApplication takes out the options it knows.
    if (argc != 2)
        return fail(u"usage: ISSampleVault <password>"_s);
    QGuiApplication app(argc, argv);
    ISApplicationInfo::applyToApplication();
    QString error;
    if (!ISVaultConfig::load(&error))
        return fail(error);
    if (!ISUserManager::sharedISUserManager().setUsername(ISCurrentUser::loginName(),
                                                          QString::fromLocal8Bit(argv[1])))
        return fail(u"the password could not be stored"_s);

    // The stack lives until main() returns, and the context taken from it is a plain pointer that
    // is not deleted here.
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    if (!main)
        return fail(u"the catalogue could not be opened"_s);
    ISDataCenter *dataCenter = ISDataCenter::sharedISDataCenter();
    dataCenter->setMainManagedObjectContext(main);

    // Removed with its pictures when main() returns, on a failure too; it has to outlive the
    // imports that read from it.
    QTemporaryDir sources;
    QStringList favorites;
    int made = 0;
    // Goes on counting across the groups, from 7 to 23, so each scene has its own seed. Putting a
    // scene in the middle changes the pictures of those after it.
    quint32 seed = 7;
    for (const Group &group : groups()) {
        QList<QUrl> items;
        for (const Scene &scene : group.scenes) {
            const QString path = sources.filePath(QString::fromUtf8(scene.name) + u".jpg"_s);
            if (!paint(scene, seed++).save(path, "JPG", 88))
                return fail(u"cannot write "_s + path);
            items.append(QUrl::fromLocalFile(path));
        }
        ISError albumError;
        // A null name skips the album and its error check; the controller is then given the null
        // name as well. For the other groups the album is added before the import that names it.
        if (!group.album.isNull() &&
            !dataCenter->addAlbum(group.album, MMUtility::createUUID(), main, &albumError))
            return fail(albumError.description);
        // A new controller for each group, so that result() can be compared with this group's
        // items alone.
        ISImportController controller;
        controller.setImportAlbumName(group.album);
        controller.import(items, false);
        // The result is read straight after import(), which therefore has to be finished when it
        // returns. A full count also makes the at(0) and at(1) below valid.
        if (controller.result().size() != items.size())
            return fail(u"%1 of %2 photos were imported"_s.arg(controller.result().size())
                            .arg(items.size()));
        made += items.size();
        // The first two of each group are favorites.
        for (qsizetype i = 0; i < 2; ++i)
            favorites.append(controller.result().at(i).mediaID());
    }
    ISError ratingError;
    // A favorite is a photo with rating 1. All six identifiers are rated in one call, then the
    // context is saved.
    if (!dataCenter->setRating(favorites, 1, main, &ratingError))
        return fail(ratingError.description);
    if (!main->save())
        return fail(u"the catalogue could not be saved"_s);
    // The data center is shared and outlives this function's locals, so it must let go of the
    // context before the stack is destroyed.
    dataCenter->setMainManagedObjectContext(nullptr);
    std::printf("ISSampleVault: %d photos in %s\n", made,
                qPrintable(ISUserManager::databaseFilesDirectory()));
    return 0;
}
