#pragma once

#include "bluetoothle/event_stream.h"
#include "engine/engine.h"
#include "quorin/core/models/change_notifier.h"

#include <functional>
#include <optional>

namespace quorin {

// Whether Bluetooth LE can be used: false until the plugin has answered
// true. A check answered false is repeated once after two seconds, unless
// the engine it was made on ends first. When the plugin reports that the
// adapter was switched on or off, the check is made again at once, so a
// Bluetooth switched on after start-up is noticed without a restart.
class Bluetooth : public Notifier<Bluetooth> {
public:
    static constexpr engine::Milliseconds retryDelay{2000};

    // Asks the plugin; notifies when the answer is true, or when it turns
    // false after having been true.
    static void checkAvailable();
    // Asks the plugin now (no retry) and hands the answer to `answered`
    // (false when the call failed), after the listeners were notified.
    static void checkNow(std::function<void(bool available)> answered);
    // The current answer; while it is not true, every read starts a check.
    bool isAvailable();

private:
    static void _check(bool retry, std::function<void(bool)> answered = {});
    static void _followAdapter();
    bool _available = false;
    // The retry timers, on the engine of their check.
    engine::EngineAttachment _retries;
    std::optional<bluetoothle::EventStream<bool>::Subscription> _adapterListener;
};

} // namespace quorin
