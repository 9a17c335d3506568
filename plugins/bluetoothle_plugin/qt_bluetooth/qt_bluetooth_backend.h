#pragma once

#include "engine/event_loop.h"
#include "plugins/bluetoothle_plugin/backend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothDeviceInfo;
class QLowEnergyService;
class QObject;

namespace bluetoothle_plugin {

// Bluetooth LE through Qt Bluetooth. Lives on the thread of the Qt event loop
// that `loop` runs on; every event is delivered through `loop` in a later turn.
//
// Device ids are the device's address ("C0:FF:EE:0A:E0:01"), on macOS the
// UUID Core Bluetooth gives it. Scan results carry the data of the device's
// first manufacturer entry (lowest company id, without the id) and the RSSI
// in dBm. A failure that Qt reports later (no adapter, adapter off, refused
// permission, lost link) becomes a log line and, where the contract has one,
// the failed event: connectionState false, notifiable false.
class QtBluetoothBackend : public Backend {
public:
    explicit QtBluetoothBackend(engine::EventLoop &loop);
    ~QtBluetoothBackend() override;
    QtBluetoothBackend(const QtBluetoothBackend &) = delete;
    QtBluetoothBackend &operator=(const QtBluetoothBackend &) = delete;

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
                                          const std::string &characteristic, const Bytes &value,
                                          bool withoutResponse) override;

private:
    struct Link;
    struct NotifyRequest;

    void _post(std::function<void()> task);
    void _createAgent();
    void _reportDevice(const QBluetoothDeviceInfo &info);
    Link *_link(const std::string &deviceId, std::uint64_t serial);
    Link *_connectedLink(const std::string &deviceId);
    void _watchController(Link &link);
    void _servicesKnown(Link &link);
    void _endLink(const std::string &deviceId, std::uint64_t serial);
    void _enableNotifications(Link &link, const NotifyRequest &request);
    void _watchService(Link &link, QLowEnergyService &service);
    void _writeConfiguration(Link &link, const NotifyRequest &request);
    void _failNotify(const std::string &deviceId, const NotifyRequest &request,
                     const std::string &reason);

    engine::EventLoop &_loop;
    // Receiver of the scan's Qt connections and parent of the agent.
    std::unique_ptr<QObject> _context;
    QBluetoothDeviceDiscoveryAgent *_agent = nullptr;
    // Devices seen by the scan, by id: connecting uses what the scan learned.
    std::map<std::string, std::unique_ptr<QBluetoothDeviceInfo>> _seen;
    std::map<std::string, std::shared_ptr<Link>> _links;
    std::uint64_t _nextSerial = 1;
    // Expires with the backend; queued events check it before they run.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace bluetoothle_plugin
