#pragma once

#include "platform/ISMenuAction.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>

#include <functional>

class QAction;

// The one owner of the application's commands: one QAction per command (the sort order has one
// per order), shared by the menu bar, context menus, buttons and keys. Whether an action is
// enabled is decided by one validator and pushed to the actions by revalidate(), which the
// owner calls whenever what the rules depend on changes (screen, lock, selection, source,
// loading). Triggering an action runs its command's handler, and only while it validates.
// Main thread only.
class ISCommandCenter : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(QAction *sender)>;
    using Validator = std::function<bool(const QAction *action)>;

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

    void setHandler(ISMenuAction command, Handler handler);
    // Decides every action's enabled state; without one, every action is enabled.
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    bool validate(const QAction *action) const;
    // Pushes the validator's answers to every action.
    void revalidate();
    // Runs the action's handler if the action validates now (a shortcut may race a change).
    void perform(QAction *action);

private:
    QList<QAction *> m_actions;
    QMap<ISMenuAction, Handler> m_handlers;
    Validator m_validator;
};
