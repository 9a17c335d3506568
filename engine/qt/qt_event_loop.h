#pragma once

#include "engine/event_loop.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QTimer;

namespace engine {

// The event loop of a Qt program: tasks and timers run on the thread of the
// Qt event loop that owns this object.
class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    void post(Task task) override;
    TimerId startTimer(Milliseconds delay, Task task) override;
    void cancelTimer(TimerId id) override;
    Milliseconds now() const override;

private:
    QObject _context;
    QElapsedTimer _clock;
    std::map<TimerId, QTimer *> _timers;
    TimerId _nextTimer = 1;
};

} // namespace engine
