/*
 * Bridges Bluetooth LE calls and events between the program and the platform over two engine
 * channels. Commands go out as method calls carrying a map of arguments, and their answers are
 * mostly just logged. What the radio reports comes back separately through handleMessage, which
 * passes each event to _dispatch to be checked and handed to a handler or a stream. Both channels
 * belong to the engine currently attached, so instance or init must run while an engine exists
 * before commands can go anywhere. A malformed event either throws inside _dispatch and is dropped
 * with a log line, or becomes an error on the scan stream.
 */
#include "bluetoothle/bluetoothle.h"

#include "engine/log.h"

namespace bluetoothle {

// The match is exact and case-sensitive. Other text throws, and when the text comes from an event,
// handleMessage catches the exception and drops that event.
BlueConnectionState parseConnectionState(const std::string &text)
{
    if (text == "connected")
        return BlueConnectionState::connected;
    if (text == "disconnected")
        return BlueConnectionState::disconnected;
    throw std::invalid_argument("unknown connection state: " + text);
}

const char *toString(BlueConnectionState state)
{
    return state == BlueConnectionState::connected ? "connected" : "disconnected";
}

// Returns nullopt at the first entry that is missing or of the wrong type. The reason is written
// to `error` only on failure, and `error` may be null.
std::optional<ScanResult> ScanResult::fromMap(const engine::Value &event, std::string *error)
{
    const auto fail = [error](const char *reason) -> std::optional<ScanResult> {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    };
    const auto *name = event.find("name");
    const auto *deviceId = event.find("deviceId");
    const auto *manufacturerData = event.find("manufacturerData");
    const auto *rssi = event.find("rssi");
    if (name == nullptr || !name->is<std::string>())
        return fail("scan result without a text \"name\"");
    if (deviceId == nullptr || !deviceId->is<std::string>())
        return fail("scan result without a text \"deviceId\"");
    // The manufacturer data must be present as a byte array for the result to be accepted,
    // although it is not kept in the ScanResult.
    if (manufacturerData == nullptr || !manufacturerData->is<engine::Bytes>())
        return fail("scan result without a byte array \"manufacturerData\"");
    if (rssi == nullptr || !rssi->is<std::int64_t>())
        return fail("scan result without an integer \"rssi\"");
    // The checks above guarantee that these three entries exist with the right type, so none of
    // the dereferences meets a null pointer.
    return ScanResult{*name->get<std::string>(), *deviceId->get<std::string>(),
                      *rssi->get<std::int64_t>()};
}

// One facade serves the whole process. It attaches lazily: called before an engine exists, it
// returns an unattached facade, and a later call attaches it.
BluetoothLE &BluetoothLE::instance()
{
    static BluetoothLE facade;
    if (facade.attachedEngine() == nullptr && engine::Engine::hasCurrent())
        facade._attach(engine::Engine::current());
    return facade;
}

// Unlike instance, this also moves a facade that is attached to another engine over to the current
// one. With the same engine it does nothing, so repeated calls keep the channels.
void BluetoothLE::init()
{
    auto &facade = instance();
    if (engine::Engine::hasCurrent() && facade.attachedEngine() != &engine::Engine::current())
        facade._attach(engine::Engine::current());
}

void BluetoothLE::_attach(engine::Engine &engine)
{
    // The old channels go first, while their messenger still exists; only then are new ones built
    // on the new engine's messenger.
    _dropChannels();
    _attachment.attach(engine);
    _methods = std::make_unique<engine::MethodChannel>(engine.messenger(), methodChannelName);
    _messages = std::make_unique<engine::MessageChannel>(engine.messenger(), messageChannelName);
    _messages->setMessageHandler([this](const engine::Value &message) { handleMessage(message); });
}

void BluetoothLE::_dropChannels()
{
    // Runs while the messenger still exists (the engine is ending, or the
    // facade moves to another engine).
    if (_messages)
        _messages->setMessageHandler({});
    _messages.reset();
    _methods.reset();
}

// `answered` runs after success and failure alike, so a caller can use it to continue but not to
// learn the outcome. Without an engine the call is only logged and `answered` does not run.
void BluetoothLE::_invoke(const std::string &method, const engine::Value &arguments,
                          std::function<void()> answered)
{
    if (!_methods) {
        engine::log(method + " invokeMethod error: no engine");
        return;
    }
    _methods->invokeMethod(
        method, arguments,
        [method, answered = std::move(answered)](const engine::codec::MethodResult &result) {
            if (result.success)
                engine::log(method + " invokeMethod success");
            else if (method == "writeValue")
                engine::log("writeValue catchError " + result.errorCode + ": " +
                            result.errorMessage);
            else
                engine::log(method + " invokeMethod error " + result.errorCode + ": " +
                            result.errorMessage);
            if (answered)
                answered();
        });
}

// Gives nullopt when the question could not be answered: no engine, in which case `done` runs
// before this returns, or a failed call. A successful answer that is not a boolean counts as
// false.
void BluetoothLE::isAvailable(std::function<void(std::optional<bool>)> done)
{
    if (!_methods) {
        done(std::nullopt);
        return;
    }
    _methods->invokeMethod("isAvailable", engine::Value(),
                           [done = std::move(done)](const engine::codec::MethodResult &result) {
                               if (!result.success) {
                                   engine::log("isAvailable failed: " + result.errorCode + " " +
                                               result.errorMessage);
                                   done(std::nullopt);
                                   return;
                               }
                               const auto *available = result.result.get<bool>();
                               done(available != nullptr && *available);
                           });
}

void BluetoothLE::startScan()
{
    _invoke("startScan");
}

void BluetoothLE::stopScan()
{
    _invoke("stopScan");
}

// The answer to the call is only logged; the state of the link arrives later as a ConnectionState
// event.
void BluetoothLE::connect(const std::string &deviceId)
{
    _invoke("connect", engine::Map{{"deviceId", deviceId}});
}

void BluetoothLE::disconnect(const std::string &deviceId)
{
    _invoke("disconnect", engine::Map{{"deviceId", deviceId}});
}

void BluetoothLE::discoverServices(const std::string &deviceId)
{
    _invoke("discoverServices", engine::Map{{"deviceId", deviceId}});
}

// Readiness is reported by a Notifiable event whose state is "ready", not by the answer to this
// call.
void BluetoothLE::setNotifiable(const std::string &deviceId)
{
    _invoke("setNotifiable", engine::Map{{"deviceId", deviceId},
                                         {"service", serviceUuid},
                                         {"characteristic", notifyCharacteristicUuid},
                                         {"bleInputProperty", "indication"}});
}

// The write asks for no response from the peripheral, so `answered` means that the platform has
// answered the call, not that the device has confirmed the bytes.
void BluetoothLE::writeValue(const std::string &deviceId, const std::vector<std::uint8_t> &value,
                             std::function<void()> answered)
{
    _invoke("writeValue",
            engine::Map{{"deviceId", deviceId},
                        {"service", serviceUuid},
                        {"characteristic", writeCharacteristicUuid},
                        {"value", value},
                        {"bleOutputProperty", "withoutResponse"}},
            std::move(answered));
}

namespace {

// Null both for a missing key and for a value that is not text. The pointer refers into `map` and
// must not outlive it.
const std::string *textOf(const engine::Value &map, const char *key)
{
    const auto *entry = map.find(key);
    return entry == nullptr ? nullptr : entry->get<std::string>();
}

} // namespace

void BluetoothLE::handleMessage(const engine::Value &message)
{
    engine::log("_handleMessage " + message.toString());
    // Also catches standard exceptions thrown by the registered handlers, so one bad event does
    // not stop later ones.
    try {
        _dispatch(message);
    } catch (const std::exception &error) {
        engine::log(std::string("_handleMessage: event dropped: ") + error.what());
    }
}

// Works in two stages: first by the "type" text, then by which of the keys ServiceState,
// characteristicValue or mtuConfig is present, tried in that order. An unknown or absent type is
// no error, as the second stage may still recognise the message.
void BluetoothLE::_dispatch(const engine::Value &message)
{
    const std::string *type = textOf(message, "type");
    const std::string *deviceId = textOf(message, "deviceId");
    if (type != nullptr && *type == "ScanResult") {
        if (attachedEngine() == nullptr)
            return;
        std::string error;
        if (auto result = ScanResult::fromMap(message, &error)) {
            engine::log("ScanResult " + result->name);
            _scanResults.add(attachedEngine()->loop(), std::move(*result));
        } else {
            _scanResults.addError(attachedEngine()->loop(), error);
        }
    } else if (type != nullptr && *type == "ConnectionState") {
        const std::string *state = textOf(message, "state");
        if (deviceId == nullptr || state == nullptr)
            throw std::invalid_argument("ConnectionState without deviceId or state");
        // Parsed before the handler is looked at, so an unknown state is logged as dropped even
        // when nobody listens.
        const BlueConnectionState parsed = parseConnectionState(*state);
        if (_connectionHandler)
            _connectionHandler(*deviceId, parsed);
    } else if (type != nullptr && *type == "AdapterState") {
        const std::string *state = textOf(message, "state");
        if (state == nullptr || (*state != "on" && *state != "off"))
            throw std::invalid_argument("AdapterState without \"on\" or \"off\"");
        if (attachedEngine() != nullptr)
            _adapterStates.add(attachedEngine()->loop(), *state == "on");
    } else if (type != nullptr && *type == "Notifiable") {
        const std::string *characteristic = textOf(message, "characteristic");
        const std::string *state = textOf(message, "state");
        if (characteristic == nullptr)
            throw std::invalid_argument("Notifiable without characteristic");
        // A missing state, or one other than "ready", is reported as false instead of throwing.
        if (_notifiableHandler)
            _notifiableHandler(*characteristic, state != nullptr && *state == "ready");
    }

    if (const std::string *serviceState = textOf(message, "ServiceState")) {
        if (*serviceState != "discovered")
            return;
        const auto *services = message.find("services");
        const auto *list = services == nullptr ? nullptr : services->get<engine::List>();
        if (deviceId == nullptr || list == nullptr)
            throw std::invalid_argument("ServiceState without deviceId or services");
        // The handler runs once per service, in list order; entries that are not text are skipped.
        for (const auto &service : *list) {
            if (const auto *uuid = service.get<std::string>(); uuid != nullptr && _serviceHandler)
                _serviceHandler(*deviceId, *uuid);
        }
    } else if (const auto *value = message.find("characteristicValue")) {
        // The characteristic and bytes sit in the nested map, while the device id comes from the
        // outer message.
        const std::string *characteristic = textOf(*value, "characteristic");
        // A list of integers 0..255 (a byte array is accepted too).
        const auto *bytesEntry = value->find("value");
        const auto bytes = bytesEntry == nullptr ? std::nullopt : bytesEntry->asBytes();
        if (deviceId == nullptr || characteristic == nullptr || !bytes)
            throw std::invalid_argument("malformed characteristicValue");
        if (_valueHandler)
            _valueHandler(*deviceId, *characteristic, *bytes);
    } else if (const auto *mtu = message.find("mtuConfig")) {
        // An mtuConfig that is not an integer is ignored without an error.
        if (const auto *size = mtu->get<std::int64_t>();
            size != nullptr && attachedEngine() != nullptr)
            _mtu.add(attachedEngine()->loop(), *size);
    }
}

} // namespace bluetoothle
