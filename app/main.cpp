#include "app/ISLaunch.h"
#include "platform/ISCoreDumps.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    // Before anything is deciphered: a core dump would hold photos and keys.
    QString dumpError;
    const bool undumpable = ISCoreDumps::disableUnlessAllowed(&dumpError);
    if (!undumpable)
        qWarning("Hollowfern: core dumps stay on: %s", qPrintable(dumpError));
    return ISLaunch::main(argc, argv);
}
