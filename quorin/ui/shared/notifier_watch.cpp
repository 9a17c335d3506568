/*
 * Turns notifications into queued rebuilds, with _scheduled merging those that arrive before the
 * queued call runs. The notifiers are held by plain pointer and must outlive the watcher.
 */
#include "quorin/ui/shared/notifier_watch.h"

#include <QMetaObject>

namespace quorin {

NotifierWatch::NotifierWatch(QObject *owner, std::function<void()> rebuild)
    : QObject(owner)
    , _rebuild(std::move(rebuild))
{}

NotifierWatch::~NotifierWatch()
{
    for (auto &[notifier, id] : _listeners)
        notifier->removeListener(id);
}

NotifierWatch &NotifierWatch::watch(ChangeNotifier &notifier)
{
    _listeners.emplace_back(&notifier, notifier.addListener([this] { _schedule(); }));
    return *this;
}

NotifierWatch &NotifierWatch::watch(ChangeNotifier &notifier, std::function<std::string()> relevant)
{
    // Shared so the stored listener can update it; starting from the present value means an
    // unchanged first notification rebuilds nothing.
    auto last = std::make_shared<std::string>(relevant());
    _listeners.emplace_back(&notifier, notifier.addListener([this, relevant, last] {
        std::string now = relevant();
        if (now == *last)
            return;
        *last = std::move(now);
        _schedule();
    }));
    return *this;
}

void NotifierWatch::rebuildNow()
{
    // Cleared before the rebuild, so a notification during it schedules another.
    _scheduled = false;
    _rebuild();
}

void NotifierWatch::_schedule()
{
    if (_scheduled)
        return;
    _scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // False when rebuildNow ran in the meantime.
            if (_scheduled)
                rebuildNow();
        },
        Qt::QueuedConnection);
}

} // namespace quorin
