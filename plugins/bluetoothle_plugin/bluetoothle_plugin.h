#pragma once

#include "engine/channels.h"
#include "engine/engine.h"
#include "plugins/bluetoothle_plugin/backend.h"

#include <memory>

namespace bluetoothle_plugin {

inline constexpr const char *registrarName = "BluetoothlePlugin";

// Answers the methods of "bluetoothle/method" and sends the events of
// "bluetoothle/message", over one backend. Arguments are checked before
// they reach the backend: a missing or mistyped one is answered with an
// error and changes nothing.
class BluetoothlePlugin {
public:
    BluetoothlePlugin(engine::PluginRegistrar &registrar, std::unique_ptr<Backend> backend);
    ~BluetoothlePlugin();
    BluetoothlePlugin(const BluetoothlePlugin &) = delete;
    BluetoothlePlugin &operator=(const BluetoothlePlugin &) = delete;

private:
    void _handleMethodCall(const engine::codec::MethodCall &call,
                           std::shared_ptr<engine::MethodResponder> responder);

    engine::MethodChannel _methods;
    engine::MessageChannel _events;
    std::unique_ptr<Backend> _backend;
};

} // namespace bluetoothle_plugin
