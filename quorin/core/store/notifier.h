#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorin {

// Listeners called synchronously by notifyListeners(), in the order they
// were added. A listener removed while a notification runs is not called
// afterwards, so a view may remove itself from inside a notification.
class ChangeNotifier {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier &) = delete;
    ChangeNotifier &operator=(const ChangeNotifier &) = delete;
    virtual ~ChangeNotifier() = default;

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);
    void notifyListeners();
    std::size_t listenerCount() const { return _listeners.size(); }

private:
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> _listeners;
    ListenerId _nextId = 1;
};

// A change notifier with one process-wide instance, created on first use.
template<typename Derived>
class Notifier : public ChangeNotifier {
public:
    static Derived &instance()
    {
        static Derived notifier;
        return notifier;
    }
    static void notify() { instance().notifyListeners(); }
};

} // namespace quorin
