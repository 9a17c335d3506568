// Login, framing and refusals of the simulated amplifier, checked with the
// app's own message classes and decoders.

#include "amplifier_test_support.h"

#include "engine/log.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/core/protocol/message/init_message.h"
#include "quorin/core/protocol/message/source_message.h"

#include <gtest/gtest.h>

#include <functional>

namespace simulated::testing {
namespace {

// Builds a short frame by hand, so that tests can send codes and values outside the accepted
// ranges. The layout is start byte 0xEE, code, payload length, payload, then a checksum over the
// payload alone: rawFrame(5, {8}) begins EE 05 01 08. The length is a single byte, so the payload
// must not exceed 255 bytes.
quorin::Bytes rawFrame(std::uint8_t code, std::vector<std::uint8_t> payload)
{
    quorin::Bytes frame{0xEE, code, static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(quorin::Message::checksum(payload));
    return frame;
}

class AmplifierProtocolTest : public ::testing::Test {
protected:
    // Messages such as SourceMessage take their value from the shared app store, so settings left
    // by an earlier test would otherwise end up in this test's frames.
    AmplifierProtocolTest() { freshAppStore(); }

    // Looks for the text anywhere within a line, among the lines collected since the fixture was
    // built or logLines was last cleared.
    bool logged(const std::string &part) const
    {
        for (const auto &line : logLines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    // Must be declared before the sink. Members are destroyed in reverse order, so the sink, whose
    // callback appends here, goes first and cannot write to a dead vector.
    std::vector<std::string> logLines;
    engine::ScopedLogSink sink{[this](std::string_view line) { logLines.emplace_back(line); }};
};

TEST_F(AmplifierProtocolTest, InitWithoutPasswordAnswersAcknowledgementIdentityAndImage)
{
    AmplifierHarness harness("model=AMP-7,firmware=FW-2.5.1");
    // Without this call the write would be ignored, as WritesWithoutACentralAreIgnored shows.
    harness.amplifier.connected();
    const quorin::InitMessage init(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9});
    harness.send(init);

    const auto replies = harness.takeReplies();
    // The order matters as well as the set: acknowledgement first, then identity, then the full
    // image. With no password set, the init message alone completes the login.
    ASSERT_EQ(names(replies),
              (std::vector<std::string>{"InitMessage", "DeviceMessage", "LoadMessage"}));
    const quorin::Bytes initFrame = init.data();
    EXPECT_EQ(replies[0].frame[0], 0xEF);
    EXPECT_EQ(replies[0].frame[1], 0x00);
    // The acknowledgement echoes the payload of the request. Three head bytes (start, code,
    // length) and the closing checksum are cut from both sides, because the start bytes differ.
    EXPECT_EQ(quorin::Bytes(replies[0].frame.begin() + 3, replies[0].frame.end() - 1),
              quorin::Bytes(initFrame.begin() + 3, initFrame.end() - 1));

    const quorin::Bytes &identity = replies[1].frame;
    ASSERT_EQ(identity.size(), 68u);
    // The text fields have a fixed width and are padded with zeros: "AMP-7" fills 5 of 10 bytes,
    // "FW-2.5.1" 8 of 16. The explicit lengths are needed because a plain literal would end at its
    // first zero.
    EXPECT_EQ(std::string(identity.begin() + 6, identity.begin() + 16),
              std::string("AMP-7\0\0\0\0\0", 10));
    EXPECT_EQ(std::string(identity.begin() + 16, identity.begin() + 32),
              std::string("FW-2.5.1\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(replies[2].frame.size(), 11745u);
    EXPECT_TRUE(harness.amplifier.isLoggedIn());
}

// One password attempt: the number sent, the status byte the amplifier must answer with, and
// whether the session is open afterwards.
struct LoginCase {
    const char *name;
    std::uint32_t typed;
    std::uint8_t status;
    bool loggedIn;
};

void PrintTo(const LoginCase &value, std::ostream *out)
{
    *out << value.name;
}

class PasswordLoginTest : public AmplifierProtocolTest,
                          public ::testing::WithParamInterface<LoginCase> {};

TEST_P(PasswordLoginTest, AsksForThePasswordAndJudgesIt)
{
    AmplifierHarness harness("password=012345");
    harness.amplifier.connected();
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    auto replies = harness.takeReplies();
    ASSERT_EQ(names(replies), (std::vector<std::string>{"InitMessage", "ReplyMessage"}));
    // The first payload byte is the status: 1 asks for the password, 0 accepts it and 2 rejects
    // it. The other two payload bytes are zero, and the closing checksum then equals the status.
    EXPECT_EQ(replies[1].frame, (quorin::Bytes{0xEF, 0xF6, 0x03, 0x01, 0x00, 0x00, 0x01}));

    harness.send(quorin::AuthenticateMessage(GetParam().typed));
    replies = harness.takeReplies();
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies[0].name, "ReplyMessage");
    EXPECT_EQ(replies[0].frame,
              (quorin::Bytes{0xEF, 0xF6, 0x03, GetParam().status, 0x00, 0x00, GetParam().status}));
    // The image follows only an accepted password; after a wrong one the status reply stands
    // alone.
    const std::vector<std::string> expected =
        GetParam().loggedIn ? std::vector<std::string>{"ReplyMessage", "LoadMessage"}
                            : std::vector<std::string>{"ReplyMessage"};
    EXPECT_EQ(names(replies), expected);
    EXPECT_EQ(harness.amplifier.isLoggedIn(), GetParam().loggedIn);
    // A wrong password leaves the link up, so the central stays connected but not logged in.
    EXPECT_TRUE(harness.amplifier.isConnected());

    // Parameters are taken only after a successful login.
    freshAppStore().source = 4;
    harness.send(quorin::SourceMessage());
    // 0 is the source before the write, so a refused frame must leave it there. The log line is
    // tied to the same condition: present after a failed login, absent after a good one.
    EXPECT_EQ(harness.amplifier.globals().source, GetParam().loggedIn ? 4 : 0);
    EXPECT_EQ(logged("not logged in"), !GetParam().loggedIn);
}

// 12346 misses the password by one, and 0 stands for an empty entry. The case names double as test
// name suffixes, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Login, PasswordLoginTest,
                         ::testing::Values(LoginCase{"Right", 12345, 0, true},
                                           LoginCase{"Wrong", 12346, 2, false},
                                           LoginCase{"Empty", 0, 2, false}),
                         [](const auto &info) { return info.param.name; });

TEST_F(AmplifierProtocolTest, FactoryImageDecodesToTheAppDefaultsAndCarriesTheDeviceFacts)
{
    AmplifierHarness harness(
        "bands=31,allowances=36:36:30:30:24:12,features=bass+link,activation=2023-11-02");
    const quorin::DataCenter view = appView(harness.amplifier);

    // A default store matches the factory image once the mode mask is set to 1. firstDifference()
    // does not look at band total, allowances, feature flags or activation date, so those are
    // checked one by one below.
    quorin::DataCenter expected;
    expected.modeMask = 1;
    EXPECT_EQ(firstDifference(expected, view), "");
    EXPECT_EQ(view.eqTotal, 31);
    EXPECT_EQ(view.eqValidNumbers, (std::array<std::int64_t, 6>{36, 36, 30, 30, 24, 12}));
    EXPECT_FALSE(view.mixEnabled);
    EXPECT_TRUE(view.bassEnabled);
    EXPECT_TRUE(view.linkEnabled);
    ASSERT_TRUE(view.activationDate.has_value());
    EXPECT_EQ(*view.activationDate, (quorin::LocalDateTime{2023, 11, 2, 0, 0, 0}));
}

// How the bytes of one frame reach the amplifier.
struct Delivery {
    const char *name;
    // Turns one intact frame into the list of writes to make, which may split it, put junk before
    // it or join both into a single write.
    std::function<std::vector<quorin::Bytes>(const quorin::Bytes &frame)> pieces;
    const char *logs; // a log line that must appear, or empty
};

void PrintTo(const Delivery &value, std::ostream *out)
{
    *out << value.name;
}

class FrameDeliveryTest : public AmplifierProtocolTest,
                          public ::testing::WithParamInterface<Delivery> {};

TEST_P(FrameDeliveryTest, FrameIsAppliedOnce)
{
    AmplifierHarness harness;
    harness.login();
    // 6 differs from the starting source 0, so a frame lost in delivery is noticed.
    freshAppStore().source = 6;
    for (const auto &piece : GetParam().pieces(quorin::SourceMessage().data()))
        harness.amplifier.write(piece);
    EXPECT_EQ(harness.amplifier.globals().source, 6);
    // An empty text means that the log is not checked; it does not demand silence.
    if (*GetParam().logs != '\0') {
        EXPECT_TRUE(logged(GetParam().logs));
    }
    // The next frame is still understood.
    freshAppStore().source = 2;
    // Bytes left over from the first delivery would spoil this frame. The new value 2 proves that
    // it was really applied and that the 6 is not just still standing.
    harness.send(quorin::SourceMessage());
    EXPECT_EQ(harness.amplifier.globals().source, 2);
}

// Takes the head by value because that copy is extended and returned.
quorin::Bytes joined(quorin::Bytes head, const quorin::Bytes &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// AfterStrayStartByte is the subtle case. The false head claims one payload byte, so it takes the
// real frame's 0xEE as payload and 0x05 as checksum. After the mismatch the amplifier must search
// again inside those five bytes; dropping them would lose the start of the real frame.
INSTANTIATE_TEST_SUITE_P(
    Framing, FrameDeliveryTest,
    ::testing::Values(
        Delivery{"Whole", [](const auto &frame) { return std::vector<quorin::Bytes>{frame}; }, ""},
        Delivery{"ByteByByte",
                 [](const auto &frame) {
                     std::vector<quorin::Bytes> pieces;
                     for (const auto byte : frame)
                         pieces.push_back({byte});
                     return pieces;
                 },
                 ""},
        Delivery{"AfterGarbage",
                 [](const auto &frame) {
                     return std::vector<quorin::Bytes>{{0x55, 0x00, 0x13}, frame};
                 },
                 "dropped 3 bytes"},
        Delivery{"AfterStrayStartByte",
                 [](const auto &frame) {
                     // 0xEE 0x05 0x01 looks like the head of a source frame.
                     return std::vector<quorin::Bytes>{joined({0xEE, 0x05, 0x01}, frame)};
                 },
                 "checksum error"},
        Delivery{"AfterUnknownCode",
                 [](const auto &frame) {
                     // The claimed length makes this a five-byte frame, but only four bytes are
                     // given, so the fifth would be the start byte of the real frame. Skipping by
                     // that length would therefore lose it.
                     return std::vector<quorin::Bytes>{joined({0xEE, 0x02, 0x01, 0x00}, frame)};
                 },
                 "unknown code 2"},
        Delivery{"AfterBadChecksum",
                 [](const auto &frame) {
                     quorin::Bytes bad = frame;
                     // One flipped bit is enough for a mismatch. The damaged copy carries the same
                     // source as the good one, so only the log line shows that it was refused.
                     bad.back() ^= 0x01;
                     return std::vector<quorin::Bytes>{joined(bad, frame)};
                 },
                 "checksum error"},
        Delivery{"AfterBrokenLongFrameHead",
                 [](const auto &frame) {
                     // Read high byte first, as in ImportSlice8, the length 0x077C is 1916.
                     // Waiting for that many bytes would leave the real frame unapplied.
                     return std::vector<quorin::Bytes>{joined({0xFA, 0x07, 0x7C, 0x00}, frame)};
                 },
                 "long frame head"}),
    [](const auto &info) { return info.param.name; });

// A frame with correct framing and checksum but unacceptable content, so that the range checks are
// what refuses it.
struct Refused {
    const char *name;
    quorin::Bytes frame;
};

void PrintTo(const Refused &value, std::ostream *out)
{
    *out << value.name;
}

class OutOfRangeTest : public AmplifierProtocolTest,
                       public ::testing::WithParamInterface<Refused> {};

TEST_P(OutOfRangeTest, LeavesStateAloneAndLogs)
{
    AmplifierHarness harness;
    harness.login();
    const quorin::DataCenter before = appView(harness.amplifier);
    // Drops the lines logged during login; otherwise the check for a non-empty log could pass
    // without the refusal being logged.
    logLines.clear();
    harness.amplifier.write(GetParam().frame);
    EXPECT_EQ(firstDifference(before, appView(harness.amplifier)), "");
    EXPECT_FALSE(logLines.empty());
    // A refused frame gets no answer at all. login() has already emptied the list, so anything in
    // it would come from this write.
    EXPECT_TRUE(harness.indications.empty());
}

// Volume, delay and gains carry the output in the code itself, as a base of 17, 33 or 65 plus the
// index; mute, mix and crossover carry it in the payload. Crossover slopes are signed bytes: 0xF4
// is -12 and 0xF9 is -7. Each crossover case has one bad field, so the other values stay
// acceptable.
INSTANTIATE_TEST_SUITE_P(
    Indices, OutOfRangeTest,
    ::testing::Values(Refused{"VolumeOfOutput12", rawFrame(17 + 12, {0x05})},
                      Refused{"DelayOfOutput15", rawFrame(33 + 15, {0x00, 0x10})},
                      Refused{"GainsOfOutput12", rawFrame(65 + 12, quorin::Bytes(77, 0))},
                      Refused{"MuteOfOutput12", rawFrame(3, {12, 1})},
                      Refused{"MuteFlag2", rawFrame(3, {0, 2})},
                      Refused{"PhaseFlag2", rawFrame(49, {2})},
                      Refused{"EffectMode9", rawFrame(1, {9})},
                      Refused{"SaveMode6", rawFrame(243, {6})},
                      Refused{"ResetWithByte1", rawFrame(15, {1})},
                      Refused{"Source8", rawFrame(5, {8})},
                      Refused{"MixKind3", rawFrame(13, {3, 0, 0, 50})},
                      Refused{"LowLevelInput4", rawFrame(13, {1, 4, 0, 50})},
                      Refused{"DigitalInput2", rawFrame(13, {2, 2, 0, 50})},
                      Refused{"MixOutput12", rawFrame(13, {0, 0, 12, 50})},
                      Refused{"MixPercent101", rawFrame(13, {0, 0, 0, 101})},
                      Refused{"CrossoverOutput12",
                              rawFrame(81, {12, 0x00, 0x50, 0xF4, 0x4E, 0x20, 0x00})},
                      Refused{"CrossoverSlopeMinus7",
                              rawFrame(81, {0, 0x00, 0x50, 0xF9, 0x4E, 0x20, 0x00})},
                      Refused{"BassCode4", rawFrame(10, {1, 4, 50, 50})},
                      Refused{"NoiseUnknownFlag", rawFrame(14, {0x08, 0xBF, 10, 0xBF, 10, 0xBF, 10})},
                      Refused{"FrequencyMixFront101", rawFrame(242, {1, 101, 50})},
                      Refused{"BandMaskBit36",
                              [] {
                                  quorin::Bytes payload(41, 70);
                                  // The mask takes bytes 36 to 40, high byte first. Bit 4 of the
                                  // first one is bit 4 * 8 + 4 = 36, one past bits 0 to 35 of the
                                  // 36 bands.
                                  payload[36] = 0x10;
                                  return rawFrame(113, payload);
                              }()},
                      Refused{"GainBeyondASignedQuarterDbByte",
                              [] {
                                  // Gains are two bytes each, high byte first. A signed byte ends
                                  // at 127 quarter dB, or 3175 hundredths, so 3200 is the first
                                  // quarter step that no longer fits.
                                  quorin::Bytes payload(77, 0);
                                  payload[0] = 0x0C; // 3200 hundredths = 128 quarter dB
                                  payload[1] = 0x80;
                                  return rawFrame(65, payload);
                              }()},
                      Refused{"ImportSlice8",
                              [] {
                                  quorin::Bytes payload{2, 8};
                                  payload.resize(211, 0);
                                  // A long frame opens with 0xFA and has a two-byte length. 0x00D4
                                  // is 212, one more than the 211 payload bytes.
                                  quorin::Bytes frame{0xFA, 0x00, 0xD4, 0xCE};
                                  frame.insert(frame.end(), payload.begin(), payload.end());
                                  frame.push_back(quorin::Message::checksum(payload));
                                  return frame;
                              }()}),
    [](const auto &info) { return info.param.name; });

TEST_F(AmplifierProtocolTest, WritesWithoutACentralAreIgnored)
{
    AmplifierHarness harness;
    harness.send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    EXPECT_TRUE(harness.indications.empty());
    EXPECT_TRUE(logged("no central connected"));

    // A disconnection ends the session: a half frame is forgotten, and the
    // next central has to log in again.
    harness.login();
    const quorin::Bytes frame = quorin::SourceMessage().data();
    // Sends only the start byte and the code. The remaining bytes follow after the reconnection,
    // where they would complete a valid frame if the first two had been kept.
    harness.amplifier.write(quorin::ByteView(frame).first(2));
    harness.amplifier.disconnected();
    harness.amplifier.connected();
    EXPECT_FALSE(harness.amplifier.isLoggedIn());
    harness.amplifier.write(quorin::ByteView(frame).subspan(2));
    EXPECT_TRUE(harness.indications.empty());
}

} // namespace
} // namespace simulated::testing
