/*
 * Turns scan, connect, service discovery, notification and write requests into Qt Bluetooth calls,
 * and Qt's signals back into events. A refusal that can be told at once is returned as text; other
 * outcomes go through _post() and arrive in a later turn of the loop. Each device being connected
 * has one Link in a map, and signal handlers look it up again by device id and serial instead of
 * keeping a pointer. A notification request moves through up to three queues: until the services
 * are known, until the service's details are known, and until the descriptor write is confirmed.
 */
#include "plugins/bluetoothle_plugin/qt_bluetooth/qt_bluetooth_backend.h"

#include "engine/log.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothUuid>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>

#include <algorithm>
#include <utility>
#include <vector>

namespace bluetoothle_plugin {
namespace {

// Gives one spelling per UUID, so the text can serve as a map key:
// 0000180D-0000-1000-8000-00805F9B34FB and its lower-case form, once parsed, both come out in
// lower case without braces.
std::string uuidText(const QBluetoothUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toStdString();
}

// Text that is not a UUID gives a null UUID rather than an error, so callers test isNull() where
// it matters.
QBluetoothUuid parseUuid(const std::string &text)
{
    return QBluetoothUuid(QUuid::fromString(QString::fromStdString(text)));
}

// The id is also the key of _seen and _links, so it must be built the same way for every report of
// a device. macOS does not reveal addresses, hence the UUID there.
std::string deviceIdOf(const QBluetoothDeviceInfo &info)
{
#if defined(Q_OS_DARWIN)
    return uuidText(info.deviceUuid());
#else
    return info.address().toString().toStdString();
#endif
}

// A device the scan has not reported: built from its id alone.
std::optional<QBluetoothDeviceInfo> deviceFromId(const std::string &deviceId)
{
#if defined(Q_OS_DARWIN)
    const QBluetoothUuid uuid = parseUuid(deviceId);
    if (uuid.isNull())
        return std::nullopt;
    QBluetoothDeviceInfo info(uuid, QString(), 0);
#else
    const QBluetoothAddress address(QString::fromStdString(deviceId));
    if (address.isNull())
        return std::nullopt;
    QBluetoothDeviceInfo info(address, QString(), 0);
#endif
    // No advertisement has said what kind of device this is, so it is marked as low energy by
    // hand.
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    return info;
}

Bytes toBytes(const QByteArray &data)
{
    return Bytes(data.begin(), data.end());
}

// Copies the bytes, so the result does not depend on the lifetime of the argument.
QByteArray toByteArray(const Bytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

// One setNotifiable() call that has not been answered yet. It sits in one queue of the link at a
// time, which is how it gets a single notifiable event.
struct QtBluetoothBackend::NotifyRequest {
    QBluetoothUuid service;
    QBluetoothUuid characteristic;
    // As the caller spelled it; the events name the characteristic this way.
    std::string characteristicText;
    // Chooses which value is written to the configuration descriptor: true for indications, which
    // the receiver acknowledges, false for notifications, which it does not.
    bool indication = true;
};

// One device from connect() until its link is down. The Qt objects hang off
// `context`, which is also the receiver of their connections, so ending a
// link cuts every connection at once.
struct QtBluetoothBackend::Link {
    std::string deviceId;
    // Tells this link from an earlier or later one to the same device id.
    std::uint64_t serial = 0;
    // Parent of the controller, which in turn is the parent of the service objects; deleting it
    // deletes them all.
    std::unique_ptr<QObject> context;
    QLowEnergyController *controller = nullptr;
    bool connected = false;
    // A service discovery is running. discoverServices() and setNotifiable() both check it, so the
    // second of them joins the running discovery instead of starting another.
    bool discovering = false;
    // Set when the caller asked for the list of services. A discovery started only for
    // setNotifiable() leaves it false and sends no servicesDiscovered event.
    bool reportServices = false;
    // Set once the link has left the map, for code further up the stack that still holds a
    // reference to it.
    bool ended = false;
    std::vector<NotifyRequest> waitingForServices;
    // Service objects by service UUID text; children of the controller.
    std::map<std::string, QLowEnergyService *> services;
    // Requests waiting for a service's characteristics and descriptors, under the same UUID text
    // as in `services`.
    std::map<std::string, std::vector<NotifyRequest>> waitingForDetails;
    // Configuration descriptor writes in flight.
    std::vector<std::pair<QLowEnergyDescriptor, NotifyRequest>> writing;
};

QtBluetoothBackend::QtBluetoothBackend(engine::EventLoop &loop)
    : _loop(loop)
    , _context(std::make_unique<QObject>())
{
    // Switching Bluetooth on or off is reported, so that an adapter switched
    // on after start-up is noticed without a restart.
    auto *local = new QBluetoothLocalDevice(_context.get());
    QObject::connect(local, &QBluetoothLocalDevice::hostModeStateChanged, _context.get(),
                     [this](QBluetoothLocalDevice::HostMode mode) {
                         // The other host modes differ only in who may connect to or find the
                         // adapter, so they all count as powered on.
                         const bool poweredOn = mode != QBluetoothLocalDevice::HostPoweredOff;
                         _post([this, poweredOn] {
                             if (const auto &report = events().adapterState)
                                 report(poweredOn);
                         });
                     });
}

QtBluetoothBackend::~QtBluetoothBackend()
{
    // Done first, so that tasks already queued in the loop do nothing when their turn comes, even
    // though they captured `this`.
    _alive.reset();
    // Qt may signal while the objects go; the handlers then find no link.
    auto links = std::exchange(_links, {});
    for (auto &[deviceId, link] : links) {
        // Deleting the context below takes the controller with it, so the disconnect has to be
        // requested before that.
        if (link->controller->state() != QLowEnergyController::UnconnectedState)
            link->controller->disconnectFromDevice();
        link->context.reset();
    }
    if (_agent && _agent->isActive())
        _agent->stop();
    // Deletes the agent and the adapter watcher, which are its children, and cuts their
    // connections.
    _context.reset();
}

// Runs a task in a later turn, unless the backend is gone by then. This keeps event callbacks out
// of Qt's signal handlers and out of the public call that caused them.
void QtBluetoothBackend::_post(std::function<void()> task)
{
    // Only a weak pointer is captured: a shared one would keep the token alive and the check would
    // always pass.
    _loop.post([alive = std::weak_ptr<bool>(_alive), task = std::move(task)] {
        if (alive.lock())
            task();
    });
}

// The adapter is examined now, but the answer comes in a later turn, and not at all if the backend
// is destroyed first.
void QtBluetoothBackend::isAvailable(std::function<void(bool available)> done)
{
    const QBluetoothLocalDevice local;
    bool available = false;
    if (!local.isValid())
        engine::log("bluetoothle: no Bluetooth adapter");
    else if (local.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
        engine::log("bluetoothle: the Bluetooth adapter is powered off");
    else
        available = true;
    _post([done = std::move(done), available] {
        if (done)
            done(available);
    });
}

// Called on the first scan only; the agent is then reused until the backend is destroyed.
void QtBluetoothBackend::_createAgent()
{
    _agent = new QBluetoothDeviceDiscoveryAgent(_context.get());
    // Scan until stopScan().
    _agent->setLowEnergyDiscoveryTimeout(0);
    QObject::connect(_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, _context.get(),
                     [this](QBluetoothDeviceDiscoveryAgent::Error) {
                         engine::log("bluetoothle: scan failed: " +
                                     _agent->errorString().toStdString());
                     });
    QObject::connect(_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, _context.get(),
                     [this](const QBluetoothDeviceInfo &info) { _reportDevice(info); });
    // Later advertisements of a known device go the same way as the first, so a change of signal
    // strength, for example, gives another scan result.
    QObject::connect(_agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, _context.get(),
                     [this](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) {
                         _reportDevice(info);
                     });
}

// Starting a scan that is already running succeeds and changes nothing.
std::optional<std::string> QtBluetoothBackend::startScan()
{
    if (!_agent)
        _createAgent();
    if (_agent->isActive())
        return std::nullopt;
    // A missing or switched-off adapter is reported from inside start().
    _agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // Catches a failure that start() reported before returning. One that comes later can no longer
    // be returned and is only logged by the errorOccurred handler.
    if (!_agent->isActive() && _agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)
        return "startScan: " + _agent->errorString().toStdString();
    return std::nullopt;
}

// Succeeds as well when no scan is running or none was ever started.
std::optional<std::string> QtBluetoothBackend::stopScan()
{
    if (_agent && _agent->isActive())
        _agent->stop();
    return std::nullopt;
}

void QtBluetoothBackend::_reportDevice(const QBluetoothDeviceInfo &info)
{
    // This is a bit test, so a device that supports both classic Bluetooth and low energy passes.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
        return;
    std::string deviceId = deviceIdOf(info);
    // Replaces the earlier entry, so connect() uses the latest report. It must come before the id
    // is moved into the task below.
    _seen[deviceId] = std::make_unique<QBluetoothDeviceInfo>(info);

    Bytes manufacturerData;
    QList<quint16> companies = info.manufacturerIds();
    if (!companies.isEmpty()) {
        // Sorting makes the choice independent of the order in which Qt lists the entries: with
        // company ids 76 and 6, the data of 6 is reported each time. With no entry the data stays
        // empty.
        std::sort(companies.begin(), companies.end());
        manufacturerData = toBytes(info.manufacturerData(companies.front()));
    }
    _post([this, name = info.name().toStdString(), deviceId = std::move(deviceId),
           manufacturerData = std::move(manufacturerData), rssi = std::int64_t(info.rssi())] {
        if (events().scanResult)
            events().scanResult(name, deviceId, manufacturerData, rssi);
    });
}

// Finds a link only if it is the very one the caller means. If a link with serial 1 ends and the
// device is connected again with serial 2, a late signal of the first gets null and cannot disturb
// the second.
QtBluetoothBackend::Link *QtBluetoothBackend::_link(const std::string &deviceId,
                                                    std::uint64_t serial)
{
    const auto found = _links.find(deviceId);
    if (found == _links.end() || found->second->serial != serial)
        return nullptr;
    return found->second.get();
}

// Null also while the connection is still being made, so requests that need a connection are
// refused until Qt has signalled it.
QtBluetoothBackend::Link *QtBluetoothBackend::_connectedLink(const std::string &deviceId)
{
    const auto found = _links.find(deviceId);
    if (found == _links.end() || !found->second->connected)
        return nullptr;
    return found->second.get();
}

// A returned error means the id could not be understood. Otherwise the outcome arrives as a
// connectionState event, true or false.
std::optional<std::string> QtBluetoothBackend::connect(const std::string &deviceId)
{
    if (const auto found = _links.find(deviceId); found != _links.end()) {
        // Already connecting: its outcome answers this request as well.
        if (found->second->connected) {
            // Already connected: no new signal will come from Qt, so the event is sent from here.
            _post([this, deviceId] {
                if (events().connectionState)
                    events().connectionState(deviceId, true);
            });
        }
        return std::nullopt;
    }

    std::optional<QBluetoothDeviceInfo> device;
    if (const auto seen = _seen.find(deviceId); seen != _seen.end())
        device = *seen->second;
    else
        device = deviceFromId(deviceId);
    if (!device)
        return "connect: not a device id: " + deviceId;

    auto link = std::make_shared<Link>();
    link->deviceId = deviceId;
    link->serial = _nextSerial++;
    link->context = std::make_unique<QObject>();
    link->controller = QLowEnergyController::createCentral(*device, link->context.get());
    // The link must be in the map, and its signals connected, before connectToDevice() runs: a
    // failure signalled from inside that call would otherwise find no link and go unreported.
    Link &added = *_links.emplace(deviceId, std::move(link)).first->second;
    _watchController(added);
    engine::log("bluetoothle: connecting to " + deviceId);
    // A missing adapter is reported from inside connectToDevice(); the link
    // may have ended when it returns.
    added.controller->connectToDevice();
    return std::nullopt;
}

// Connects the controller's signals. The handlers copy the id and serial instead of the reference,
// since the link may have ended by the time they run.
void QtBluetoothBackend::_watchController(Link &link)
{
    QLowEnergyController *controller = link.controller;
    QObject *context = link.context.get();
    const std::string deviceId = link.deviceId;
    const std::uint64_t serial = link.serial;

    QObject::connect(controller, &QLowEnergyController::connected, context,
                     [this, deviceId, serial] {
                         Link *link = _link(deviceId, serial);
                         if (!link)
                             return;
                         link->connected = true;
                         engine::log("bluetoothle: connected to " + deviceId);
                         _post([this, deviceId] {
                             if (events().connectionState)
                                 events().connectionState(deviceId, true);
                         });
                         // Qt gives -1 while the MTU is unknown; a later value comes through
                         // mtuChanged.
                         if (const int mtu = link->controller->mtu(); mtu > 0) {
                             _post([this, deviceId, mtu] {
                                 if (events().mtuChanged)
                                     events().mtuChanged(deviceId, mtu);
                             });
                         }
                     });
    QObject::connect(controller, &QLowEnergyController::disconnected, context,
                     [this, deviceId, serial] { _endLink(deviceId, serial); });
    // One lost link can show up as disconnected, as a state change and as an error. Whichever
    // comes first ends the link; the others find nothing in the map, so the event is sent once.
    QObject::connect(controller, &QLowEnergyController::stateChanged, context,
                     [this, deviceId, serial](QLowEnergyController::ControllerState state) {
                         if (state == QLowEnergyController::UnconnectedState)
                             _endLink(deviceId, serial);
                     });
    QObject::connect(controller, &QLowEnergyController::errorOccurred, context,
                     [this, deviceId, serial](QLowEnergyController::Error) {
                         Link *link = _link(deviceId, serial);
                         if (!link)
                             return;
                         engine::log("bluetoothle: " + deviceId + ": " +
                                     link->controller->errorString().toStdString());
                         // An error that leaves the controller in another state is only logged and
                         // the link stays up.
                         if (link->controller->state() == QLowEnergyController::UnconnectedState)
                             _endLink(deviceId, serial);
                     });
    QObject::connect(controller, &QLowEnergyController::mtuChanged, context,
                     [this, deviceId](int mtu) {
                         _post([this, deviceId, mtu] {
                             if (events().mtuChanged)
                                 events().mtuChanged(deviceId, mtu);
                         });
                     });
    QObject::connect(controller, &QLowEnergyController::discoveryFinished, context,
                     [this, deviceId, serial] {
                         if (Link *link = _link(deviceId, serial))
                             _servicesKnown(*link);
                     });
}

// Takes a link out of use and answers everything still waiting on it. Calling it again with the
// same serial does nothing.
void QtBluetoothBackend::_endLink(const std::string &deviceId, std::uint64_t serial)
{
    const auto found = _links.find(deviceId);
    if (found == _links.end() || found->second->serial != serial)
        return;
    // Callers up the stack may still hold the link: it is freed in a later turn.
    std::shared_ptr<Link> link = std::move(found->second);
    // Erased before anything is reported, so further signals of this link are ignored and a new
    // connect() to the device starts afresh.
    _links.erase(found);
    link->ended = true;

    // Gathers the requests from all three stages; without this, their callers would never get a
    // notifiable event.
    std::vector<NotifyRequest> unanswered = std::move(link->waitingForServices);
    for (auto &[service, requests] : link->waitingForDetails)
        unanswered.insert(unanswered.end(), requests.begin(), requests.end());
    for (auto &[descriptor, request] : link->writing)
        unanswered.push_back(request);
    for (const NotifyRequest &request : unanswered)
        _failNotify(deviceId, request, "the link is down");

    engine::log("bluetoothle: disconnected from " + deviceId);
    _post([this, deviceId] {
        if (events().connectionState)
            events().connectionState(deviceId, false);
    });
    // This usually runs inside a signal of the controller, a child of the context. Deleting it
    // here would destroy the sender in the middle of its own signal, so Qt does it later.
    link->context.release()->deleteLater();
    // The empty task holds the last reference and frees the link when the loop discards it.
    _loop.post([link] {});
}

std::optional<std::string> QtBluetoothBackend::disconnect(const std::string &deviceId)
{
    const auto found = _links.find(deviceId);
    if (found == _links.end()) {
        // Nothing to take down: the link is as the caller wants it.
        _post([this, deviceId] {
            if (events().connectionState)
                events().connectionState(deviceId, false);
        });
        return std::nullopt;
    }
    // The connectionState event comes from _endLink() once Qt reports the link down. That can
    // happen before this call returns, so `found` is not used after it. A connection still being
    // made is given up the same way.
    found->second->controller->disconnectFromDevice();
    return std::nullopt;
}

std::optional<std::string> QtBluetoothBackend::discoverServices(const std::string &deviceId)
{
    Link *link = _connectedLink(deviceId);
    if (!link)
        return "discoverServices: not connected to " + deviceId;
    // Set before the state is checked, because _servicesKnown() reads it and may be called
    // directly below.
    link->reportServices = true;
    // The services are already known, so they are reported again without asking the device.
    if (link->controller->state() == QLowEnergyController::DiscoveredState) {
        _servicesKnown(*link);
    } else if (!link->discovering) {
        link->discovering = true;
        link->controller->discoverServices();
    }
    return std::nullopt;
}

void QtBluetoothBackend::_servicesKnown(Link &link)
{
    link.discovering = false;
    if (link.reportServices) {
        // Cleared with the report, so two requests made during one discovery are answered by one
        // event.
        link.reportServices = false;
        std::vector<std::string> services;
        for (const QBluetoothUuid &uuid : link.controller->services())
            services.push_back(uuidText(uuid));
        _post([this, deviceId = link.deviceId, services = std::move(services)] {
            if (events().servicesDiscovered)
                events().servicesDiscovered(deviceId, services);
        });
    }
    // Taken out of the link first: if it ends during the loop, _endLink() does not see these
    // requests and the loop answers the remaining ones itself. The reference stays valid because
    // an ended link is freed in a later turn.
    const std::vector<NotifyRequest> waiting = std::exchange(link.waitingForServices, {});
    for (const NotifyRequest &request : waiting) {
        if (link.ended)
            _failNotify(link.deviceId, request, "the link is down");
        else
            _enableNotifications(link, request);
    }
}

// A returned error means the request was not accepted and no event follows. Otherwise the result
// is a notifiable event, true once the device has confirmed the write.
std::optional<std::string> QtBluetoothBackend::setNotifiable(const std::string &deviceId,
                                                             const std::string &service,
                                                             const std::string &characteristic,
                                                             bool indication)
{
    Link *link = _connectedLink(deviceId);
    if (!link)
        return "setNotifiable: not connected to " + deviceId;
    NotifyRequest request{parseUuid(service), parseUuid(characteristic), characteristic,
                          indication};
    if (request.service.isNull() || request.characteristic.isNull())
        return "setNotifiable: not a UUID: " +
               (request.service.isNull() ? service : characteristic);

    if (link->controller->state() == QLowEnergyController::DiscoveredState) {
        _enableNotifications(*link, request);
    } else {
        // The service objects need the list of services first.
        link->waitingForServices.push_back(std::move(request));
        if (!link->discovering) {
            link->discovering = true;
            link->controller->discoverServices();
        }
    }
    return std::nullopt;
}

// Takes a request as far as the state of its service allows: writes at once, queues it, or fails
// it. It needs the controller's list of services to be complete.
void QtBluetoothBackend::_enableNotifications(Link &link, const NotifyRequest &request)
{
    const std::string key = uuidText(request.service);
    QLowEnergyService *service = nullptr;
    if (const auto found = link.services.find(key); found != link.services.end()) {
        service = found->second;
    } else {
        if (link.controller->services().contains(request.service))
            service = link.controller->createServiceObject(request.service, link.controller);
        if (!service) {
            _failNotify(link.deviceId, request, "the device has no service " + key);
            return;
        }
        // One object per service is kept for the life of the link, so its signals are connected
        // once and later requests find its details already discovered.
        link.services.emplace(key, service);
        _watchService(link, *service);
    }

    switch (service->state()) {
    case QLowEnergyService::RemoteServiceDiscovered:
        _writeConfiguration(link, request);
        break;
    case QLowEnergyService::RemoteServiceDiscovering:
        link.waitingForDetails[key].push_back(request);
        break;
    case QLowEnergyService::RemoteService:
        // Queued before the discovery starts, so that a state change signalled from inside
        // discoverDetails() finds it.
        link.waitingForDetails[key].push_back(request);
        // Only the structure of the service is needed here, so no characteristic values are read
        // from the device.
        service->discoverDetails(QLowEnergyService::SkipValueDiscovery);
        break;
    default:
        _failNotify(link.deviceId, request, "the service " + key + " is unusable");
        break;
    }
}

void QtBluetoothBackend::_watchService(Link &link, QLowEnergyService &service)
{
    QObject *context = link.context.get();
    const std::string deviceId = link.deviceId;
    const std::uint64_t serial = link.serial;
    const std::string key = uuidText(service.serviceUuid());
    QLowEnergyService *watched = &service;

    QObject::connect(watched, &QLowEnergyService::stateChanged, context,
                     [this, deviceId, serial, key](QLowEnergyService::ServiceState state) {
                         Link *link = _link(deviceId, serial);
                         if (!link || state != QLowEnergyService::RemoteServiceDiscovered)
                             return;
                         // Emptied before the writes begin, so no request is handled twice. If
                         // nothing waits under this key, the result is simply empty.
                         const auto waiting = std::exchange(link->waitingForDetails[key], {});
                         for (const NotifyRequest &request : waiting)
                             _writeConfiguration(*link, request);
                     });
    QObject::connect(
        watched, &QLowEnergyService::descriptorWritten, context,
        [this, deviceId, serial](const QLowEnergyDescriptor &descriptor, const QByteArray &) {
            Link *link = _link(deviceId, serial);
            if (!link)
                return;
            // Finds the oldest write to this descriptor. Two requests for one characteristic leave
            // two entries, and each confirmation answers one of them, in order.
            const auto found = std::find_if(
                link->writing.begin(), link->writing.end(),
                [&descriptor](const auto &writing) { return writing.first == descriptor; });
            if (found == link->writing.end())
                return;
            // Copied, because erasing the entry destroys the original.
            const NotifyRequest request = found->second;
            link->writing.erase(found);
            engine::log("bluetoothle: " +
                        std::string(request.indication ? "indications" : "notifications") +
                        " on for " + request.characteristicText);
            _post([this, deviceId, characteristic = request.characteristicText] {
                if (events().notifiable)
                    events().notifiable(deviceId, characteristic, true);
            });
        });
    QObject::connect(
        watched, &QLowEnergyService::characteristicChanged, context,
        [this, deviceId](const QLowEnergyCharacteristic &characteristic, const QByteArray &value) {
            // The value is copied into the task, which runs after the signal's arguments are gone.
            _post([this, deviceId, uuid = uuidText(characteristic.uuid()), value = toBytes(value)] {
                if (events().characteristicValue)
                    events().characteristicValue(deviceId, uuid, value);
            });
        });
    QObject::connect(
        watched, &QLowEnergyService::errorOccurred, context,
        [this, deviceId, serial, key, watched](QLowEnergyService::ServiceError error) {
            Link *link = _link(deviceId, serial);
            if (!link)
                return;
            engine::log("bluetoothle: service " + key + " on " + deviceId + " failed (error " +
                        std::to_string(int(error)) + ")");
            std::vector<NotifyRequest> failed;
            // The signal does not say which descriptor failed, so every write in flight on this
            // service is reported as failed; those of other services stay.
            if (error == QLowEnergyService::DescriptorWriteError) {
                for (auto found = link->writing.begin(); found != link->writing.end();) {
                    if (uuidText(found->second.service) == key) {
                        failed.push_back(found->second);
                        found = link->writing.erase(found);
                    } else {
                        ++found;
                    }
                }
            } else if (watched->state() != QLowEnergyService::RemoteServiceDiscovered &&
                       watched->state() != QLowEnergyService::RemoteServiceDiscovering) {
                // Discovering the details failed.
                failed = std::exchange(link->waitingForDetails[key], {});
            }
            for (const NotifyRequest &request : failed)
                _failNotify(deviceId, request, "the service reported an error");
        });
}

// The service must be in the link's map with its details discovered; at() throws if it is not
// there.
void QtBluetoothBackend::_writeConfiguration(Link &link, const NotifyRequest &request)
{
    QLowEnergyService *service = link.services.at(uuidText(request.service));
    const QLowEnergyCharacteristic characteristic = service->characteristic(request.characteristic);
    if (!characteristic.isValid()) {
        _failNotify(link.deviceId, request, "the service has no such characteristic");
        return;
    }
    // A client turns notifications or indications on by writing to this descriptor, so a
    // characteristic without it cannot be subscribed to.
    const QLowEnergyDescriptor configuration = characteristic.descriptor(
        QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
    if (!configuration.isValid()) {
        _failNotify(link.deviceId, request, "the characteristic cannot notify");
        return;
    }
    // Recorded before the write, so the confirmation or error finds the request to answer.
    link.writing.emplace_back(configuration, request);
    service->writeDescriptor(configuration, request.indication
                                                ? QLowEnergyCharacteristic::CCCDEnableIndication
                                                : QLowEnergyCharacteristic::CCCDEnableNotification);
}

// The reason goes to the log only; the event just says false. No link is needed, so this also
// works after the link has left the map.
void QtBluetoothBackend::_failNotify(const std::string &deviceId, const NotifyRequest &request,
                                     const std::string &reason)
{
    engine::log("bluetoothle: setNotifiable " + request.characteristicText + " on " + deviceId +
                " failed: " + reason);
    _post([this, deviceId, characteristic = request.characteristicText] {
        if (events().notifiable)
            events().notifiable(deviceId, characteristic, false);
    });
}

// Discovers nothing itself: the service object exists only after setNotifiable() has been used on
// that service and its details have arrived. Until then the write is refused.
std::optional<std::string> QtBluetoothBackend::writeValue(const std::string &deviceId,
                                                          const std::string &service,
                                                          const std::string &characteristic,
                                                          const Bytes &value, bool withoutResponse)
{
    Link *link = _connectedLink(deviceId);
    if (!link)
        return "writeValue: not connected to " + deviceId;
    const QBluetoothUuid serviceUuid = parseUuid(service);
    const auto found = link->services.find(uuidText(serviceUuid));
    if (serviceUuid.isNull() || found == link->services.end() ||
        found->second->state() != QLowEnergyService::RemoteServiceDiscovered)
        return "writeValue: service " + service + " is not ready on " + deviceId;
    const QLowEnergyCharacteristic target =
        found->second->characteristic(parseUuid(characteristic));
    // A characteristic text that is not a UUID ends here too, since the null UUID matches nothing.
    if (!target.isValid())
        return "writeValue: service " + service + " has no characteristic " + characteristic;
    // No event reports the result. A returned nullopt means the write was handed to Qt; an error
    // Qt signals later is logged by the handler from _watchService().
    found->second->writeCharacteristic(target, toByteArray(value),
                                       withoutResponse ? QLowEnergyService::WriteWithoutResponse
                                                       : QLowEnergyService::WriteWithResponse);
    return std::nullopt;
}

} // namespace bluetoothle_plugin
