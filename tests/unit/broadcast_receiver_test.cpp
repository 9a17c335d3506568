/*
 * Checks the publish/subscribe bus through its one shared instance: delivery order, removal of a
 * topic, a handler that throws, mismatched argument types, and handlers that publish or
 * unsubscribe while they are being called. The tests use topic names of their own and leave no
 * handler behind, since the lambdas refer to local variables of the test that subscribed them.
 */
#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using broadcast_receiver::BroadcastReceiver;

BroadcastReceiver &bus()
{
    return BroadcastReceiver::instance();
}

TEST(BroadcastReceiver, DeliversInSubscriptionOrderAndRepeatsDuplicates)
{
    std::vector<std::string> calls;
    // Kept in a variable so the same callable can be subscribed twice. The bus must not merge the
    // two, so 7 gives a7, b7 and a7 again.
    const std::function<void(int)> first = [&](int value) {
        calls.push_back("a" + std::to_string(value));
    };
    bus().subscribe<int>("test-order", first);
    bus().subscribe<int>("test-order",
                         [&](int value) { calls.push_back("b" + std::to_string(value)); });
    bus().subscribe<int>("test-order", first);

    bus().publish<int>("test-order", 7);

    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "a7"}));
    // The handlers refer to calls, which dies with this test; a later publish on the topic would
    // otherwise use a dead vector.
    bus().unsubscribe("test-order");
}

TEST(BroadcastReceiver, UnsubscribeRemovesEveryHandlerOfTheTopic)
{
    int calls = 0;
    bus().subscribe<int>("test-unsubscribe", [&](int) { ++calls; });
    bus().subscribe<int>("test-unsubscribe", [&](int) { ++calls; });
    bus().unsubscribe("test-unsubscribe");

    bus().publish<int>("test-unsubscribe", 1);
    // Publishing on a topic without subscribers is no error; an exception here would fail the
    // test.
    bus().publish<int>("test-nobody-listens", 1);

    EXPECT_EQ(calls, 0);
}

TEST(BroadcastReceiver, ThrowingHandlerIsLoggedAndLaterHandlersStillRun)
{
    std::vector<std::string> lines;
    engine::ScopedLogSink sink([&](std::string_view line) { lines.emplace_back(line); });
    int received = 0;
    bus().subscribe<int>("test-throw", [](int) { throw std::runtime_error("boom"); });
    bus().subscribe<int>("test-throw", [&](int value) { received = value; });

    bus().publish<int>("test-throw", 5);

    EXPECT_EQ(received, 5);
    // The exception yields two lines, the topic first and then what(), and nothing else may be
    // logged during the publish.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Error Occured while executing handler for topic test-throw", "boom"}));
    bus().unsubscribe("test-throw");
}

TEST(BroadcastReceiver, TypeMismatchIsReportedAndCallsNobody)
{
    int calls = 0;
    bus().subscribe<int>("test-types", [&](int) { ++calls; });

    try {
        bus().publish<std::string>("test-types", "text");
        FAIL() << "publishing a text on an integer topic must fail";
    } catch (const broadcast_receiver::FormatError &error) {
        EXPECT_STREQ(error.what(),
                     "Type mismatch between Publisher Arguments and what Subscriber Expects");
    }
    // The first subscription fixes the topic's type as int, so a double handler is refused when it
    // subscribes, with a different exception than the mismatched publish.
    EXPECT_THROW(bus().subscribe<double>("test-types", [](double) {}),
                 broadcast_receiver::TypeError);
    EXPECT_EQ(calls, 0);
    bus().unsubscribe("test-types");
}

TEST(BroadcastReceiver, HandlerThatUnsubscribesItsTopicStopsTheDelivery)
{
    // A dialog that closes itself from its handler removes the topic; the
    // handlers behind it must not run, their owners may be gone.
    std::vector<int> calls;
    bus().subscribe<int>("test-close", [&](int) {
        calls.push_back(1);
        bus().unsubscribe("test-close");
    });
    bus().subscribe<int>("test-close", [&](int) { calls.push_back(2); });

    bus().publish<int>("test-close", 0);

    // No unsubscribe follows, since the handler has already removed the topic.
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST(BroadcastReceiver, NestedPublishIsDeliveredSynchronously)
{
    std::vector<std::string> calls;
    bus().subscribe<int>("test-outer", [&](int) {
        calls.push_back("outer");
        bus().publish<int>("test-inner", 1);
        calls.push_back("outer done");
    });
    bus().subscribe<int>("test-inner", [&](int) { calls.push_back("inner"); });

    bus().publish<int>("test-outer", 0);

    // A bus that queued nested messages would give outer, outer done, inner.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer done"}));
    bus().unsubscribe("test-outer");
    bus().unsubscribe("test-inner");
}

} // namespace
