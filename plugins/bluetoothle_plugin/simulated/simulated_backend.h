#pragma once

#include "engine/event_loop.h"
#include "plugins/bluetoothle_plugin/backend.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace simulated {

// The plugin backend that reaches the simulated amplifier instead of a radio.
// Every outcome is reported later through the event loop, in order, one event
// per turn (after `latency` milliseconds when the options ask for it, and
// indications at least `interval` milliseconds apart).
class SimulatedBackend : public bluetoothle_plugin::Backend {
public:
    SimulatedBackend(engine::EventLoop &loop, AmplifierOptions options);
    ~SimulatedBackend() override;
    SimulatedBackend(const SimulatedBackend &) = delete;
    SimulatedBackend &operator=(const SimulatedBackend &) = delete;

    void isAvailable(std::function<void(bool available)> done) override;
    std::optional<std::string> startScan() override;
    std::optional<std::string> stopScan() override;
    std::optional<std::string> connect(const std::string &deviceId) override;
    std::optional<std::string> disconnect(const std::string &deviceId) override;
    std::optional<std::string> discoverServices(const std::string &deviceId) override;
    std::optional<std::string> setNotifiable(const std::string &deviceId,
                                             const std::string &service,
                                             const std::string &characteristic,
                                             bool indication) override;
    std::optional<std::string> writeValue(const std::string &deviceId, const std::string &service,
                                          const std::string &characteristic,
                                          const bluetoothle_plugin::Bytes &value,
                                          bool withoutResponse) override;

    Amplifier &amplifier() { return _amplifier; }
    bool isConnected() const { return _connected; }

private:
    enum class Pacing { event, indication };

    // Runs `event` in a later turn of the loop; nothing runs once the backend is gone.
    void _deliver(std::function<void()> event, Pacing pacing = Pacing::event);
    void _schedulePump();
    void _scanTick();
    void _reportScanResult();
    std::optional<std::string> _requireConnected(const std::string &deviceId) const;
    // Why nothing can be done while Bluetooth is switched off; nullopt when on.
    std::optional<std::string> _requireAdapterOn() const;

    engine::EventLoop &_loop;
    Amplifier _amplifier;
    bool _connected = false;
    bool _scanning = false;
    std::optional<engine::TimerId> _scanTimer;
    bool _adapterOn = true;
    std::optional<engine::TimerId> _adapterTimer;
    // Events waiting for their turn, with the time each is due.
    std::deque<std::pair<engine::Milliseconds, std::function<void()>>> _queue;
    bool _pumping = false;
    // When the latest indication is due.
    std::optional<engine::Milliseconds> _lastIndication;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace simulated
