#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace quorin {

// Work of a view that the screen never waits on: each start() runs its work in the global
// thread pool and hands the result to `done` on the owner's thread. The latest start wins:
// work started earlier, or cancelled, that has not got a thread yet is skipped, and its result
// reaches no one. Nothing reaches `done` once the owner is gone (the work goes on alone, so it
// must own copies of all it reads).
template<typename Result>
class BackgroundJob {
public:
    explicit BackgroundJob(QObject *owner)
        : _owner(owner)
    {}

    template<typename Work, typename Done>
    void start(Work work, Done done)
    {
        const std::uint64_t number = ++_started;
        _latest->store(number);
        auto promise = std::make_shared<QPromise<Result>>();
        auto *watcher = new QFutureWatcher<Result>(_owner);
        QObject::connect(watcher, &QFutureWatcherBase::finished, _owner,
                         [watcher, latest = _latest, number, done = std::move(done)] {
                             watcher->deleteLater();
                             const QFuture<Result> future = watcher->future();
                             if (latest->load() == number && future.resultCount() > 0)
                                 done(future.result());
                         });
        watcher->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start(
            [promise, latest = _latest, number, work = std::move(work)] {
                if (latest->load() == number)
                    promise->addResult(work());
                promise->finish();
            });
    }

    // No result is wanted any more: a running work's is dropped, a queued one skipped.
    void cancel() { _latest->store(0); }

private:
    QObject *_owner;
    std::uint64_t _started = 0;
    // The number of the work wanted now (0 for none), shared with the work in the pool.
    std::shared_ptr<std::atomic<std::uint64_t>> _latest =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

} // namespace quorin
