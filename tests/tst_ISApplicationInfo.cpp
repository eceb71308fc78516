/*
 * Checks which application icon is found, first with an empty theme folder and then with a theme
 * that carries an icon of its own. Both tests use the one temporary folder, and Qt Test runs slots
 * in the order they are declared, so the built-in case has to come before the theme is written
 * into that folder. Otherwise the theme's icon would be found there too.
 */
#include "ISTestSandbox.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// The application icon: the icon theme's when it has one, the built-in copy otherwise.
class TestISApplicationInfo : public QObject
{
    Q_OBJECT

private slots:
    void builtInIconWithoutTheme_data();
    void builtInIconWithoutTheme();
    void themeIconComesFirst();

private:
    QTemporaryDir m_themes;
};

void TestISApplicationInfo::builtInIconWithoutTheme_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        QTest::addRow("%d", size) << size;
}

void TestISApplicationInfo::builtInIconWithoutTheme()
{
    QFETCH(int, size);
    QIcon::setThemeSearchPaths({m_themes.path()});
    QIcon::setThemeName(u"hicolor"_s);
    const QIcon icon = ISApplicationInfo::applicationIcon();
    // An icon taken from a theme carries its name, so an empty name shows that the built-in copy
    // answered.
    QVERIFY(icon.name().isEmpty());
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(size).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    // Drawn on a rounded square: clear in the corner, opaque in the middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

void TestISApplicationInfo::themeIconComesFirst()
{
    const QString root = m_themes.filePath(u"hicolor"_s);
    QVERIFY(QDir().mkpath(root + u"/48x48/apps"_s));
    QFile index(root + u"/index.theme"_s);
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                "[48x48/apps]\nSize=48\nType=Fixed\n");
    // Closing flushes the index to disk, where the icon lookup below reads it.
    index.close();
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The file name without its ending is the name looked up in the theme.
    QVERIFY(red.save(root + u"/48x48/apps/"_s + ISApplicationInfo::bundleIdentifier() + u".png"_s));

    QIcon::setThemeSearchPaths({m_themes.path()});
    QIcon::setThemeName(u"hicolor"_s);
    const QIcon icon = ISApplicationInfo::applicationIcon();
    QCOMPARE(icon.name(), ISApplicationInfo::bundleIdentifier());
    QCOMPARE(icon.pixmap(48).toImage().pixel(24, 24), QColor(Qt::red).rgb());
}

HF_GUITEST_MAIN(TestISApplicationInfo)
#include "tst_ISApplicationInfo.moc"
