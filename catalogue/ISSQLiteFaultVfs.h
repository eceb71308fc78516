#pragma once

// The catalogue's files reach the disk through SQLite's own system calls, not ISPrivateFiles;
// this file system layer of SQLite's kind passes every call on to the default one, but first
// asks ISPrivateFiles' fault list for reads, writes and syncs, so that a test can make the
// catalogue's N-th write or sync fail as it does for every other file. Without an armed fault
// it changes nothing. Registered once, on first use; any thread.
class ISSQLiteFaultVfs
{
public:
    ISSQLiteFaultVfs() = delete;

    // The layer's name for sqlite3_open_v2; null when it could not be registered (then SQLite's
    // default serves).
    static const char *name();
    // The system's error number of the last read, write or sync that failed on this thread
    // (injected or not), taken: SQLite does not keep it for every failure. 0 when none failed.
    static int takeLastError();
};
