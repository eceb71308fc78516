/*
 * Reads the English and German string tables as plain data, installs the translation for the
 * locale and compares the texts of real widgets with the German table. Qt Test calls
 * initTestCase() first, and the tests depend on the language it installs. The other tests check a
 * standard Qt button and the room that command names have in the shortcuts dialog.
 */
#include "ISStringTableFile.h"
#include "ISTestSandbox.h"

#include "app/ISShortcutsDialog.h"
#include "app/ISWindow.h"
#include "platform/ISApplicationInfo.h"
#include "platform/ISCurrentUser.h"
#include "vault/ISVaultConfig.h"
#include "vault/ui/ISWizardController.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

// A start under LANG=de_DE.UTF-8 (set by CTest for this test): the table chosen from the locale
// is German, the first-run wizard speaks it, and Qt's own buttons do too.
class TestISGermanStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wizardShowsGerman();
    void standardButtonsInGerman();
    void shortcutNamesAreWhole();

private:
    QMap<QString, ISStringTableEntry> m_english;
    QMap<QString, ISStringTableEntry> m_german;
};

void TestISGermanStart::initTestCase()
{
    // Run by hand under another locale, the test stops here rather than failing later on texts in
    // the wrong language.
    QCOMPARE(qgetenv("LANG"), QByteArray("de_DE.UTF-8"));
    ISVaultConfig::reset();
    QString error;
    m_english = readStringTable(u"en"_s, &error);
    m_german = readStringTable(u"de"_s, &error);
    QVERIFY2(!m_english.isEmpty() && !m_german.isEmpty(), qPrintable(error));

    // What main() does at start.
    QVERIFY(ISStringTable::installForLocale());
    QCOMPARE(ISStringTable::startupLanguage(), u"de"_s);
}

void TestISGermanStart::wizardShowsGerman()
{
    ISWizardController wizard;
    wizard.show();
    const QString name = ISApplicationInfo::applicationName();
    const QList<std::pair<QString, QString>> shown = {
        {u"IDS_WELCOME"_s, wizard.welcomeField()->text()},
        {u"IDS_WIZARD_TIPS"_s, wizard.tipsField()->text()},
        {u"IDS_PASSWORD_2"_s, wizard.passwordField()->text()},
        {u"IDS_PASSWORD_CONFIRM"_s, wizard.confirmPasswordField()->text()},
        {u"IDS_PASSWORD_LENGTH"_s, wizard.passwordLongField()->text()},
        {u"IDS_PASSWORD_NOTMATCH"_s, wizard.passwordTipsField()->text()},
        {u"IDS_FINISH"_s, wizard.finishButn()->text()},
    };
    for (const auto &[key, text] : shown) {
        // A key missing from the table yields a default entry and so an empty string, which the
        // check below reports by key.
        QString german = m_german.value(key).forms.value(0);
        QString english = m_english.value(key).forms.value(0);
        if (key == "IDS_WELCOME"_L1) {
            // Both texts get the same login and application name, so a difference between them
            // comes from the wording alone.
            german = german.arg(ISCurrentUser::loginName(), name);
            english = english.arg(ISCurrentUser::loginName(), name);
        }
        // Without this check, an empty field would match a missing key.
        QVERIFY2(!german.isEmpty(), qPrintable(key));
        QCOMPARE(text, german);
        // Catches an entry copied untranslated from English, which the comparison with the German
        // table would let through.
        QVERIFY2(text != english, qPrintable(key + u" reads the same in English"_s));
    }
}

void TestISGermanStart::standardButtonsInGerman()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The mnemonic marker, if the platform's table has one, is not part of the word.
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Abbrechen"_s);
}

// The German command names are long: none is wrapped or cut in the shortcuts list.
void TestISGermanStart::shortcutNamesAreWhole()
{
    ISWindow window;
    window.show();
    window.menuItem(ISMenuAction::KeyboardShortcuts)->trigger();
    // The lookup comes right after the trigger, so the dialog has to open without blocking and as
    // a child of the window.
    ISShortcutsDialog *dialog = window.findChild<ISShortcutsDialog *>();
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    auto *table = dialog->findChild<QTableWidget *>(u"shortcutsTable"_s);
    QVERIFY(table && table->rowCount() > 0);
    QVERIFY(table->item(0, 0)->text() != qtTrId("IDS_KEYS_COMMAND"));
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < 2; ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            const QRect cell = table->visualItemRect(item);
            const int needed = table->fontMetrics().horizontalAdvance(item->text());
            // The advance is the width of the text on one line, so a wider cell needs neither
            // wrapping nor an ellipsis.
            QVERIFY2(cell.width() > needed, qPrintable(item->text()));
            // The cell must also end inside the viewport, or its text could be wide enough and
            // still be out of sight.
            QVERIFY2(cell.right() <= table->viewport()->width(), qPrintable(item->text()));
        }
    dialog->close();
}

HF_WIDGETTEST_MAIN(TestISGermanStart)
#include "tst_ISGermanStart.moc"
