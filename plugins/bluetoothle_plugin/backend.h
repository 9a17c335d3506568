#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bluetoothle_plugin {

using Bytes = std::vector<std::uint8_t>;

// What a backend reports; the plugin turns each call into one event map on
// the message channel "bluetoothle/message". Backends call these on the
// event-loop thread, never from inside one of their own request methods
// (events are asynchronous).
struct BackendEvents {
    std::function<void(const std::string &name, const std::string &deviceId,
                       const Bytes &manufacturerData, std::int64_t rssi)>
        scanResult;
    std::function<void(const std::string &deviceId, bool connected)> connectionState;
    std::function<void(const std::string &deviceId, const std::vector<std::string> &services)>
        servicesDiscovered;
    std::function<void(const std::string &deviceId, const std::string &characteristic, bool ready)>
        notifiable;
    std::function<void(const std::string &deviceId, const std::string &characteristic,
                       const Bytes &value)>
        characteristicValue;
    std::function<void(const std::string &deviceId, std::int64_t mtu)> mtuChanged;
    // The adapter was switched on or off (or came or went).
    std::function<void(bool poweredOn)> adapterState;
};

// One way to reach amplifiers: real Bluetooth LE, or the simulated
// amplifier. Requests return at once; an immediate refusal comes back as an
// error text (the plugin answers the method call with it), outcomes arrive
// later as events.
class Backend {
public:
    virtual ~Backend() = default;

    // Installed by the plugin before any request.
    void setEvents(BackendEvents events) { _events = std::move(events); }

    // Answers through `done`, later, on the event-loop thread: true when
    // scanning and connecting can work.
    virtual void isAvailable(std::function<void(bool available)> done) = 0;
    virtual std::optional<std::string> startScan() = 0;
    virtual std::optional<std::string> stopScan() = 0;
    virtual std::optional<std::string> connect(const std::string &deviceId) = 0;
    virtual std::optional<std::string> disconnect(const std::string &deviceId) = 0;
    virtual std::optional<std::string> discoverServices(const std::string &deviceId) = 0;
    // Enables indications (or notifications) on the characteristic.
    virtual std::optional<std::string> setNotifiable(const std::string &deviceId,
                                                     const std::string &service,
                                                     const std::string &characteristic,
                                                     bool indication) = 0;
    virtual std::optional<std::string> writeValue(const std::string &deviceId,
                                                  const std::string &service,
                                                  const std::string &characteristic,
                                                  const Bytes &value, bool withoutResponse) = 0;

protected:
    const BackendEvents &events() const { return _events; }

private:
    BackendEvents _events;
};

// The amplifier's GATT layout.
inline constexpr const char *amplifierService = "0000ae00-0000-1000-8000-00805f9b34fb";
inline constexpr const char *writeCharacteristic = "0000ae01-0000-1000-8000-00805f9b34fb";
inline constexpr const char *indicateCharacteristic = "0000ae02-0000-1000-8000-00805f9b34fb";

} // namespace bluetoothle_plugin
