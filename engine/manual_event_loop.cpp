/*
 * Runs tasks and timers only when a caller drives it, on a clock that moves by hand. Posted tasks
 * go before due timers, and the timer map is ordered by due time and then by start order, so its
 * first entry is the next to fire.
 */
#include "engine/manual_event_loop.h"

#include <algorithm>

namespace engine {

void ManualEventLoop::post(Task task)
{
    _tasks.push_back(std::move(task));
}

TimerId ManualEventLoop::startTimer(Milliseconds delay, Task task)
{
    const TimerId id = _nextTimer++;
    _timers.emplace(std::make_pair(_now + std::max(delay, Milliseconds(0)), _sequence++),
                    std::make_pair(id, std::move(task)));
    return id;
}

void ManualEventLoop::cancelTimer(TimerId id)
{
    std::erase_if(_timers, [id](const auto &entry) { return entry.second.first == id; });
}

bool ManualEventLoop::_runOne()
{
    if (!_tasks.empty()) {
        // Taken off the queue before it runs, since the task may post others.
        Task task = std::move(_tasks.front());
        _tasks.pop_front();
        task();
        return true;
    }
    if (!_timers.empty() && _timers.begin()->first.first <= _now) {
        Task task = std::move(_timers.begin()->second.second);
        _timers.erase(_timers.begin());
        task();
        return true;
    }
    return false;
}

std::size_t ManualEventLoop::runUntilIdle()
{
    std::size_t count = 0;
    while (_runOne())
        ++count;
    return count;
}

void ManualEventLoop::advance(Milliseconds duration)
{
    const Milliseconds end = _now + duration;
    runUntilIdle();
    while (!_timers.empty() && _timers.begin()->first.first <= end) {
        // Stops at each due time: from 0 with timers at 10 and 30, advance(20) fires the first at
        // 10 and ends at 20.
        _now = std::max(_now, _timers.begin()->first.first);
        runUntilIdle();
    }
    _now = end;
    runUntilIdle();
}

bool ManualEventLoop::runUntil(const std::function<bool()> &done, Milliseconds limit,
                               Milliseconds step)
{
    runUntilIdle();
    const Milliseconds end = _now + limit;
    while (!done()) {
        if (_now >= end)
            return false;
        // The last step is shortened so that the clock never passes the limit.
        advance(std::min(step, end - _now));
    }
    return true;
}

} // namespace engine
