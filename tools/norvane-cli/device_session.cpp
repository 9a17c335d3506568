/*
 * Runs one scan, pull or push against an amplifier as a chain of events on the loop, and reports
 * at most one Outcome. Pull and push check their file first; then _start hooks the session to the
 * bus topics and the device listener. From there connection, login and acknowledgement events
 * drive it: once the parameters are loaded, a pull saves them and a push sends the preset slice by
 * slice. Signs of progress restart a watchdog. Success and failure both lead through _finish,
 * which first disconnects if the transport has a device.
 */
#include "tools/norvane-cli/device_session.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/files/config.h"
#include "quorin/core/models/device.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/parameter_ranges.h"

#include <cmath>
#include <set>

namespace norvane_cli {
namespace {

namespace bus = broadcast_receiver;
using bluetoothle::BluetoothLE;
using engine::Milliseconds;

// How long a clean disconnection may take before the session ends anyway.
constexpr Milliseconds disconnectGrace{3000};
// How long the adapter check may take: an adapter powering up answers late,
// which is no time-out of the link, but a check must end some time.
constexpr Milliseconds adapterCheckLimit{30000};

std::string seconds(Milliseconds duration)
{
    const auto count = duration.count();
    if (count % 1000 == 0)
        return std::to_string(count / 1000) + " s";
    return std::to_string(count) + " ms";
}

// Subscribes `handler` to an integer topic for as long as `alive` lives.
// The bus removes subscriptions only by topic, and other components (the
// device state) listen to the same topics, so stale handlers fall silent
// instead of being removed.
void subscribeWhileAlive(const char *topic, const std::shared_ptr<bool> &alive,
                         std::function<void(int)> handler)
{
    // The subscription outlasts the session, so it must not keep the flag alive itself. The lock
    // fails once the session is gone, and the flag's value covers the time when the destructor is
    // still running.
    std::weak_ptr<bool> guard = alive;
    bus::BroadcastReceiver::instance().subscribe<int>(topic, [guard, handler](int value) {
        if (const auto living = guard.lock(); living && *living)
            handler(value);
    });
}

} // namespace

DeviceSession::DeviceSession(engine::EventLoop &loop, SessionOptions options,
                             std::function<void(const Outcome &)> finished,
                             std::function<void(const std::string &)> progress)
    : _loop(loop)
    , _options(std::move(options))
    , _finishedCallback(std::move(finished))
    , _progress(std::move(progress))
{}

// The flag goes down first, so that bus events raised while cleaning up reach no handler. The
// finished callback is not called from here, and no disconnection is waited for.
DeviceSession::~DeviceSession()
{
    *_alive = false;
    _cleanUp();
}

void DeviceSession::scan(Milliseconds duration,
                         std::function<void(const bluetoothle::ScanResult &)> onDevice)
{
    _start(Goal::scan);
    auto seen = std::make_shared<std::set<std::string>>();
    _whenAvailable([this, duration, onDevice, seen] {
        _transport->startScan([this, onDevice, seen](const bluetoothle::ScanResult &result) {
            if (_finished || !seen->insert(result.deviceId).second)
                return;
            onDevice(result);
        });
        // The duration counts from the adapter's answer. The id is cleared before _succeed, as
        // _cleanUp would otherwise cancel a timer that has already fired. A scan that found
        // nothing also succeeds.
        _scanEnd = _loop.startTimer(duration, [this] {
            _scanEnd.reset();
            _succeed();
        });
    });
}

void DeviceSession::pull(std::filesystem::path file)
{
    _file = std::move(file);
    std::error_code error;
    // A bare name such as "my.preset" has an empty parent path; made absolute, it yields the
    // current folder. The test comes before connecting, so a wrong folder does not cost a whole
    // transfer.
    const auto folder = std::filesystem::absolute(_file, error).parent_path();
    if (error || !std::filesystem::is_directory(folder, error)) {
        _finish({exitUsage, _file.string() + ": the folder does not exist"});
        return;
    }
    _start(Goal::pull);
    _connectToFirstMatch();
}

void DeviceSession::push(std::filesystem::path file)
{
    _file = std::move(file);
    // The trial decode goes into a scratch store and leaves the shared one alone. The bytes are
    // kept, as _onLoaded decodes them again once the amplifier's parameters are in.
    quorin::DataCenter scratch;
    auto result = quorin::Config::readFile(_file, _presetBytes);
    if (result)
        result = quorin::Config::decode(_presetBytes, scratch);
    if (!result) {
        _finish({exitUsage, _file.string() + ": " + result.reason});
        return;
    }
    // A value that fits its bytes but the amplifier cannot use is refused before connecting.
    if (const auto unusable = quorin::firstUnusable(scratch)) {
        _finish({exitUsage,
                 _file.string() + ": " + quorin::FileResult::valueOutOfRange(*unusable).reason});
        return;
    }
    _start(Goal::push);
    _connectToFirstMatch();
}

void DeviceSession::_start(Goal goal)
{
    _goal = goal;
    BluetoothLE::init();
    quorin::Device::instance();
    _transport = std::make_unique<quorin::BluetoothLECommunicator>();
    _transport->setPieceWritten([this] { _keepAlive(); });
    subscribeWhileAlive(bus::topicConnection, _alive, [this](int value) { _onConnection(value); });
    subscribeWhileAlive(bus::topicAuthenticate, _alive,
                        [this](int value) { _onAuthenticate(value); });
    subscribeWhileAlive(bus::topicImport, _alive, [this](int) { _onAcknowledged(); });
    _deviceListener = quorin::Device::instance().addListener([this] {
        const auto &store = quorin::DataCenter::instance();
        if (_finished || store.inited || !quorin::Device::imageArriving())
            return;
        if (!_loggedIn)
            _acceptLogin("the amplifier is sending its parameters");
        // Every piece of the image is progress: a slow but steady link is
        // no time-out.
        _keepAlive();
        const int percent = static_cast<int>(std::floor(std::min(store.initProgress, 1.0) * 100));
        // Reports once per ten per cent: 3, 7, 12 prints 3 and 12. The test for a negative
        // _lastPercent is needed because a start value such as -1 divided by 10 is 0 as well,
        // which would hide a first value below ten.
        if (percent / 10 != _lastPercent / 10 || _lastPercent < 0) {
            _lastPercent = percent;
            _progress("receiving parameters: " + std::to_string(percent) + " %");
        }
    });
}

void DeviceSession::_connectToFirstMatch()
{
    _keepAlive();
    _whenAvailable([this] {
        _progress("scanning for " + _options.deviceId.value_or("the first amplifier"));
        _transport->startScan([this](const bluetoothle::ScanResult &result) {
            if (_finished || _connecting)
                return;
            if (_options.deviceId && result.deviceId != *_options.deviceId)
                return;
            // Set before the scan stops, so a further result cannot start a second connection. It
            // stays set, and from then on the watchdog, a dropped link and _cleanUp treat the
            // device as found.
            _connecting = true;
            _transport->stopScan();
            _transport->stopListen();
            _progress("connecting to " + result.deviceId + " (" + result.name + ")");
            _keepAlive();
            _transport->connect(result.deviceId);
        });
    });
}

void DeviceSession::_whenAvailable(std::function<void()> next)
{
    // The time the adapter takes to answer does not count against the
    // time-out, which starts again with its answer.
    _startWatchdog(adapterCheckLimit, [this] {
        _fail(exitDevice,
              "the Bluetooth adapter did not answer within " + seconds(adapterCheckLimit));
    });
    BluetoothLE::instance().isAvailable(
        [this, next = std::move(next), guard = std::weak_ptr<bool>(_alive)](auto available) {
            // The guard has to be tested first: if the answer comes after the session is
            // destroyed, no member may be read.
            if (guard.expired() || _finished)
                return;
            if (_goal == Goal::scan)
                _stopWatchdog(); // a scan listens for its own duration
            else
                _keepAlive();
            if (!available || !*available) {
                _fail(exitDevice, "Bluetooth is not available: no adapter was found, it is "
                                  "switched off, or access was refused");
                return;
            }
            next();
        });
}

// Value 0 means the link is down, 1 connected, 2 the data channel is ready, 3 the parameters are
// loaded; others are ignored.
void DeviceSession::_onConnection(int value)
{
    if (_finished)
        return;
    switch (value) {
    case 0:
        // During the disconnection a dropped link is the awaited end, so the outcome stored by
        // _finish is reported. Before a connection was tried, 0 is ignored.
        if (_disconnecting) {
            _finish(_pendingOutcome.value_or(Outcome{}));
        } else if (_connecting) {
            _fail(exitDevice, _loggedIn ? "the link to the amplifier was lost"
                                        : "the amplifier could not be reached or dropped the link");
        }
        break;
    case 1:
        _progress("connected");
        _keepAlive();
        break;
    case 2:
        _progress("data channel ready, logging in");
        _keepAlive();
        break;
    case 3:
        _onLoaded();
        break;
    default:
        break;
    }
}

void DeviceSession::_onAuthenticate(int value)
{
    if (_finished || _goal == Goal::scan)
        return;
    _keepAlive();
    // 1 confirms the login, 0 asks for the password and -1 refuses it. Any other value only
    // restarts the time-out.
    if (value == 1) {
        _acceptLogin({});
    } else if (value == 0) {
        if (!_options.password) {
            _fail(exitDevice, "the amplifier needs its connection password (--password NNNNNN)");
            return;
        }
        _progress("sending the password");
        quorin::AuthenticateMessage(*_options.password).send();
    } else if (value == -1) {
        _fail(exitDevice, "密码错误: the amplifier refused the password");
    }
}

void DeviceSession::_acceptLogin(const std::string &proof)
{
    // Called on the confirmation, on the first pieces of the image and on the finished image;
    // whichever comes first is reported, the others return here.
    if (_loggedIn)
        return;
    _loggedIn = true;
    _progress(proof.empty() ? "logged in" : "logged in (" + proof + ")");
}

void DeviceSession::_onLoaded()
{
    if (_finished || !_connecting)
        return;
    // The whole image is there: the amplifier accepted the login, even if
    // its confirmation was lost on the way.
    _acceptLogin("the amplifier sent its parameters");
    _keepAlive();
    if (_goal == Goal::pull) {
        const auto result = quorin::Config::save(_file);
        if (!result) {
            _fail(exitUsage, _file.string() + ": " + result.reason);
            return;
        }
        _progress("wrote " + _file.string());
        _succeed();
        return;
    }
    if (_goal != Goal::push)
        return;
    // The allowances are compared before the preset is decoded into the shared store, so a file
    // for another type leaves that store as it is.
    auto &store = quorin::DataCenter::instance();
    if (!quorin::Config::allowancesMatch(_presetBytes)) {
        _fail(exitUsage, _file.string() +
                             ": 不是同一机型 — the file was made for an amplifier with other "
                             "equalizer band allowances");
        return;
    }
    const auto loaded = quorin::Config::decode(_presetBytes, store);
    if (!loaded) {
        _fail(exitUsage, _file.string() + ": " + loaded.reason);
        return;
    }
    _slice = 0;
    _progress("sending slice 1 of 8");
    quorin::ImportMessage(0).send();
}

void DeviceSession::_onAcknowledged()
{
    if (_finished || _goal != Goal::push || _disconnecting)
        return;
    _keepAlive();
    // _slice now counts the acknowledged slices and is also the index of the next one: after the
    // first acknowledgement it is 1, and the text says "sending slice 2 of 8". The next slice goes
    // out only from here, so one is under way at a time.
    ++_slice;
    if (_slice >= quorin::importSliceCount) {
        _progress("all slices acknowledged");
        _succeed();
        return;
    }
    _progress("sending slice " + std::to_string(_slice + 1) + " of 8");
    quorin::ImportMessage(_slice).send();
}

void DeviceSession::_startWatchdog(Milliseconds after, std::function<void()> expired)
{
    _stopWatchdog();
    _watchdog = _loop.startTimer(after, [this, expired = std::move(expired)] {
        // Cleared before expired() runs, because that can lead to _finish, which would otherwise
        // cancel a timer that has already fired.
        _watchdog.reset();
        expired();
    });
}

void DeviceSession::_stopWatchdog()
{
    if (_watchdog)
        _loop.cancelTimer(*_watchdog);
    _watchdog.reset();
}

void DeviceSession::_keepAlive()
{
    // Once the session is ending, only the disconnection grace counts.
    if (_disconnecting || _finished)
        return;
    _startWatchdog(_options.timeout, [this] {
        if (!_connecting) {
            _fail(exitDevice, _options.deviceId
                                  ? "device " + *_options.deviceId + " was not found within " +
                                        seconds(_options.timeout)
                                  : "no amplifier was found within " + seconds(_options.timeout));
            return;
        }
        _fail(exitDevice,
              "time-out: the amplifier did not answer for " + seconds(_options.timeout));
    });
}

void DeviceSession::_succeed()
{
    _finish({exitSuccess, {}});
}

void DeviceSession::_fail(int exitCode, const std::string &message)
{
    _finish({exitCode, message});
}

// Runs twice when the transport has a device: the first call stores the outcome, starts the grace
// period and disconnects; the drop of the link or the end of the grace calls it again to finish.
// Without a transport or a device id it finishes at once.
void DeviceSession::_finish(const Outcome &outcome)
{
    if (_finished)
        return;
    // Leave the amplifier with a clean disconnection, but never wait for
    // it for long.
    if (!_disconnecting && _transport && !_transport->deviceId().empty()) {
        // Set before disconnect(), so that the dropped link is read as the expected end and not as
        // a lost connection.
        _disconnecting = true;
        _pendingOutcome = outcome;
        if (_watchdog)
            _loop.cancelTimer(*_watchdog);
        _watchdog = _loop.startTimer(disconnectGrace, [this] {
            _watchdog.reset();
            _finish(_pendingOutcome.value_or(Outcome{}));
        });
        _transport->disconnect();
        return;
    }
    _finished = true;
    _cleanUp();
    if (_finishedCallback)
        _finishedCallback(outcome);
}

// Runs when the session finishes and again in the destructor, so each timer and listener id is
// cleared once it is used.
void DeviceSession::_cleanUp()
{
    for (auto *timer : {&_watchdog, &_scanEnd}) {
        if (*timer)
            _loop.cancelTimer(**timer);
        timer->reset();
    }
    if (_deviceListener != 0) {
        quorin::Device::instance().removeListener(_deviceListener);
        _deviceListener = 0;
    }
    if (_transport) {
        _transport->stopListen();
        if (_goal == Goal::scan || !_connecting)
            _transport->stopScan();
    }
}

} // namespace norvane_cli
