/*
 * Holds the actions together with one rule and one handler per command, both looked up by the
 * command stored on the action. Rules decide the enabled state when an action is made and on each
 * revalidate(), and are asked again when it is triggered. Since lookups happen at that moment,
 * replacing a handler or rule also affects actions that already exist.
 */
#include "platform/ISCommandCenter.h"

#include <QAction>

ISCommandCenter::ISCommandCenter(QObject *parent) : QObject(parent) {}

ISCommandCenter::~ISCommandCenter() = default;

QAction *ISCommandCenter::addAction(ISMenuAction command, const QString &title,
                                    const QKeySequence &shortcut, const QVariant &data)
{
    auto *item = new QAction(title, this);
    // Must come before validate(), which reads the command back from the action to find its rule.
    ISMenuActions::setMenuAction(item, command);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    if (data.isValid())
        item->setData(data);
    item->setEnabled(validate(item));
    connect(item, &QAction::triggered, this, [this, item] { perform(item); });
    m_actions.append(item);
    return item;
}

QAction *ISCommandCenter::action(ISMenuAction command) const
{
    for (QAction *item : m_actions)
        if (ISMenuActions::menuAction(item) == command)
            return item;
    return nullptr;
}

QList<QAction *> ISCommandCenter::actions(ISMenuAction command) const
{
    QList<QAction *> found;
    for (QAction *item : m_actions)
        if (ISMenuActions::menuAction(item) == command)
            found.append(item);
    return found;
}

QAction *ISCommandCenter::addCommand(const Command &command)
{
    // Rule and handler are stored per command, not per row: with several rows for one command the
    // last one given applies to them all. The rule goes in before addAction() so that the new
    // action starts with the right enabled state.
    if (command.enabled)
        setRule(command.command, command.enabled);
    if (command.run)
        setHandler(command.command, command.run);
    QAction *item = addAction(command.command, command.title, QKeySequence(), command.data);
    if (!command.shortcuts.isEmpty())
        item->setShortcuts(command.shortcuts);
    item->setCheckable(command.checkable);
    return item;
}

void ISCommandCenter::setHandler(ISMenuAction command, Handler handler)
{
    m_handlers[command] = std::move(handler);
}

void ISCommandCenter::setRule(ISMenuAction command, Rule rule)
{
    // Changes only the stored rule; existing actions keep their enabled state until revalidate().
    if (rule)
        m_rules[command] = std::move(rule);
    else
        m_rules.remove(command);
}

bool ISCommandCenter::validate(const QAction *action) const
{
    return isAllowed(ISMenuActions::menuAction(action));
}

bool ISCommandCenter::isAllowed(ISMenuAction command) const
{
    const auto rule = m_rules.constFind(command);
    return rule == m_rules.cend() || !*rule || (*rule)();
}

void ISCommandCenter::revalidate()
{
    for (QAction *item : std::as_const(m_actions))
        item->setEnabled(validate(item));
}

void ISCommandCenter::perform(QAction *action)
{
    // The enabled state may be older than what the rule reads, so the rule is asked once more
    // before the handler runs.
    if (!validate(action))
        return;
    const auto handler = m_handlers.constFind(ISMenuActions::menuAction(action));
    if (handler != m_handlers.cend() && *handler)
        (*handler)(action);
}
