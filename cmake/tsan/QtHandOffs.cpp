// Built into the thread sanitizer build only (HF_TSAN). Debian's Qt is not built with the
// sanitizer, so the locks with which Qt hands work and results between threads (thread pools,
// futures, QtConcurrent's engines, queued calls, QThread::wait) are invisible to it, and every
// hand-over would be reported as a race. The linker routes the calls our code makes into those
// Qt functions through the wrappers below (-Wl,--wrap, see CMakeLists.txt), which tell the
// sanitizer about each hand-over on the object it concerns: a release where Qt takes the data
// over, an acquire where the other thread receives it. Nothing else is synchronised, so races
// in our own code are still found.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFutureInterfaceBase>
#include <QFutureWatcherBase>
#include <QMutex>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QtConcurrent/qtconcurrentthreadengine.h>
#include <QtCore/qresultstore.h>

#include <functional>

extern "C" {
void __tsan_acquire(void *address);
void __tsan_release(void *address);
}

namespace {

void acquire(const void *address)
{
    if (address)
        __tsan_acquire(const_cast<void *>(address));
}

void release(const void *address)
{
    if (address)
        __tsan_release(const_cast<void *>(address));
}

// The future a QtConcurrent engine reports to; a protected member, named through a subclass.
struct EngineAccess : QtConcurrent::ThreadEngineBase
{
    static QFutureInterfaceBase *future(QtConcurrent::ThreadEngineBase *engine)
    {
        return engine->*(&EngineAccess::futureInterface);
    }
};

// The future a watcher follows: a private member function of QFutureWatcherBase, named in an
// explicit instantiation, where access is not checked.
struct WatcherFuture
{
    using Get = QFutureInterfaceBase &(QFutureWatcherBase::*)();
    friend Get watcherFuture(WatcherFuture);
};
template <WatcherFuture::Get get> struct ExposeWatcherFuture
{
    friend WatcherFuture::Get watcherFuture(WatcherFuture) { return get; }
};
template struct ExposeWatcherFuture<&QFutureWatcherBase::futureInterface>;

QFutureInterfaceBase &futureOf(QFutureWatcherBase *watcher)
{
    return (watcher->*watcherFuture(WatcherFuture()))();
}

} // namespace

// Copies of a future (the promise a worker reports to, the QFuture a caller waits on) share
// one state, whose mutex stands for it.
extern "C" QMutex &__real__ZNK20QFutureInterfaceBase5mutexEv(const QFutureInterfaceBase *self);

namespace {
const void *shared(const QFutureInterfaceBase *future)
{
    return future ? &__real__ZNK20QFutureInterfaceBase5mutexEv(future) : nullptr;
}

// A posted call or event reaches its receiver on the receiver's thread through here. A watcher's
// signals come in an event that Qt posts from inside the future, where no wrapper sees it: the
// worker's report (released on the future) is taken over with it.
bool eventNotify(void **data)
{
    auto *receiver = static_cast<QObject *>(data[0]);
    acquire(receiver);
    const auto *event = static_cast<const QEvent *>(data[1]);
    if (event && event->type() == QEvent::FutureCallOut) {
        if (auto *watcher = qobject_cast<QFutureWatcherBase *>(receiver))
            acquire(shared(&futureOf(watcher)));
    }
    return false;
}

const bool kEventNotifyRegistered =
    QInternal::registerCallback(QInternal::EventNotifyCallback, &eventNotify);

// A function run on a pool thread: the caller releases the function object (kept on the heap
// by std::function, so it stays where it is as Qt moves the std::function) and the worker
// acquires it before it reads anything of it.
struct HandedOver
{
    std::function<void()> function;
    QThreadPool *pool;

    void operator()()
    {
        acquire(this);
        function();
        release(pool);
    }
};

std::function<void()> handedOver(QThreadPool *pool, std::function<void()> *work)
{
    std::function<void()> wrapped = HandedOver{std::move(*work), pool};
    release(wrapped.target<HandedOver>());
    return wrapped;
}

} // namespace

// Each wrapper calls the Qt function it stands for; `self` is the object of a member function.
extern "C" {

// QThreadPool::start(QRunnable *, int), tryStart(QRunnable *)
void __real__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *self, QRunnable *runnable,
                                                int priority);
void __wrap__ZN11QThreadPool5startEP9QRunnablei(QThreadPool *self, QRunnable *runnable,
                                                int priority)
{
    release(runnable);
    __real__ZN11QThreadPool5startEP9QRunnablei(self, runnable, priority);
}
bool __real__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *self, QRunnable *runnable);
bool __wrap__ZN11QThreadPool8tryStartEP9QRunnable(QThreadPool *self, QRunnable *runnable)
{
    release(runnable);
    return __real__ZN11QThreadPool8tryStartEP9QRunnable(self, runnable);
}

// QThreadPool::start(std::function<void()>, int), tryStart(std::function<void()>): the function
// comes by address, the caller owns it.
void __real__ZN11QThreadPool5startESt8functionIFvvEEi(QThreadPool *self,
                                                      std::function<void()> *work, int priority);
void __wrap__ZN11QThreadPool5startESt8functionIFvvEEi(QThreadPool *self,
                                                      std::function<void()> *work, int priority)
{
    std::function<void()> wrapped = handedOver(self, work);
    __real__ZN11QThreadPool5startESt8functionIFvvEEi(self, &wrapped, priority);
}
bool __real__ZN11QThreadPool8tryStartESt8functionIFvvEE(QThreadPool *self,
                                                        std::function<void()> *work);
bool __wrap__ZN11QThreadPool8tryStartESt8functionIFvvEE(QThreadPool *self,
                                                        std::function<void()> *work)
{
    std::function<void()> wrapped = handedOver(self, work);
    return __real__ZN11QThreadPool8tryStartESt8functionIFvvEE(self, &wrapped);
}

// QThreadPool::waitForDone(int)
bool __real__ZN11QThreadPool11waitForDoneEi(QThreadPool *self, int msecs);
bool __wrap__ZN11QThreadPool11waitForDoneEi(QThreadPool *self, int msecs)
{
    const bool done = __real__ZN11QThreadPool11waitForDoneEi(self, msecs);
    acquire(self);
    return done;
}

// QFutureInterfaceBase: started by the caller, run on a worker, finished and read by the caller.
void __real__ZN20QFutureInterfaceBase13reportStartedEv(QFutureInterfaceBase *self);
void __wrap__ZN20QFutureInterfaceBase13reportStartedEv(QFutureInterfaceBase *self)
{
    release(shared(self));
    __real__ZN20QFutureInterfaceBase13reportStartedEv(self);
}
bool __real__ZNK20QFutureInterfaceBase10isCanceledEv(const QFutureInterfaceBase *self);
bool __wrap__ZNK20QFutureInterfaceBase10isCanceledEv(const QFutureInterfaceBase *self)
{
    const bool canceled = __real__ZNK20QFutureInterfaceBase10isCanceledEv(self);
    acquire(shared(self));
    return canceled;
}
void __real__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *self);
void __wrap__ZN20QFutureInterfaceBase14reportFinishedEv(QFutureInterfaceBase *self)
{
    // An engine's last thread finishes for all of them.
    acquire(shared(self));
    release(shared(self));
    release(self->threadPool());
    __real__ZN20QFutureInterfaceBase14reportFinishedEv(self);
}
void __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *self, int begin,
                                                             int end);
void __wrap__ZN20QFutureInterfaceBase18reportResultsReadyEii(QFutureInterfaceBase *self, int begin,
                                                             int end)
{
    release(shared(self));
    __real__ZN20QFutureInterfaceBase18reportResultsReadyEii(self, begin, end);
}
void __real__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *self);
void __wrap__ZN20QFutureInterfaceBase15waitForFinishedEv(QFutureInterfaceBase *self)
{
    __real__ZN20QFutureInterfaceBase15waitForFinishedEv(self);
    acquire(shared(self));
}
void __real__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *self, int index);
void __wrap__ZN20QFutureInterfaceBase13waitForResultEi(QFutureInterfaceBase *self, int index)
{
    __real__ZN20QFutureInterfaceBase13waitForResultEi(self, index);
    acquire(shared(self));
}
bool __real__ZNK20QFutureInterfaceBase10isFinishedEv(const QFutureInterfaceBase *self);
bool __wrap__ZNK20QFutureInterfaceBase10isFinishedEv(const QFutureInterfaceBase *self)
{
    const bool finished = __real__ZNK20QFutureInterfaceBase10isFinishedEv(self);
    if (finished)
        acquire(shared(self));
    return finished;
}
// Results are read under the future's mutex.
QMutex &__wrap__ZNK20QFutureInterfaceBase5mutexEv(const QFutureInterfaceBase *self)
{
    QMutex &mutex = __real__ZNK20QFutureInterfaceBase5mutexEv(self);
    acquire(shared(self));
    return mutex;
}

// The last copy of a future to go clears its results.
QtPrivate::ResultStoreBase &
__real__ZN20QFutureInterfaceBase15resultStoreBaseEv(QFutureInterfaceBase *self);
QtPrivate::ResultStoreBase &
__wrap__ZN20QFutureInterfaceBase15resultStoreBaseEv(QFutureInterfaceBase *self)
{
    acquire(shared(self));
    return __real__ZN20QFutureInterfaceBase15resultStoreBaseEv(self);
}
const QtPrivate::ResultStoreBase &
__real__ZNK20QFutureInterfaceBase15resultStoreBaseEv(const QFutureInterfaceBase *self);
const QtPrivate::ResultStoreBase &
__wrap__ZNK20QFutureInterfaceBase15resultStoreBaseEv(const QFutureInterfaceBase *self)
{
    acquire(shared(self));
    return __real__ZNK20QFutureInterfaceBase15resultStoreBaseEv(self);
}
bool __real__ZNK20QFutureInterfaceBase6derefTEv(const QFutureInterfaceBase *self);
bool __wrap__ZNK20QFutureInterfaceBase6derefTEv(const QFutureInterfaceBase *self)
{
    release(shared(self));
    const bool referenced = __real__ZNK20QFutureInterfaceBase6derefTEv(self);
    acquire(shared(self));
    return referenced;
}

// QFutureWatcherBase::waitForFinished() waits inside Qt.
void __real__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *self);
void __wrap__ZN18QFutureWatcherBase15waitForFinishedEv(QFutureWatcherBase *self)
{
    __real__ZN18QFutureWatcherBase15waitForFinishedEv(self);
    acquire(shared(&futureOf(self)));
}

// QtConcurrent::ThreadEngineBase::isCanceled(): each worker asks before every block of items,
// after the items before it are done.
bool __real__ZN12QtConcurrent16ThreadEngineBase10isCanceledEv(QtConcurrent::ThreadEngineBase *);
bool __wrap__ZN12QtConcurrent16ThreadEngineBase10isCanceledEv(QtConcurrent::ThreadEngineBase *self)
{
    acquire(self);
    release(self);
    release(shared(EngineAccess::future(self)));
    return __real__ZN12QtConcurrent16ThreadEngineBase10isCanceledEv(self);
}

// QMetaObject::invokeMethodImpl(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType,
// void *) and QCoreApplication::postEvent(QObject *, QEvent *, int): received in eventNotify.
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret);
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    release(object);
    return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, slot, type, ret);
}
void __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event,
                                                               int priority);
void __wrap__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event,
                                                               int priority)
{
    release(receiver);
    __real__ZN16QCoreApplication9postEventEP7QObjectP6QEventi(receiver, event, priority);
}

// QThread::start(QThread::Priority) and QThread::wait(QDeadlineTimer): what the thread did is
// released as it finishes, on the thread itself.
void __real__ZN7QThread5startENS_8PriorityE(QThread *self, QThread::Priority priority);
void __wrap__ZN7QThread5startENS_8PriorityE(QThread *self, QThread::Priority priority)
{
    if (!self->property("_hf_tsan").toBool()) {
        self->setProperty("_hf_tsan", true);
        QObject::connect(
            self, &QThread::finished, self, [self] { release(self); }, Qt::DirectConnection);
    }
    release(self);
    __real__ZN7QThread5startENS_8PriorityE(self, priority);
}
bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread *self, QDeadlineTimer deadline);
bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread *self, QDeadlineTimer deadline)
{
    const bool finished = __real__ZN7QThread4waitE14QDeadlineTimer(self, deadline);
    if (finished)
        acquire(self);
    return finished;
}

} // extern "C"
