#pragma once

#include <QObject>
#include <QString>

// Tells who listens that a user setting was written, so that windows and watchers follow a
// change made in the preferences without polling. ISUserSetting's setters emit it after the
// value reached the settings file.
//
// One instance for the process, never destroyed. The signal is emitted on the thread of the
// setter; receivers get it on their own thread (Qt::AutoConnection).
class ISUserSettingNotifier : public QObject
{
    Q_OBJECT

public:
    static ISUserSettingNotifier *instance();

signals:
    // The setting under this key was written (possibly with the value it had).
    void settingChanged(const QString &key);

private:
    ISUserSettingNotifier() = default;
};
