// The page service: the one pool that runs every background job of the program (reader pages
// and read-ahead, desk thumbnails, the title fetch, imports and their encoders).
#pragma once

#include <QFuture>
#include <QPromise>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <limits>
#include <type_traits>
#include <utility>

// A job is a QtConcurrent task on this pool. A job that takes a QPromise<T>& reports progress
// through it and sees cancel (QFuture::cancel) as promise.isCanceled(); its result or exception
// reaches the caller through the QFuture, and a QFutureWatcher (or QFuture::then with a context)
// delivers all of it to the watcher's thread by queued signal. Waiting for a result blocks; no
// nested event loop is needed.
class TPageService {
public:
    // The program's one service; made on first use, ended after main returns.
    static TPageService& Instance();

    TPageService();
    ~TPageService();
    TPageService(const TPageService&) = delete;
    TPageService& operator=(const TPageService&) = delete;

    template <typename Work, typename... Args> auto Run(Work&& work, Args&&... args) {
        return QtConcurrent::run(&FPool, std::forward<Work>(work), std::forward<Args>(args)...);
    }

    // Returns the memory that finished jobs freed to the system, e.g. after each file of a batch.
    static void GiveBackFreedMemory();

    // A job that starts at once on a thread of its own, also when every thread of the pool is busy:
    // for short work the user is looking at (the sharp picture of the page on screen).
    template <typename Work> void RunNow(Work work) {
        // As a waiting job does, it lets the pool have one thread more while it runs.
        FPool.releaseThread();
        FPool.start(
            [this, work = std::move(work)]() mutable {
                const auto giveBack = qScopeGuard([this] { FPool.reserveThread(); });
                work();
            },
            std::numeric_limits<int>::max());
    }

    // A job whose error reaches the future as it was raised: QtConcurrent would hand anything
    // but a QException back as QUnhandledException, its message lost.
    template <typename Work> auto RunKeepingErrors(Work work) {
        using TResult = std::invoke_result_t<Work&>;
        return Run([work = std::move(work)](QPromise<TResult>& promise) mutable {
            try {
                if constexpr (std::is_void_v<TResult>)
                    work();
                else
                    promise.addResult(work());
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
    }

    // Held by a job while it waits for other jobs of the pool (an import for its encoders, a page
    // for the page a worker decodes): the pool may start another thread meanwhile, so that waiting
    // jobs can never hold every thread.
    class TWaiting {
    public:
        TWaiting() { Instance().FPool.releaseThread(); }
        ~TWaiting() { Instance().FPool.reserveThread(); }
        TWaiting(const TWaiting&) = delete;
        TWaiting& operator=(const TWaiting&) = delete;
    };

private:
    QThreadPool FPool;
};
