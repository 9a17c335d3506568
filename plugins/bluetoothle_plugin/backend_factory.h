#pragma once

#include "engine/engine.h"
#include "plugins/bluetoothle_plugin/backend.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace bluetoothle_plugin {

// The simulated amplifier when `simulateOptions` is given (its option text,
// possibly empty, over `simulateDefaults`), else real Bluetooth LE through Qt
// Bluetooth. An invalid option text comes back as an error message.
std::variant<std::unique_ptr<Backend>, std::string>
createBackend(engine::EventLoop &loop, const std::optional<std::string> &simulateOptions,
              const simulated::AmplifierOptions &simulateDefaults = {});

// Registers the plugin with the engine under the registrar name
// "BluetoothlePlugin"; the plugin lives as long as the returned object.
std::unique_ptr<BluetoothlePlugin>
BluetoothlePluginRegisterWithRegistrar(engine::Engine &engine, std::unique_ptr<Backend> backend);

} // namespace bluetoothle_plugin
