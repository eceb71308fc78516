#include "ISTestSandbox.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

// Every "IDS_" key that the code uses must have a real English text in the string table.
class TestISStringTable : public QObject
{
    Q_OBJECT

private slots:
    void everyKeyInCodeHasEnglishText();
    void uninstallFallsBackToKeys();
};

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
        const QByteArray id = key.toUtf8();
        const QString text = qtTrId(id.constData());
        if (text.isEmpty() || text == key)
            missing.append(key);
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(u"keys without English text: "_s + missing.join(u", ")));
}

void TestISStringTable::uninstallFallsBackToKeys()
{
    QCOMPARE(qtTrId("IDS_OK"), u"OK"_s);
    ISStringTable::uninstall();
    QCOMPARE(qtTrId("IDS_OK"), u"IDS_OK"_s);
    QVERIFY(ISStringTable::install(u"xx"_s));
    QCOMPARE(qtTrId("IDS_OK"), u"OK"_s);
}

HF_GUITEST_MAIN(TestISStringTable)
#include "tst_ISStringTable.moc"
