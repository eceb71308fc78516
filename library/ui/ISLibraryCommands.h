#pragma once

#include "platform/ISCommandCenter.h"

#include <QList>

#include <functional>

class ISLibraryContext;
class ISLibraryController;
class ISLibraryViewController;

// The library's command table: for each library command its title, keys, the one rule that says
// from the context when it is enabled, and the one function that runs it. The rules read
// nothing but the context; the runs call the library host's routing functions (which send a
// command to the library view or the preview, whichever shows) or, for the grid's own
// commands, the library view's handlers. The main window adds these rows to its center beside
// its own; a library view or host made alone adds them to a center of its own.
class ISLibraryCommands
{
public:
    ISLibraryCommands() = delete;

    // Whom the runs reach, looked up when a command runs: the host (null when there is none, as
    // for a library view on its own) and the library view.
    struct Targets
    {
        std::function<ISLibraryController *()> host;
        std::function<ISLibraryViewController *()> view;
    };

    // The rows, in the order of the menus; the sort order has one row per order (data 0 to 3).
    // The context must outlive the center that holds them.
    static QList<ISCommandCenter::Command> commands(const ISLibraryContext *context,
                                                    const Targets &targets);
    // Adds every row the center has no action for yet.
    static void install(ISCommandCenter *center, const ISLibraryContext *context,
                        const Targets &targets);

    // Photos (not albums, not deleted ones) are selected: what opening, favorites, albums,
    // export and mail act on.
    static bool arePhotosSelected(const ISLibraryContext &context);
};
