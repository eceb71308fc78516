#include "vault/ISUserSettingNotifier.h"

ISUserSettingNotifier *ISUserSettingNotifier::instance()
{
    // Never deleted: setters may run while static objects are destroyed at exit.
    static ISUserSettingNotifier *const notifier = new ISUserSettingNotifier;
    return notifier;
}
