#pragma once

#include "quorin/core/models/change_notifier.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

// Rebuilds a view when any notifier it watches notifies: at most once per
// turn of the event loop however often they notify, and never inside the
// notifying call (so a refresh never feeds back into a setter). The
// listeners go with the watcher, which goes with the view that owns it.
class NotifierWatch : public QObject {
    Q_OBJECT

public:
    NotifierWatch(QObject *owner, std::function<void()> rebuild);
    ~NotifierWatch() override;

    NotifierWatch &watch(ChangeNotifier &notifier);
    // Rebuilds only when `relevant` (what the view shows of that notifier's
    // data) changed since the last notification: the device state notifies
    // for every piece of a loading parameter image, and most views that
    // watch it care about one flag.
    NotifierWatch &watch(ChangeNotifier &notifier, std::function<std::string()> relevant);
    // Runs the rebuild now, and cancels a scheduled one.
    void rebuildNow();

private:
    void _schedule();

    std::function<void()> _rebuild;
    std::vector<std::pair<ChangeNotifier *, ChangeNotifier::ListenerId>> _listeners;
    bool _scheduled = false;
};

} // namespace quorin
