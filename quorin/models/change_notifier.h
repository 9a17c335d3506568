#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

using Channels = std::vector<int>;

// Screen values to store integers. Non-finite values have no integer and
// are refused (nullopt); finite values beyond the 64-bit range saturate.
std::optional<std::int64_t> whole(double value);   // truncated toward zero
std::optional<std::int64_t> rounded(double value); // nearest, halves away from zero

// Logs why a setter left the store untouched.
void refuse(const std::string &operation, const std::string &reason);

// True when every channel is an output index; otherwise logs the refusal.
bool checkChannels(const char *operation, const Channels &channels);
bool checkChannel(const char *operation, int channel);
bool checkBand(const char *operation, int band);
bool checkGate(const char *operation, int gate);
bool checkMode(const char *operation, int mode);
bool checkInput(const char *operation, int mixKind, int input);
bool checkNumber(const char *operation, std::optional<std::int64_t> value);

} // namespace quorin
