#pragma once

#include "bluetoothle/event_stream.h"
#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/message_codec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bluetoothle {

inline constexpr const char *methodChannelName = "bluetoothle/method";
inline constexpr const char *messageChannelName = "bluetoothle/message";
inline constexpr const char *serviceUuid = "0000ae00-0000-1000-8000-00805f9b34fb";
inline constexpr const char *writeCharacteristicUuid = "0000ae01-0000-1000-8000-00805f9b34fb";
inline constexpr const char *notifyCharacteristicUuid = "0000ae02-0000-1000-8000-00805f9b34fb";

enum class BlueConnectionState { disconnected, connected };

// "connected" / "disconnected"; any other text throws std::invalid_argument
// carrying the text.
BlueConnectionState parseConnectionState(const std::string &text);
const char *toString(BlueConnectionState state);

// One scanned device.
struct ScanResult {
    std::string name; // may be empty
    std::string deviceId;
    std::int64_t rssi = 0; // dBm

    // From a "ScanResult" event map: "name" and "deviceId" must be texts,
    // "manufacturerData" a byte array and "rssi" an integer; otherwise
    // nullopt with the reason in `error`.
    static std::optional<ScanResult> fromMap(const engine::Value &event, std::string *error);
};

using ConnectionHandler = std::function<void(const std::string &deviceId, BlueConnectionState)>;
using ServiceHandler = std::function<void(const std::string &deviceId, const std::string &service)>;
using ValueHandler =
    std::function<void(const std::string &deviceId, const std::string &characteristic,
                       const std::vector<std::uint8_t> &value)>;
using NotifiableHandler = std::function<void(const std::string &characteristic, bool ready)>;

// The module's facade over the native Bluetooth LE plugin: requests on the
// method channel, events from the message channel. It works on one engine
// at a time: when that engine ends it lets go of its channels (requests
// then fail, see below) and keeps its handlers, and it takes the next
// current engine on its next use.
class BluetoothLE {
public:
    static BluetoothLE &instance();
    // Makes sure the facade exists and receives the plugin's events on the
    // current engine.
    static void init();
    // The engine the facade works on; nullptr when there is none.
    engine::Engine *attachedEngine() const { return _attachment.engine(); }

    // Asks the plugin. `done` receives whether the answer was true (a
    // missing or non-boolean result counts as false), or nullopt when the
    // call failed or there is no engine. Without an engine, the other
    // requests are dropped with a log line.
    void isAvailable(std::function<void(std::optional<bool> available)> done);
    void startScan();
    void stopScan();
    void connect(const std::string &deviceId);
    void disconnect(const std::string &deviceId);
    void discoverServices(const std::string &deviceId);
    // Indications on the amplifier's data characteristic.
    void setNotifiable(const std::string &deviceId);
    // Writes without response to the amplifier's write characteristic.
    // `answered` runs when the plugin has answered, that is once it has
    // handed the bytes to the adapter (or refused them); without an engine
    // it never runs.
    void writeValue(const std::string &deviceId, const std::vector<std::uint8_t> &value,
                    std::function<void()> answered = {});

    void setConnectionHandler(ConnectionHandler handler)
    {
        _connectionHandler = std::move(handler);
    }
    void setServiceHandler(ServiceHandler handler) { _serviceHandler = std::move(handler); }
    void setValueHandler(ValueHandler handler) { _valueHandler = std::move(handler); }
    void setNotifiableHandler(NotifiableHandler handler)
    {
        _notifiableHandler = std::move(handler);
    }

    // Scan results, one per "ScanResult" event, also repeated ones.
    EventStream<ScanResult> &scanResultStream() { return _scanResults; }
    EventStream<std::int64_t> &mtuStream() { return _mtu; }
    // One event each time the plugin reports the adapter switched on (true)
    // or off (false).
    EventStream<bool> &adapterStateStream() { return _adapterStates; }

    // One event map from the plugin.
    void handleMessage(const engine::Value &message);

private:
    BluetoothLE() = default;
    void _attach(engine::Engine &engine);
    void _dropChannels();
    void _invoke(const std::string &method, const engine::Value &arguments = engine::Value(),
                 std::function<void()> answered = {});
    void _dispatch(const engine::Value &message);

    engine::EngineAttachment _attachment{[this] { _dropChannels(); }};
    std::unique_ptr<engine::MethodChannel> _methods;
    std::unique_ptr<engine::MessageChannel> _messages;
    ConnectionHandler _connectionHandler;
    ServiceHandler _serviceHandler;
    ValueHandler _valueHandler;
    NotifiableHandler _notifiableHandler;
    EventStream<ScanResult> _scanResults;
    EventStream<std::int64_t> _mtu;
    EventStream<bool> _adapterStates;
};

} // namespace bluetoothle
