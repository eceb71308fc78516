#pragma once

#include "platform/ISMenuAction.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

class QAction;

// The one owner of the application's commands: one QAction per command (the sort order has one
// per order), shared by the menu bar, context menus, buttons and keys. Each command has one rule
// that says whether it is enabled and one handler that runs it, given by the command tables
// (ISWindow's and ISLibraryCommands); revalidate() pushes every rule's answer to the actions,
// and the owner calls it whenever what the rules read changes (ISLibraryContext::changed).
// Triggering an action runs its command's handler, and only while its rule allows it.
// Main thread only.
class ISCommandCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QAction *sender)>;
    using Rule = std::function<bool()>;

    // One row of a command table. Sort orders are one row each, told apart by `data`.
    struct Command
    {
        ISMenuAction command = ISMenuAction::None;
        QString title;
        QList<QKeySequence> shortcuts;
        Rule enabled; // none: always enabled
        Handler run;
        QVariant data;
        bool checkable = false;
    };

    explicit ISCommandCenter(QObject *parent = nullptr);
    ~ISCommandCenter() override;

    // Makes an action for the command; the first one made is the command's action().
    QAction *addAction(ISMenuAction command, const QString &title,
                       const QKeySequence &shortcut = QKeySequence(),
                       const QVariant &data = QVariant());
    // The command's first action; null when it has none.
    QAction *action(ISMenuAction command) const;
    // Every action of the command, in the order made.
    QList<QAction *> actions(ISMenuAction command) const;
    QList<QAction *> allActions() const { return m_actions; }

    // Makes the row's action, with its rule and handler for the command.
    QAction *addCommand(const Command &command);

    void setHandler(ISMenuAction command, Handler handler);
    // The command's enabling rule; without one its actions are always enabled.
    void setRule(ISMenuAction command, Rule rule);
    bool validate(const QAction *action) const;
    // The command's rule now, whether or not it has an action here.
    bool isAllowed(ISMenuAction command) const;
    // Pushes the validator's answers to every action.
    void revalidate();
    // Runs the action's handler if the action validates now (a shortcut may race a change).
    void perform(QAction *action);

private:
    QList<QAction *> m_actions;
    QMap<ISMenuAction, Handler> m_handlers;
    QMap<ISMenuAction, Rule> m_rules;
};
