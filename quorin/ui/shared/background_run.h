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

// The number of the background work wanted now (0 for none), shared with the work in the
// pool.
using LatestWork = std::shared_ptr<std::atomic<std::uint64_t>>;

// Runs `work` in the global thread pool, so that the screen never waits on it, and hands its
// result to `done` on `owner`'s thread. Work numbered `number` that is no longer the latest
// wanted when it gets a thread is skipped, and nothing reaches `done` once `owner` is gone
// (the work goes on alone, so it must own copies of all it reads).
template<typename Result, typename Work, typename Done>
void runInBackground(QObject *owner, const LatestWork &latest, std::uint64_t number, Work work,
                     Done done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    auto *watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         const QFuture<Result> future = watcher->future();
                         if (future.resultCount() > 0)
                             done(future.result());
                     });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, latest, number, work = std::move(work)] {
        if (latest->load() == number)
            promise->addResult(work());
        promise->finish();
    });
}

} // namespace quorin
