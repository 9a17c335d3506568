#include "quorin/core/protocol/bluetooth_le_communicator.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/engine.h"
#include "engine/log.h"

#include <algorithm>
#include <utility>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;
using bluetoothle::BluetoothLE;

void publishConnection(int value)
{
    bus::BroadcastReceiver::instance().publish<int>(bus::topicConnection, value);
}

// A piece of a password-carrying frame after its head shows nothing.
std::string pieceForLog(const Bytes &frame, std::size_t offset, ByteView piece)
{
    if (offset == 0)
        return frameForLog(piece);
    return carriesPassword(frame) ? std::string(piece.size() * 2, '*') : engine::toHex(piece);
}

} // namespace

BluetoothLECommunicator &BluetoothLECommunicator::instance()
{
    static BluetoothLECommunicator communicator;
    return communicator;
}

BluetoothLECommunicator::BluetoothLECommunicator()
{
    _attachToCurrentEngine();
    BluetoothLE::init();
    auto &facade = BluetoothLE::instance();
    facade.setConnectionHandler([this](const std::string &deviceId, auto state) {
        _handleConnectionChange(deviceId, state);
    });
    facade.setServiceHandler([this](const std::string &deviceId, const std::string &service) {
        _handleServiceDiscovery(deviceId, service);
    });
    facade.setValueHandler([this](const std::string &deviceId, const std::string &characteristic,
                                  const std::vector<std::uint8_t> &value) {
        _handleValueChange(deviceId, characteristic, value);
    });
    facade.setNotifiableHandler([this](const std::string &characteristic, bool ready) {
        _handleNotifiableChange(characteristic, ready);
    });
    setInstance(this);
}

BluetoothLECommunicator::~BluetoothLECommunicator()
{
    stopListen();
    auto &facade = BluetoothLE::instance();
    facade.setConnectionHandler({});
    facade.setServiceHandler({});
    facade.setValueHandler({});
    facade.setNotifiableHandler({});
}

void BluetoothLECommunicator::_attachToCurrentEngine()
{
    if (attachedEngine() == nullptr && engine::Engine::hasCurrent())
        _attachment.attach(engine::Engine::current());
}

void BluetoothLECommunicator::_dropFrames()
{
    if (_pieceTimer)
        _attachment.cancelTimer(*_pieceTimer);
    _pieceTimer.reset();
    _pending.clear();
    _busy = false;
    ++_framesDropped;
    _drained();
}

void BluetoothLECommunicator::whenDrained(std::function<void()> onDrained)
{
    if (!busy() && _pending.empty()) {
        onDrained();
        return;
    }
    _onDrained.push_back(std::move(onDrained));
}

void BluetoothLECommunicator::_drained()
{
    // A callback may queue frames of its own; the others waited for the frames before them
    // and run too.
    for (auto &onDrained : std::exchange(_onDrained, {}))
        onDrained();
}

void BluetoothLECommunicator::_dropLink()
{
    // The engine is ending: its loop and the plugin's channels go with it,
    // and so does the link.
    _dropFrames();
    _deviceId.clear();
    stopListen();
    MessageCenter::clearBuffer();
}

bool BluetoothLECommunicator::sendData(const Bytes &bytes)
{
    engine::log("sendData: " + frameForLog(bytes));
    if (!_deviceId.empty() && attachedEngine() != nullptr) {
        _pending.push_back(bytes);
        _send();
    }
    return true;
}

void BluetoothLECommunicator::_send()
{
    if (busy())
        return;
    if (_pending.empty()) {
        _drained();
        return;
    }
    Bytes frame = std::move(_pending.front());
    _pending.pop_front();
    _busy = true;
    write20Bytes(std::move(frame), 0, [this] {
        _busy = false;
        _send();
    });
}

void BluetoothLECommunicator::write20Bytes(Bytes frame, std::size_t offset,
                                           std::function<void()> done)
{
    if (offset >= frame.size()) {
        done();
        return;
    }
    const std::size_t size = std::min(pieceSize, frame.size() - offset);
    const ByteView piece = ByteView(frame).subspan(offset, size);
    engine::log("write20Bytes: " + pieceForLog(frame, offset, piece));
    Bytes bytes(piece.begin(), piece.end());
    // The plugin answers once the piece is written (or refused: a failed
    // piece does not stop the frame). Without an engine there is no answer,
    // nothing paces the rest, and there is no link for it.
    BluetoothLE::instance().writeValue(
        _deviceId, bytes,
        [this, frame = std::move(frame), next = offset + size, done = std::move(done),
         dropped = _framesDropped, alive = std::weak_ptr<bool>(_alive)]() mutable {
            if (alive.expired() || dropped != _framesDropped)
                return;
            if (_onPieceWritten)
                _onPieceWritten();
            _pieceTimer =
                _attachment.startTimer(pieceInterval, [this, frame = std::move(frame), next,
                                                       done = std::move(done)]() mutable {
                    _pieceTimer.reset();
                    write20Bytes(std::move(frame), next, std::move(done));
                });
        });
}

void BluetoothLECommunicator::connect(const std::string &deviceId)
{
    _attachToCurrentEngine();
    _deviceId = deviceId;
    BluetoothLE::instance().connect(deviceId);
}

void BluetoothLECommunicator::disconnect()
{
    if (!_deviceId.empty())
        BluetoothLE::instance().disconnect(_deviceId);
}

void BluetoothLECommunicator::startScan(
    std::function<void(const bluetoothle::ScanResult &)> onResult)
{
    _attachToCurrentEngine();
    stopListen();
    _scan = BluetoothLE::instance().scanResultStream().listen(std::move(onResult));
    BluetoothLE::instance().startScan();
}

void BluetoothLECommunicator::stopScan()
{
    BluetoothLE::instance().stopScan();
}

void BluetoothLECommunicator::stopListen()
{
    if (_scan)
        BluetoothLE::instance().scanResultStream().cancel(*_scan);
    _scan.reset();
}

void BluetoothLECommunicator::_handleConnectionChange(const std::string &deviceId,
                                                      bluetoothle::BlueConnectionState state)
{
    if (state == bluetoothle::BlueConnectionState::connected) {
        publishConnection(1);
        BluetoothLE::instance().discoverServices(deviceId);
        return;
    }
    engine::log("断开连接：" + deviceId);
    _deviceId.clear();
    // Nothing queued for the lost link may reach the next device.
    _dropFrames();
    // Bytes of a frame the lost link never finished would swallow the first
    // frames of the next link.
    MessageCenter::clearBuffer();
    publishConnection(0);
}

void BluetoothLECommunicator::_handleServiceDiscovery(const std::string &deviceId,
                                                      const std::string &service)
{
    engine::log("_handleServiceDiscovery " + deviceId + ", " + service);
    if (service != bluetoothle::serviceUuid)
        return;
    engine::log("*** " + service);
    BluetoothLE::instance().setNotifiable(deviceId);
}

void BluetoothLECommunicator::_handleNotifiableChange(const std::string &characteristic, bool ready)
{
    engine::log("_handleNotifiableChange " + characteristic + ", " + (ready ? "true" : "false"));
    if (ready)
        publishConnection(2);
}

void BluetoothLECommunicator::_handleValueChange(const std::string &deviceId,
                                                 const std::string &characteristic,
                                                 const std::vector<std::uint8_t> &value)
{
    engine::log("_handleValueChange " + deviceId + ", " + characteristic + ", " +
                engine::toHex(value));
    receiveData(value);
}

} // namespace quorin
