#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/MMUtility.h"
#include "operations/ui/ISLibraryInformationViewController.h"
#include "platform/ui/MMSpinnerView.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestISLibraryInformationViewController : public QObject
{
    Q_OBJECT

private slots:
    void showsStatistics_data();
    void showsStatistics();
    void closingDropsTheRunningResult();
};

void TestISLibraryInformationViewController::showsStatistics_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("rowNames");
    QTest::addColumn<QStringList>("rowDescriptions");
    QTest::addColumn<QString>("totalFiles");
    QTest::newRow("empty vault") << QStringList{} << QStringList{} << QStringList{} << QString();
    // 1000 bytes each.
    const QString thousand = MMUtility::localizedFileSize(1000);
    QTest::newRow("3 JPEG and 1 PNG")
        << QStringList{u"public.png"_s, u"public.jpeg"_s, u"public.jpeg"_s, u"public.jpeg"_s}
        << QStringList{MMUtility::utiName(u"public.jpeg"_s), MMUtility::utiName(u"public.png"_s)}
        << QStringList{MMUtility::localizedFileSize(3000) + u" 3 "_s + qtTrId("IDS_PHOTOS"),
                       thousand + u" 1 "_s + qtTrId("IDS_PHOTO")}
        << u"4 "_s + qtTrId("IDS_PHOTOS");
    QTest::newRow("only a PNG") << QStringList{u"public.png"_s}
                                << QStringList{MMUtility::utiName(u"public.png"_s)}
                                << QStringList{thousand + u" 1 "_s + qtTrId("IDS_PHOTO")}
                                << u"1 "_s + qtTrId("IDS_PHOTO");
}

void TestISLibraryInformationViewController::showsStatistics()
{
    QFETCH(QStringList, types);
    QFETCH(QStringList, rowNames);
    QFETCH(QStringList, rowDescriptions);
    QFETCH(QString, totalFiles);
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    for (const QString &type : types)
        QVERIFY(!vault.addPhoto({"bytes", u"/p/x"_s, u"x"_s, 0, type, 1000}).isEmpty());

    ISLibraryInformationViewController panel;
    panel.show();
    panel.startGatherLibrary();
    // The result comes through the event loop: until then the spinner turns alone.
    QVERIFY(panel.waitingIndicator()->isVisible());
    QVERIFY(panel.isGathering());
    QVERIFY(!panel.infoCollectionView()->isVisible());
    QVERIFY(!panel.totalFilesField()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isGathering(), 30000);
    QVERIFY(!panel.waitingIndicator()->isVisible());

    if (types.isEmpty()) {
        QVERIFY(panel.emptyField()->isVisible());
        QCOMPARE(panel.emptyField()->text(), qtTrId("IDS_EMPTY"));
        QVERIFY(!panel.infoCollectionView()->isVisible());
        QVERIFY(!panel.totalFilesField()->isVisible());
        QVERIFY(!panel.totalSizeField()->isVisible());
        return;
    }
    QVERIFY(!panel.emptyField()->isVisible());
    QVERIFY(panel.infoCollectionView()->isVisible());
    QCOMPARE(panel.totalFilesField()->text(), totalFiles);
    QCOMPARE(panel.totalSizeField()->text(), MMUtility::localizedFileSize(1000 * types.size()));
    QListWidget *rows = panel.infoCollectionView();
    QCOMPARE(rows->count(), rowNames.size());
    for (int i = 0; i < rows->count(); ++i) {
        QCOMPARE(rows->item(i)->data(ISLibraryInformationViewController::kNameRole).toString(),
                 rowNames.at(i));
        QCOMPARE(
            rows->item(i)->data(ISLibraryInformationViewController::kDescriptionRole).toString(),
            rowDescriptions.at(i));
        QVERIFY(!rows->item(i)->icon().isNull());
    }
}

void TestISLibraryInformationViewController::closingDropsTheRunningResult()
{
    ISVaultFixture vault;
    QVERIFY(vault.isValid());
    QVERIFY(!vault.addPhoto({"bytes", u"/p/x"_s, u"x"_s}).isEmpty());
    ISLibraryInformationViewController panel;
    panel.show();
    panel.startGatherLibrary();
    // Closing waits for the gathering, whose result is then already posted; it must not be
    // shown in a closed popover.
    panel.close();
    QVERIFY(!panel.animationTimer()->isActive());
    // Gives the posted result its chance to arrive. Without this turn of the loop the counts below
    // would be 0 merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    QCOMPARE(panel.infoCollectionView()->count(), 0);
    QCOMPARE(panel.libraryInfo().fileCount(), 0);

    // Opened again, it gathers afresh.
    panel.startGatherLibrary();
    // The dropped first run must not block or leak into this one: one photo gives one file and one
    // row.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.isGathering(), 30000);
    QCOMPARE(panel.libraryInfo().fileCount(), 1);
    QCOMPARE(panel.infoCollectionView()->count(), 1);
}

HF_WIDGETTEST_MAIN(TestISLibraryInformationViewController)
#include "tst_ISLibraryInformationViewController.moc"
