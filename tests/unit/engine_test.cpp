/*
 * Tests the engine layer from the bottom up: value codec, log sinks, event loop, channels, and
 * what happens when engines end. Channels encode values into bytes, the messenger carries them by
 * name, and replies come back the same way through the loop. ManualEventLoop runs nothing until a
 * test calls runUntilIdle() or advance(), so the tests queue work, run the loop and then check. A
 * new engine becomes the current one, and its end has to drop or cancel whatever is still under
 * way.
 */
#include "engine/binary_messenger.h"
#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/manual_event_loop.h"
#include "engine/message_codec.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

// The name also becomes the suffix of the generated test, so it must be unique and consist of
// letters, digits and underscores.
struct CodecCase {
    const char *name;
    Value value;
};

void PrintTo(const CodecCase &c, std::ostream *out)
{
    *out << c.name;
}

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, DecodesToTheSameValue)
{
    const Bytes encoded = codec::encode(GetParam().value);
    const auto decoded = codec::decode(encoded);
    // Asserted because the next line dereferences the result.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, GetParam().value);
}

// The text lengths lie around the points where the encoded size changes form: 253 is the longest
// that fits the one-byte size, 254 needs a marker byte with a wider size, and 65536 is the first
// length that 16 bits cannot hold.
INSTANTIATE_TEST_SUITE_P(
    Values, CodecRoundTrip,
    ::testing::Values(
        CodecCase{"null", Value()}, CodecCase{"true", Value(true)},
        CodecCase{"false", Value(false)},
        CodecCase{"int_min", Value(std::numeric_limits<std::int64_t>::min())},
        CodecCase{"int_negative", Value(-45)}, CodecCase{"double", Value(-0.125)},
        CodecCase{"text_utf8", Value("断开连接：ae00")}, CodecCase{"empty_text", Value("")},
        CodecCase{"text_253", Value(std::string(253, 'x'))},
        CodecCase{"text_254", Value(std::string(254, 'y'))},
        CodecCase{"text_65536", Value(std::string(65536, 'z'))},
        CodecCase{"bytes", Value(Bytes{0, 255, 20, 7})},
        CodecCase{"nested",
                  Value(Map{{"type", "ScanResult"},
                            {"services", List{Value("a"), Value(List{Value(1), Value()})}},
                            {"characteristicValue", Map{{"value", List{Value(0), Value(255)}}}}})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Codec, RefusesMalformedInput)
{
    const Bytes text = codec::encode(Value("abc"));
    Bytes truncated(text.begin(), text.end() - 1);
    // A complete value followed by one more byte: decoding has to use up the whole input, not just
    // find a value at its start.
    Bytes trailing = text;
    trailing.push_back(0);
    const Bytes unknownType{99};
    // Encoded as a list holding the integer 1. Lists and maps both start with a type byte and a
    // count, so changing the first byte alone turns the element into a map key.
    const Bytes mapWithIntegerKey = codec::encode(Value(List{Value(1)}));
    Bytes badKey = mapWithIntegerKey;
    badKey[0] = 13; // a map whose key is an integer
    // A list whose size, after the marker 255, reads as 0x7FFFFFFF in little-endian order, with no
    // element following. The count must not be believed before the data is there.
    Bytes hugeList{12, 255, 0xFF, 0xFF, 0xFF, 0x7F};
    Bytes deep(1000, 12); // lists nested a thousand deep
    deep.push_back(0);

    // Empty input is refused as well; it is not read as a null value.
    for (const Bytes &bytes : {truncated, trailing, unknownType, badKey, hugeList, deep, Bytes{}})
        EXPECT_FALSE(codec::decode(bytes).has_value()) << bytes.size();
}

TEST(Codec, MethodCallsAndAnswers)
{
    const auto call =
        codec::decodeMethodCall(codec::encodeMethodCall("connect", Map{{"deviceId", "X"}}));
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->method, "connect");
    EXPECT_EQ(*call->arguments.find("deviceId"), Value("X"));

    const auto success = codec::decodeResult(codec::encodeSuccess(Value(true)));
    EXPECT_TRUE(success.success);
    EXPECT_EQ(success.result, Value(true));
    const auto error = codec::decodeResult(codec::encodeError("bad-arguments", "no id"));
    EXPECT_FALSE(error.success);
    EXPECT_EQ(error.errorCode, "bad-arguments");
    EXPECT_EQ(error.errorMessage, "no id");
    // No answer at all is how a missing handler shows up, and it is kept apart from an error
    // answer.
    EXPECT_TRUE(codec::decodeResult(std::nullopt).notImplemented);
    // A plain string is a valid encoded value but not a method call, so decoding the call has to
    // fail on its own account.
    EXPECT_FALSE(codec::decodeMethodCall(codec::encode(Value("connect"))).has_value());
}

// A sink that keeps only lines of one beginning gets exactly those, and the lines of other
// beginnings are not made; the sink before it gets everything again afterwards.
TEST(Log, SinkKeepingOneBeginningGetsOnlyThoseLines)
{
    std::vector<std::string> all;
    const ScopedLogSink outer([&all](std::string_view line) { all.emplace_back(line); });
    int made = 0;
    {
        std::vector<std::string> kept;
        const ScopedLogSink inner([&kept](std::string_view line) { kept.emplace_back(line); },
                                  "DATA: ");
        // Here the text comes from a callable, which runs only if the sink wants lines of this
        // beginning. `made` counts those runs and ends at 1, for the "DATA: " line alone.
        log("buffer(", [&made] {
            ++made;
            return std::string("12)");
        });
        log("DATA: ", [&made] {
            ++made;
            return std::string("Ack(fa)");
        });
        // Shorter than the wanted beginning and equal to its first letters: this must not count as
        // a match.
        log("DAT");
        log("DATA: plain");
        EXPECT_EQ(kept, (std::vector<std::string>{"DATA: Ack(fa)", "DATA: plain"}));
        EXPECT_EQ(made, 1);
    }
    log("buffer(", [] { return std::string("3)"); });
    // Holds only the line logged after the inner sink was gone, so the outer sink received nothing
    // while the inner one was in place.
    EXPECT_EQ(all, std::vector<std::string>{"buffer(3)"});
}

TEST(ManualEventLoop, RunsTasksInOrderAndTimersAtTheirTime)
{
    ManualEventLoop loop;
    std::vector<std::string> log;
    loop.startTimer(Milliseconds(10),
                    [&] { log.push_back("t10 at " + std::to_string(loop.now().count())); });
    // The task this timer posts has to run before the clock moves on to the next timer, so it
    // appears ahead of "t10 at 10".
    loop.startTimer(Milliseconds(5), [&] {
        log.push_back("t5");
        loop.post([&] { log.push_back("posted by t5"); });
    });
    const TimerId cancelled = loop.startTimer(Milliseconds(7), [&] { log.push_back("never"); });
    loop.post([&] { log.push_back("p1"); });
    loop.post([&] { log.push_back("p2"); });
    loop.cancelTimer(cancelled);
    EXPECT_TRUE(log.empty()) << "nothing runs before the test says so";

    // Posted tasks run first, then the timers by due time, whatever order they were started in.
    // now() reads 10 inside the 10 ms timer and 20 once advance() returns.
    loop.advance(Milliseconds(20));

    EXPECT_EQ(log, (std::vector<std::string>{"p1", "p2", "t5", "posted by t5", "t10 at 10"}));
    EXPECT_EQ(loop.now(), Milliseconds(20));
    EXPECT_EQ(loop.pendingTimers(), 0U);
}

class ChannelTest : public ::testing::Test {
protected:
    // Declared before the engine, which works on it, so that it is destroyed after the engine.
    ManualEventLoop loop;
    Engine engine{loop};
};

TEST_F(ChannelTest, MessagesAndRepliesArriveThroughTheLoopInOrder)
{
    std::vector<std::string> received;
    engine.messenger().setHandler("echo", [&](const Bytes &message, BinaryReply reply) {
        received.emplace_back(message.begin(), message.end());
        reply(message);
    });
    std::vector<std::string> replies;
    for (const char *text : {"a", "b", "c"}) {
        // The range text to text + 1 takes the single letter without the terminating zero.
        engine.messenger().send("echo", Bytes(text, text + 1), [&](std::optional<Bytes> answer) {
            const Bytes bytes = answer.value_or(Bytes{});
            replies.emplace_back(bytes.begin(), bytes.end());
        });
    }
    // Starts with a value, and `answered` starts false, so the checks below can tell an empty
    // answer from a callback that never ran.
    std::optional<Bytes> unanswered = Bytes{1};
    bool answered = false;
    engine.messenger().send("nobody", Bytes{1}, [&](std::optional<Bytes> answer) {
        unanswered = answer;
        answered = true;
    });
    EXPECT_TRUE(received.empty()) << "delivery is never inside send()";

    loop.runUntilIdle();

    EXPECT_EQ(received, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(replies, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(unanswered.has_value());
}

TEST_F(ChannelTest, MethodChannelAnswersSuccessErrorAndNotImplemented)
{
    MethodChannel plugin(engine.messenger(), "m");
    plugin.setMethodCallHandler([](const codec::MethodCall &call, auto responder) {
        if (call.method == "twice")
            responder->success(Value(*call.arguments.get<std::int64_t>() * 2));
        else if (call.method == "fail")
            responder->error("bad", "refused");
        // anything else: the responder is dropped unanswered
    });
    // A second channel of the same name on the same messenger: the handler set through `plugin`
    // answers the calls made through `module`.
    MethodChannel module(engine.messenger(), "m");
    std::vector<codec::MethodResult> results;
    for (const char *method : {"twice", "fail", "other"})
        module.invokeMethod(method, Value(21),
                            [&](const codec::MethodResult &r) { results.push_back(r); });

    loop.runUntilIdle();

    // Asserted because the results are read by index. They come in call order: 21 doubled, the
    // error, then the call whose responder was dropped, which counts as not implemented.
    ASSERT_EQ(results.size(), 3U);
    EXPECT_EQ(results[0].result, Value(42));
    EXPECT_EQ(results[1].errorMessage, "refused");
    EXPECT_TRUE(results[2].notImplemented);
}

TEST_F(ChannelTest, MessageChannelDropsWhatDoesNotDecode)
{
    MessageChannel events(engine.messenger(), "e");
    std::vector<Value> received;
    events.setMessageHandler([&](const Value &value) { received.push_back(value); });
    // Sent through the messenger directly, past the channel's encoding, because 99 is no known
    // value type. The valid message after it shows that a dropped one does not stop the channel.
    engine.messenger().send("e", Bytes{99});
    events.send(Map{{"type", "Notifiable"}});

    loop.runUntilIdle();

    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(*received[0].find("type"), Value("Notifiable"));
}

TEST_F(ChannelTest, RegistrarsAreHandedOutByName)
{
    // A registrar is made once per name and then handed out by reference, so the addresses are
    // compared. All of those for one engine share its messenger.
    PluginRegistrar &first = engine.registrarForPlugin("BluetoothlePlugin");
    EXPECT_EQ(&first, &engine.registrarForPlugin("BluetoothlePlugin"));
    EXPECT_NE(&first, &engine.registrarForPlugin("Other"));
    EXPECT_EQ(&first.messenger(), &engine.messenger());
    EXPECT_EQ(&Engine::current(), &engine);
}

// The module's process-wide objects outlive the engine they work on; the
// engine tells them when it ends, and the next engine is the current one.
TEST(EngineLifetime, EndRunsTheShutdownHooksNewestFirstOnceNoLongerCurrent)
{
    ManualEventLoop loop;
    std::vector<std::string> ran;
    auto older = std::make_unique<Engine>(loop);
    auto newer = std::make_unique<Engine>(loop);
    ASSERT_EQ(&Engine::current(), newer.get());
    newer->addShutdownHook([&] { ran.push_back("oldest hook"); });
    const ShutdownHookId removed = newer->addShutdownHook([&] { ran.push_back("removed"); });
    // Registered just before the newest hook and therefore next in line when that one removes it:
    // a removal made while the hooks are running must still take effect.
    const ShutdownHookId removedByAHook =
        newer->addShutdownHook([&] { ran.push_back("removed by a hook"); });
    // The engine's address is captured up front because unique_ptr::reset() clears its pointer
    // before it deletes, so newer.get() would be null inside the hook.
    newer->addShutdownHook([&, ending = newer.get()] {
        ran.push_back(&Engine::current() == older.get() ? "newest hook, older engine current"
                                                        : "newest hook");
        ending->removeShutdownHook(removedByAHook);
        // The loop outlives the engine, so a task posted during the shutdown still runs, at the
        // next runUntilIdle().
        loop.post([&] { ran.push_back("posted by a hook"); });
    });
    newer->removeShutdownHook(removed);

    newer.reset();
    loop.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"newest hook, older engine current", "oldest hook",
                                             "posted by a hook"}));

    // Engines may end in any order; the newest one alive is the current one.
    auto newest = std::make_unique<Engine>(loop);
    // Ending an engine that is not the current one must leave the current one alone.
    older.reset();
    EXPECT_EQ(&Engine::current(), newest.get());
    newest.reset();
    EXPECT_FALSE(Engine::hasCurrent());
}

TEST(EngineLifetime, MessagesAndAnswersOnTheirWayWhenTheEngineEndsAreDropped)
{
    ManualEventLoop loop;
    auto engine = std::make_unique<Engine>(loop);
    MethodChannel plugin(engine->messenger(), "m");
    std::shared_ptr<MethodResponder> answerLater;
    // Keeps the responder so that the answer can be given after the engine has gone.
    plugin.setMethodCallHandler([&](const auto &, auto responder) { answerLater = responder; });
    MethodChannel module(engine->messenger(), "m");
    int answers = 0;
    module.invokeMethod("first", Value(), [&](const auto &) { ++answers; });
    loop.runUntilIdle();
    // Proves that the first call reached the handler; without that, a count of zero answers at the
    // end would say nothing about late replies.
    ASSERT_TRUE(answerLater);
    // Only queued, since the loop does not run again before the engine ends.
    module.invokeMethod("second", Value(), [&](const auto &) { ++answers; });

    engine.reset();
    // The late answer must neither crash nor reach the caller, and neither may the release of the
    // responder after it.
    answerLater->success(Value(true));
    answerLater.reset();
    loop.runUntilIdle();

    EXPECT_EQ(answers, 0);
}

TEST(EngineAttachment, EndingEngineCancelsTheTimersRunsTheEndAndTheNextEngineMayBeAttached)
{
    ManualEventLoop loop;
    std::vector<std::string> ran;
    int ends = 0;
    EngineAttachment attachment([&] {
        ++ends;
        // By the time the end callback runs, the attachment has already let go of its engine.
        EXPECT_EQ(attachment.engine(), nullptr);
    });
    // Without an engine there is no loop to start a timer on, so the call returns no id.
    EXPECT_EQ(attachment.startTimer(Milliseconds(1), [&] { ran.push_back("never"); }),
              std::nullopt);

    auto first = std::make_unique<Engine>(loop);
    attachment.attach(*first);
    attachment.startTimer(Milliseconds(10), [&] { ran.push_back("first at 10"); });
    attachment.startTimer(Milliseconds(50), [&] { ran.push_back("first at 50"); });
    // Runs the 10 ms timer and leaves the 50 ms one pending, so the engine's end has something to
    // cancel.
    loop.advance(Milliseconds(20));
    first.reset();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(attachment.engine(), nullptr);
    EXPECT_EQ(loop.pendingTimers(), 0U);

    Engine second(loop);
    // The same attachment can be used again after its engine has ended.
    attachment.attach(second);
    const auto cancelled =
        attachment.startTimer(Milliseconds(10), [&] { ran.push_back("cancelled"); });
    ASSERT_TRUE(cancelled);
    attachment.startTimer(Milliseconds(10), [&] { ran.push_back("second at 10"); });
    attachment.startTimer(Milliseconds(30), [&] { ran.push_back("left behind"); });
    attachment.cancelTimer(*cancelled);
    loop.advance(Milliseconds(20));
    // The loop stands at 40 here and "left behind" is due at 50, so only the detach keeps it from
    // running during the next advance.
    attachment.detach();
    loop.advance(Milliseconds(100));
    EXPECT_EQ(ran, (std::vector<std::string>{"first at 10", "second at 10"}));
    EXPECT_EQ(ends, 1) << "leaving an engine is no end";

    // An attachment that goes first is forgotten by its engine.
    {
        // Destroyed while `second` is still alive. Its own destruction does not count as an end,
        // and the engine must not keep its callback, because `second` ends later, at the close of
        // the test.
        EngineAttachment shortLived([&] { ++ends; });
        shortLived.attach(second);
    }
    EXPECT_EQ(ends, 1);
}

} // namespace
