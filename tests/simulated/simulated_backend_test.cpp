// The simulated backend as the plugin sees it: requests answered at once,
// outcomes reported later through the event loop, in order.

#include "amplifier_test_support.h"

#include "engine/log.h"
#include "engine/manual_event_loop.h"
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"
#include "quorin/core/protocol/message/init_message.h"

#include <gtest/gtest.h>

#include <memory>

namespace simulated::testing {
namespace {

namespace plugin = bluetoothle_plugin;
using namespace std::chrono_literals;

// The tests drive a SimulatedBackend on a ManualEventLoop, so time moves only when a test moves
// it. The BackendTest fixture turns the backend's callbacks into text lines in events, and keeps
// the indicated bytes in stream and their arrival times in valueTimes. A test makes requests,
// checks their immediate answers, then runs or advances the loop and compares what was recorded.
// Derived fixtures pass other option texts for latency, pacing and a dropped link. Most traffic
// needs the link set up first: connect, discover services, then subscribe to the indications.
constexpr const char *deviceId = "SIM-00:11:22:33:44:55";

quorin::Bytes initFrame()
{
    return quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}).data();
}

// Records every event as a line of text, and the indicated bytes.
class BackendTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without options, while derived fixtures
    // hand their own text up. start runs in the body, when the loop and the recording members
    // already exist.
    explicit BackendTest(const std::string &optionsText = "") { start(optionsText); }

    // Builds the backend and installs recording handlers before any request is made, so no event
    // can be missed. The handlers capture this and write straight into the fixture's members.
    void start(const std::string &optionsText)
    {
        backend = std::make_unique<SimulatedBackend>(loop, options(optionsText));
        plugin::BackendEvents handlers;
        handlers.scanResult = [this](const std::string &name, const std::string &id,
                                     const plugin::Bytes &data, std::int64_t rssi) {
            events.push_back("scan " + name + " " + id + " " + engine::toHex(data) + " " +
                             std::to_string(rssi));
        };
        handlers.connectionState = [this](const std::string &id, bool connected) {
            events.push_back("connection " + id + (connected ? " up" : " down"));
        };
        handlers.servicesDiscovered = [this](const std::string &id,
                                             const std::vector<std::string> &services) {
            std::string line = "services " + id;
            for (const auto &service : services)
                line += " " + service;
            events.push_back(line);
        };
        handlers.notifiable = [this](const std::string &, const std::string &characteristic,
                                     bool ready) {
            events.push_back("notifiable " + characteristic + (ready ? " yes" : " no"));
        };
        handlers.characteristicValue = [this](const std::string &, const std::string &,
                                              const plugin::Bytes &value) {
            events.push_back("value");
            // The loop's own clock is recorded, so the pacing tests can compare exact times rather
            // than real elapsed ones.
            valueTimes.push_back(loop.now());
            stream.insert(stream.end(), value.begin(), value.end());
        };
        backend->setEvents(handlers);
    }

    // Connects, discovers and subscribes; forgets the events.
    void link()
    {
        backend->connect(deviceId);
        backend->discoverServices(deviceId);
        backend->setNotifiable(deviceId, plugin::amplifierService, plugin::indicateCharacteristic,
                               true);
        // The three outcomes are still queued here; they must be delivered before the clear, or
        // they would turn up among the events of the test itself. stream and valueTimes are left
        // alone.
        loop.runUntilIdle();
        events.clear();
    }

    // Sends the init frame as a client would. The result is empty when the request was accepted
    // and otherwise holds the error text; the replies come later through the loop.
    std::optional<std::string> writeInit()
    {
        return backend->writeValue(deviceId, plugin::amplifierService, plugin::writeCharacteristic,
                                   initFrame(), true);
    }

    // Declared before the backend, which is built on it, so that the loop is destroyed after the
    // backend.
    engine::ManualEventLoop loop;
    std::unique_ptr<SimulatedBackend> backend;
    std::vector<std::string> events;
    std::vector<engine::Milliseconds> valueTimes; // when each indication arrived
    quorin::Bytes stream;
};

TEST_F(BackendTest, ScanReportsNowAndEverySecondUntilStopped)
{
    bool available = false;
    backend->isAvailable([&available](bool answer) { available = answer; });
    EXPECT_EQ(backend->startScan(), std::nullopt);
    // Delivering inside the call would re-enter the caller, so even the first scan result has to
    // wait for the loop.
    EXPECT_TRUE(events.empty()) << "nothing is reported inside a request";
    loop.runUntilIdle();
    EXPECT_TRUE(available);
    const std::string result = "scan Norvane DSP SIM-00:11:22:33:44:55 4e56 -45";
    EXPECT_EQ(events, std::vector<std::string>{result});
    loop.advance(2000ms);
    // One result came at once and two more at 1000 ms and 2000 ms, which makes three.
    EXPECT_EQ(events.size(), 3u);
    backend->stopScan();
    loop.advance(5000ms);
    EXPECT_EQ(events.size(), 3u);
    // Stopping must also cancel the repeating timer, not merely silence its reports.
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(BackendTest, LinkSetUpEventsArriveInRequestOrder)
{
    // An unknown id is not refused by the call; the failure arrives as a "down" event, in its
    // place in the queue.
    backend->connect("SIM-unknown");
    backend->connect(deviceId);
    backend->discoverServices(deviceId);
    // Subscribing to the write characteristic is answered with "no", and this refusal does not
    // stop the next subscription from succeeding.
    backend->setNotifiable(deviceId, plugin::amplifierService, plugin::writeCharacteristic, true);
    backend->setNotifiable(deviceId, plugin::amplifierService, plugin::indicateCharacteristic,
                           true);
    EXPECT_TRUE(events.empty());
    // Five requests give five loop callbacks, one for each outcome.
    EXPECT_EQ(loop.runUntilIdle(), 5u);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "connection SIM-unknown down",
                          "connection SIM-00:11:22:33:44:55 up",
                          std::string("services SIM-00:11:22:33:44:55 "
                                      "00001800-0000-1000-8000-00805f9b34fb ") +
                              plugin::amplifierService,
                          std::string("notifiable ") + plugin::writeCharacteristic + " no",
                          std::string("notifiable ") + plugin::indicateCharacteristic + " yes",
                      }));
}

TEST_F(BackendTest, IndicationsArriveOnePerTurnAfterTheWrite)
{
    link();
    EXPECT_EQ(writeInit(), std::nullopt);
    EXPECT_TRUE(events.empty());
    // With the default pieces of 20 bytes, the 12-byte reply takes 1, the 68-byte reply 4 and the
    // 11745-byte reply 588, so 593 in all. A message starts a new piece rather than filling up the
    // one before.
    const std::size_t pieces = 1 + 4 + (11745 + 19) / 20;
    // The returned count equals the number of pieces, which proves that no turn delivers two of
    // them.
    EXPECT_EQ(loop.runUntilIdle(), pieces);
    EXPECT_EQ(events, std::vector<std::string>(pieces, "value"));
    EXPECT_EQ(names(decodeReplies(stream)),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
}

TEST_F(BackendTest, RequestsNeedAConnectedDevice)
{
    // Refusals are immediate return values. They queue no event, which the final check of the
    // event list relies on.
    EXPECT_EQ(backend->discoverServices(deviceId), "not connected");
    EXPECT_EQ(writeInit(), "not connected");
    EXPECT_EQ(backend->disconnect(deviceId), "not connected");
    link();
    EXPECT_EQ(backend->setNotifiable("SIM-other", plugin::amplifierService,
                                     plugin::indicateCharacteristic, true),
              "not connected");
    // Being connected is not enough: a write to the indicate characteristic is refused too. The
    // test leaves the wording of that error open.
    EXPECT_TRUE(backend
                    ->writeValue(deviceId, plugin::amplifierService, plugin::indicateCharacteristic,
                                 initFrame(), true)
                    .has_value());

    EXPECT_EQ(backend->disconnect(deviceId), std::nullopt);
    // The link is down as soon as disconnect returns, before the loop has run, so a write in
    // between is already refused although the "down" event is still pending.
    EXPECT_FALSE(backend->amplifier().isConnected());
    EXPECT_EQ(writeInit(), "not connected");
    loop.runUntilIdle();
    EXPECT_EQ(events, std::vector<std::string>{"connection SIM-00:11:22:33:44:55 down"});
}

TEST_F(BackendTest, DestroyedBackendReportsNothingMore)
{
    link();
    writeInit();
    backend->startScan();
    // Replies and scan results are still queued in the loop, which lives on. Running it afterwards
    // must not reach the handlers of the destroyed backend.
    backend.reset();
    loop.advance(3000ms);
    EXPECT_TRUE(events.empty());
}

class LatencyBackendTest : public BackendTest {
protected:
    LatencyBackendTest()
        : BackendTest("latency=50")
    {}
};

// Both requests are made at time 0 and both outcomes are due at 50 ms: the latency delays each
// from its own request and does not add up to 100 ms.
TEST_F(LatencyBackendTest, EveryEventWaitsTheLatencyAndKeepsItsOrder)
{
    backend->connect(deviceId);
    backend->discoverServices(deviceId);
    loop.advance(49ms);
    EXPECT_TRUE(events.empty());
    loop.advance(1ms);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "connection SIM-00:11:22:33:44:55 up");
}

// One pacing set-up. latency and interval repeat in milliseconds what the options text says, so
// the two must be changed together.
struct PacingCase {
    const char *name;
    const char *options;
    engine::Milliseconds latency;
    engine::Milliseconds interval;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const PacingCase &value, std::ostream *out)
{
    *out << value.name;
}

class PacedBackendTest : public BackendTest, public ::testing::WithParamInterface<PacingCase> {
protected:
    // GetParam can be used this early because GoogleTest sets the parameter before it constructs
    // the fixture.
    PacedBackendTest()
        : BackendTest(GetParam().options)
    {}
};

// Checks that the first indication comes after the latency and the following ones exactly one
// interval apart. With latency 50 and interval 7, they arrive 50, 57, 64 ms after the write and so
// on.
TEST_P(PacedBackendTest, IndicationsComeTheIntervalApartCountedFromTheOneBefore)
{
    const auto [name, options, latency, interval] = GetParam();
    backend->connect(deviceId);
    backend->discoverServices(deviceId);
    backend->setNotifiable(deviceId, plugin::amplifierService, plugin::indicateCharacteristic,
                           true);
    loop.advance(latency);
    // Link events are not indications: they keep to the latency alone.
    ASSERT_EQ(events.size(), 3u);

    const engine::Milliseconds sent = loop.now();
    writeInit();
    const std::size_t pieces = 1 + 4 + (11745 + 19) / 20;
    // The last of the 593 pieces is due at latency + 592 intervals, so this covers them all with
    // one interval to spare. For latency 50 and interval 7 that is 4201 ms, with the last piece at
    // 4194 ms.
    loop.advance(latency + interval * static_cast<int>(pieces));
    ASSERT_EQ(valueTimes.size(), pieces);
    EXPECT_EQ(valueTimes.front(), sent + latency);
    for (std::size_t i = 1; i < valueTimes.size(); ++i)
        ASSERT_EQ(valueTimes[i] - valueTimes[i - 1], interval) << "indication " << i;
    EXPECT_EQ(names(decodeReplies(stream)),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));

    // After a pause longer than the interval the next reply is not held back.
    loop.advance(interval * 3);
    // Cleared so that front() below is the first indication of the second reply.
    valueTimes.clear();
    const engine::Milliseconds again = loop.now();
    writeInit();
    loop.advance(latency);
    ASSERT_FALSE(valueTimes.empty());
    EXPECT_EQ(valueTimes.front(), again + latency);
}

// The cases cover an interval alone, one shorter than the latency and one longer, because a pacing
// rule that mixes up the two delays could pass with just one of these relations.
INSTANTIATE_TEST_SUITE_P(
    SimulatedBackend, PacedBackendTest,
    ::testing::Values(PacingCase{"interval", "interval=7", 0ms, 7ms},
                      PacingCase{"intervalShorterThanLatency", "latency=50,interval=7", 50ms, 7ms},
                      PacingCase{"intervalLongerThanLatency", "latency=3,interval=20", 3ms, 20ms}),
    [](const auto &info) { return std::string(info.param.name); });

class DroppingBackendTest : public BackendTest {
protected:
    DroppingBackendTest()
        : BackendTest("drop-link-after=100")
    {}
};

TEST_F(DroppingBackendTest, DroppedLinkIsReportedAfterTheLastPiece)
{
    link();
    writeInit();
    loop.runUntilIdle();
    // The limit of 100 bytes counts within the large reply alone: the 12-byte and 68-byte replies
    // arrive whole before it, 180 bytes in all.
    EXPECT_EQ(stream.size(), 12u + 68u + 100u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "connection SIM-00:11:22:33:44:55 down");
    // Everything but the last event must be a value: 1 + 4 + 5 pieces, then the "down" line.
    EXPECT_EQ(std::count(events.begin(), events.end(), "value"),
              static_cast<long>(events.size() - 1));
    EXPECT_FALSE(backend->isConnected());
    EXPECT_EQ(writeInit(), "not connected");

    // A reconnection loads normally.
    stream.clear();
    link();
    writeInit();
    loop.runUntilIdle();
    EXPECT_EQ(names(decodeReplies(stream)),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
}

} // namespace
} // namespace simulated::testing
