#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

using Task = std::function<void()>;
using TimerId = std::uint64_t;
using Milliseconds = std::chrono::milliseconds;

// The event loop of the UI thread: tasks and timers run one at a time, each
// in its own turn, never inside the call that scheduled them.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs `task` in a later turn; posted tasks run in the order posted.
    virtual void post(Task task) = 0;
    // Runs `task` once, `delay` from now. Timers due at the same time run in
    // the order they were started.
    virtual TimerId startTimer(Milliseconds delay, Task task) = 0;
    // A cancelled timer never runs; cancelling an unknown or finished timer
    // does nothing.
    virtual void cancelTimer(TimerId id) = 0;
    // Monotonic time of this loop.
    virtual Milliseconds now() const = 0;
};

} // namespace engine
