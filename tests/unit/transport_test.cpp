/*
 * Drives the Bluetooth LE transport, its facade and the availability check against a plugin
 * simulated in the same process, on an event loop whose time moves when a test advances it.
 * Outgoing frames travel from the transport over the method channel into the fake, which records
 * each call with its time. Incoming events travel from the fake over the message channel to the
 * facade, and their effects show up as topic values, store state, log lines and callbacks. Sending
 * an event is not enough: the loop must run before its effects can be checked. The facade, the
 * availability object and the receive buffer are reached through static accessors and so are
 * shared between tests; one fixture keeps a single engine per test, the other lets a test end one
 * engine and start another.
 */
#include "core_test_support.h"

#include "bluetoothle/bluetoothle.h"
#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/manual_event_loop.h"
#include "quorin/core/models/bluetooth.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message/authenticate_message.h"

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;
using bluetoothle::BluetoothLE;
using engine::Milliseconds;
using engine::Value;

// Stands where the native plugin stands: records every method call (with
// the loop's time) and sends event maps on the message channel.
class FakePlugin {
public:
    // Both channels sit on the messenger of this engine, so a fake belongs to one engine; tests
    // that end an engine destroy its fake first.
    explicit FakePlugin(engine::Engine &engine)
        : _loop(engine.loop())
        , _methods(engine.messenger(), bluetoothle::methodChannelName)
        , _events(engine.messenger(), bluetoothle::messageChannelName)
    {
        // The handler captures `this`, so the fake must stay at its address while calls can
        // arrive. The call is recorded before it is answered, so calls answered with an error
        // count as well.
        _methods.setMethodCallHandler([this](const auto &call, auto responder) {
            calls.push_back({call.method, call.arguments, _loop.now()});
            if (call.method == "isAvailable") {
                // Each isAvailable call uses up one scripted answer. With {false, true} the first
                // call gets false, the second true, and a third gets the error.
                if (availableAnswers.empty())
                    responder->error("failed", "no answer");
                else
                    responder->success(Value(availableAnswers.front()));
                // Checked again because erasing from an empty vector is undefined; the front
                // answer has already been copied into the response.
                if (!availableAnswers.empty())
                    availableAnswers.erase(availableAnswers.begin());
                return;
            }
            // Every other method succeeds without a value and without any follow-up, so a test
            // must send the resulting event itself, such as "connected" after a connect call.
            responder->success();
        });
    }

    // Takes the whole event map as it is, so tests can also send maps with missing keys or with
    // several kinds of content in one.
    void send(engine::Map event) { _events.send(Value(std::move(event))); }
    void connectionState(const std::string &id, const std::string &state)
    {
        send({{"type", "ConnectionState"}, {"deviceId", id}, {"state", state}});
    }

    struct Call {
        std::string method;
        Value arguments;
        // Loop time in milliseconds when the call reached the fake; the pacing tests compare
        // differences between these.
        Milliseconds at;
    };
    // The fake does not clear this list, so counts and indices in a test run on across
    // reconnections.
    std::vector<Call> calls;
    // Returns copies in call order, which stay valid when later calls make `calls` grow.
    std::vector<Call> callsOf(const std::string &method) const
    {
        std::vector<Call> found;
        for (const auto &call : calls) {
            if (call.method == method)
                found.push_back(call);
        }
        return found;
    }
    // Answers for the coming isAvailable calls, front first. Assigning a new list replaces
    // whatever was left over.
    std::vector<bool> availableAnswers;

private:
    engine::EventLoop &_loop;
    engine::MethodChannel _methods;
    engine::MessageChannel _events;
};

// The members are constructed before the constructor body runs, so engine and fake plugin already
// exist when the facade is initialised and the transport is created.
class TransportTest : public CoreTest {
protected:
    TransportTest()
    {
        link.reset(); // the transport under test is the process-wide one here
        BluetoothLE::init();
        transport = std::make_unique<BluetoothLECommunicator>();
    }

    // Connects to `id` and runs the link up to "data channel ready".
    void connectTo(const std::string &id)
    {
        // The device is set before the event reports it connected. No service or notification
        // event follows, so the init command that a ready notification triggers is not among the
        // writes, and tests can count their own frames from zero.
        transport->connect(id);
        plugin.connectionState(id, "connected");
        loop.runUntilIdle();
    }

    std::vector<std::size_t> writtenSizes() const
    {
        std::vector<std::size_t> sizes;
        // One writeValue call is one piece, so the result lists piece sizes in the order written.
        // Each call must carry a byte array under "value", since the lookup is dereferenced
        // unchecked.
        for (const auto &call : plugin.callsOf("writeValue"))
            sizes.push_back(call.arguments.find("value")->get<engine::Bytes>()->size());
        return sizes;
    }

    // The order of these members matters: each one uses those above it, and destruction runs
    // backwards, so the transport goes first and the loop last.
    engine::ManualEventLoop loop;
    engine::Engine engine{loop};
    FakePlugin plugin{engine};
    std::unique_ptr<BluetoothLECommunicator> transport;
};

struct PieceCase {
    const char *name;
    std::size_t frameSize;
    // Expected piece sizes in order, adding up to frameSize; an empty list means that no write
    // call is made at all.
    std::vector<std::size_t> pieces;
};

// WithParamInterface adds the parameter to a fixture that already is a test class; TestWithParam
// would bring in a second test base.
class Pieces : public TransportTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(Pieces, FrameLeavesInPiecesOfAtMostTwentyBytesTenMillisecondsApart)
{
    connectTo("AMP");
    transport->sendData(Bytes(GetParam().frameSize, 0x11));
    // Far more than the longest case needs: 40 bytes are two pieces with a pause of about 10 ms
    // after each.
    loop.advance(Milliseconds(200));

    EXPECT_EQ(writtenSizes(), GetParam().pieces);
    const auto writes = plugin.callsOf("writeValue");
    // Starts at the second write, so cases with one write or none compare no pair.
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i].at - writes[i - 1].at, Milliseconds(10));
    EXPECT_FALSE(transport->busy());
}

// The sizes lie around the piece limit: 20 just fits, 21 spills one byte into a second piece, 40
// must not leave an empty third piece, and 0 writes nothing.
INSTANTIATE_TEST_SUITE_P(Sizes, Pieces,
                         ::testing::Values(PieceCase{"twenty", 20, {20}},
                                           PieceCase{"twenty_one", 21, {20, 1}},
                                           PieceCase{"forty", 40, {20, 20}},
                                           PieceCase{"empty", 0, {}}));

TEST_F(TransportTest, FramesLeaveInQueueOrderWithoutInterleavingAndWithoutBlocking)
{
    connectTo("AMP");
    // Split into pieces these frames are 20+20+5, 5 and 20+1 bytes, six writes in all. Each frame
    // repeats its own byte value, so the first byte of a piece tells which frame it came from.
    transport->sendData(Bytes(45, 0xA));
    transport->sendData(Bytes(5, 0xB));
    transport->sendData(Bytes(21, 0xC));
    loop.runUntilIdle();
    EXPECT_EQ(writtenSizes().size(), 1U) << "the first piece is written, the rest waits for timers";
    EXPECT_TRUE(transport->busy());
    // The frame being written is not counted as pending: three were sent, one is under way, two
    // wait.
    EXPECT_EQ(transport->pendingFrames(), 2U);

    loop.advance(Milliseconds(500));

    std::vector<int> order;
    for (const auto &call : plugin.callsOf("writeValue"))
        order.push_back(call.arguments.find("value")->get<engine::Bytes>()->front());
    EXPECT_EQ(order, (std::vector<int>{0xA, 0xA, 0xA, 0xB, 0xC, 0xC}));
    EXPECT_EQ(writtenSizes(), (std::vector<std::size_t>{20, 20, 5, 5, 20, 1}));
    const auto writes = plugin.callsOf("writeValue");
    // Write 2 is the 5-byte tail of the first frame and write 3 is the whole second frame, so this
    // is the gap between two frames.
    EXPECT_GE(writes[3].at - writes[2].at, Milliseconds(10))
        << "the pause follows the last piece too";
}

TEST_F(TransportTest, WriteCallCarriesTheAmplifierCharacteristic)
{
    connectTo("AMP");
    transport->sendData(Bytes{1, 2, 3});
    loop.runUntilIdle();
    ASSERT_EQ(plugin.callsOf("writeValue").size(), 1U);
    // Compares the complete argument map, so an extra key fails the test just as a missing or
    // changed one does.
    EXPECT_EQ(plugin.callsOf("writeValue")[0].arguments,
              Value(engine::Map{{"deviceId", "AMP"},
                                {"service", "0000ae00-0000-1000-8000-00805f9b34fb"},
                                {"characteristic", "0000ae01-0000-1000-8000-00805f9b34fb"},
                                {"value", engine::Bytes{1, 2, 3}},
                                {"bleOutputProperty", "withoutResponse"}}));
}

TEST_F(TransportTest, FramesWithoutADeviceAreDropped)
{
    // The result is true even though no device is set, so true does not mean that the frame was or
    // will be written.
    EXPECT_TRUE(transport->sendData(Bytes(8, 1)));
    EXPECT_TRUE(Communicator::send(Bytes(8, 2)));
    loop.advance(Milliseconds(100));
    // Connecting afterwards tells dropped frames from queued ones: a frame that had been kept
    // would be written now.
    connectTo("AMP");
    loop.advance(Milliseconds(100));
    EXPECT_TRUE(plugin.callsOf("writeValue").empty());
}

TEST_F(TransportTest, DisconnectionClearsTheQueueSoNothingReachesTheNextDevice)
{
    connectTo("OLD");
    transport->sendData(Bytes(45, 0xA));
    transport->sendData(Bytes(10, 0xB));
    // Shorter than the 10 ms pause, so one 20-byte piece is out while 25 bytes of the first frame
    // and the whole second frame are still waiting.
    loop.advance(Milliseconds(5));
    plugin.connectionState("OLD", "disconnected");
    // Long enough for any write timer left over from the lost link to fire and show up as a
    // further write.
    loop.advance(Milliseconds(200));
    EXPECT_EQ(writtenSizes(), std::vector<std::size_t>{20});
    EXPECT_FALSE(transport->busy());
    EXPECT_EQ(transport->pendingFrames(), 0U);
    EXPECT_TRUE(transport->deviceId().empty());

    connectTo("NEW");
    transport->sendData(Bytes(3, 0xC));
    loop.advance(Milliseconds(100));
    const auto writes = plugin.callsOf("writeValue");
    // The recorded calls include the old link: index 0 is its single piece, index 1 the frame for
    // the new device.
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(*writes[1].arguments.find("deviceId"), Value("NEW"));
    EXPECT_EQ(writes[1].arguments.find("value")->get<engine::Bytes>()->front(), 0xC);
}

TEST_F(TransportTest, DrainedRunsOnceWhenTheLastQueuedFrameHasLeft)
{
    int idle = 0;
    transport->whenDrained([&] { ++idle; });
    connectTo("AMP");
    // Checked before the loop turns again, so with nothing queued the callback has to run inside
    // whenDrained itself.
    transport->whenDrained([&] { ++idle; });
    EXPECT_EQ(idle, 2) << "nothing queued, with or without a link: at once";

    transport->sendData(Bytes(45, 0xA));
    transport->sendData(Bytes(5, 0xB));
    std::vector<std::size_t> piecesWhenDrained;
    // Looks at the transport from inside the callback: by then it must already be idle with an
    // empty queue. It also notes how many pieces had been written.
    const auto drained = [&] {
        EXPECT_FALSE(transport->busy());
        EXPECT_EQ(transport->pendingFrames(), 0U);
        piecesWhenDrained.push_back(writtenSizes().size());
    };
    transport->whenDrained(drained);
    // At 15 ms two of the three pieces of the first frame are out (0 and 10 ms), and the second
    // frame has not started.
    loop.advance(Milliseconds(15));
    transport->whenDrained(drained); // while the first frame is still being written
    EXPECT_TRUE(piecesWhenDrained.empty());

    loop.advance(Milliseconds(500));
    // Both callbacks wait for the whole queue, not for the frame under way when they were
    // registered: 3 pieces of 45 bytes plus 1 of 5 bytes make 4.
    EXPECT_EQ(piecesWhenDrained, (std::vector<std::size_t>{4, 4}));

    transport->sendData(Bytes(3, 0xC));
    loop.advance(Milliseconds(500));
    EXPECT_EQ(piecesWhenDrained.size(), 2U) << "each callback runs once";
    EXPECT_EQ(idle, 2);
}

TEST_F(TransportTest, DrainedRunsWhenTheLinkDropsTheQueuedFrames)
{
    connectTo("AMP");
    transport->sendData(Bytes(45, 0xA));
    transport->sendData(Bytes(10, 0xB));
    int drained = 0;
    transport->whenDrained([&] { ++drained; });
    loop.advance(Milliseconds(5));
    EXPECT_EQ(drained, 0);

    plugin.connectionState("AMP", "disconnected");
    // Runs the loop without moving time, so the callback is caused by the disconnection and not by
    // a write timer.
    loop.runUntilIdle();
    EXPECT_EQ(drained, 1);
    loop.advance(Milliseconds(200));
    EXPECT_EQ(drained, 1);
}

TEST_F(TransportTest, HalfAFrameOfALostLinkDoesNotSwallowTheNextLinksFrames)
{
    connectTo("OLD");
    // Seven bytes of an unfinished frame stay in the receive buffer, waiting for the rest.
    receive(hex("fa 2d e1 08 00 00 00")); // the head of a parameter image
    EXPECT_EQ(MessageCenter::bufferedSize(), 7U);
    plugin.connectionState("OLD", "disconnected");
    loop.runUntilIdle();
    // Without this clearing, the first bytes from the next device would be appended to the old
    // head and taken as its continuation.
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);

    connectTo("NEW");
    receive(hex("ef f6 03 00 00 00 00"));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
}

TEST_F(TransportTest, PasswordFramesAreMaskedInTheLog)
{
    connectTo("AMP");
    // 123456 is 0x0001e240, the digits looked for in the log below.
    AuthenticateMessage(123456u).send();
    loop.advance(Milliseconds(50));
    // The first three bytes stay readable and the rest becomes asterisks, both where the frame is
    // queued and where its piece is written.
    EXPECT_TRUE(logged("sendData: eef009" + std::string(20, '*')));
    EXPECT_TRUE(logged("write20Bytes: eef009" + std::string(20, '*')));
    // Goes through all log lines, so a line from some other place that printed the password would
    // fail too.
    for (const auto &line : logLines)
        EXPECT_EQ(line.find("0001e240"), std::string::npos) << line;
}

TEST_F(TransportTest, LinkEventsArePublishedAndDriveTheServiceSetUp)
{
    transport->connect("AMP");
    loop.runUntilIdle();
    EXPECT_EQ(*plugin.callsOf("connect")[0].arguments.find("deviceId"), Value("AMP"));

    plugin.connectionState("AMP", "connected");
    loop.runUntilIdle();
    EXPECT_EQ(topics.values(bus::topicConnection), std::vector<int>{1});
    EXPECT_TRUE(store.connected);
    // The connected event alone leads to the service discovery; no call from the test is needed.
    ASSERT_EQ(plugin.callsOf("discoverServices").size(), 1U);

    plugin.send({{"type", "ServiceState"},
                 {"deviceId", "AMP"},
                 {"ServiceState", "discovered"},
                 {"services", engine::List{Value("00001800-0000-1000-8000-00805f9b34fb"),
                                           Value("0000ae00-0000-1000-8000-00805f9b34fb")}}});
    loop.runUntilIdle();
    // Two services were reported but one call is expected: the 1800 service must not lead to a
    // subscription.
    ASSERT_EQ(plugin.callsOf("setNotifiable").size(), 1U);
    EXPECT_EQ(plugin.callsOf("setNotifiable")[0].arguments,
              Value(engine::Map{{"deviceId", "AMP"},
                                {"service", "0000ae00-0000-1000-8000-00805f9b34fb"},
                                {"characteristic", "0000ae02-0000-1000-8000-00805f9b34fb"},
                                {"bleInputProperty", "indication"}}));

    // A failed notification for another characteristic comes first and must not publish the 2; the
    // ready event after it does, so the topic shows 1, 2 and no further value.
    plugin.send({{"type", "Notifiable"}, {"characteristic", "x"}, {"state", "failed"}});
    plugin.send({{"type", "Notifiable"},
                 {"characteristic", "0000ae02-0000-1000-8000-00805f9b34fb"},
                 {"state", "ready"}});
    loop.advance(Milliseconds(50));
    EXPECT_EQ(topics.values(bus::topicConnection), (std::vector<int>{1, 2}));
    ASSERT_EQ(plugin.callsOf("writeValue").size(), 1U) << "the init command follows at once";
    // The second byte of the init command is 247, which is 0xF7.
    EXPECT_EQ(plugin.callsOf("writeValue")[0].arguments.find("value")->get<engine::Bytes>()->at(1),
              247);

    // This event has no "type" key and is recognised by its "characteristicValue". The bytes
    // arrive as a list of integers here, not as a byte array, and must still reach the message
    // decoding.
    plugin.send({{"deviceId", "AMP"},
                 {"characteristicValue",
                  engine::Map{{"characteristic", "0000ae02-0000-1000-8000-00805f9b34fb"},
                              {"value", engine::List{Value(0xEF), Value(0xF6), Value(3), Value(1),
                                                     Value(0), Value(0), Value(1)}}}}});
    loop.runUntilIdle();
    // With 1 as its fourth byte and 1 as its last, this frame publishes 0; the frame with zeros in
    // both places in the lost-link test publishes 1.
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{0});

    // The event may name another device: the stored one is forgotten anyway.
    plugin.connectionState("SOMEONE-ELSE", "disconnected");
    loop.runUntilIdle();
    EXPECT_TRUE(transport->deviceId().empty());
    EXPECT_EQ(topics.values(bus::topicConnection), (std::vector<int>{1, 2, 0}));
    EXPECT_FALSE(store.connected);
    EXPECT_TRUE(logged("断开连接：SOMEONE-ELSE"));
}

TEST_F(TransportTest, EventMapsReachTheirHandlersAndBadOnesAreDropped)
{
    // All three handlers write into one list, so the order between different kinds of event is
    // checked as well.
    std::vector<std::string> seen;
    auto &facade = BluetoothLE::instance();
    facade.setConnectionHandler([&](const std::string &id, auto state) {
        seen.push_back("connection " + id + " " + bluetoothle::toString(state));
    });
    facade.setServiceHandler([&](const std::string &id, const std::string &service) {
        seen.push_back("service " + id + " " + service);
    });
    facade.setNotifiableHandler([&](const std::string &characteristic, bool ready) {
        seen.push_back("notifiable " + characteristic + (ready ? " ready" : " not ready"));
    });

    // One map carries both a connection state and services: the connection is reported first, then
    // each service of the list in its order.
    plugin.send({{"type", "ConnectionState"},
                 {"deviceId", "D"},
                 {"state", "connected"},
                 {"ServiceState", "discovered"},
                 {"services", engine::List{Value("S1"), Value("S2")}}});
    // The state is "failed", so S3 must not reach the service handler.
    plugin.send(
        {{"deviceId", "D"}, {"ServiceState", "failed"}, {"services", engine::List{Value("S3")}}});
    plugin.send({{"type", "ConnectionState"}, {"deviceId", "D"}, {"state", "connecting"}});
    // Unlike an unknown connection state, a notification state such as "pending" is not dropped
    // but reported as not ready.
    plugin.send({{"type", "Notifiable"}, {"characteristic", "C"}, {"state", "pending"}});
    loop.runUntilIdle();

    EXPECT_EQ(seen, (std::vector<std::string>{"connection D connected", "service D S1",
                                              "service D S2", "notifiable C not ready"}));
    EXPECT_TRUE(logged("_handleMessage: event dropped: unknown connection state: connecting"));
}

TEST_F(TransportTest, ScanResultsArriveOnePerEventAfterTheHandlerReturned)
{
    std::vector<std::string> found;
    std::vector<std::string> errors;
    transport->startScan([&](const bluetoothle::ScanResult &result) {
        found.push_back(result.deviceId + "/" + result.name);
    });
    auto &stream = BluetoothLE::instance().scanResultStream();
    // Listens for errors alone, with an empty data callback. The id is kept because the stream
    // belongs to the process-wide facade and the callback refers to a local list.
    const auto errorListener =
        stream.listen({}, [&](const std::string &error) { errors.push_back(error); });
    const engine::Map amplifier{{"type", "ScanResult"},
                                {"name", "DSP"},
                                {"deviceId", "A1"},
                                {"manufacturerData", engine::Bytes{1}},
                                {"rssi", -40}};
    plugin.send(amplifier);
    // The same device is sent twice and must be reported twice: results are not merged by device
    // id.
    plugin.send(amplifier);
    // Lacks "manufacturerData", so it goes to the error listener and A2 does not appear among the
    // results.
    plugin.send({{"type", "ScanResult"}, {"name", "X"}, {"deviceId", "A2"}, {"rssi", -40}});
    loop.runUntilIdle();

    EXPECT_EQ(found, (std::vector<std::string>{"A1/DSP", "A1/DSP"}));
    EXPECT_EQ(errors,
              std::vector<std::string>{"scan result without a byte array \"manufacturerData\""});
    EXPECT_EQ(plugin.callsOf("startScan").size(), 1U);

    transport->stopListen();
    stream.cancel(errorListener);
    plugin.send(amplifier);
    loop.runUntilIdle();
    // Still two: the event sent after stopListen must not reach the scan callback.
    EXPECT_EQ(found.size(), 2U);
}

TEST_F(TransportTest, UnavailableBluetoothIsAskedAgainOnceAfterTwoSeconds)
{
    auto &bluetooth = Bluetooth::instance();
    int notified = 0;
    const auto id = bluetooth.addListener([&] { ++notified; });

    // The first answer leads to the retry, the second ends it.
    plugin.availableAnswers = {false, true};
    Bluetooth::checkAvailable();
    loop.runUntilIdle();
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 1U);
    // Together with the 1 ms step below this pins the delay: no second call at 1999 ms, one at
    // 2000 ms.
    loop.advance(Milliseconds(1999));
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 1U);
    EXPECT_EQ(notified, 0);
    loop.advance(Milliseconds(1));
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 2U);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(bluetooth.isAvailable());
    loop.advance(Milliseconds(5000));
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 2U) << "no check once available";
    // The availability object outlives the test, while the listener refers to a local counter, so
    // it has to be removed here.
    bluetooth.removeListener(id);
}

TEST_F(TransportTest, EveryReadWhileUnavailableStartsACheckWithItsOwnRetry)
{
    auto &bluetooth = Bluetooth::instance();
    // More answers than the six calls need, so that none of them runs into the error reply.
    plugin.availableAnswers = std::vector<bool>(10, false);
    Bluetooth::checkAvailable();
    loop.runUntilIdle();
    // Reading the value while it is false starts a new check. With the explicit one before it, two
    // reads make 3 calls.
    EXPECT_FALSE(bluetooth.isAvailable());
    EXPECT_FALSE(bluetooth.isAvailable());
    loop.runUntilIdle();
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 3U);
    loop.advance(Milliseconds(2000));
    // Each of the 3 checks has its own timer, so 3 more calls come after two seconds.
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 6U);
    loop.advance(Milliseconds(10000));
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 6U) << "a retry is not retried";
}

TEST_F(TransportTest, AdapterSwitchedOnOrOffIsAskedAboutAtOnce)
{
    auto &bluetooth = Bluetooth::instance();
    plugin.availableAnswers = {false, false};
    Bluetooth::checkAvailable();
    // Twice the delay takes the loop past the retry, so both answers are used up and no timer can
    // mix with the calls counted below.
    loop.advance(Bluetooth::retryDelay * 2);
    ASSERT_EQ(plugin.callsOf("isAvailable").size(), 2U) << "off at start, and the retry is over";
    plugin.availableAnswers = {true, false};
    int notified = 0;
    const auto id = bluetooth.addListener([&] { ++notified; });

    // The event does not replace the answer: the plugin is asked again, which is why each of the
    // two adapter events adds one call, 2 + 2 = 4.
    plugin.send({{"type", "AdapterState"}, {"state", "on"}});
    loop.runUntilIdle();
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(bluetooth.isAvailable());

    // Switched off again: the views learn it too.
    plugin.send({{"type", "AdapterState"}, {"state", "off"}});
    loop.runUntilIdle();
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(plugin.callsOf("isAvailable").size(), 4U);
    // The read on the next line returns false and therefore starts a check of its own, which needs
    // an answer to draw on.
    plugin.availableAnswers = std::vector<bool>(10, false);
    EXPECT_FALSE(bluetooth.isAvailable());
    bluetooth.removeListener(id);
}

TEST_F(TransportTest, FailedAvailabilityCallKeepsTheAnswerAndStartsNoTimer)
{
    plugin.availableAnswers = {};
    Bluetooth::checkAvailable();
    loop.runUntilIdle();
    // An error differs from the answer false, which would have left one retry timer here.
    EXPECT_EQ(loop.pendingTimers(), 0U);
    EXPECT_TRUE(logged("isAvailable failed: failed no answer"));
}

// The transport, the facade and the availability check live for the whole
// process and outlive the engine they work on (the host ends it before the
// process ends; tests start others). When it ends they let go of it, so
// that nothing touches its loop or messenger afterwards, and a later engine
// carries the next link.
class EngineEndTest : public CoreTest {
protected:
    EngineEndTest() { link.reset(); }

    engine::ManualEventLoop loop; // outlives the engines, as in the programs
};

TEST_F(EngineEndTest, LinkEndsWithTheEngineAndTheNextEngineCarriesTheNextLink)
{
    // Held by pointers so that the test can end the engine halfway, while the transport on the
    // stack lives on.
    auto first = std::make_unique<engine::Engine>(loop);
    auto plugin = std::make_unique<FakePlugin>(*first);
    BluetoothLECommunicator transport;
    transport.connect("AMP");
    plugin->connectionState("AMP", "connected");
    loop.runUntilIdle();
    // 50 and 30 bytes make 3 and 2 pieces. Running the loop until idle writes just the first, so a
    // pause timer, a started frame and a queued frame are all open when the engine ends.
    transport.sendData(Bytes(50, 0x11));
    transport.sendData(Bytes(30, 0x22));
    receive(hex("ee 07 01")); // the head of a frame that never ends
    loop.runUntilIdle();
    ASSERT_TRUE(transport.busy());

    // The fake goes before the engine because its channels use that engine's messenger.
    plugin.reset();
    first.reset();
    EXPECT_FALSE(transport.busy());
    EXPECT_EQ(transport.pendingFrames(), 0U);
    EXPECT_EQ(transport.deviceId(), "");
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
    EXPECT_EQ(BluetoothLE::instance().attachedEngine(), nullptr);
    // The loop is still alive, so a pause timer that had not been cancelled would still be counted
    // here.
    EXPECT_EQ(loop.pendingTimers(), 0U);
    loop.advance(Milliseconds(1000));
    transport.sendData(Bytes(10, 0x33)); // no engine, no device: dropped

    engine::Engine second(loop);
    FakePlugin next(second);
    transport.connect("AMP-2");
    next.connectionState("AMP-2", "connected");
    loop.runUntilIdle();
    transport.sendData(Bytes(30, 0x44));
    loop.advance(Milliseconds(100));
    const auto writes = next.callsOf("writeValue");
    // Exactly the 20 + 10 bytes of the new frame: neither the leftovers of the first link nor the
    // frame sent without an engine may appear.
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(*writes[0].arguments.find("deviceId"), Value("AMP-2"));
    EXPECT_EQ(*writes[0].arguments.find("value"), Value(Bytes(20, 0x44)));
}

TEST_F(EngineEndTest, FramesDroppedWithTheEngineCountAsDrained)
{
    auto first = std::make_unique<engine::Engine>(loop);
    auto plugin = std::make_unique<FakePlugin>(*first);
    BluetoothLECommunicator transport;
    transport.connect("AMP");
    plugin->connectionState("AMP", "connected");
    loop.runUntilIdle();
    transport.sendData(Bytes(50, 0x11));
    int drained = 0;
    transport.whenDrained([&] { ++drained; });
    loop.runUntilIdle();
    // Makes sure the callback is really waiting, so that the count below can come from the
    // engine's end alone.
    ASSERT_EQ(drained, 0);

    plugin.reset();
    first.reset();
    // The loop does not run in between, so the callback has to be called while the engine is being
    // destroyed.
    EXPECT_EQ(drained, 1);
}

TEST_F(EngineEndTest, AvailabilityRetryEndsWithTheEngine)
{
    auto first = std::make_unique<engine::Engine>(loop);
    auto plugin = std::make_unique<FakePlugin>(*first);
    plugin->availableAnswers = {false};
    Bluetooth::checkAvailable();
    loop.runUntilIdle();
    ASSERT_EQ(loop.pendingTimers(), 1U); // the retry

    plugin.reset();
    first.reset();
    EXPECT_EQ(loop.pendingTimers(), 0U);

    engine::Engine second(loop);
    FakePlugin next(second);
    next.availableAnswers = {true};
    // Goes past the moment the first engine's retry was due, with the second engine already
    // attached to the same loop.
    loop.advance(Bluetooth::retryDelay * 2);
    EXPECT_TRUE(next.calls.empty()) << "the first engine's retry does not reach the next one";
    // A new check reaches the second engine and takes its one answer, true, so the read below
    // starts no further check.
    Bluetooth::checkAvailable();
    loop.runUntilIdle();
    EXPECT_TRUE(Bluetooth::instance().isAvailable());
}

} // namespace
} // namespace quorin::testing
