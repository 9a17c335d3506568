/*
 * Checks how Device reacts to connection states, load progress and the activation date. Connection
 * values are published on the bus instead of being passed to Device, so its subscription is tested
 * along with the flags and the command it sends. The warranty cases run one test body over pairs
 * of activation date and limit.
 */
#include "core_test_support.h"

#include "quorin/core/models/device.h"

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

class DeviceTest : public CoreTest {
protected:
    void publishConnection(int value)
    {
        bus::BroadcastReceiver::instance().publish<int>(bus::topicConnection, value);
    }
};

TEST_F(DeviceTest, ConnectionTopicDrivesTheFlagsAndTheInitCommand)
{
    // State 1 sets connected, 2 sends the init command, 3 sets inited and 0 clears both flags.
    // Unknown values such as 7 and -1 change neither.
    publishConnection(1);
    EXPECT_TRUE(store.connected);
    EXPECT_FALSE(store.inited);

    publishConnection(2);
    ASSERT_EQ(link->frames.size(), 1U);
    EXPECT_EQ(link->frames[0][1], 247);
    EXPECT_EQ(link->frames[0].size(), 12U);

    publishConnection(3);
    EXPECT_TRUE(store.inited);

    publishConnection(7);
    publishConnection(-1);
    EXPECT_TRUE(store.connected);
    EXPECT_TRUE(store.inited);

    publishConnection(0);
    EXPECT_FALSE(store.connected);
    EXPECT_FALSE(store.inited);
}

// Progress is received bytes over total, and reaching or passing the total publishes the topic on
// every such call. A zero total leaves the old value, as there is nothing to divide by.
TEST_F(DeviceTest, InitFinishedIsPublishedWhenTheImageReachesItsTotal)
{
    Device::setInitProgress(100, 40);
    EXPECT_DOUBLE_EQ(store.initProgress, 0.4);
    EXPECT_TRUE(topics.values(bus::topicInitFinished).empty());

    Device::setInitProgress(100, 100);
    EXPECT_EQ(topics.values(bus::topicInitFinished), std::vector<int>{0});

    // More bytes than the image buffered at its end (the next frame came in
    // the same notification) also finish it.
    Device::setInitProgress(100, 120);
    EXPECT_DOUBLE_EQ(store.initProgress, 1.2);
    EXPECT_EQ(topics.values(bus::topicInitFinished), (std::vector<int>{0, 0}));

    Device::setInitProgress(0, 10);
    EXPECT_DOUBLE_EQ(store.initProgress, 1.2) << "a zero total is ignored";
}

TEST_F(DeviceTest, ActivationDateText)
{
    // Without a date the text is a row of zeros and the warranty never counts as expired.
    EXPECT_EQ(Device::instance().activationDate(), "0000-00-00");
    EXPECT_FALSE(Device::instance().expired());

    store.activationDate = LocalDateTime{2022, 6, 5, 13, 0, 0};
    EXPECT_EQ(Device::instance().activationDate(), "2022-06-05");
}

struct WarrantyCase {
    LocalDateTime activation;
    LocalDateTime limit;
};

// The general printer in the support header needs a name member, which this case lacks.
void PrintTo(const WarrantyCase &c, std::ostream *out)
{
    *out << c.activation.year << "-" << c.activation.month << "-" << c.activation.day;
}

class Warranty : public CoreTest, public ::testing::WithParamInterface<WarrantyCase> {};

TEST_P(Warranty, EndsEighteenMonthsAndOneDayAfterActivation)
{
    const auto &[activation, limit] = GetParam();
    EXPECT_EQ(warrantyLimit(activation), limit);

    store.activationDate = activation;
    // Exactly at the limit is still within the warranty; one second later is not.
    LocalDateTime justBefore = limit;
    EXPECT_FALSE(Device::instance().expired(justBefore)) << "not strictly after the limit";
    LocalDateTime after = limit;
    after.second = 1;
    EXPECT_TRUE(Device::instance().expired(after));
}

// The time of day is dropped and overlong days roll over. From 2023-12-31, 18 months lead to
// 2025-06-31, which is 07-01, and the extra day gives 07-02.
INSTANTIATE_TEST_SUITE_P(
    Dates, Warranty,
    ::testing::Values(
        WarrantyCase{{2021, 6, 15, 10, 0, 0}, {2022, 12, 16, 0, 0, 0}},
        WarrantyCase{{2021, 8, 31, 0, 0, 0}, {2023, 3, 4, 0, 0, 0}},   // 2023-02-31 = 03-03
        WarrantyCase{{2021, 6, 30, 0, 0, 0}, {2022, 12, 31, 0, 0, 0}}, // month 0 = December
        WarrantyCase{{2023, 12, 31, 0, 0, 0}, {2025, 7, 2, 0, 0, 0}}));

} // namespace
} // namespace quorin::testing
