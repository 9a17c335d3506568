// The parameter image and the import slices, and the faults the amplifier
// can be told to show while moving them.

#include "amplifier_test_support.h"

#include "engine/log.h"
#include "quorin/core/protocol/message/effect_message.h"
#include "quorin/core/protocol/message/init_message.h"
#include "quorin/core/protocol/message2/import_message.h"

#include <gtest/gtest.h>

namespace simulated::testing {
namespace {

// Builds the whole expected frame for one slice. The slice number appears in the payload and again
// in the last byte, which is the sum of the two payload bytes: slice 3 ends in 0x01, 0x03, 0x04.
quorin::Bytes acknowledgement(int slice)
{
    return {0xFA,
            0x00,
            0x03,
            0xFD,
            0x01,
            static_cast<std::uint8_t>(slice),
            static_cast<std::uint8_t>(1 + slice)};
}

// GoogleTest builds a new fixture for each test, so each one starts from a reset store and an
// empty log.
class BulkTransferTest : public ::testing::Test {
protected:
    BulkTransferTest()
        : store(freshAppStore())
    {}

    quorin::DataCenter &store;
    std::vector<std::string> logLines;
    // Declared after logLines because it writes to it: members are destroyed in reverse order, so
    // the sink is gone before the lines are.
    engine::ScopedLogSink sink{[this](std::string_view line) { logLines.emplace_back(line); }};
};

TEST_F(BulkTransferTest, ImportedStoreArrivesAtQuarterDbAndEverySliceIsAcknowledged)
{
    AmplifierHarness harness;
    harness.login();
    // Mode 3 is selected on the amplifier before the import, so that slice 3 has to change the
    // working mode as well as the stored one.
    store.effect = 3;
    harness.send(quorin::EffectMessage());
    fillDistinct(store, 11);

    for (int slice = 0; slice < quorin::importSliceCount; ++slice) {
        harness.send(quorin::ImportMessage(slice));
        const auto replies = harness.takeReplies();
        // Has to be an ASSERT: with no reply, the access to replies[0] below would be out of
        // range.
        ASSERT_EQ(names(replies), std::vector<std::string>{"AckMessageV2"}) << "slice " << slice;
        EXPECT_EQ(replies[0].frame, acknowledgement(slice));
    }
    // The working mode follows the slice of the current mode.
    EXPECT_EQ(firstDifference(atQuarterDb(store), appView(harness.amplifier)), "");
}

TEST_F(BulkTransferTest, SliceWithABadValueIsRefusedAndNotAcknowledged)
{
    AmplifierHarness harness;
    harness.login();
    fillDistinct(store, 5);
    quorin::Bytes frame = quorin::ImportMessage(1).data();
    // High-pass slope of output 0: payload offset 112.
    frame[4 + 112] = 0xF9;
    // The checksum is computed again over the payload, which leaves out four bytes in front and
    // the checksum itself, hence size - 5. Without this the frame could be refused for its
    // checksum, and the test would say nothing about the bad value.
    frame.back() = quorin::Message::checksum(quorin::ByteView(frame).subspan(4, frame.size() - 5));
    // This is a copy, not a reference, so it keeps the mode as it was before the write.
    const Mode before = harness.amplifier.storedModes()[1];

    harness.amplifier.write(frame);
    EXPECT_TRUE(harness.indications.empty());
    EXPECT_EQ(harness.amplifier.storedModes()[1], before);
    EXPECT_FALSE(logLines.empty());
}

// The option names the slice whose acknowledgement is withheld. The slices before and after it are
// answered as usual.
TEST_F(BulkTransferTest, DroppedAcknowledgementIsDroppedOnceOnly)
{
    AmplifierHarness harness("drop-ack=3");
    harness.login();
    fillDistinct(store, 2);
    for (int slice = 0; slice < quorin::importSliceCount; ++slice) {
        harness.send(quorin::ImportMessage(slice));
        const auto replies = harness.takeReplies();
        EXPECT_EQ(replies.size(), slice == 3 ? 0u : 1u) << "slice " << slice;
    }
    // The slice itself was taken.
    EXPECT_EQ(toAppMode(harness.amplifier.storedModes()[3]), atQuarterDb(store).modes[3]);
    // Sending the same slice again must be answered, because the fault was used up the first time.
    harness.send(quorin::ImportMessage(3));
    const auto replies = harness.takeReplies();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].frame, acknowledgement(3));
}

struct Corruption {
    int frame;
    std::vector<std::string> decoded; // what the app makes of the login replies
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter in its
// output.
void PrintTo(const Corruption &value, std::ostream *out)
{
    *out << "frame " << value.frame;
}

class CorruptFrameTest : public ::testing::TestWithParam<Corruption> {};

// Frames count from 1, and a login brings three: the init reply, the device reply and the image.
// With corrupt=2 only the second name is empty. With 4 all three decode, since the login ends
// before the fourth frame.
TEST_P(CorruptFrameTest, TheNthFrameFailsItsChecksumInTheApp)
{
    AmplifierHarness harness("corrupt=" + std::to_string(GetParam().frame));
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(names(harness.takeReplies()), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CorruptFrameTest,
    ::testing::Values(Corruption{1, {"", "DeviceMessage", "LoadMessage"}},
                      Corruption{2, {"InitMessage", "", "LoadMessage"}},
                      Corruption{3, {"InitMessage", "DeviceMessage", ""}},
                      Corruption{4, {"InitMessage", "DeviceMessage", "LoadMessage"}}));

// The first login uses up frames 1 to 3, so the init reply after the reconnect is frame 4 and is
// the one refused. A count that started again with each connection would leave all three intact.
TEST(CorruptFrameCountTest, FramesAreCountedOverTheAmplifiersLifetime)
{
    AmplifierHarness harness("corrupt=4");
    harness.login();
    harness.amplifier.disconnected();
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(names(harness.takeReplies()),
              (std::vector<std::string>{"", "DeviceMessage", "LoadMessage"}));
}

// The limit counts bytes of the image frame only. The 12 and 68 bytes of the two replies before it
// arrive whole, then 1000 bytes of the image, 1080 in all.
TEST_F(BulkTransferTest, LinkDropsPartWayThroughTheFirstImageOnly)
{
    AmplifierHarness harness("drop-link-after=1000");
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    const quorin::Bytes stream = harness.takeStream();
    EXPECT_EQ(stream.size(), 12u + 68u + 1000u);
    EXPECT_EQ(names(decodeReplies(stream)),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "incomplete"}));
    EXPECT_EQ(harness.drops, 1);
    EXPECT_FALSE(harness.amplifier.isConnected());

    // The drop left the amplifier disconnected, so it must be connected again before the init
    // command. This time the image arrives whole and the drop count stays at 1.
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    EXPECT_EQ(names(harness.takeReplies()),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
    EXPECT_EQ(harness.drops, 1);
}

class IndicationSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IndicationSizeTest, EveryFrameIsCutIntoItsOwnPieces)
{
    const std::size_t size = GetParam();
    AmplifierHarness harness("indication=" + std::to_string(size));
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    // Division rounded up: with pieces of 20 bytes, a frame of 68 takes (68 + 19) / 20 = 4.
    const auto pieces = [size](std::size_t frame) { return (frame + size - 1) / size; };
    // Each frame is rounded up by itself, which shows that no piece holds parts of two frames.
    // With 20 bytes the sum is 1 + 4 + 588 = 593, while the 11825 bytes cut as one run would need
    // only 592.
    EXPECT_EQ(harness.indications.size(), pieces(12) + pieces(68) + pieces(11745));
    for (const auto &indication : harness.indications)
        EXPECT_LE(indication.size(), size);
    EXPECT_EQ(names(harness.takeReplies()),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, IndicationSizeTest, ::testing::Values(20u, 185u, 512u));

} // namespace
} // namespace simulated::testing
