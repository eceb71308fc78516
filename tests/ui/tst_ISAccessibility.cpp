#include "ISTestSandbox.h"
#include "ISVaultFixture.h"

#include "app/ISWindow.h"
#include "library/ISMediaArrayController.h"
#include "library/ui/ISLibraryController.h"
#include "library/ui/ISLibraryViewController.h"

#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QSplitter>

using namespace Qt::StringLiterals;

namespace {

// Every control a screen reader can reach from the window, found by walking the accessibility
// tree as one does: the focusable ones and the buttons without a name, by object name.
QStringList unnamedControls(QWidget *window, QStringList *found = nullptr)
{
    QStringList unnamed;
    QSet<QAccessibleInterface *> seen;
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(window)};
    while (!pending.isEmpty()) {
        QAccessibleInterface *node = pending.takeFirst();
        if (!node || seen.contains(node))
            continue;
        seen.insert(node);
        const QAccessible::State state = node->state();
        const QAccessible::Role role = node->role();
        const bool control = role == QAccessible::PushButton || role == QAccessible::Button ||
                             role == QAccessible::ButtonMenu ||
                             (state.focusable && role != QAccessible::Window &&
                              role != QAccessible::Client && role != QAccessible::Pane);
        if (found && node->object())
            found->append(node->object()->objectName());
        if (control && !state.invisible && node->text(QAccessible::Name).trimmed().isEmpty()) {
            const QObject *object = node->object();
            unnamed.append(object ? QString::fromLatin1(object->metaObject()->className()) + u' ' +
                                        object->objectName()
                                  : u"?"_s);
        }
        for (int i = 0; i < node->childCount(); ++i)
            pending.append(node->child(i));
    }
    return unnamed;
}

} // namespace

// Screen readers find a name for every button and every control that takes the keyboard, in
// the library and in the preview.
class TestISAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void everyControlHasAName();
};

void TestISAccessibility::everyControlHasAName()
{
    ISVaultFixture vault;
    for (int i = 0; i < 3; ++i)
        QVERIFY(!vault
                     .addPhoto(
                         {ISVaultFixture::jpeg(40, 30), u"/p/%1.jpg"_s.arg(i), u"%1.jpg"_s.arg(i)})
                     .isEmpty());
    ISWindow window;
    window.resize(1000, 700);
    window.show();
    window.enter(false);
    ISLibraryViewController *view = window.libraryController()->libraryViewController();
    QTRY_COMPARE(view->mediaArrayController()->count(), 3);
    view->mediaArrayController()->setSelectionIndexes({0});
    QCoreApplication::processEvents();
    QStringList found;
    QStringList unnamed = unnamedControls(&window, &found);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"library: "_s + unnamed.join(u", "_s)));
    // The title bar's buttons are in the tree too, not hidden inside the menu bar.
    QVERIFY(found.contains(u"importButn"_s));
    QVERIFY(found.contains(u"lockButn"_s));
    QVERIFY(found.contains(u"addAlbumButn"_s));
    // Laid beside the sidebar, not taken into its splitter as a pane.
    const QSplitter *splitter = view->findChild<QSplitter *>();
    QVERIFY(splitter);
    QCOMPARE(splitter->count(), 2);

    view->cellWasDoubleClickedAtIndex(nullptr, 0);
    QTRY_VERIFY(window.libraryController()->isPreviewActive());
    QCoreApplication::processEvents();
    unnamed = unnamedControls(&window);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"preview: "_s + unnamed.join(u", "_s)));
}

HF_WIDGETTEST_MAIN(TestISAccessibility)
#include "tst_ISAccessibility.moc"
