// The module against the simulated amplifier, through the real plugin
// channels and codec, on the deterministic event loop.

#include "tests/unit/core_test_support.h"

#include "engine/engine.h"
#include "engine/manual_event_loop.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"
#include "quorin/core/files/config.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "tools/norvane-cli/device_session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;
using engine::Milliseconds;

// Fixture that joins the real transport, plugin and engine to a simulated amplifier on one
// manually driven loop. A test calls startAmplifier once, then connectAndRunUntil for each
// connection, and reads the results from the store and the recorded topics.
class EndToEnd : public CoreTest {
protected:
    EndToEnd() { link.reset(); }

    // Starts the plugin with a simulated amplifier configured by `options`.
    void startAmplifier(const std::string &options)
    {
        // parse yields either options or another alternative of the variant, so a mistyped option
        // string fails here. The fatal assertion is possible because this helper returns void; it
        // leaves only the helper.
        auto parsed = simulated::AmplifierOptions::parse(options);
        ASSERT_TRUE(std::holds_alternative<simulated::AmplifierOptions>(parsed));
        auto backend = std::make_unique<simulated::SimulatedBackend>(
            loop, std::get<simulated::AmplifierOptions>(std::move(parsed)));
        // Taken before the move below hands ownership to the plugin; the pointer is valid only
        // while the plugin lives.
        amplifier = backend.get();
        plugin = std::make_unique<bluetoothle_plugin::BluetoothlePlugin>(
            engine.registrarForPlugin("BluetoothlePlugin"), std::move(backend));
        bluetoothle::BluetoothLE::init();
        transport = std::make_unique<BluetoothLECommunicator>();
    }

    // Scans, connects to the first result and runs until `done` or 5 s.
    bool connectAndRunUntil(const std::function<bool()> &done)
    {
        // Results can keep arriving after the first, so a transport that already has a device id
        // ignores them. A second call in the same test relies on the id being empty again once the
        // earlier link is gone.
        transport->startScan([this](const bluetoothle::ScanResult &result) {
            if (!transport->deviceId().empty())
                return;
            transport->stopScan();
            transport->stopListen();
            transport->connect(result.deviceId);
        });
        return loop.runUntil(done, Milliseconds(5000));
    }

    // Declaration order matters: the engine is built on the loop, and destruction runs in reverse,
    // so transport and plugin go before the engine and the loop they use.
    engine::ManualEventLoop loop;
    engine::Engine engine{loop};
    simulated::SimulatedBackend *amplifier = nullptr;
    std::unique_ptr<bluetoothle_plugin::BluetoothlePlugin> plugin;
    std::unique_ptr<BluetoothLECommunicator> transport;
};

TEST_F(EndToEnd, ConnectionWithoutPasswordLoadsTheParameterImage)
{
    // Allowances are separated by colons, one for each of the six entries of eqValidNumbers, and
    // features by plus signs. Bass is left out of the features so that one flag is expected to
    // stay false.
    startAmplifier("model=AMP-E2E,firmware=FW-9,activation=2023-04-05,bands=31,"
                   "allowances=36:36:30:30:24:24,features=mix+link");

    ASSERT_TRUE(connectAndRunUntil([this] { return store.inited; }));

    EXPECT_TRUE(store.connected);
    // A completed load publishes 1, 2, 3; a link lost during the load gives 1, 2, 0 instead, as a
    // later test shows.
    EXPECT_EQ(topics.values(bus::topicConnection), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
    EXPECT_EQ(topics.values(bus::topicInitFinished), std::vector<int>{0});
    // Only the prefix is compared, so whatever may follow the configured text in the stored string
    // does not matter.
    EXPECT_EQ(store.deviceModel.substr(0, 7), "AMP-E2E");
    EXPECT_EQ(store.firmwareVersion.substr(0, 4), "FW-9");
    EXPECT_EQ(Device::instance().activationDate(), "2023-04-05");
    EXPECT_EQ(store.eqTotal, 31);
    EXPECT_EQ(store.eqValidNumbers, (std::array<std::int64_t, 6>{36, 36, 30, 30, 24, 24}));
    EXPECT_TRUE(store.mixEnabled);
    EXPECT_FALSE(store.bassEnabled);
    EXPECT_TRUE(store.linkEnabled);
    EXPECT_DOUBLE_EQ(store.initProgress, 1.0);
}

TEST_F(EndToEnd, WrongPasswordIsRefusedAndTheRightOneLoads)
{
    startAmplifier("password=246810");
    // The handler stays subscribed for both logins. The second one publishes 0 and then 1, so it
    // does not disconnect there.
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicAuthenticate, [this](int value) {
        // What the connection dialog does: -1 drops the link.
        if (value == -1)
            transport->disconnect();
    });

    // A single 0 means the amplifier is asking for a password, so no password is sent before that.
    ASSERT_TRUE(connectAndRunUntil(
        [this] { return topics.values(bus::topicAuthenticate) == std::vector<int>{0}; }));
    AuthenticateMessage(111111).send();
    // Nothing here disconnects directly: the refusal publishes -1, the handler above drops the
    // link, and the store flag follows.
    ASSERT_TRUE(loop.runUntil([this] { return !store.connected; }, Milliseconds(2000)));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), (std::vector<int>{0, -1}));
    EXPECT_FALSE(store.inited);

    // The next wait compares the whole recorded list with {0}. With the earlier 0 and -1 still in
    // it, the condition could not become true.
    topics.clear();
    ASSERT_TRUE(connectAndRunUntil(
        [this] { return topics.values(bus::topicAuthenticate) == std::vector<int>{0}; }));
    AuthenticateMessage(246810).send();
    ASSERT_TRUE(loop.runUntil([this] { return store.inited; }, Milliseconds(5000)));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), (std::vector<int>{0, 1}));
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicAuthenticate);
}

TEST_F(EndToEnd, LinkDroppedDuringTheLoadClearsTheFlagsAndAReconnectionLoads)
{
    startAmplifier("drop-link-after=4000");

    ASSERT_TRUE(connectAndRunUntil([this] {
        return topics.values(bus::topicConnection) == std::vector<int>{1, 2, 0};
    }));
    EXPECT_FALSE(store.connected);
    EXPECT_FALSE(store.inited);
    // Progress keeps the point the load had reached when the link dropped; it is not set back to
    // zero. The bounds confirm that the drop came in mid-load.
    EXPECT_GT(store.initProgress, 0.3);
    EXPECT_LT(store.initProgress, 0.4);

    // inited was just seen to be false, so this wait cannot end on a leftover flag; it needs a
    // complete second load.
    ASSERT_TRUE(connectAndRunUntil([this] { return store.inited; }));
    EXPECT_TRUE(store.connected);
}

TEST_F(EndToEnd, CorruptedFrameIsSkippedAndTheNextOneIsReceived)
{
    // The first frame the amplifier sends (the init acknowledgement) fails
    // its checksum; the identity and the image behind it still arrive.
    startAmplifier("corrupt=1");
    ASSERT_TRUE(connectAndRunUntil([this] { return store.inited; }));
    // Exactly one error shows that the receiver found the start of the next frame again, without
    // rejecting further ones.
    EXPECT_EQ(loggedCount("checksum error: "), 1U);
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
}

class SessionTest : public EndToEnd {
protected:
    // Each call builds a new session on the same loop and amplifier, so several calls in one test
    // are separate logins.
    norvane_cli::Outcome run(const std::function<void(norvane_cli::DeviceSession &)> &start,
                             norvane_cli::SessionOptions options = {})
    {
        // Declared before the session because the session's callback writes to it by reference.
        std::optional<norvane_cli::Outcome> outcome;
        norvane_cli::DeviceSession session(
            loop, options, [&outcome](const norvane_cli::Outcome &o) { outcome = o; },
            [this](const std::string &line) { progress.push_back(line); });
        start(session);
        // The limit has to exceed the time-outs the tests give their sessions, 10 s at most. A
        // non-fatal check is used because the function returns a value; the fallback outcome below
        // then carries exit code -1.
        EXPECT_TRUE(loop.runUntil([&outcome] { return outcome.has_value(); }, Milliseconds(60000)))
            << "the session must always end";
        return outcome.value_or(norvane_cli::Outcome{-1, "did not end"});
    }

    // A file in the temporary folder, removed when the test ends, also when
    // it fails.
    std::filesystem::path path(const std::string &name)
    {
        // The process id keeps test programs running at the same time apart. Asking for the same
        // name twice gives the same path and lists it twice, which is harmless at removal.
        return _files.emplace_back(std::filesystem::temp_directory_path() /
                                   ("norvane-e2e-" + std::to_string(::getpid()) + "-" + name));
    }

    ~SessionTest() override
    {
        for (const auto &file : _files) {
            // The overload taking an error code does not throw for a file that cannot be removed,
            // as a destructor requires.
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }

    // Lines accumulate over all runs of a test, so back() must be read before the next run.
    std::vector<std::string> progress;

private:
    std::vector<std::filesystem::path> _files;
};

TEST_F(SessionTest, ImportLeavesTheAmplifierHoldingEveryValueOfTheStore)
{
    startAmplifier("");
    DataCenter pushed;
    fillDistinct(pushed, 17);
    pushed.eqValidNumbers.fill(36);
    const auto file = path("pushed.tuner");
    {
        // Config::save takes only a path and writes the global store, so the values are swapped in
        // for the save and out again. The push then has to take them from the file.
        DataCenter saved = store;
        store = pushed;
        ASSERT_TRUE(Config::save(file));
        store = saved;
    }

    const auto outcome = run([&](auto &session) { session.push(file); });
    EXPECT_EQ(outcome.exitCode, 0) << outcome.message;
    EXPECT_EQ(progress.back(), "all slices acknowledged");

    // Read it back: a fresh store, a new login, the amplifier's image.
    store = DataCenter();
    // With store and selection both reset, matching values after the pull can only have come from
    // the amplifier.
    Selection::instance().reset();
    const auto pulledFile = path("pulled.tuner");
    const auto pulled = run([&](auto &session) { session.pull(pulledFile); });
    ASSERT_EQ(pulled.exitCode, 0) << pulled.message;
    expectSameParameters(store, pushed);
    // Looks into the amplifier itself, since a mistake made alike in writing and reading would
    // cancel out in the round trip. The store's volume is 25 times the amplifier's: 100 there is 4
    // here.
    EXPECT_EQ(amplifier->amplifier().storedModes()[3].volumes[5], pushed.modes[3].volumes[5] / 25);
}

TEST_F(SessionTest, LostAcknowledgementEndsInTheTimeOut)
{
    startAmplifier("drop-ack=3");
    const auto file = path("default.tuner");
    ASSERT_TRUE(Config::save(file));
    norvane_cli::SessionOptions options;
    options.timeout = Milliseconds(10000);

    const auto outcome = run([&](auto &session) { session.push(file); }, options);

    EXPECT_EQ(outcome.exitCode, norvane_cli::exitDevice);
    EXPECT_EQ(outcome.message, "time-out: the amplifier did not answer for 10 s");
    // A slice is reported when it is sent and the next one waits for the acknowledgement, so the
    // session stops at slice 4 and slice 5 is not announced.
    EXPECT_EQ(progress.back(), "sending slice 4 of 8");
    EXPECT_FALSE(store.connected) << "the session disconnects before it ends";
}

TEST_F(SessionTest, FailuresEndWithTheirExitCodes)
{
    startAmplifier("password=123456");
    norvane_cli::SessionOptions wrong;
    wrong.password = 654321;
    auto outcome = run([&](auto &session) { session.pull(path("never.tuner")); }, wrong);
    EXPECT_EQ(outcome.exitCode, norvane_cli::exitDevice);
    EXPECT_EQ(outcome.message, "密码错误: the amplifier refused the password");
    // A refused pull must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("never.tuner")));

    // Default options carry no password, which must give a different message from a wrong one.
    outcome = run([&](auto &session) { session.pull(path("never.tuner")); });
    EXPECT_EQ(outcome.message, "the amplifier needs its connection password (--password NNNNNN)");

    norvane_cli::SessionOptions absent;
    absent.deviceId = "NOT-THERE";
    absent.timeout = Milliseconds(3000);
    outcome = run([&](auto &session) { session.pull(path("never.tuner")); }, absent);
    EXPECT_EQ(outcome.exitCode, norvane_cli::exitDevice);
    EXPECT_EQ(outcome.message, "device NOT-THERE was not found within 3 s");

    // This run gives no password either, yet the outcome names the file: an unreadable file is
    // reported ahead of the login, with the usage code instead of the device code.
    outcome = run([&](auto &session) { session.push(path("missing.tuner")); });
    EXPECT_EQ(outcome.exitCode, norvane_cli::exitUsage);
    EXPECT_NE(outcome.message.find("missing.tuner: cannot be opened"), std::string::npos);
}

TEST_F(SessionTest, ScanListsEachDeviceOnce)
{
    startAmplifier("name=Car DSP,id=AA:BB");
    std::vector<std::string> found;
    const auto outcome = run([&](auto &session) {
        session.scan(Milliseconds(3500), [&found](const bluetoothle::ScanResult &result) {
            found.push_back(result.deviceId + " " + result.name + " " +
                            std::to_string(result.rssi));
        });
    });
    EXPECT_EQ(outcome.exitCode, 0);
    // Comparing the whole list makes a repeated report of the same device fail the test.
    EXPECT_EQ(found, std::vector<std::string>{"AA:BB Car DSP -45"});
}

} // namespace
} // namespace quorin::testing
