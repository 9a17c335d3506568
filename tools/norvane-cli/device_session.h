#pragma once

#include "bluetoothle/bluetoothle.h"
#include "engine/event_loop.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message_center.h"
#include "tools/norvane-cli/exit_codes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace norvane_cli {

struct SessionOptions {
    std::optional<std::string> deviceId; // default: the first device found
    std::optional<std::uint32_t> password;
    engine::Milliseconds timeout{10000}; // without progress
};

struct Outcome {
    int exitCode = exitSuccess;
    std::string message; // empty on success
};

// One conversation with an amplifier, driven by the event loop: scan, or
// connect and log in and then pull the parameter image into a preset file
// or push a preset file to the amplifier. It ends exactly once, through
// `finished`, with an exit code and a message; `progress` receives lines
// meant for standard error.
class DeviceSession {
public:
    DeviceSession(engine::EventLoop &loop, SessionOptions options,
                  std::function<void(const Outcome &)> finished,
                  std::function<void(const std::string &)> progress);
    ~DeviceSession();
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;

    // Lists devices for `duration`: onDevice once per device id.
    void scan(engine::Milliseconds duration,
              std::function<void(const bluetoothle::ScanResult &)> onDevice);
    // Writes the amplifier's parameters to `file` (atomically).
    void pull(std::filesystem::path file);
    // Sends the preset `file` to the amplifier; the file is checked first.
    void push(std::filesystem::path file);

    bool isFinished() const { return _finished; }

private:
    enum class Goal { scan, pull, push };
    struct Topics;

    void _start(Goal goal);
    // Runs `next` when Bluetooth is available; otherwise ends the session.
    void _whenAvailable(std::function<void()> next);
    void _connectToFirstMatch();
    void _onConnection(int value);
    void _onAuthenticate(int value);
    // A parameter image on its way counts as a login as much as the
    // amplifier's confirmation: `proof` says which one it was.
    void _acceptLogin(const std::string &proof);
    void _onLoaded();
    void _onAcknowledged();
    // (Re)starts the time-out: `expired` runs when nothing moves for `after`.
    void _startWatchdog(engine::Milliseconds after, std::function<void()> expired);
    void _stopWatchdog();
    // Progress: the time-out starts again.
    void _keepAlive();
    void _succeed();
    void _fail(int exitCode, const std::string &message);
    void _finish(const Outcome &outcome);
    void _cleanUp();

    engine::EventLoop &_loop;
    SessionOptions _options;
    std::function<void(const Outcome &)> _finishedCallback;
    std::function<void(const std::string &)> _progress;
    std::unique_ptr<quorin::BluetoothLECommunicator> _transport;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    Goal _goal = Goal::scan;
    std::filesystem::path _file;
    quorin::Bytes _presetBytes;
    bool _connecting = false;
    bool _loggedIn = false;
    bool _disconnecting = false;
    bool _finished = false;
    int _slice = 0;
    int _lastPercent = -1;
    std::optional<Outcome> _pendingOutcome;
    std::optional<engine::TimerId> _watchdog;
    std::optional<engine::TimerId> _scanEnd;
    std::uint64_t _deviceListener = 0;
};

} // namespace norvane_cli
