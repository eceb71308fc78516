/*
 * Runs a real sealer over a small catalogue of older photo files and watches the bar that follows
 * it. The test first builds the folders, the media key, the store and the records, then starts the
 * sealer, pauses it, resumes it and waits for its end. The data centre and the media key are
 * shared by the process, so both are cleared at the end.
 */
#include "ISImportTestHelpers.h"
#include "ISTestSandbox.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/ISPhotoFile.h"
#include "catalogue/ISStoreStack.h"
#include "catalogue/MMUtility.h"
#include "library/ui/ISSealingBar.h"
#include "operations/ISVaultSealer.h"
#include "vault/ISMediaKey.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace ISImportTest;

// The library's sealing line: it counts, pauses and resumes the sealer, and goes when it ends.
class TestISSealingBar : public QObject
{
    Q_OBJECT

private slots:
    void countsPausesAndGoes();
};

void TestISSealingBar::countsPausesAndGoes()
{
    QDir(ISUserManager::databaseFilesDirectory()).removeRecursively();
    QDir().mkpath(Vault::payloadFolder());
    QDir().mkpath(Vault::thumbnailFolder());
    ISMediaKey::setVaultKeyRequired(true);
    QVERIFY(ISMediaKey::install(ISSecretBytes(QByteArray(ISMediaKey::kLength, 'k'))));
    ISStoreStack stack(ISUserManager::databaseFilesDirectory(),
                       ISUserManager::applicationFilesDirectory());
    ISManagedObjectContext *main = stack.managedObjectContext();
    QVERIFY(main);
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(main);
    // Two more than a batch, so the pause falls with work left over: after the first batch, two
    // photos remain.
    const int photos = ISVaultSealer::kBatchSize + 2;
    for (int i = 0; i < photos; ++i) {
        const QString id = MMUtility::createUUID();
        const QString payload = Vault::payloadFolder() + u'/' + id + u".ISF"_s;
        // Writes the payload in the older form, which gives the sealer something to do.
        QVERIFY(ISMediaCipher::encipherOlderDataToFile("photo", payload, nullptr));
        auto *record = main->insertNewObject<ISPhotoFile>();
        record->setFileID(id);
        record->setFilePath(payload);
    }
    QVERIFY(main->save());

    QWidget library;
    ISVaultSealer sealer;
    ISSealingBar bar(&sealer, &library);
    library.show();
    // Both spies are set up before start(), so no signal can be missed.
    QSignalSpy finished(&sealer, &ISVaultSealer::finished);
    QSignalSpy progress(&sealer, &ISVaultSealer::progressChanged);
    sealer.start();
    // The catalogue is read first; the bar shows with the count.
    QVERIFY(progress.wait(30000));
    QVERIFY(bar.isVisible());
    QCOMPARE(bar.sealingField()->text(), u"Sealing photos: 0 of %1"_s.arg(photos));

    bar.pauseButton()->click();
    QVERIFY(sealer.isPaused());
    QCOMPARE(bar.pauseButton()->text(), u"Resume"_s);
    // The pause takes hold between batches: the one under way is finished, and the count stops at
    // kBatchSize.
    QTRY_COMPARE(bar.sealingField()->text(),
                 u"Sealing photos: %1 of %2"_s.arg(ISVaultSealer::kBatchSize).arg(photos));
    QVERIFY(finished.isEmpty());

    bar.pauseButton()->click();
    QCOMPARE(bar.pauseButton()->text(), u"Pause"_s);
    QVERIFY(finished.wait(30000));
    QVERIFY(!bar.isVisible());
    // The context belongs to the local stack, so the shared data centre must drop it before the
    // stack is destroyed.
    ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    ISMediaKey::clear();
}

HF_WIDGETTEST_MAIN(TestISSealingBar)
#include "tst_ISSealingBar.moc"
