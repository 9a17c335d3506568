/*
 * Connects two message channels with a Backend. A method call is checked, passed to the backend
 * and answered at once with success or an error, except isAvailable, which is answered from a
 * callback. What comes of a request arrives later through the BackendEvents callbacks, which send
 * it as a map on the event channel. The constructor connects both directions with lambdas that
 * capture the plugin, and the destructor disconnects both.
 */
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"

#include "engine/log.h"

#include <optional>

namespace bluetoothle_plugin {
namespace {

using engine::Value;

// A missing key and a value of another type both give nullopt. Where the caller adds a default
// with value_or(), a number under that key therefore counts as not given.
std::optional<std::string> textArgument(const Value &arguments, const char *key)
{
    const auto *entry = arguments.find(key);
    if (entry == nullptr || !entry->is<std::string>())
        return std::nullopt;
    return *entry->get<std::string>();
}

// A byte array, or a list of integers 0..255.
std::optional<Bytes> bytesArgument(const Value &arguments, const char *key)
{
    const auto *entry = arguments.find(key);
    return entry == nullptr ? std::nullopt : entry->asBytes();
}

} // namespace

BluetoothlePlugin::BluetoothlePlugin(engine::PluginRegistrar &registrar,
                                     std::unique_ptr<Backend> backend)
    : _methods(registrar.messenger(), "bluetoothle/method")
    , _events(registrar.messenger(), "bluetoothle/message")
    , _backend(std::move(backend))
{
    BackendEvents events;
    events.scanResult = [this](const std::string &name, const std::string &deviceId,
                               const Bytes &manufacturerData, std::int64_t rssi) {
        _events.send(engine::Map{{"type", "ScanResult"},
                                 {"name", name},
                                 {"deviceId", deviceId},
                                 {"manufacturerData", manufacturerData},
                                 {"rssi", rssi}});
    };
    events.connectionState = [this](const std::string &deviceId, bool connected) {
        _events.send(engine::Map{{"type", "ConnectionState"},
                                 {"deviceId", deviceId},
                                 {"state", connected ? "connected" : "disconnected"}});
    };
    events.servicesDiscovered = [this](const std::string &deviceId,
                                       const std::vector<std::string> &services) {
        engine::List list;
        for (const auto &service : services)
            list.emplace_back(service);
        // "ServiceState" stands here twice, as the value of "type" and as the key that holds
        // "discovered"; the two are separate entries.
        _events.send(engine::Map{{"type", "ServiceState"},
                                 {"deviceId", deviceId},
                                 {"ServiceState", "discovered"},
                                 {"services", std::move(list)}});
    };
    events.notifiable = [this](const std::string &deviceId, const std::string &characteristic,
                               bool ready) {
        _events.send(engine::Map{{"type", "Notifiable"},
                                 {"deviceId", deviceId},
                                 {"characteristic", characteristic},
                                 {"state", ready ? "ready" : "failed"}});
    };
    events.characteristicValue = [this](const std::string &deviceId,
                                        const std::string &characteristic, const Bytes &value) {
        // The bytes go out as a list of integers, unlike manufacturerData above, which is handed
        // over as Bytes: 0x01 0xFF becomes 1, 255.
        engine::List bytes;
        bytes.reserve(value.size());
        for (const auto byte : value)
            bytes.emplace_back(static_cast<std::int64_t>(byte));
        // This map and the one for the MTU have no "type" entry, so a receiver can tell them only
        // by their keys, "characteristicValue" and "mtuConfig".
        _events.send(
            engine::Map{{"deviceId", deviceId},
                        {"characteristicValue", engine::Map{{"characteristic", characteristic},
                                                            {"value", std::move(bytes)}}}});
    };
    events.mtuChanged = [this](const std::string &deviceId, std::int64_t mtu) {
        _events.send(engine::Map{{"deviceId", deviceId}, {"mtuConfig", mtu}});
    };
    events.adapterState = [this](bool poweredOn) {
        _events.send(engine::Map{{"type", "AdapterState"}, {"state", poweredOn ? "on" : "off"}});
    };
    // The callbacks are installed before the method handler, so that no request reaches the
    // backend while it has nowhere to report.
    _backend->setEvents(std::move(events));
    _methods.setMethodCallHandler([this](const auto &call, auto responder) {
        _handleMethodCall(call, std::move(responder));
    });
}

BluetoothlePlugin::~BluetoothlePlugin()
{
    // Both sets of handlers capture `this`, so they are replaced with empty ones while the members
    // still exist. Calling an empty std::function throws, so a backend that may still report
    // afterwards has to test the callback first.
    _methods.setMethodCallHandler({});
    _backend->setEvents({});
}

void BluetoothlePlugin::_handleMethodCall(const engine::codec::MethodCall &call,
                                          std::shared_ptr<engine::MethodResponder> responder)
{
    const auto &arguments = call.arguments;
    // Success means only that the backend took the request. For connect, whether the link came up
    // is told later by a ConnectionState event.
    const auto answer = [&responder](const std::optional<std::string> &error) {
        if (error)
            responder->error("bluetooth-error", *error);
        else
            responder->success();
    };
    // For calls that are wrong in themselves and never reach the backend. They get a code of their
    // own, "bad-arguments", and are logged, whereas a refusal by the backend goes back as
    // "bluetooth-error" without a log line here.
    const auto refuse = [&](const std::string &reason) {
        engine::log("bluetoothle plugin: " + call.method + " refused: " + reason);
        responder->error("bad-arguments", reason);
    };

    if (call.method == "isAvailable") {
        // The backend calls back after this method has returned, so the lambda holds its own copy
        // of the shared pointer. Using `answer` here would leave a dangling reference to the local
        // responder.
        _backend->isAvailable([responder](bool available) { responder->success(available); });
        return;
    }
    if (call.method == "startScan") {
        answer(_backend->startScan());
        return;
    }
    if (call.method == "stopScan") {
        answer(_backend->stopScan());
        return;
    }

    const auto deviceId = textArgument(arguments, "deviceId");
    const bool knownMethod = call.method == "connect" || call.method == "disconnect" ||
                             call.method == "discoverServices" || call.method == "setNotifiable" ||
                             call.method == "writeValue";
    // Tested before the device id, so that an unknown method is answered as not implemented even
    // when it has no "deviceId", rather than as a call with bad arguments.
    if (!knownMethod) {
        responder->notImplemented();
        return;
    }
    if (!deviceId || deviceId->empty()) {
        refuse("\"deviceId\" must be a non-empty text");
        return;
    }
    if (call.method == "connect") {
        answer(_backend->connect(*deviceId));
    } else if (call.method == "disconnect") {
        answer(_backend->disconnect(*deviceId));
    } else if (call.method == "discoverServices") {
        answer(_backend->discoverServices(*deviceId));
    } else {
        const auto service = textArgument(arguments, "service");
        const auto characteristic = textArgument(arguments, "characteristic");
        // Only a missing or non-text entry is refused here; unlike the device id, empty text goes
        // on to the backend.
        if (!service || !characteristic) {
            refuse("\"service\" and \"characteristic\" must be texts");
            return;
        }
        if (call.method == "setNotifiable") {
            // Without the entry, indications are enabled. Any other text must match exactly, so
            // "Indication" is refused.
            const auto property =
                textArgument(arguments, "bleInputProperty").value_or("indication");
            if (property != "indication" && property != "notification") {
                refuse("\"bleInputProperty\" must be \"indication\" or \"notification\"");
                return;
            }
            answer(_backend->setNotifiable(*deviceId, *service, *characteristic,
                                           property == "indication"));
        } else {
            // Only writeValue can get here, because knownMethod lets five names through and the
            // other four are handled above. A name added to knownMethod without a branch of its
            // own would be treated as a write.
            const auto value = bytesArgument(arguments, "value");
            const auto property =
                textArgument(arguments, "bleOutputProperty").value_or("withoutResponse");
            // Tests whether there is a value, not its length, so a Bytes without elements would go
            // on to the backend.
            if (!value) {
                refuse("\"value\" must be a byte array");
                return;
            }
            if (property != "withoutResponse" && property != "withResponse") {
                refuse("\"bleOutputProperty\" must be \"withoutResponse\" or \"withResponse\"");
                return;
            }
            answer(_backend->writeValue(*deviceId, *service, *characteristic, *value,
                                        property == "withoutResponse"));
        }
    }
}

} // namespace bluetoothle_plugin
