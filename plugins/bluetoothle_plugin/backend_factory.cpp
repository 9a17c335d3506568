/*
 * Chooses between the simulated backend and the Qt Bluetooth one, and builds the plugin around the
 * chosen backend. createBackend() gives either a backend or an error text, so the caller must test
 * which one it holds before passing the backend, with its ownership, to the registration function.
 */
#include "plugins/bluetoothle_plugin/backend_factory.h"

#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"

#ifdef NORVANE_WITH_QT_BLUETOOTH
#include "plugins/bluetoothle_plugin/qt_bluetooth/qt_bluetooth_backend.h"
#endif

namespace bluetoothle_plugin {

std::variant<std::unique_ptr<Backend>, std::string>
createBackend(engine::EventLoop &loop, const std::optional<std::string> &simulateOptions,
              const simulated::AmplifierOptions &simulateDefaults)
{
    // Presence decides, not content: the empty text of a bare --simulate also selects the
    // simulation.
    if (simulateOptions) {
        auto parsed = simulated::AmplifierOptions::parse(*simulateOptions, simulateDefaults);
        if (auto *error = std::get_if<std::string>(&parsed))
            return "--simulate: " + *error;
        return std::make_unique<simulated::SimulatedBackend>(
            loop, std::get<simulated::AmplifierOptions>(std::move(parsed)));
    }
#ifdef NORVANE_WITH_QT_BLUETOOTH
    return std::make_unique<QtBluetoothBackend>(loop);
#else
    return std::string("this build has no Bluetooth backend; use --simulate");
#endif
}

std::unique_ptr<BluetoothlePlugin>
BluetoothlePluginRegisterWithRegistrar(engine::Engine &engine, std::unique_ptr<Backend> backend)
{
    return std::make_unique<BluetoothlePlugin>(engine.registrarForPlugin(registrarName),
                                               std::move(backend));
}

} // namespace bluetoothle_plugin
