/*
 * Checks the typed accessors of ISUserSetting against the raw QSettings store beneath them:
 * defaults, conversion of stored text, what a setter writes and signals, and the helpers for slide
 * durations and MD5. The store is the state the tests share, so init() empties it before each test
 * function and each data row. storedTextConverts and settersRoundTrip name a setting by its stored
 * key and find its getter in readers(), which turns results into doubles so that one column fits
 * them all. storeRaw() and rawValue() go round the accessors, so a setter and getter that are
 * wrong in the same way cannot hide each other.
 */
#include "ISTestSandbox.h"

#include "vault/ISUserSetting.h"
#include "vault/ISUserSettingNotifier.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>

#include <functional>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the rows
// for the slot of the same name without the ending, and init() is called before each row rather
// than run as a test.
class TestISUserSetting : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void freshInstallReadsDefaults();
    void storedTextConverts_data();
    void storedTextConverts();
    void settersRoundTrip_data();
    void settersRoundTrip();
    void securityLevelIsTwoValued_data();
    void securityLevelIsTwoValued();
    void lockFlagsStoreDigests_data();
    void lockFlagsStoreDigests();
    void thumbnailLevelReadsInSinglePrecision();
    void setterFlushesToDisk();
    void slideDurationTable_data();
    void slideDurationTable();
    void md5Digests_data();
    void md5Digests();
};

namespace {

using Reader = std::function<double()>;

// Getters as numbers, so that one table covers booleans, integers and the level.
const QHash<QString, Reader> &readers()
{
    // The keys must match the ones the setters write, since settersRoundTrip also looks them up in
    // the raw store. A key without an entry here gives an empty std::function, and calling that
    // throws, so a new data row needs its getter added first. Booleans become 0.0 or 1.0.
    static const QHash<QString, Reader> table = {
        {u"security_key_level"_s, [] { return double(ISUserSetting::securityLevel()); }},
        {u"security_key_level_1"_s, [] { return double(ISUserSetting::lockScreenOnAppHidden()); }},
        {u"security_key_level_2"_s,
         [] { return double(ISUserSetting::lockScreenOnWinMinimize()); }},
        {u"IS_INCLUDESUBFOLDERS"_s, [] { return double(ISUserSetting::isIncludeSubfolders()); }},
        {u"IS_ALBUM_FOR_EACH_FOLDER"_s,
         [] { return double(ISUserSetting::isAlbumForEachFolder()); }},
        {u"IS_KEEP_DELETED_PHOTOS"_s, [] { return double(ISUserSetting::keepDeletedPhotos()); }},
        {u"IS_THUMBNAIL_LEVEL"_s, [] { return ISUserSetting::thumbnailLevel(); }},
        {u"IS_REMOVE_FROM_FAVORITES_WARNING"_s,
         [] { return double(ISUserSetting::isShowRemoveFromFavoritesMessage()); }},
        {u"IS_REMOVE_FROM_ALBUM_WARNING"_s,
         [] { return double(ISUserSetting::isShowRemoveFromAlbumMessage()); }},
        {u"IS_REMOVE_ALBUM_WARNING"_s,
         [] { return double(ISUserSetting::isShowRemoveAlbumMessage()); }},
        {u"IS_DELETE_FILES_WARNING"_s,
         [] { return double(ISUserSetting::isShowDeleteFileMessage()); }},
        {u"IS_SLIDESHOW_LOOP"_s, [] { return double(ISUserSetting::isSlideshowLoop()); }},
        {u"IS_SLIDESHOW_DURATION_INDEX"_s,
         [] { return double(ISUserSetting::slideshowDurationIndex()); }},
        {u"IS_LOCK_ON_SESSION_LOCK"_s,
         [] { return double(ISUserSetting::lockScreenOnSessionLock()); }},
        {u"IS_IDLE_LOCK_MINUTES"_s, [] { return double(ISUserSetting::idleLockMinutes()); }},
        {u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s,
         [] { return double(ISUserSetting::hidePhotosWhenInactive()); }},
    };
    return table;
}

// Plants a value without the setters, so that a test can store text they would not write, such as
// "maybe" for a flag. After sync() the getter finds it whether it reads the values shared within
// the process or the file.
void storeRaw(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

// Gives the stored value before any getter has converted it. A missing key gives an invalid
// QVariant, which is how settersRoundTrip tells an unwritten key from one that holds false or 0.
QVariant rawValue(const QString &key)
{
    return QSettings().value(key);
}

} // namespace

// With the store emptied first, a key found later was written by the current row. Without this the
// search for stray keys in settersRoundTrip would trip over values of earlier rows, and
// freshInstallReadsDefaults would not read defaults. It wipes whatever the default QSettings
// points to, so the tests must run with a settings location of their own.
void TestISUserSetting::init()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

// With nothing stored, each getter has to fall back on its default. The duration is followed
// through both calls: index 1 by default, which is 1.0 second. When a default changes, its row in
// settersRoundTrip_data has to change too, because the value there must differ from it.
void TestISUserSetting::freshInstallReadsDefaults()
{
    QCOMPARE(ISUserSetting::securityLevel(), 0);
    QCOMPARE(ISUserSetting::lockScreenOnAppHidden(), false);
    QCOMPARE(ISUserSetting::lockScreenOnWinMinimize(), false);
    QCOMPARE(ISUserSetting::isIncludeSubfolders(), false);
    QCOMPARE(ISUserSetting::isAlbumForEachFolder(), false);
    QCOMPARE(ISUserSetting::keepDeletedPhotos(), true);
    QCOMPARE(ISUserSetting::thumbnailLevel(), 0.5);
    QCOMPARE(ISUserSetting::isShowRemoveFromFavoritesMessage(), true);
    QCOMPARE(ISUserSetting::isShowRemoveFromAlbumMessage(), true);
    QCOMPARE(ISUserSetting::isShowRemoveAlbumMessage(), true);
    QCOMPARE(ISUserSetting::isShowDeleteFileMessage(), true);
    QCOMPARE(ISUserSetting::isSlideshowLoop(), true);
    QCOMPARE(ISUserSetting::slideshowDurationIndex(), 1);
    QCOMPARE(ISUserSetting::slideDurationByIndex(ISUserSetting::slideshowDurationIndex()), 1.0);
    QCOMPARE(ISUserSetting::lockScreenOnSessionLock(), true);
    QCOMPARE(ISUserSetting::idleLockMinutes(), 0);
    QCOMPARE(ISUserSetting::hidePhotosWhenInactive(), false);
    // Reading must not write the defaults.
    QVERIFY(QSettings().allKeys().isEmpty());
}

// Pairs a raw stored value with the number its getter must make of it. For flags "true" and "1"
// are true, while "false", "0", "maybe" and empty text are false. That is stricter than
// QVariant::toBool(), which takes text such as "maybe" for true, so the getters cannot be reduced
// to that call.
void TestISUserSetting::storedTextConverts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");

    // The lock flags are kept as the digest of "1" or "0", so their rows need the digest where
    // other flags take plain text.
    const QString digestOfOne = ISUserSetting::md5(u"1"_s);
    QTest::newRow("bool true text") << u"IS_INCLUDESUBFOLDERS"_s << QVariant(u"true"_s) << 1.0;
    QTest::newRow("bool false text") << u"IS_SLIDESHOW_LOOP"_s << QVariant(u"false"_s) << 0.0;
    QTest::newRow("bool number text") << u"IS_INCLUDESUBFOLDERS"_s << QVariant(u"1"_s) << 1.0;
    QTest::newRow("bool zero text") << u"IS_DELETE_FILES_WARNING"_s << QVariant(u"0"_s) << 0.0;
    // This flag is true by default, so 0.0 shows that junk is read as false and not replaced by
    // the default.
    QTest::newRow("bool junk text") << u"IS_REMOVE_ALBUM_WARNING"_s << QVariant(u"maybe"_s) << 0.0;
    QTest::newRow("bool empty text") << u"IS_REMOVE_FROM_ALBUM_WARNING"_s << QVariant(u""_s) << 0.0;
    QTest::newRow("level junk") << u"security_key_level"_s << QVariant(u"high"_s) << 0.0;
    // Anything but zero counts as level 1, a negative number included, whereas text that is no
    // number converts to 0.
    QTest::newRow("level negative") << u"security_key_level"_s << QVariant(u"-1"_s) << 1.0;
    QTest::newRow("index text") << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant(u"7"_s) << 7.0;
    // The fraction is cut off, not rounded: "2.7" gives 2 where rounding would give 3.
    // QString::toInt() alone would reject the text and give 0.
    QTest::newRow("index fraction")
        << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant(u"2.7"_s) << 2.0;
    // Junk gives index 0, not the default index 1 that a missing key gives.
    QTest::newRow("index junk") << u"IS_SLIDESHOW_DURATION_INDEX"_s << QVariant(u"x"_s) << 0.0;
    QTest::newRow("level text") << u"IS_THUMBNAIL_LEVEL"_s << QVariant(u"0.25"_s) << 0.25;
    QTest::newRow("level junk text") << u"IS_THUMBNAIL_LEVEL"_s << QVariant(u"big"_s) << 0.0;
    QTest::newRow("lock digest of 1") << u"security_key_level_1"_s << QVariant(digestOfOne) << 1.0;
    // The comparison minds the case: the right digest in capitals reads as off.
    QTest::newRow("lock digest upper case")
        << u"security_key_level_1"_s << QVariant(digestOfOne.toUpper()) << 0.0;
    QTest::newRow("lock digest of 2")
        << u"security_key_level_2"_s << QVariant(ISUserSetting::md5(u"2"_s)) << 0.0;
    // Only the digest of "1" turns a lock flag on. A plain true or "1", as the other flags store
    // it, reads as off.
    QTest::newRow("lock plain true") << u"security_key_level_2"_s << QVariant(true) << 0.0;
    QTest::newRow("lock plain one") << u"security_key_level_1"_s << QVariant(u"1"_s) << 0.0;
    QTest::newRow("session lock off")
        << u"IS_LOCK_ON_SESSION_LOCK"_s << QVariant(u"false"_s) << 0.0;
    QTest::newRow("session lock junk") << u"IS_LOCK_ON_SESSION_LOCK"_s << QVariant(u"x"_s) << 0.0;
    QTest::newRow("idle offered") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"30"_s) << 30.0;
    QTest::newRow("idle other") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"7"_s) << 7.0;
    // 1440 minutes is the largest delay accepted. 1441 is not cut down to 1440 but gives 0, as
    // negative numbers and junk do.
    QTest::newRow("idle a day") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"1440"_s) << 1440.0;
    QTest::newRow("idle over a day") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"1441"_s) << 0.0;
    QTest::newRow("idle negative") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"-5"_s) << 0.0;
    QTest::newRow("idle junk") << u"IS_IDLE_LOCK_MINUTES"_s << QVariant(u"soon"_s) << 0.0;
    QTest::newRow("hide photos on")
        << u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s << QVariant(u"true"_s) << 1.0;
}

void TestISUserSetting::storedTextConverts()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(double, expected);
    storeRaw(key, stored);
    QCOMPARE(readers().value(key)(), expected);
}

// The value column is a double for all kinds of setting; settersRoundTrip turns it into a flag or
// an int where the setter wants one.
void TestISUserSetting::settersRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("value");

    // Each value is the opposite of the default, so a setter that stores nothing fails.
    QTest::newRow("include subfolders") << u"IS_INCLUDESUBFOLDERS"_s << 1.0;
    QTest::newRow("album for each folder") << u"IS_ALBUM_FOR_EACH_FOLDER"_s << 1.0;
    QTest::newRow("keep deleted photos") << u"IS_KEEP_DELETED_PHOTOS"_s << 0.0;
    QTest::newRow("favorites warning") << u"IS_REMOVE_FROM_FAVORITES_WARNING"_s << 0.0;
    QTest::newRow("album warning") << u"IS_REMOVE_FROM_ALBUM_WARNING"_s << 0.0;
    QTest::newRow("remove album warning") << u"IS_REMOVE_ALBUM_WARNING"_s << 0.0;
    QTest::newRow("delete warning") << u"IS_DELETE_FILES_WARNING"_s << 0.0;
    QTest::newRow("loop") << u"IS_SLIDESHOW_LOOP"_s << 0.0;
    QTest::newRow("duration index") << u"IS_SLIDESHOW_DURATION_INDEX"_s << 6.0;
    // 0.75 is exact in binary, so it comes back unchanged although the getter reads in single
    // precision. A value such as 0.1 would fail the comparison.
    QTest::newRow("thumbnail level") << u"IS_THUMBNAIL_LEVEL"_s << 0.75;
    QTest::newRow("lock on hide") << u"security_key_level_1"_s << 1.0;
    QTest::newRow("lock on minimise") << u"security_key_level_2"_s << 1.0;
    QTest::newRow("security level") << u"security_key_level"_s << 1.0;
    QTest::newRow("lock on session lock") << u"IS_LOCK_ON_SESSION_LOCK"_s << 0.0;
    QTest::newRow("idle minutes") << u"IS_IDLE_LOCK_MINUTES"_s << 15.0;
    QTest::newRow("hide photos") << u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s << 1.0;
}

// Runs the one setter that belongs to the key, then looks at the result from four sides: the
// signal, the raw store, the getter and the keys of the other settings.
void TestISUserSetting::settersRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(double, value);
    const bool flag = value != 0.0;
    // Built anew for each row because the lambdas hold references to this call's flag and value. A
    // static table would keep references to variables that are gone by the next row.
    const QHash<QString, std::function<void()>> setters = {
        {u"IS_INCLUDESUBFOLDERS"_s, [&] { ISUserSetting::setIncludeSubfolders(flag); }},
        {u"IS_REMOVE_FROM_FAVORITES_WARNING"_s,
         [&] { ISUserSetting::setShowRemoveFromFavoritesMessage(flag); }},
        {u"IS_REMOVE_FROM_ALBUM_WARNING"_s,
         [&] { ISUserSetting::setShowRemoveFromAlbumMessage(flag); }},
        {u"IS_REMOVE_ALBUM_WARNING"_s, [&] { ISUserSetting::setShowRemoveAlbumMessage(flag); }},
        {u"IS_DELETE_FILES_WARNING"_s, [&] { ISUserSetting::setShowDeleteFileMessage(flag); }},
        {u"IS_SLIDESHOW_LOOP"_s, [&] { ISUserSetting::setSlideshowLoop(flag); }},
        {u"IS_SLIDESHOW_DURATION_INDEX"_s,
         [&] { ISUserSetting::setSlideshowDurationIndex(int(value)); }},
        {u"IS_THUMBNAIL_LEVEL"_s, [&] { ISUserSetting::setThumbnailLevel(value); }},
        {u"security_key_level_1"_s, [&] { ISUserSetting::setLockScreenOnAppHidden(flag); }},
        {u"security_key_level_2"_s, [&] { ISUserSetting::setLockScreenOnWinMinimize(flag); }},
        {u"security_key_level"_s, [&] { ISUserSetting::setSecurityLevel(int(value)); }},
        {u"IS_LOCK_ON_SESSION_LOCK"_s, [&] { ISUserSetting::setLockScreenOnSessionLock(flag); }},
        {u"IS_IDLE_LOCK_MINUTES"_s, [&] { ISUserSetting::setIdleLockMinutes(int(value)); }},
        {u"IS_HIDE_PHOTOS_WHEN_INACTIVE"_s,
         [&] { ISUserSetting::setHidePhotosWhenInactive(flag); }},
        {u"IS_ALBUM_FOR_EACH_FOLDER"_s, [&] { ISUserSetting::setAlbumForEachFolder(flag); }},
        {u"IS_KEEP_DELETED_PHOTOS"_s, [&] { ISUserSetting::setKeepDeletedPhotos(flag); }},
    };
    // A row without a setter fails here with a clear message; calling the empty function that
    // value() would return throws instead.
    QVERIFY(setters.contains(key));
    // Whoever follows the settings hears of the write, once, under its key.
    QSignalSpy told(ISUserSettingNotifier::instance(), &ISUserSettingNotifier::settingChanged);
    setters.value(key)();
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toString(), key);
    // The getter alone could not show this: a setter and getter that agreed on a wrong key would
    // still round-trip.
    QVERIFY(rawValue(key).isValid());
    QCOMPARE(readers().value(key)(), value);
    // The setter wrote its own key only.
    const QStringList keys = readers().keys();
    // init() left the store empty, so a value under another key can only come from the calls
    // above.
    for (const QString &other : keys) {
        if (other != key)
            QVERIFY2(!rawValue(other).isValid(), qPrintable(other));
    }
}

void TestISUserSetting::securityLevelIsTwoValued_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 1;
    // A getter that tested for a level above 0 would pass the other rows and fail this one.
    QTest::newRow("-3") << -3 << 1;
}

void TestISUserSetting::securityLevelIsTwoValued()
{
    QFETCH(int, level);
    QFETCH(int, expected);
    ISUserSetting::setSecurityLevel(level);
    QCOMPARE(ISUserSetting::securityLevel(), expected);
    // The setter stores what it is given; only the getter folds it.
    QCOMPARE(rawValue(u"security_key_level"_s).toInt(), level);
}

void TestISUserSetting::lockFlagsStoreDigests_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::addColumn<bool>("lock");
    QTest::newRow("hide on") << false << true;
    QTest::newRow("hide off") << false << false;
    QTest::newRow("minimise on") << true << true;
    QTest::newRow("minimise off") << true << false;
}

// One body serves both flags; minimise picks the key, the setter and the getter. Switching a flag
// off stores the digest of "0" and does not remove the key.
void TestISUserSetting::lockFlagsStoreDigests()
{
    QFETCH(bool, minimise);
    QFETCH(bool, lock);
    const QString key = minimise ? u"security_key_level_2"_s : u"security_key_level_1"_s;
    if (minimise)
        ISUserSetting::setLockScreenOnWinMinimize(lock);
    else
        ISUserSetting::setLockScreenOnAppHidden(lock);
    const QString stored = rawValue(key).toString();
    // An MD5 digest is 16 bytes, hence 32 hex digits. Lower case is required because the getter
    // does not accept capitals.
    static const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
    QVERIFY2(hex.match(stored).hasMatch(), qPrintable(stored));
    QCOMPARE(stored, ISUserSetting::md5(lock ? u"1"_s : u"0"_s));
    QCOMPARE(minimise ? ISUserSetting::lockScreenOnWinMinimize()
                      : ISUserSetting::lockScreenOnAppHidden(),
             lock);
    // The other flag is untouched.
    QCOMPARE(minimise ? ISUserSetting::lockScreenOnAppHidden()
                      : ISUserSetting::lockScreenOnWinMinimize(),
             false);
}

void TestISUserSetting::thumbnailLevelReadsInSinglePrecision()
{
    // 0.1 has no exact binary form, and the nearest float, about 0.1000000015, is not the nearest
    // double. QCOMPARE tolerates a relative difference of about 1e-12 between doubles, far less
    // than this gap, so it can tell the two apart.
    ISUserSetting::setThumbnailLevel(0.1);
    const double read = ISUserSetting::thumbnailLevel();
    QCOMPARE(read, double(0.1f));
    QVERIFY(read != 0.1);
}

// The value has to be in the file when the setter returns, without a later sync() or a regular
// exit of the program.
void TestISUserSetting::setterFlushesToDisk()
{
    const QString fileName = QSettings().fileName();
    // Guards the whole class as well: init() clears this file, which must lie in the test's
    // configuration folder and not in the user's own.
    QVERIFY(fileName.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    ISUserSetting::setSlideshowDurationIndex(7);
    ISUserSetting::setLockScreenOnAppHidden(true);
    // Read the file itself: another QSettings in this process would share the cached values.
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // On Unix QSettings keeps its native format as INI text, so a number appears as key=value, and
    // a digest of hex digits needs no quotes or escapes.
    QVERIFY2(text.contains(u"IS_SLIDESHOW_DURATION_INDEX=7"_s), qPrintable(text));
    QVERIFY2(text.contains(u"security_key_level_1="_s + ISUserSetting::securityTRUE()),
             qPrintable(text));
}

// Index i stands for (i + 1) / 2 seconds: 0 gives 0.5, 3 gives 2.0 and 9 gives 5.0.
void TestISUserSetting::slideDurationTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("seconds");
    const double table[] = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("%d", i) << i << table[i];
    // Outside 0 to 9 the answer is 1.0 second, so an index that makes no sense still yields a
    // usable duration. The smallest int is a case of its own because negating it overflows.
    QTest::newRow("10") << 10 << 1.0;
    QTest::newRow("-1") << -1 << 1.0;
    QTest::newRow("large") << 1000000 << 1.0;
    QTest::newRow("most negative") << std::numeric_limits<int>::min() << 1.0;
}

void TestISUserSetting::slideDurationTable()
{
    QFETCH(int, index);
    QFETCH(double, seconds);
    QCOMPARE(ISUserSetting::slideDurationByIndex(index), seconds);
}

// The digests of "0" and "1" are what the lock flags keep in the store. If md5() gave anything
// else for them, flags stored earlier would read as off.
void TestISUserSetting::md5Digests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << u""_s << u"d41d8cd98f00b204e9800998ecf8427e"_s;
    QTest::newRow("abc") << u"abc"_s << u"900150983cd24fb0d6963f7d28e17f72"_s;
    QTest::newRow("0") << u"0"_s << u"cfcd208495d565ef66e7dff9f98764da"_s;
    QTest::newRow("1") << u"1"_s << u"c4ca4238a0b923820dcc509a6f75849b"_s;
    // UTF-8 bytes c3 a9.
    QTest::newRow("non-ASCII") << u"\u00e9"_s << u"66ddcd97cfdeabb2f6fb8a999b4bc76f"_s;
}

// The expected texts settle the form as well as the algorithm: lower-case hex of the digest of the
// text's UTF-8 bytes.
void TestISUserSetting::md5Digests()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(ISUserSetting::md5(text), digest);
}

HF_GUITEST_MAIN(TestISUserSetting)
#include "tst_ISUserSetting.moc"
