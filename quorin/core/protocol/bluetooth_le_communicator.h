#pragma once

#include "bluetoothle/bluetoothle.h"
#include "engine/engine.h"
#include "quorin/core/protocol/message_center.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorin {

// The transport over the amplifier's GATT service: frames go out to the
// write characteristic in pieces of at most 20 bytes, frames strictly in
// queue order. The pause of at least 10 ms after a piece starts when the
// plugin answers that it has written the piece, not when the piece is
// handed to it: a busy loop may deliver the request late, and two pieces
// must never reach the amplifier back to back. The pauses are event-loop
// timers, so the loop keeps turning while a frame is written;
// every value the amplifier indicates goes to the message center; link
// changes are published on "lumen-topic-connection" (1 connected, 2 data
// channel ready, 0 disconnected).
//
// The transport works on one engine at a time: the current one when it is
// made, or else when a scan or a connection starts. When that engine ends,
// the link goes with it: the frame being written, the queued frames, the
// device and the scan subscription are dropped, with the bytes the message
// center holds; the next scan or connection takes the engine current then.
class BluetoothLECommunicator : public Communicator {
public:
    static constexpr std::size_t pieceSize = 20;
    static constexpr engine::Milliseconds pieceInterval{10};

    // The process-wide transport, created on first use.
    static BluetoothLECommunicator &instance();

    // Installs the four event handlers on the facade and becomes the
    // process-wide transport (Communicator::instance()).
    BluetoothLECommunicator();
    ~BluetoothLECommunicator() override;

    // Queues one frame; without a device or an engine the frame is dropped.
    // Always true.
    bool sendData(const Bytes &bytes) override;

    void connect(const std::string &deviceId);
    // Asks the plugin to disconnect; the state changes with its event.
    void disconnect();
    void startScan(std::function<void(const bluetoothle::ScanResult &)> onResult);
    void stopScan();
    // Ends the scan subscription.
    void stopListen();

    // Writes `frame` from `offset` on, then calls `done`; a frame cut off by
    // a lost link never calls it.
    void write20Bytes(Bytes frame, std::size_t offset, std::function<void()> done);

    const std::string &deviceId() const { return _deviceId; }
    // Whether a frame is being written.
    bool busy() const { return _busy; }
    std::size_t pendingFrames() const { return _pending.size(); }

    // Runs `onDrained` once, when the frame being written and every queued frame are gone:
    // written, or dropped because the link or the engine went. At once when none is.
    void whenDrained(std::function<void()> onDrained);

    // Runs each time the plugin answered a piece: the link is moving.
    void setPieceWritten(std::function<void()> onPieceWritten)
    {
        _onPieceWritten = std::move(onPieceWritten);
    }

    // The engine the transport works on; nullptr when there is none.
    engine::Engine *attachedEngine() const { return _attachment.engine(); }

private:
    void _attachToCurrentEngine();
    // Ends the frame being written and drops the queued ones.
    void _dropFrames();
    // Runs the callbacks waiting for an empty queue.
    void _drained();
    void _dropLink();
    void _send();
    void _handleConnectionChange(const std::string &deviceId,
                                 bluetoothle::BlueConnectionState state);
    void _handleServiceDiscovery(const std::string &deviceId, const std::string &service);
    void _handleNotifiableChange(const std::string &characteristic, bool ready);
    void _handleValueChange(const std::string &deviceId, const std::string &characteristic,
                            const std::vector<std::uint8_t> &value);

    engine::EngineAttachment _attachment{[this] { _dropLink(); }};
    std::string _deviceId;
    std::optional<bluetoothle::EventStream<bluetoothle::ScanResult>::Subscription> _scan;
    std::deque<Bytes> _pending;
    std::function<void()> _onPieceWritten;
    std::vector<std::function<void()>> _onDrained;
    bool _busy = false;
    // Set while a written piece waits out its interval.
    std::optional<engine::TimerId> _pieceTimer;
    // Counts the frames ended by a lost link: the plugin's answer to a
    // piece of such a frame must not write on.
    std::uint64_t _framesDropped = 0;
    // Expires with the transport; the plugin may answer a piece after that.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace quorin
