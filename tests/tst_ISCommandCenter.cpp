/*
 * Checks how a command center ties ISMenuAction values to QAction objects and decides whether a
 * trigger has an effect. Each test builds its own ISCommandCenter, so no rule or handler carries
 * over to the next. Rules capture a local flag by reference: a test flips the flag, then either
 * calls revalidate() to push the new answer into the actions or calls perform(), which asks the
 * rule itself. Commands are assembled piecemeal with setRule, setHandler and addAction, or in one
 * go from a Command row.
 */
#include "ISTestSandbox.h"
#include "platform/ISCommandCenter.h"

#include <QAction>
#include <QSignalSpy>

class TestISCommandCenter : public QObject
{
    Q_OBJECT

private slots:
    void oneActionPerCommandWithVariants();
    void triggerRunsOnlyWhileValid();
    void revalidatePushesEnabledStates();
    void aTableRowMakesTheWholeCommand();
};

void TestISCommandCenter::oneActionPerCommandWithVariants()
{
    ISCommandCenter commands;
    QAction *lock = commands.addAction(ISMenuAction::Lock, QStringLiteral("Lock"),
                                       QKeySequence(Qt::CTRL | Qt::Key_L));
    // The same command added twice gives two variants, told apart by the last argument, which
    // comes back through data(). For such a command action() answers the variant added first, and
    // actions() lists them in the order of adding.
    QAction *byName = commands.addAction(ISMenuAction::OrderBy, QStringLiteral("Name"), {}, 0);
    QAction *byDate = commands.addAction(ISMenuAction::OrderBy, QStringLiteral("Date"), {}, 1);

    QCOMPARE(commands.action(ISMenuAction::Lock), lock);
    QCOMPARE(ISMenuActions::menuAction(lock), ISMenuAction::Lock);
    QCOMPARE(lock->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QCOMPARE(commands.action(ISMenuAction::OrderBy), byName);
    QCOMPARE(commands.actions(ISMenuAction::OrderBy), (QList<QAction *>{byName, byDate}));
    QCOMPARE(byDate->data().toInt(), 1);
    QCOMPARE(commands.action(ISMenuAction::Quit), nullptr);
    QVERIFY(commands.actions(ISMenuAction::Quit).isEmpty());
}

void TestISCommandCenter::triggerRunsOnlyWhileValid()
{
    ISCommandCenter commands;
    bool allowed = true;
    commands.setRule(ISMenuAction::Import, [&allowed] { return allowed; });
    QList<QAction *> senders;
    commands.setHandler(ISMenuAction::Import,
                        [&senders](QAction *sender) { senders.append(sender); });
    QAction *import = commands.addAction(ISMenuAction::Import, QStringLiteral("Import"));
    QAction *quit = commands.addAction(ISMenuAction::Quit, QStringLiteral("Quit"));

    import->trigger();
    QCOMPARE(senders, QList<QAction *>{import});
    // A command without a handler is dropped.
    quit->trigger();
    QCOMPARE(senders.size(), 1);

    // A shortcut may fire before the pushed state caught up: the rule is asked again.
    allowed = false;
    QVERIFY(import->isEnabled());
    commands.perform(import);
    QCOMPARE(senders.size(), 1);
}

void TestISCommandCenter::revalidatePushesEnabledStates()
{
    ISCommandCenter commands;
    bool locked = true;
    commands.setRule(ISMenuAction::Import, [&locked] { return !locked; });
    QAction *import = commands.addAction(ISMenuAction::Import, QStringLiteral("Import"));
    QAction *quit = commands.addAction(ISMenuAction::Quit, QStringLiteral("Quit"));
    // A new action starts with the rule's answer, not Qt's default.
    QVERIFY(!import->isEnabled());
    QVERIFY(quit->isEnabled());

    QSignalSpy changed(import, &QAction::enabledChanged);
    locked = false;
    // Flipping the flag alone changes nothing in the action; its enabled state is a copy that
    // revalidate() refreshes. A second revalidate() with the same answer must not emit
    // enabledChanged again, so the spy stays at 1.
    QVERIFY(!import->isEnabled());
    commands.revalidate();
    QVERIFY(import->isEnabled());
    QCOMPARE(changed.size(), 1);
    commands.revalidate();
    QCOMPARE(changed.size(), 1);
}

void TestISCommandCenter::aTableRowMakesTheWholeCommand()
{
    ISCommandCenter commands;
    bool allowed = false;
    QList<int> orders;
    // The inner lambdas refer to the test's own locals, not to the parameter, so they stay valid
    // after this call returns. The value travels in row.data and the handler reads it back from
    // the sender.
    const auto order = [&](int value) {
        ISCommandCenter::Command row;
        row.command = ISMenuAction::OrderBy;
        row.title = QStringLiteral("Order %1").arg(value);
        row.enabled = [&allowed] { return allowed; };
        row.run = [&orders](QAction *sender) { orders.append(sender->data().toInt()); };
        row.data = value;
        row.checkable = true;
        return row;
    };
    ISCommandCenter::Command rotate;
    rotate.command = ISMenuAction::RotateLeft;
    rotate.title = QStringLiteral("Rotate");
    rotate.shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_R),
                        QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)};
    QAction *left = commands.addCommand(rotate);
    QAction *byName = commands.addCommand(order(0));
    QAction *byDate = commands.addCommand(order(1));

    QCOMPARE(left->shortcuts(), rotate.shortcuts);
    QVERIFY(left->isEnabled()); // no rule: always
    QVERIFY(byDate->isCheckable());
    QCOMPARE(commands.actions(ISMenuAction::OrderBy), (QList<QAction *>{byName, byDate}));
    QVERIFY(!byName->isEnabled());
    QVERIFY(!commands.isAllowed(ISMenuAction::OrderBy));
    byDate->trigger();
    QVERIFY(orders.isEmpty());
    allowed = true;
    commands.revalidate();
    QVERIFY(byName->isEnabled() && byDate->isEnabled());
    byDate->trigger();
    // Both rows brought a handler for the same command, yet one trigger of the variant with data 1
    // gives exactly one entry, 1.
    QCOMPARE(orders, QList<int>{1});
}

HF_GUITEST_MAIN(TestISCommandCenter)
#include "tst_ISCommandCenter.moc"
