/*
 * Drives the new-album sheet and checks what it shows on opening, when OK is enabled, which names
 * it takes or refuses, and what each way of ending it reports. Every test starts from a fresh
 * vault holding the albums Holiday, Été and Beach, gets its sheet from open(), and reads the
 * outcome from m_endings, which the sheet's callback fills. The parent window stays up for the
 * whole run, while the vault and the sheet are replaced for each test. Stored album names are
 * compared before and after an ending, because the sheet only reports a name and leaves the adding
 * to its caller.
 */
#include "ISStoreTestHelpers.h"
#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "catalogue/ISDataCenter.h"
#include "catalogue/MMUtility.h"
#include "library/ui/ISNewAlbumWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One call of the sheet's callback. The calls are kept in a list, so a test can tell no ending,
// one ending and a repeated ending apart.
struct Ending
{
    // 1 when the name was taken, 0 for every way of cancelling tested here.
    int returnCode;
    // The text exactly as typed, outer spaces included, or a null string after a cancel.
    QString albumName;
};

} // namespace

class TestISNewAlbumWindowController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithDefaultNameSelected();
    void okFollowsTheText();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void cancelled_data();
    void cancelled();

private:
    // Opens a controller on the main window (through one of its children) and waits for it to
    // take the keyboard; every ending lands in m_endings.
    ISNewAlbumWindowController *open();
    QStringList storedAlbumNames() const;

    // Declared before m_dialog and so destroyed after it. The sheet is a child widget of this
    // window, and a parent that went first would delete a sheet m_dialog still owns.
    QWidget m_window;
    // Owned by m_window. The sheet is given this widget rather than the window, so it has to find
    // the window by itself.
    QWidget *m_child = nullptr;
    std::unique_ptr<ISVaultFixture> m_vault;
    std::unique_ptr<ISNewAlbumWindowController> m_dialog;
    // Emptied by init(), so a size of 1 means exactly one ending in the current test.
    QList<Ending> m_endings;
};

void TestISNewAlbumWindowController::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_window);
    m_child = new QLineEdit(&m_window);
    layout->addWidget(m_child);
    m_window.setGeometry(100, 100, 800, 600);
    m_window.show();
    QApplication::setActiveWindow(&m_window);
    // A failure here ends the run, since Qt Test runs no test function after initTestCase() fails.
    QVERIFY(QTest::qWaitForWindowActive(&m_window));
}

void TestISNewAlbumWindowController::init()
{
    // cleanup() has already released the previous fixture. Without that, this assignment would
    // build the new one while the old one still existed.
    m_vault = std::make_unique<ISVaultFixture>();
    QVERIFY(m_vault->isValid());
    ISDataCenter *center = ISDataCenter::sharedISDataCenter();
    // Names for the tests to clash with. Été is there to show that case is ignored for accented
    // letters too.
    for (const QString &name : {u"Holiday"_s, u"Été"_s, u"Beach"_s})
        QVERIFY(center->addAlbum(name, MMUtility::createUUID(), m_vault->main()));
    m_endings.clear();
}

void TestISNewAlbumWindowController::cleanup()
{
    // The sheet goes before the vault whose albums it checks names against.
    m_dialog.reset();
    m_vault.reset();
    QApplication::setActiveWindow(&m_window);
}

ISNewAlbumWindowController *TestISNewAlbumWindowController::open()
{
    m_dialog = std::make_unique<ISNewAlbumWindowController>(m_child);
    // The callback runs before the call that ends the sheet returns, which is why the tests read
    // m_endings without waiting.
    m_dialog->beginSheet([this](int returnCode, const QString &albumName) {
        m_endings.append({returnCode, albumName});
    });
    QApplication::setActiveWindow(m_dialog.get());
    // QVERIFY returns no value when it fails, so it can't be used in a function returning a
    // pointer. Null is handed back instead, and each test checks for it. The pointer is borrowed
    // and valid until cleanup().
    if (!QTest::qWaitForWindowActive(m_dialog.get()))
        return nullptr;
    return m_dialog.get();
}

QStringList TestISNewAlbumWindowController::storedAlbumNames() const
{
    return ISStoreTest::query(m_vault->storeFilePath(),
                              u"SELECT albumName FROM ISAlbum ORDER BY albumName"_s);
}

void TestISNewAlbumWindowController::opensWithDefaultNameSelected()
{
    ISNewAlbumWindowController *dialog = open();
    QVERIFY(dialog);

    // open() passed the child line edit, so this holds only if the sheet took that widget's window
    // as its parent.
    QCOMPARE(dialog->parentWidget(), &m_window);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->titleField()->text(), qtTrId("IDS_ALBUM_NAME"));
    QCOMPARE(dialog->okButn()->text(), qtTrId("IDS_OK"));
    QCOMPARE(dialog->cancelButn()->text(), qtTrId("IDS_CANCEL"));
    QVERIFY(dialog->okButn()->isEnabled());
    QVERIFY(dialog->okButn()->isDefault());
    QCOMPARE(dialog->findChild<QLineEdit *>(u"albumField"_s), dialog->albumField());
    QCOMPARE(dialog->findChild<QLabel *>(u"titleField"_s), dialog->titleField());
    QCOMPARE(dialog->findChild<QPushButton *>(u"okButn"_s), dialog->okButn());
    QCOMPARE(dialog->findChild<QPushButton *>(u"cancelButn"_s), dialog->cancelButn());

    QLineEdit *field = dialog->albumField();
    QCOMPARE(field->text(), qtTrId("IDS_UNTITLED"));
    QCOMPARE(field->selectedText(), field->text());
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // Typing at once replaces the default name.
    QTest::keyClicks(QApplication::focusWidget(), u"Trip"_s);
    QCOMPARE(field->text(), u"Trip"_s);
    QVERIFY(m_endings.isEmpty());
    QVERIFY(dialog->isVisible());
}

void TestISNewAlbumWindowController::okFollowsTheText()
{
    ISNewAlbumWindowController *dialog = open();
    QVERIFY(dialog);
    QLineEdit *field = dialog->albumField();

    // The whole default name is selected, so one Backspace empties the field.
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(field->text().isEmpty());
    QVERIFY(!dialog->okButn()->isEnabled());
    // A single space counts as a name: OK is disabled by an empty field alone, without trimming.
    QTest::keyClicks(field, u" "_s);
    QVERIFY(dialog->okButn()->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(!dialog->okButn()->isEnabled());
    QTest::keyClicks(field, u"a"_s);
    QVERIFY(dialog->okButn()->isEnabled());
    // A change made by code has to reach the button as well. QLineEdit emits textChanged for
    // setText(), but not textEdited.
    field->setText(QString());
    QVERIFY(!dialog->okButn()->isEnabled());
    // Greyed out, not only refusing: its text is dimmer than an enabled button's.
    const QPalette colours = dialog->okButn()->palette();
    QVERIFY(colours.color(QPalette::Disabled, QPalette::ButtonText) !=
            colours.color(QPalette::Active, QPalette::ButtonText));
    // Return with no name does what the greyed-out OK button does: nothing, and no alert.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!dialog->alert());
    QVERIFY(dialog->isVisible());
    QVERIFY(m_endings.isEmpty());
}

void TestISNewAlbumWindowController::accepted_data()
{
    QTest::addColumn<bool>("keepDefault");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<bool>("withStore");

    QTest::newRow("default name at once") << true << QString() << true << true;
    // The comparison with stored names ignores case but not spaces: "Holiday " and " holiday" are
    // taken beside Holiday, while refused_data() has plain "holiday" turned down.
    QTest::newRow("trailing space") << false << u"Holiday "_s << true << true;
    QTest::newRow("leading space") << false << u" holiday"_s << false << true;
    QTest::newRow("spaces only") << false << u"   "_s << true << true;
    QTest::newRow("case kept") << false << u"sUMMER Trip"_s << false << true;
    // With a store this name would clash with Holiday. Without one there is nothing to compare it
    // with, so it is taken.
    QTest::newRow("no store: no albums") << false << u"holiday"_s << true << false;
}

void TestISNewAlbumWindowController::accepted()
{
    QFETCH(bool, keepDefault);
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(bool, withStore);

    ISNewAlbumWindowController *dialog = open();
    QVERIFY(dialog);
    const QStringList before = storedAlbumNames();
    QCOMPARE(before.size(), 3);
    if (!keepDefault)
        QTest::keyClicks(dialog->albumField(), typed);
    const QString expected = keepDefault ? qtTrId("IDS_UNTITLED") : typed;
    QCOMPARE(dialog->albumField()->text(), expected);

    // The context is removed after the sheet has opened, so the row passes only if albums are
    // looked up on confirming, not remembered from opening. storedAlbumNames() still works
    // afterwards, as it queries the store file by path.
    if (!withStore)
        ISDataCenter::sharedISDataCenter()->setMainManagedObjectContext(nullptr);
    if (byReturn)
        QTest::keyClick(dialog->albumField(), Qt::Key_Return);
    else
        dialog->okButn()->click();

    QVERIFY(!dialog->alert());
    QCOMPARE(m_endings.size(), 1);
    QCOMPARE(m_endings[0].returnCode, 1);
    QCOMPARE(m_endings[0].albumName, expected);
    QCOMPARE(dialog->albumName(), expected);
    QCOMPARE(dialog->result(), 1);
    QVERIFY(!dialog->isVisible());
    // The sheet makes no album itself.
    QCOMPARE(storedAlbumNames(), before);
}

void TestISNewAlbumWindowController::refused_data()
{
    QTest::addColumn<QString>("typed"); // null: the default name as it is
    // An album to add before the sheet opens; null adds none.
    QTest::addColumn<QString>("extraAlbum");
    QTest::addColumn<bool>("byReturn");
    // A translation id, which refused() turns into text with qtTrId().
    QTest::addColumn<QString>("message");

    const QString same = u"IDS_SAME_ALBUM_NAME_MESSAGE"_s;
    QTest::newRow("holiday beside Holiday") << u"holiday"_s << QString() << false << same;
    QTest::newRow("HOLIDAY by Return") << u"HOLIDAY"_s << QString() << true << same;
    QTest::newRow("same letters, other case") << u"éTÉ"_s << QString() << false << same;
    QTest::newRow("exact name") << u"Beach"_s << QString() << true << same;
    // The stored name is the default in capitals, so the untouched field clashes by case alone.
    QTest::newRow("default name in use")
        << QString() << qtTrId("IDS_UNTITLED").toUpper() << true << same;
}

void TestISNewAlbumWindowController::refused()
{
    QFETCH(QString, typed);
    QFETCH(QString, extraAlbum);
    QFETCH(bool, byReturn);
    QFETCH(QString, message);

    // Must come before the names are read into `before`, or the comparison at the end would see
    // this album as a new one.
    if (!extraAlbum.isNull())
        QVERIFY(ISDataCenter::sharedISDataCenter()->addAlbum(extraAlbum, MMUtility::createUUID(),
                                                             m_vault->main()));
    const QStringList before = storedAlbumNames();
    ISNewAlbumWindowController *dialog = open();
    QVERIFY(dialog);
    QLineEdit *field = dialog->albumField();
    if (!typed.isNull()) {
        field->clear();
        field->insert(typed);
    }
    const QString shown = field->text();
    if (byReturn)
        QTest::keyClick(field, Qt::Key_Return);
    else
        dialog->okButn()->click();

    // A QPointer, because the sheet lets go of the alert before the box is deleted: after Return,
    // alert() is null at once, while the box itself may need the event loop to run first.
    QPointer<QMessageBox> alert = dialog->alert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), qtTrId(message.toLatin1()));
    QCOMPARE(alert->icon(), QMessageBox::Warning);
    QCOMPARE(alert->parentWidget(), dialog);
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QVERIFY(alert->isVisible());
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->buttons().constFirst()->text(), qtTrId("IDS_OK"));
    // Return now belongs to the alert; the sheet neither ends nor opens a second alert.
    dialog->ok();
    QCOMPARE(dialog->alert(), alert.data());
    QVERIFY(m_endings.isEmpty());
    QVERIFY(dialog->isVisible());

    QApplication::setActiveWindow(alert);
    QVERIFY(QTest::qWaitForWindowActive(alert));
    QTest::keyClick(alert, Qt::Key_Return);
    QVERIFY(!dialog->alert());
    QTRY_VERIFY(!alert);
    QVERIFY(dialog->isVisible());
    QVERIFY(m_endings.isEmpty());
    QCOMPARE(field->text(), shown);

    // Back on the dialog, the refused name is selected in the focused field, so the next
    // name typed replaces it, and that one is taken.
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTRY_COMPARE(field->selectedText(), shown);
    QTest::keyClicks(field, u"Trip"_s);
    QCOMPARE(field->text(), u"Trip"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Still one ending in all: the refused attempt added none.
    QCOMPARE(m_endings.size(), 1);
    QCOMPARE(m_endings[0].returnCode, 1);
    QCOMPARE(m_endings[0].albumName, u"Trip"_s);
    QCOMPARE(storedAlbumNames(), before);
}

void TestISNewAlbumWindowController::cancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << u"escape"_s;
    QTest::newRow("Cancel button") << u"button"_s;
    QTest::newRow("window closed") << u"close"_s;
    QTest::newRow("ended from outside under an alert") << u"alert"_s;
}

void TestISNewAlbumWindowController::cancelled()
{
    QFETCH(QString, how);

    const QStringList before = storedAlbumNames();
    ISNewAlbumWindowController *dialog = open();
    QVERIFY(dialog);
    QLineEdit *field = dialog->albumField();
    QTest::keyClicks(field, u"New one"_s);

    // Stays null in the first three rows, where the final wait for its deletion passes at once.
    // Only the alert row gives that wait something to check.
    QPointer<QMessageBox> alert;
    if (how == "escape"_L1) {
        QTest::keyClick(field, Qt::Key_Escape);
    } else if (how == "button"_L1) {
        dialog->cancelButn()->click();
    } else if (how == "close"_L1) {
        dialog->close();
    } else {
        // Replaces "New one" with a name that clashes, so OK opens the alert instead of ending the
        // sheet.
        field->setText(u"holiday"_s);
        dialog->okButn()->click();
        alert = dialog->alert();
        QVERIFY(alert);
        // Ending the sheet must take its alert along: the box is hidden by the time cancel()
        // returns and deleted soon after.
        dialog->cancel();
        QVERIFY(!alert->isVisible());
    }

    QCOMPARE(m_endings.size(), 1);
    QCOMPARE(m_endings[0].returnCode, 0);
    // Null although a name had been typed, so a cancelled name never reaches the caller.
    QVERIFY(m_endings[0].albumName.isNull());
    QCOMPARE(dialog->result(), 0);
    QVERIFY(!dialog->isVisible());
    QVERIFY(!dialog->alert());
    QTRY_VERIFY(!alert);
    QCOMPARE(storedAlbumNames(), before);
}

HF_WIDGETTEST_MAIN(TestISNewAlbumWindowController)
#include "tst_ISNewAlbumWindowController.moc"
