/*
 * Plays the part of a Bluetooth backend for one simulated amplifier. A request is checked against
 * the adapter and connection state and answers at once with a refusal text or nullopt; its outcome
 * follows as an event. _deliver() puts events into one queue, and _schedulePump() runs them one
 * per turn of the loop. Written values go to the amplifier, whose indications come back through
 * onIndicate into that same queue. Callbacks left in the loop either watch _alive or are cancelled
 * by the destructor, so none of them uses a destroyed backend.
 */
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"

#include "engine/log.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace simulated {
namespace {

constexpr const char *genericAccessService = "00001800-0000-1000-8000-00805f9b34fb";
constexpr engine::Milliseconds scanInterval{1000};
constexpr std::int64_t scanRssi = -45;

bool sameUuid(const std::string &left, const std::string &right)
{
    // UUIDs may be written in either case. With both end iterators given, texts of different
    // length compare unequal instead of being read past the end.
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        // tolower() is undefined for negative values, which a plain char can have, hence the
        // casts.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

SimulatedBackend::SimulatedBackend(engine::EventLoop &loop, AmplifierOptions options)
    : _loop(loop)
    , _amplifier(std::move(options))
{
    // The hooks capture this, which holds because the amplifier is a member and the backend cannot
    // be copied. The piece is moved into the event, since it is reported only in a later turn.
    _amplifier.onIndicate = [this](std::vector<std::uint8_t> piece) {
        _deliver(
            [this, piece = std::move(piece)] {
                if (const auto &report = events().characteristicValue)
                    report(_amplifier.options().id, bluetoothle_plugin::indicateCharacteristic,
                           piece);
            },
            Pacing::indication);
    };
    if (_amplifier.options().adapterOffMilliseconds > 0) {
        _adapterOn = false;
        // Says so at once, as an adapter switched off just before would.
        _deliver([this] {
            if (const auto &report = events().adapterState)
                report(false);
        });
        _adapterTimer = _loop.startTimer(
            engine::Milliseconds(_amplifier.options().adapterOffMilliseconds), [this] {
                // The timer has fired, so its id is dropped and the destructor will not cancel it.
                _adapterTimer.reset();
                _adapterOn = true;
                engine::log("simulated backend: Bluetooth switched on");
                if (const auto &report = events().adapterState)
                    report(true);
            });
    }
    _amplifier.onDropLink = [this] {
        // Cleared at once and not with the report, so requests made before the report arrives are
        // already refused.
        _connected = false;
        _deliver([this] {
            if (const auto &report = events().connectionState)
                report(_amplifier.options().id, false);
        });
    };
}

SimulatedBackend::~SimulatedBackend()
{
    if (_scanTimer)
        _loop.cancelTimer(*_scanTimer);
    // The adapter timer's callback does not check _alive, so this cancellation is what keeps it
    // from running on a destroyed backend.
    if (_adapterTimer)
        _loop.cancelTimer(*_adapterTimer);
}

void SimulatedBackend::isAvailable(std::function<void(bool available)> done)
{
    // The adapter state is read when the answer runs, not when the question is asked: with
    // adapter-off-for=2000 and check-delay=3000, a check made at the start answers true.
    const auto answer = [this, done = std::move(done)] {
        if (done)
            done(_adapterOn);
    };
    const int delay = _amplifier.options().checkDelayMilliseconds;
    if (delay == 0) {
        _deliver(answer);
        return;
    }
    // This timer's id is not kept, so it cannot be cancelled; the weak pointer makes it do nothing
    // once the backend is gone.
    _loop.startTimer(engine::Milliseconds(delay),
                     [this, answer, alive = std::weak_ptr<bool>(_alive)] {
                         if (alive.lock())
                             _deliver(answer);
                     });
}

// Only startScan() and connect() need this. The adapter is off only from construction until its
// timer fires, so an existing connection implies that it is on.
std::optional<std::string> SimulatedBackend::_requireAdapterOn() const
{
    if (_adapterOn)
        return std::nullopt;
    return "Bluetooth is switched off";
}

std::optional<std::string> SimulatedBackend::startScan()
{
    if (auto refusal = _requireAdapterOn())
        return refusal;
    // Scanning again counts as success but must not start a second chain of ticks, which would
    // double the results.
    if (_scanning)
        return std::nullopt;
    // Must be set before the tick, which returns at once while it is false.
    _scanning = true;
    _scanTick();
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::stopScan()
{
    _scanning = false;
    if (_scanTimer) {
        _loop.cancelTimer(*_scanTimer);
        _scanTimer.reset();
    }
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::connect(const std::string &deviceId)
{
    if (auto refusal = _requireAdapterOn())
        return refusal;
    // An unknown id is no refusal: the request is accepted, and the failure arrives later as a
    // connection state of false.
    if (deviceId != _amplifier.options().id) {
        engine::log("simulated backend: no amplifier with id " + deviceId);
        _deliver([this, deviceId] {
            if (const auto &report = events().connectionState)
                report(deviceId, false);
        });
        return std::nullopt;
    }
    // Connecting again while connected reports success once more but does not tell the amplifier a
    // second time.
    if (!_connected) {
        _connected = true;
        _amplifier.connected();
    }
    _deliver([this, deviceId] {
        if (const auto &report = events().connectionState)
            report(deviceId, true);
    });
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::disconnect(const std::string &deviceId)
{
    if (auto refusal = _requireConnected(deviceId))
        return refusal;
    _connected = false;
    _amplifier.disconnected();
    // Indications queued before this are still reported first, because the queue keeps its order.
    _deliver([this, deviceId] {
        if (const auto &report = events().connectionState)
            report(deviceId, false);
    });
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::discoverServices(const std::string &deviceId)
{
    if (auto refusal = _requireConnected(deviceId))
        return refusal;
    _deliver([this, deviceId] {
        if (const auto &report = events().servicesDiscovered)
            report(deviceId, {genericAccessService, bluetoothle_plugin::amplifierService});
    });
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::setNotifiable(const std::string &deviceId,
                                                           const std::string &service,
                                                           const std::string &characteristic,
                                                           bool /*indication*/)
{
    if (auto refusal = _requireConnected(deviceId))
        return refusal;
    // A wrong service or characteristic is reported later as not ready, whereas writeValue()
    // refuses it at once.
    const bool ready = sameUuid(service, bluetoothle_plugin::amplifierService) &&
                       sameUuid(characteristic, bluetoothle_plugin::indicateCharacteristic);
    _deliver([this, deviceId, characteristic, ready] {
        if (const auto &report = events().notifiable)
            report(deviceId, characteristic, ready);
    });
    return std::nullopt;
}

std::optional<std::string> SimulatedBackend::writeValue(const std::string &deviceId,
                                                        const std::string &service,
                                                        const std::string &characteristic,
                                                        const bluetoothle_plugin::Bytes &value,
                                                        bool /*withoutResponse*/)
{
    if (auto refusal = _requireConnected(deviceId))
        return refusal;
    if (!sameUuid(service, bluetoothle_plugin::amplifierService) ||
        !sameUuid(characteristic, bluetoothle_plugin::writeCharacteristic))
        return "characteristic " + characteristic + " of service " + service + " is not writable";
    _amplifier.write(value);
    return std::nullopt;
}

void SimulatedBackend::_deliver(std::function<void()> event, Pacing pacing)
{
    // Events travel like notifications over a link: in order, each in its
    // own turn of the loop (so whatever else the program posts meanwhile
    // runs between them), each `latency` after it was sent. A link carries
    // one indication per connection event, so an indication also comes no
    // sooner than `interval` after the one before it: a burst of them (the
    // parameter image) is spread out as over a real link.
    const auto &options = _amplifier.options();
    engine::Milliseconds due = _loop.now() + engine::Milliseconds(options.latencyMilliseconds);
    // With latency=100 and interval=50, three indications sent together at 1000 are due at 1100,
    // 1150 and 1200. Other events get only the latency, but the queue is not sorted by due time:
    // one sent right after those three is due at 1100 and still waits behind the third.
    if (pacing == Pacing::indication) {
        if (_lastIndication)
            due = std::max(due, *_lastIndication +
                                    engine::Milliseconds(options.indicationIntervalMilliseconds));
        _lastIndication = due;
    }
    _queue.emplace_back(due, std::move(event));
    // At most one pump is pending. If there is one, it reaches this event by scheduling its
    // successor.
    if (!_pumping)
        _schedulePump();
}

// The queue must not be empty, as the due time is taken from its front.
void SimulatedBackend::_schedulePump()
{
    _pumping = true;
    auto pump = [this, alive = std::weak_ptr<bool>(_alive)] {
        if (alive.expired())
            return;
        // Cleared before the event runs, so that a _deliver() from inside the event can schedule
        // the next pump. The test after the event then keeps a second one from being started.
        _pumping = false;
        if (_queue.empty())
            return;
        // Taken out of the queue before it is called, because the event may add further events to
        // the queue.
        auto event = std::move(_queue.front().second);
        _queue.pop_front();
        event();
        if (!_queue.empty() && !_pumping)
            _schedulePump();
    };
    const engine::Milliseconds due = _queue.front().first;
    // An event that is already due is posted and not called directly, so it still gets a turn of
    // its own.
    if (due > _loop.now())
        _loop.startTimer(due - _loop.now(), std::move(pump));
    else
        _loop.post(std::move(pump));
}

// Called directly by startScan(), so the first result does not wait for the interval; after that
// it restarts its own timer until scanning stops.
void SimulatedBackend::_scanTick()
{
    _scanTimer.reset();
    if (!_scanning)
        return;
    _reportScanResult();
    _scanTimer = _loop.startTimer(scanInterval, [this, alive = std::weak_ptr<bool>(_alive)] {
        if (!alive.expired())
            _scanTick();
    });
}

void SimulatedBackend::_reportScanResult()
{
    // A result still on its way when scanning stops is not reported.
    _deliver([this] {
        // With reachable=no the ticks go on, but each of them ends here without a result.
        if (!_scanning || !_amplifier.options().reachable)
            return;
        if (const auto &report = events().scanResult)
            report(_amplifier.options().name, _amplifier.options().id,
                   bluetoothle_plugin::Bytes{0x4E, 0x56}, scanRssi);
    });
}

std::optional<std::string> SimulatedBackend::_requireConnected(const std::string &deviceId) const
{
    // There is only one amplifier, so any other id counts as not connected, even while the
    // amplifier itself is connected.
    if (!_connected || deviceId != _amplifier.options().id)
        return "not connected";
    return std::nullopt;
}

} // namespace simulated
