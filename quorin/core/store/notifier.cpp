/*
 * Keeps callbacks under increasing ids and runs them from a snapshot of those ids, so a callback
 * may add or remove listeners meanwhile.
 */
#include "quorin/core/store/notifier.h"

#include <algorithm>

namespace quorin {

ChangeNotifier::ListenerId ChangeNotifier::addListener(Listener listener)
{
    const ListenerId id = _nextId++;
    _listeners.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void ChangeNotifier::removeListener(ListenerId id)
{
    std::erase_if(_listeners, [id](const auto &entry) { return entry.first == id; });
}

void ChangeNotifier::notifyListeners()
{
    std::vector<ListenerId> ids;
    ids.reserve(_listeners.size());
    for (const auto &entry : _listeners)
        ids.push_back(entry.first);
    // Each id is looked up afresh, since an earlier callback may have removed it or moved the
    // vector's storage.
    for (const ListenerId id : ids) {
        const auto found = std::find_if(_listeners.begin(), _listeners.end(),
                                        [id](const auto &entry) { return entry.first == id; });
        if (found == _listeners.end())
            continue;
        // This copy keeps the callable alive if it removes itself.
        const std::shared_ptr<Listener> listener = found->second;
        (*listener)();
    }
}

} // namespace quorin
