#pragma once

#include "library/ISMediaContent.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class ISManagedObjectContext;
struct ISError;

// Loads the source a sidebar node stands for into media items, off the main thread: all photos,
// the favorites, the albums section (one item per album), the photos of one album or those in
// Recently Deleted (which no other source shows). Each load
// runs on a thread of the loader's own pool with a child store context of its own, which reads
// the photo rows while threads of the global pool turn them into items; the result comes back on
// the main thread as mediaLoaded().
//
// One load is current at a time: reload() supersedes the running one, which stops at its next
// test of the cancel flag and, however far it got, never delivers; every load carries a
// generation and only the current one's result is taken. A failed read is logged and gives an
// empty or shorter source.
//
// Main thread only, except the static load bodies, which run on the thread that owns the
// context given. Going away cancels the running load and waits for the pool, so no load outlives
// its loader; the main store context must outlive the loader.
class ISLibraryLoader : public QObject
{
    Q_OBJECT

public:
    // The sidebar's node types.
    enum SourceType : int
    {
        AllMediaSource = 0,
        FavoritesSource = 1,
        AllAlbumsSource = 2,
        AlbumSource = 3,
        RecentlyDeletedSource = 4,
    };
    using CancelFlag = std::atomic<bool>;
    // Called by a load body once its rows are read and before any sealed value of them is
    // opened; answers whether to go on. On false the rows read are wiped and nothing is made.
    using KeyWait = std::function<bool()>;

    explicit ISLibraryLoader(QObject *parent = nullptr);
    ~ISLibraryLoader() override;

    // Starts loading the source of a node type (`albumID` for one album); false, and nothing
    // changed, for any other type.
    bool reload(int sourceType, const QString &albumID = QString());
    // As reload(), before the vault key is there: the rows are read meanwhile, their sealed
    // values kept as the store holds them, and nothing is opened or made into items until
    // keyInstalled(). A cancel() or a reload() before then wipes the rows read.
    bool prefetch(int sourceType, const QString &albumID = QString());
    // The vault key is installed: a prefetched load opens its values and delivers.
    void keyInstalled();
    // A prefetched load has not been told of the key yet.
    bool isWaitingForKey() const { return m_gate != nullptr; }
    // Drops the running load, if any: it delivers nothing.
    void cancel();
    // From reload() until the current load has delivered (or was cancelled).
    bool isLoading() const { return m_loading; }
    // Waits until no load runs any longer, even a superseded one; false on timeout.
    bool waitForDone(int msecs = -1) { return m_pool.waitForDone(msecs); }
    // The type of the source most recently asked for; -1 before the first.
    int sourceType() const { return m_sourceType; }

    // The load bodies. Each answers false with *error when the store could not be read fully
    // (`content` then holds what was read), and stops early, answering true, once `cancelled` is
    // set. With `waitForKey`, the photo rows are all read before it is asked, and made into
    // items only when it answers true. The albums' load reads only names, so it asks before
    // reading anything.
    [[nodiscard]] static bool loadAllMedia(ISManagedObjectContext *context,
                                           const CancelFlag &cancelled, ISMediaContent *content,
                                           ISError *error, const KeyWait &waitForKey = {});
    [[nodiscard]] static bool loadFavorites(ISManagedObjectContext *context,
                                            const CancelFlag &cancelled, ISMediaContent *content,
                                            ISError *error, const KeyWait &waitForKey = {});
    [[nodiscard]] static bool loadAllAlbums(ISManagedObjectContext *context,
                                            const CancelFlag &cancelled, ISMediaContent *content,
                                            ISError *error, const KeyWait &waitForKey = {});
    [[nodiscard]] static bool loadAlbum(const QString &albumID, ISManagedObjectContext *context,
                                        const CancelFlag &cancelled, ISMediaContent *content,
                                        ISError *error, const KeyWait &waitForKey = {});
    // The photos in Recently Deleted; every other source leaves them out.
    [[nodiscard]] static bool loadRecentlyDeleted(ISManagedObjectContext *context,
                                                  const CancelFlag &cancelled,
                                                  ISMediaContent *content, ISError *error,
                                                  const KeyWait &waitForKey = {});

    // For tests: runs on the loader's thread after a load's work, once it has decided to deliver
    // and just before it posts the result.
    void setDeliveryHookForTesting(std::function<void(int sourceType)> hook)
    {
        m_deliveryHook = std::move(hook);
    }

signals:
    // The current load's items, on the main thread.
    void mediaLoaded(int sourceType, const ISMediaContent &content);

private:
    struct KeyGate;
    bool start(int sourceType, const QString &albumID, bool waitsForKey);
    void updateMedia(quint64 generation, int sourceType, const ISMediaContent &content);

    QThreadPool m_pool;
    quint64 m_generation = 0;
    std::shared_ptr<CancelFlag> m_cancelled;
    // The prefetched load's, until keyInstalled().
    std::shared_ptr<KeyGate> m_gate;
    bool m_loading = false;
    int m_sourceType = -1;
    std::function<void(int)> m_deliveryHook;
};
