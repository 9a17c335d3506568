/*
 * Pins the wire format in both directions: messages built from the store must match exact bytes,
 * and received bytes must come out as values on topics. Short frames start with ee going out and
 * ef coming in, long ones with fa and a separate checksum for the head. Bytes of an unfinished
 * frame stay buffered in MessageCenter between calls, so the receive tests check bufferedSize()
 * along with the topic values. Outgoing frames are recorded by the fixture's link, and sending
 * fails once that link is gone.
 */
#include "core_test_support.h"
#include "frame_builder.h"

#include "quorin/core/protocol/message/master_volume_message.h"
#include "quorin/core/protocol/message/reply_message.h"
#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/protocol/message2/import_message.h"

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

using MessageCenterTest = CoreTest;

TEST(Frame, ChecksumIsTheByteSumModulo256)
{
    EXPECT_EQ(Message::checksum(hex("ff 02")), 0x01);
    EXPECT_EQ(Message::checksum(Bytes{}), 0x00);
    EXPECT_EQ(Message::checksum(hex("10 20 30")), 0x60);
}

TEST_F(MessageCenterTest, OutgoingShortAndLongFramesAreBuiltByteForByte)
{
    store.masterVolume = -3;
    // The payload is the single byte fd, which is -3 as a signed byte. The checksum sums the
    // payload only, so it is fd too; adding code 07 and length 01 would give 05.
    EXPECT_EQ(MasterVolumeMessage().data(), hex("ee 07 01 fd fd"));
    EXPECT_EQ(MasterVolumeMessage().length(), 5U);

    const ImportMessage slice(6);
    const Bytes frame = slice.data();
    EXPECT_EQ(frame, longFrame(slice.payload()));
    // The declared body length leaves out the four head bytes: 216 - 4 = 212.
    EXPECT_EQ(slice.length(), 216U);
    EXPECT_EQ(MessageV2::parseBodyLength(frame), 212U);
    EXPECT_EQ(MessageV2::parseCode(frame), 2);
}

TEST_F(MessageCenterTest, ShortFrameSplitAcrossNotificationsWaitsUntilComplete)
{
    // A short frame is start, code, length, payload and checksum: 3 + 3 + 1 = 7 bytes, so these
    // four must wait.
    receive(hex("ef f6 03 00"));
    EXPECT_TRUE(topics.values(bus::topicAuthenticate).empty());
    EXPECT_EQ(MessageCenter::bufferedSize(), 4U);

    receive(hex("00 00 00"));
    // Status 0 in the first payload byte is published as 1, status 1 as 0 and status 2 as -1.
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
    EXPECT_TRUE(logged("LEN: 7"));
    EXPECT_TRUE(logged("DATA: ReplyMessage(eff60300000000)"));
}

TEST_F(MessageCenterTest, DecodedReplyKeepsItsFrameAndPayload)
{
    // The trailing ef belongs to whatever follows, so it must not be counted as consumed.
    const Decoded decoded = parseFrom(hex("ef f6 03 00 00 00 00 ef"));
    ASSERT_NE(decoded.message, nullptr);
    EXPECT_STREQ(decoded.message->name(), "ReplyMessage");
    EXPECT_EQ(decoded.message->payload(), hex("00 00 00"));
    EXPECT_EQ(decoded.message->data(), hex("ef f6 03 00 00 00 00"));
    EXPECT_EQ(decoded.consumed, 7U);
}

TEST_F(MessageCenterTest, FrameFollowedByHalfALongFrameKeepsTheHalf)
{
    const Bytes ack = longFrame({0x01, 0x00});
    Bytes notification = hex("ef f6 03 01 00 00 01");
    // These four bytes are the whole long head, fa 00 03 fd, so the length is known while the
    // three body bytes are still missing.
    notification.insert(notification.end(), ack.begin(), ack.begin() + 4);

    receive(notification);
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{0});
    EXPECT_EQ(MessageCenter::bufferedSize(), 4U);

    receive(Bytes(ack.begin() + 4, ack.end()));
    EXPECT_EQ(topics.values(bus::topicImport), std::vector<int>{1});
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
}

struct ResyncCase {
    const char *name;
    Bytes before; // bytes that can never decode
    const char *logLine;
};

class MessageCenterResync : public CoreTest, public ::testing::WithParamInterface<ResyncCase> {};

// The reply behind the bad bytes has status 2. Comparing with exactly {-1} shows that it was
// decoded and that the dropped bytes published nothing on this topic, even where they look like a
// reply with status 0.
TEST_P(MessageCenterResync, BadBytesAreDroppedAndTheNextFrameIsDecoded)
{
    Bytes stream = GetParam().before;
    const Bytes reply = hex("ef f6 03 02 00 00 02");
    stream.insert(stream.end(), reply.begin(), reply.end());

    receive(stream);

    EXPECT_EQ(topics.values(broadcast_receiver::topicAuthenticate), std::vector<int>{-1});
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
    if (GetParam().logLine[0] != '\0') {
        EXPECT_TRUE(logged(GetParam().logLine)) << GetParam().name;
    }
}

// The frames are right up to the check they aim at: 01 + 02 = 03 is correct for the device info,
// so its size of 2 is what fails, and fa + 00 + 01 = fb is correct for the head that declares a
// body of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageCenterResync,
    ::testing::Values(
        ResyncCase{"garbage", hex("55 01 02"), "skipped 3 bytes before a frame start"},
        ResyncCase{"short checksum", hex("ef f6 03 00 00 00 01"), "checksum error: 0"},
        ResyncCase{"short unknown code", hex("ef 42 01 05 05"), "unknown frame code: 66"},
        ResyncCase{"reply without status", hex("ef f6 00 00"),
                   "ReplyMessage payload too short: 0 < 1"},
        ResyncCase{"device info too short", hex("ef 09 02 01 02 03"),
                   "DeviceMessage payload too short: 2 < 29"},
        ResyncCase{"long head checksum", hex("fa 00 03 00 01 00 01"), "v2: head checksum !="},
        ResyncCase{"long payload checksum", hex("fa 00 03 fd 01 00 02"),
                   "v2: payload checksum  != "},
        ResyncCase{"long unknown code", hex("fa 00 03 fd 07 00 07"), "v2: unknown frame code: 7"},
        ResyncCase{"long body too short", hex("fa 00 01 fb 00"), "v2: body length 1 too short"}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(MessageCenterTest, PayloadChecksumMismatchLogsBothChecksums)
{
    receive(hex("fa 00 03 fd 01 00 02"));
    EXPECT_TRUE(logged("v2: payload checksum  != "));
    EXPECT_TRUE(logged("1 != 2"));
    EXPECT_TRUE(topics.values(broadcast_receiver::topicImport).empty());
}

TEST_F(MessageCenterTest, ShortFrameIsConsumedByItsOwnLengthByte)
{
    // A reply with a 4-byte payload instead of 3 is still one frame of 8
    // bytes; the frame behind it must decode.
    receive(hex("ef f6 04 00 00 00 00 00  ef f6 03 01 00 00 01"));
    EXPECT_EQ(topics.values(broadcast_receiver::topicAuthenticate), (std::vector<int>{1, 0}));
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
}

TEST_F(MessageCenterTest, GarbageWithoutStartByteIsDiscardedWithTheBuffer)
{
    receive(hex("55 aa 00 01"));
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
    receive(hex("ef f6 03 00 00 00 00"));
    EXPECT_EQ(topics.values(broadcast_receiver::topicAuthenticate), std::vector<int>{1});
}

TEST_F(MessageCenterTest, SendingWithoutTransportFailsAndInvalidMessagesAreRefused)
{
    EXPECT_TRUE(MessageCenter::sendMessage(VolumeMessage(0)));
    EXPECT_FALSE(VolumeMessage(12).send());
    EXPECT_FALSE(ImportMessage(8).send());
    EXPECT_EQ(link->frames.size(), 1U);

    // Communicator::instance() becomes null with the link, and both ways of sending must then
    // return false.
    link.reset();
    EXPECT_EQ(Communicator::instance(), nullptr);
    EXPECT_FALSE(VolumeMessage(0).send());
    EXPECT_FALSE(Communicator::send(hex("ee 01 01 00 00")));
}

TEST_F(MessageCenterTest, LongFramesAreShortenedInLogLines)
{
    const ImportMessage slice(0);
    const std::string line = slice.describe();
    // rfind with position 0 matches only at the start of the line. The body length 077b is 1915,
    // and with the 4 head bytes the frame has 1919.
    EXPECT_EQ(line.rfind("ImportMessage(fa077b", 0), 0U) << line;
    EXPECT_NE(line.find("... (1919 bytes))"), std::string::npos) << line;
    EXPECT_LT(line.size(), 200U);
}

TEST_F(MessageCenterTest, ReceivedBytesReachTheMessageCenterThroughTheTransport)
{
    link->receiveData(hex("ef f6 03 00 00 00 00"));
    EXPECT_EQ(topics.values(broadcast_receiver::topicAuthenticate), std::vector<int>{1});
}

} // namespace
} // namespace quorin::testing
