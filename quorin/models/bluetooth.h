#pragma once

#include "engine/engine.h"
#include "quorin/models/change_notifier.h"

#include <optional>

namespace quorin {

// Whether Bluetooth LE can be used: false until the plugin has answered
// true. A check answered false is repeated once after two seconds, unless
// the engine it was made on ends first.
class Bluetooth : public Notifier<Bluetooth> {
public:
    static constexpr engine::Milliseconds retryDelay{2000};

    // Asks the plugin; notifies when the answer is true.
    static void checkAvailable();
    // The current answer; while it is not true, every read starts a check.
    bool isAvailable();

private:
    static void _check(bool retry);
    bool _available = false;
    // The retry timers, on the engine of their check.
    engine::EngineAttachment _retries;
};

} // namespace quorin
