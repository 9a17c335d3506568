/*
 * Stores the plugin's latest answer and notifies listeners when it is true. A false answer is
 * stored silently, so a view that reads isAvailable() while rebuilding is not rebuilt again by its
 * own check.
 */
#include "quorin/models/bluetooth.h"

#include "bluetoothle/bluetoothle.h"
#include "engine/engine.h"

namespace quorin {

void Bluetooth::checkAvailable()
{
    _check(true);
}

void Bluetooth::_check(bool retry)
{
    bluetoothle::BluetoothLE::init();
    bluetoothle::BluetoothLE::instance().isAvailable([retry](std::optional<bool> answer) {
        if (!answer)
            return; // the call failed: keep the last answer, no retry
        auto &bluetooth = instance();
        bluetooth._available = *answer;
        if (*answer) {
            notify();
            return;
        }
        if (!retry || !engine::Engine::hasCurrent())
            return;
        bluetooth._retries.attach(engine::Engine::current());
        // Passing false ends the chain: one checkAvailable() leads to at most two questions.
        bluetooth._retries.startTimer(retryDelay, [] { _check(false); });
    });
}

bool Bluetooth::isAvailable()
{
    if (!_available)
        checkAvailable();
    return _available;
}

} // namespace quorin
