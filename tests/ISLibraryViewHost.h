#pragma once

// The library view in a plain window of its own, for the tests of the library screen.

#include "library/ui/ISLibraryOutlineView.h"
#include "library/ui/ISLibraryViewController.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

struct ISLibraryViewHost
{
    // Makes the view, lets `prepare` set it up before it is shown, shows it and waits for its
    // first load (all photos). False when the window did not appear or the load did not end.
    bool show(const std::function<void(ISLibraryViewController *)> &prepare = {})
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        view = new ISLibraryViewController(window.get());
        layout->addWidget(view);
        if (prepare)
            prepare(view);
        QSignalSpy loaded(view->loader(), &ISLibraryLoader::mediaLoaded);
        window->resize(900, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowExposed(window.get()) &&
               QTest::qWaitFor([&] { return loaded.count() == 1 && !view->isLoading(); });
    }

    // Selects the source in the sidebar (already selected: keeps it) and waits until the view
    // holds `count` items of it.
    bool showSource(int type, const QString &albumID, int count)
    {
        QSignalSpy loaded(view->loader(), &ISLibraryLoader::mediaLoaded);
        ISLibraryOutlineView *sidebar = view->libraryOutlineView();
        const MMChildNode *node = sidebar->selectedNode();
        const bool shown =
            node && int(node->nodeType()) == type &&
            (type != ISLibraryLoader::AlbumSource || node->representedObject() == albumID);
        if (!shown) {
            if (type == ISLibraryLoader::AlbumSource)
                sidebar->selectAlbumNode(albumID);
            else
                sidebar->selectNode(type);
        }
        return QTest::qWaitFor([&] {
            return (shown || loaded.count() >= 1) && !view->isLoading() &&
                   view->loader()->sourceType() == type && view->selectedSourceType() == type &&
                   view->mediaArrayController()->count() == count;
        });
    }

    void reset()
    {
        window.reset();
        view = nullptr;
    }

    std::unique_ptr<QWidget> window;
    ISLibraryViewController *view = nullptr;
};
