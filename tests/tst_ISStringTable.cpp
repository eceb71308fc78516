/*
 * Checks the string tables from two sides: the table files as readStringTable() parses them, and
 * the texts that qtTrId() and QCoreApplication::translate() return once ISStringTable has
 * installed a language. Key coverage is tested by scanning the source folders for quoted keys and
 * comparing the English and German key sets, while plural forms, digit grouping and language
 * choice run from data tables. The installed language and the default QLocale are shared by the
 * whole process, so each test that switches language relies on cleanup() to bring English back
 * before the next one starts.
 */
#include "ISStringTableFile.h"
#include "ISTestSandbox.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

// Every "IDS_" key that the code uses must have a real English text in the string table, and
// the German table must translate every key of the English one.
class TestISStringTable : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void everyKeyInCodeHasEnglishText();
    void uninstallFallsBackToKeys();
    void germanTableHasEveryEnglishKey();
    void germanTextsKeepPlaceholders();
    void compiledGermanTableAnswersEveryKey();
    void pluralForms_data();
    void pluralForms();
    void countsGroupTheirDigits_data();
    void countsGroupTheirDigits();
    void languageFromLocale_data();
    void languageFromLocale();
    void qtTextsFollowTheLanguage();
};

// Qt Test calls this after every test function and after every data row. Without it a row that
// installed German would leak into tests that expect English without installing it, such as
// uninstallFallsBackToKeys().
void TestISStringTable::cleanup()
{
    ISStringTable::installForLocale(QLocale(QLocale::English));
}

// The quotation marks belong to the pattern, so only a complete string literal counts: a bare
// IDS_BARE and a prefix literal with nothing after the underscore are both passed over. Group 1
// drops the quotes again, and the set folds repeated uses into one key.
static QSet<QString> keysIn(const QString &text)
{
    static const QRegularExpression keyPattern(u"\"(IDS_[A-Za-z0-9_]+)\""_s);
    QSet<QString> keys;
    for (const auto &match : keyPattern.globalMatch(text))
        keys.insert(match.captured(1));
    return keys;
}

static QSet<QString> keysUsedInCode()
{
    QSet<QString> keys;
    // The tests folder is not in this list, so made-up keys written in tests are not demanded of
    // the table. A new source folder has to be added here before its keys are checked.
    const QStringList folders = {u"app"_s,     u"vault"_s,  u"catalogue"_s, u"operations"_s,
                                 u"library"_s, u"viewer"_s, u"platform"_s,  u"resources"_s};
    for (const QString &folder : folders) {
        QDirIterator it(QStringLiteral(HF_SOURCE_DIR) + u'/' + folder,
                        {u"*.cpp"_s, u"*.h"_s, u"*.ui"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            keys.unite(keysIn(QString::fromUtf8(file.readAll())));
        }
    }
    return keys;
}

void TestISStringTable::everyKeyInCodeHasEnglishText()
{
    // The scanner itself must see keys written the way the code writes them.
    QCOMPARE(keysIn(u"qtTrId(\"IDS_OK\"); x = \"IDS_MENU_FILE\"; \"IDS_\" IDS_BARE"_s),
             (QSet<QString>{u"IDS_OK"_s, u"IDS_MENU_FILE"_s}));
    const QSet<QString> keys = keysUsedInCode();
    QStringList missing;
    for (const QString &key : keys) {
        // qtTrId() takes a plain char pointer, so the UTF-8 bytes need a named owner that lives
        // through the call.
        const QByteArray id = key.toUtf8();
        const QString text = qtTrId(id.constData());
        // qtTrId() hands back the id itself when no translator knows it, so a text equal to its
        // key means the key has no entry.
        if (text.isEmpty() || text == key)
            missing.append(key);
    }
    // QSet iteration order can differ between runs; sorting keeps the failure message comparable.
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(u"keys without English text: "_s + missing.join(u", ")));
}

void TestISStringTable::uninstallFallsBackToKeys()
{
    QCOMPARE(qtTrId("IDS_OK"), u"OK"_s);
    // With no table installed the lookup echoes the key. Installing "xx" afterwards still succeeds
    // because the start-up language, English here, takes over for a code without a table, which
    // also shows that uninstall() does not forget that language.
    ISStringTable::uninstall();
    QCOMPARE(qtTrId("IDS_OK"), u"IDS_OK"_s);
    QVERIFY(ISStringTable::install(u"xx"_s));
    QCOMPARE(qtTrId("IDS_OK"), u"OK"_s);
}

static QStringList sorted(const QSet<QString> &keys)
{
    QStringList list(keys.cbegin(), keys.cend());
    list.sort();
    return list;
}

void TestISStringTable::germanTableHasEveryEnglishKey()
{
    QString error;
    const auto english = readStringTable(u"en"_s, &error);
    QVERIFY2(!english.isEmpty(), qPrintable(error));
    const auto german = readStringTable(u"de"_s, &error);
    QVERIFY2(!german.isEmpty(), qPrintable(error));
    const QStringList englishKeys = english.keys();
    const QStringList germanKeys = german.keys();
    // Sets allow a difference in both directions. With English {A, B} and German {B, C}, the first
    // difference reports A as missing and the second reports C as stale.
    const QSet<QString> englishSet(englishKeys.cbegin(), englishKeys.cend());
    const QSet<QString> germanSet(germanKeys.cbegin(), germanKeys.cend());

    // New English keys show up here: translate each into resources/strings/hollowfern_de.ts.
    const QStringList missing = sorted(englishSet - germanSet);
    QVERIFY2(missing.isEmpty(), qPrintable(u"hollowfern_de.ts lacks %1 key(s) of the English "
                                           "table: %2"_s.arg(missing.size())
                                               .arg(missing.join(u", "))));
    const QStringList stale = sorted(germanSet - englishSet);
    QVERIFY2(stale.isEmpty(), qPrintable(u"hollowfern_de.ts has key(s) the English table no "
                                         "longer has: "_s +
                                         stale.join(u", ")));
}

// "%1", "%2", "%n" and the like, each once however often it appears.
static QSet<QString> placeholders(const QString &text)
{
    // The L is part of the match, so "%L1" and "%1" are different placeholders and a translation
    // that loses the digit grouping is caught. "%L1 von %n Fotos" gives {%L1, %n}.
    static const QRegularExpression pattern(u"%(?:L?[0-9]+|L?n)"_s);
    QSet<QString> found;
    for (const auto &match : pattern.globalMatch(text))
        found.insert(match.captured());
    return found;
}

void TestISStringTable::germanTextsKeepPlaceholders()
{
    QString error;
    const auto english = readStringTable(u"en"_s, &error);
    const auto german = readStringTable(u"de"_s, &error);
    QVERIFY2(!english.isEmpty() && !german.isEmpty(), qPrintable(error));
    // Faults are gathered over the whole table and reported together, so one run lists every entry
    // to repair.
    QStringList faults;
    for (auto it = german.cbegin(); it != german.cend(); ++it) {
        const auto source = english.constFind(it.key());
        if (source == english.cend())
            continue; // reported by germanTableHasEveryEnglishKey
        const ISStringTableEntry &entry = it.value();
        // One empty form is enough to count as untranslated, even if the other form is filled in.
        if (entry.unfinished || entry.forms.isEmpty() || entry.forms.contains(QString()))
            faults.append(it.key() + u": not translated"_s);
        else if (entry.numerus != source->numerus || (entry.numerus && entry.forms.size() != 2))
            faults.append(it.key() + u": German has one singular and one plural form"_s);
        // The first English form is the yardstick for every German form. A singular must therefore
        // keep the count as a placeholder: "%n Foto" passes where the English has "%n", a fixed "1
        // Foto" does not.
        const QSet<QString> wanted = placeholders(source->forms.value(0));
        for (const QString &form : entry.forms) {
            if (placeholders(form) != wanted)
                faults.append(it.key() + u": \""_s + form + u"\" does not keep "_s +
                              sorted(wanted).join(u' '));
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; ")));
}

void TestISStringTable::compiledGermanTableAnswersEveryKey()
{
    QString error;
    const auto german = readStringTable(u"de"_s, &error);
    QVERIFY2(!german.isEmpty(), qPrintable(error));
    QVERIFY(ISStringTable::install(u"de"_s));
    QStringList wrong;
    for (auto it = german.cbegin(); it != german.cend(); ++it) {
        const QByteArray id = it.key().toUtf8();
        // The count back to "%n" (or "%Ln"), leaving a "%1" beside it alone.
        static const QRegularExpression one(u"(?<![%0-9L])1(?![0-9])"_s);
        // Plural entries are asked for with n = 1, which selects the singular, the form at index
        // 0, but the answer has the number filled in. To compare it with the file, the 1 is turned
        // back into the placeholder: "%L1 von 1 Foto" becomes "%L1 von %n Foto", as the lookbehind
        // rejects the 1 after "L". The digit checks on both sides keep numbers such as 21 or 10
        // whole.
        const QString count = it.value().forms.value(0).contains(u"%Ln"_s) ? u"%Ln"_s : u"%n"_s;
        const QString text = it.value().numerus ? qtTrId(id.constData(), 1).replace(one, count)
                                                : qtTrId(id.constData());
        if (text != it.value().forms.value(0))
            wrong.append(it.key());
    }
    QVERIFY2(wrong.isEmpty(),
             qPrintable(u"not answered from the German table: "_s + wrong.join(u", ")));
}

// Zero takes the plural in both languages. The 21 rows guard against a rule that looks at the last
// digit only, which would give "21 album" or "21 Foto".
void TestISStringTable::pluralForms_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("en, no photos") << u"en"_s << u"IDS_PHOTO_COUNT"_s << 0 << u"0 photos"_s;
    QTest::newRow("en, one photo") << u"en"_s << u"IDS_PHOTO_COUNT"_s << 1 << u"1 photo"_s;
    QTest::newRow("en, two photos") << u"en"_s << u"IDS_PHOTO_COUNT"_s << 2 << u"2 photos"_s;
    QTest::newRow("en, one album") << u"en"_s << u"IDS_ALBUM_COUNT"_s << 1 << u"1 album"_s;
    QTest::newRow("en, 21 albums") << u"en"_s << u"IDS_ALBUM_COUNT"_s << 21 << u"21 albums"_s;
    QTest::newRow("de, no photos") << u"de"_s << u"IDS_PHOTO_COUNT"_s << 0 << u"0 Fotos"_s;
    QTest::newRow("de, one photo") << u"de"_s << u"IDS_PHOTO_COUNT"_s << 1 << u"1 Foto"_s;
    QTest::newRow("de, 21 photos") << u"de"_s << u"IDS_PHOTO_COUNT"_s << 21 << u"21 Fotos"_s;
    QTest::newRow("de, one album") << u"de"_s << u"IDS_ALBUM_COUNT"_s << 1 << u"1 Album"_s;
    QTest::newRow("de, three albums") << u"de"_s << u"IDS_ALBUM_COUNT"_s << 3 << u"3 Alben"_s;
    // The count of done photos stays for arg(); the total chooses the form.
    QTest::newRow("en, of one photo")
        << u"en"_s << u"IDS_IMPORT_PROGRESS"_s << 1 << u"%L1 of 1 photo"_s;
    QTest::newRow("de, of 45 photos")
        << u"de"_s << u"IDS_IMPORT_PROGRESS"_s << 45 << u"%L1 von 45 Fotos"_s;
}

void TestISStringTable::pluralForms()
{
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(int, n);
    QFETCH(QString, text);
    QVERIFY(ISStringTable::install(language));
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid during the lookup.
    QCOMPARE(qtTrId(key.toUtf8().constData(), n), text);
}

void TestISStringTable::countsGroupTheirDigits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("en") << u"en_US"_s << u"IDS_PHOTO_COUNT"_s << 100000 << u"100,000 photos"_s;
    QTest::newRow("de") << u"de_DE"_s << u"IDS_PHOTO_COUNT"_s << 100000 << u"100.000 Fotos"_s;
    QTest::newRow("de albums") << u"de_DE"_s << u"IDS_ALBUM_COUNT"_s << 1200 << u"1.200 Alben"_s;
    // Two numbers are grouped by different steps here: 20,000 is the count that qtTrId() fills in,
    // 12,345 is put in by arg() in the test body.
    QTest::newRow("en progress") << u"en_US"_s << u"IDS_IMPORT_PROGRESS"_s << 20000
                                 << u"12,345 of 20,000 photos"_s;
}

// "100,000 photos", "100.000 Fotos": counts are written as the user's locale writes numbers.
void TestISStringTable::countsGroupTheirDigits()
{
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(int, n);
    QFETCH(QString, text);
    const QLocale language(locale);
    // The default locale supplies the separators, both for the count inside qtTrId() and for "%L1"
    // in arg(), so it has to be set before either runs. The installed language only chooses the
    // words.
    QLocale::setDefault(language);
    // The first two letters of the locale name are the language code: "de_DE" gives "de".
    QVERIFY(ISStringTable::install(language.name().left(2)));
    QString shown = qtTrId(key.toUtf8().constData(), n);
    if (shown.contains(u"%L1"_s))
        shown = shown.arg(12345);
    // Put back before the comparison, because QCOMPARE leaves the function on a mismatch and the
    // next row would then start with this row's separators.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(shown, text);
}

void TestISStringTable::languageFromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("lockText");
    // The three German regions share one table. French and the C locale have none of their own and
    // end up with English.
    QTest::newRow("de_DE") << u"de_DE"_s << u"de"_s << u"Sperren"_s;
    QTest::newRow("de_AT") << u"de_AT"_s << u"de"_s << u"Sperren"_s;
    QTest::newRow("de_CH") << u"de_CH"_s << u"de"_s << u"Sperren"_s;
    QTest::newRow("en_GB") << u"en_GB"_s << u"en"_s << u"Lock"_s;
    QTest::newRow("no table: fr_FR") << u"fr_FR"_s << u"en"_s << u"Lock"_s;
    QTest::newRow("C") << u"C"_s << u"en"_s << u"Lock"_s;
}

void TestISStringTable::languageFromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, lockText);
    QVERIFY(ISStringTable::installForLocale(QLocale(locale)));
    QCOMPARE(ISStringTable::startupLanguage(), language);
    QCOMPARE(qtTrId("IDS_LOCK"), lockText);
    // The start-up language stands in for an empty code and for a code without a table.
    QVERIFY(ISStringTable::install(u"en"_s));
    QVERIFY(ISStringTable::install(QString()));
    QCOMPARE(qtTrId("IDS_LOCK"), lockText);
    QVERIFY(ISStringTable::install(u"xx"_s));
    QCOMPARE(qtTrId("IDS_LOCK"), lockText);
}

void TestISStringTable::qtTextsFollowTheLanguage()
{
    // Qt's own buttons (standard dialogs, button boxes) come from Qt's table for the language.
    QVERIFY(ISStringTable::install(u"de"_s));
    // Qt's texts are looked up by context and source text rather than by id, and an untranslated
    // one comes back as its source text. The English check below therefore proves that the German
    // Qt table no longer answers after the switch.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Abbrechen"_s);
    QVERIFY(ISStringTable::install(u"en"_s));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel"_s);
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
HF_GUITEST_MAIN(TestISStringTable)
#include "tst_ISStringTable.moc"
