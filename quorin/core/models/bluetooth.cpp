/*
 * Caches the plugin's last answer on whether Bluetooth LE can be used and renews it through
 * _check, where the public checks, the retry timer and the adapter listener all end up. The answer
 * arrives in a callback, which updates the cache, notifies, and then calls whoever asked.
 */
#include "quorin/core/models/bluetooth.h"

#include "bluetoothle/bluetoothle.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace quorin {

void Bluetooth::checkAvailable()
{
    _check(true);
}

void Bluetooth::checkNow(std::function<void(bool available)> answered)
{
    _check(false, std::move(answered));
}

void Bluetooth::_followAdapter()
{
    auto &bluetooth = instance();
    // _check comes through here every time; without this test each check would add another
    // listener, and one adapter change would start several checks.
    if (bluetooth._adapterListener)
        return;
    bluetooth._adapterListener =
        bluetoothle::BluetoothLE::instance().adapterStateStream().listen([](bool poweredOn) {
            engine::log(poweredOn ? "Bluetooth adapter switched on"
                                  : "Bluetooth adapter switched off");
            _check(false);
        });
}

void Bluetooth::_check(bool retry, std::function<void(bool)> answered)
{
    bluetoothle::BluetoothLE::init();
    _followAdapter();
    bluetoothle::BluetoothLE::instance().isAvailable(
        [retry, answered = std::move(answered)](std::optional<bool> answer) {
            auto &bluetooth = instance();
            if (!answer) {
                // The call failed: keep the last answer, no retry.
                if (answered)
                    answered(bluetooth._available);
                return;
            }
            // Read before it is overwritten, since a false answer is announced only if it follows
            // a true one.
            const bool wasAvailable = bluetooth._available;
            bluetooth._available = *answer;
            if (*answer || wasAvailable)
                notify();
            if (answered)
                answered(*answer);
            if (*answer || !retry || !engine::Engine::hasCurrent())
                return;
            bluetooth._retries.attach(engine::Engine::current());
            // The repeated check passes false for `retry`, so a second false answer ends the chain
            // instead of asking every two seconds.
            bluetooth._retries.startTimer(retryDelay, [] { _check(false); });
        });
}

bool Bluetooth::isAvailable()
{
    // The check may be answered after this returns, so a caller can still get false here and learn
    // of a true answer through the notifier.
    if (!_available)
        checkAvailable();
    return _available;
}

} // namespace quorin
