#pragma once

#include "engine/event_loop.h"

#include <deque>
#include <map>
#include <utility>

namespace engine {

// A deterministic event loop for tests: nothing runs until the test says so,
// and time advances only through advance().
class ManualEventLoop : public EventLoop {
public:
    void post(Task task) override;
    TimerId startTimer(Milliseconds delay, Task task) override;
    void cancelTimer(TimerId id) override;
    Milliseconds now() const override { return _now; }

    // Runs posted tasks and timers due now until none is left; returns how
    // many tasks ran.
    std::size_t runUntilIdle();
    // Moves time forward by `duration`, running every timer in due order
    // (and the tasks they post) at its due time.
    void advance(Milliseconds duration);
    // Advances in steps of `step` until `done` holds or `limit` has passed;
    // returns whether `done` holds.
    bool runUntil(const std::function<bool()> &done, Milliseconds limit,
                  Milliseconds step = Milliseconds(1));

    std::size_t pendingTimers() const { return _timers.size(); }

private:
    bool _runOne();

    Milliseconds _now{0};
    std::deque<Task> _tasks;
    // (due time, sequence) -> (id, task)
    std::map<std::pair<Milliseconds, std::uint64_t>, std::pair<TimerId, Task>> _timers;
    std::uint64_t _sequence = 0;
    TimerId _nextTimer = 1;
};

} // namespace engine
