/*
 * Runs tasks and timers on the Qt event loop. Posted tasks are queued on a context object, and
 * each timer is a single-shot QTimer kept in a map by id until it fires or is cancelled.
 */
#include "engine/qt/qt_event_loop.h"

#include <QMetaObject>
#include <QTimer>

namespace engine {

QtEventLoop::QtEventLoop()
{
    _clock.start();
}

QtEventLoop::~QtEventLoop()
{
    for (auto &[id, timer] : _timers)
        delete timer;
}

void QtEventLoop::post(Task task)
{
    // The queued connection keeps the task from running inside post(), even on the same thread.
    QMetaObject::invokeMethod(&_context, std::move(task), Qt::QueuedConnection);
}

TimerId QtEventLoop::startTimer(Milliseconds delay, Task task)
{
    const TimerId id = _nextTimer++;
    auto *timer = new QTimer(&_context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &_context, [this, id, task = std::move(task)] {
        const auto found = _timers.find(id);
        if (found == _timers.end())
            return;
        // The timer's own signal is running this closure, so deletion waits for the event loop.
        found->second->deleteLater();
        _timers.erase(found);
        task();
    });
    _timers.emplace(id, timer);
    timer->start(static_cast<int>(std::max<Milliseconds::rep>(0, delay.count())));
    return id;
}

void QtEventLoop::cancelTimer(TimerId id)
{
    const auto found = _timers.find(id);
    if (found == _timers.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    _timers.erase(found);
}

Milliseconds QtEventLoop::now() const
{
    return Milliseconds(_clock.elapsed());
}

} // namespace engine
