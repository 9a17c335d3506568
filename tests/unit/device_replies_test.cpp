/*
 * Feeds frames built by hand into the receive path and checks what reaches the store, the
 * authentication topic and the log. replyFrame() wraps a payload, deviceInformation() lays out an
 * identity payload on top of it, and receive() hands the bytes to MessageCenter. The effects are
 * checked right after receive() returns, without running any loop.
 */
#include "core_test_support.h"

#include <algorithm>

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

// A short frame from the amplifier around `payload`.
Bytes replyFrame(std::uint8_t code, const Bytes &payload)
{
    // The layout is 0xEF, code, payload length, payload, checksum of the payload alone: code 246
    // with {2, 0, 0} gives ef f6 03 02 00 00 02. The length is a single byte, so a payload may
    // hold at most 255.
    Bytes frame{0xEF, code, static_cast<std::uint8_t>(payload.size())};
    frame.resize(3 + payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 3);
    frame.push_back(Message::checksum(payload));
    return frame;
}

Bytes deviceInformation(const std::string &model, const std::string &firmware)
{
    // The model starts at offset 3 and the firmware at 13, which leaves the model 10 bytes. A
    // longer one would have its tail overwritten by the firmware, which is copied second.
    Bytes payload(64, 0);
    std::copy(model.begin(), model.end(), payload.begin() + 3);
    std::copy(firmware.begin(), firmware.end(), payload.begin() + 13);
    return replyFrame(9, payload);
}

struct StatusCase {
    std::uint8_t status;
    std::vector<int> published;
    const char *logLine;
};

// The cast is needed because a std::uint8_t is streamed as a character, not as a number.
void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << "status " << int(c.status);
}

class ReplyStatus : public CoreTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ReplyStatus, PublishesTheAuthenticationOutcome)
{
    receive(replyFrame(246, {GetParam().status, 0, 0}));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), GetParam().published);
    // A case with an empty logLine checks only the topic.
    if (GetParam().logLine[0] != '\0') {
        EXPECT_TRUE(logged(GetParam().logLine));
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ReplyStatus,
                         ::testing::Values(StatusCase{0, {1}, "密码正确"},
                                           StatusCase{1, {0}, "需要密码"},
                                           StatusCase{2, {-1}, "密码错误"}, StatusCase{3, {}, ""}));

TEST_F(CoreTest, WrongPasswordFrameFromTheWirePublishesMinusOne)
{
    // The frame is spelled out byte by byte, so this check does not depend on replyFrame() or
    // Message::checksum().
    receive(hex("ef f6 03 02 00 00 02"));
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{-1});
}

TEST_F(CoreTest, DeviceInformationStoresModelAndFirmwareWithTheirZeroBytes)
{
    receive(deviceInformation("AMP1234", "V1.2.3-20240501X"));

    // The explicit length keeps the three zero bytes that fill the 10-byte field after "AMP1234";
    // built from the literal alone, the string would end at the first zero.
    EXPECT_EQ(store.deviceModel, std::string("AMP1234\0\0\0", 10));
    EXPECT_EQ(store.firmwareVersion, "V1.2.3-20240501X");
    EXPECT_EQ(topics.values(bus::topicAuthenticate), std::vector<int>{1});
}

TEST_F(CoreTest, LatinOneBytesOfTheModelBecomeTheirCharacters)
{
    // 0xE9 is one byte in Latin-1 but two in UTF-8, C3 A9, so the four model bytes become the five
    // compared here.
    receive(deviceInformation("Caf\xE9", ""));
    EXPECT_EQ(store.deviceModel.substr(0, 5), "Caf\xC3\xA9");
}

TEST_F(CoreTest, ReplyAndDeviceInformationInOneNotificationPublishInFrameOrder)
{
    Bytes notification = replyFrame(246, {0, 0, 0});
    const Bytes identity = deviceInformation("X", "Y");
    notification.insert(notification.end(), identity.begin(), identity.end());

    receive(notification);

    // Status 0 publishes 1 and the device information publishes 1 again, so two entries show that
    // both frames were handled.
    EXPECT_EQ(topics.values(bus::topicAuthenticate), (std::vector<int>{1, 1}));
    EXPECT_EQ(store.deviceModel.front(), 'X');
}

TEST_F(CoreTest, ShortDeviceInformationChangesNothing)
{
    store.deviceModel = "before";
    // The 16 firmware bytes occupy offsets 13 to 28, so a payload of 28 bytes ends one byte too
    // early.
    receive(replyFrame(9, Bytes(28, 0x41)));
    EXPECT_EQ(store.deviceModel, "before");
    EXPECT_TRUE(topics.values(bus::topicAuthenticate).empty());
}

TEST_F(CoreTest, InitAcknowledgementIsConsumedWithoutEffect)
{
    receive(replyFrame(0, Bytes(8, 1)));
    // An empty buffer shows that the frame was taken out, not left waiting for more bytes.
    EXPECT_EQ(MessageCenter::bufferedSize(), 0U);
    EXPECT_TRUE(topics.events().empty());
    EXPECT_TRUE(logged("Message: InitMessage(ef0008010101010101010108)"));
}

} // namespace
} // namespace quorin::testing
