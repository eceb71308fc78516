#include "app/ISAppLog.h"
#include "app/ISLaunch.h"
#include "platform/ISCoreDumps.h"
#include "platform/ISFreedMemory.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    // Before anything is deciphered: a core dump would hold photos and keys.
    QString dumpError;
    const bool undumpable = ISCoreDumps::disableUnlessAllowed(&dumpError);
    if (!undumpable)
        qCWarning(lcApp, "core dumps stay on: %s", qPrintable(dumpError));
    // Before anything is decoded: a lock must leave no photo in freed memory.
    QString wipeError;
    if (!ISFreedMemory::wipeOnFree(&wipeError))
        qCWarning(lcApp, "freed memory is not overwritten: %s", qPrintable(wipeError));
    return ISLaunch::main(argc, argv);
}
