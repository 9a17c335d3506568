/*
 * Pins the bytes of the messages sent to the device. Each table case first fills the store, then
 * builds a message, compares its frame with a hex string and sends it through the test link. The
 * frames share one layout: 0xEE, a code, the payload length, the payload and a checksum, which is
 * the low byte of the payload's sum. Separate tests cover the long equalizer frames, the clock in
 * the init message and the masking of passwords in the log.
 */
#include "core_test_support.h"

#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/core/protocol/message/bass_message.h"
#include "quorin/core/protocol/message/cross_over_message.h"
#include "quorin/core/protocol/message/delay_message.h"
#include "quorin/core/protocol/message/effect_message.h"
#include "quorin/core/protocol/message/equalizer_frequency_message.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/protocol/message/equalizer_q_value_message.h"
#include "quorin/core/protocol/message/frequency_mix_message.h"
#include "quorin/core/protocol/message/init_message.h"
#include "quorin/core/protocol/message/master_volume_message.h"
#include "quorin/core/protocol/message/mix_message.h"
#include "quorin/core/protocol/message/mute_message.h"
#include "quorin/core/protocol/message/noise_message.h"
#include "quorin/core/protocol/message/password_message.h"
#include "quorin/core/protocol/message/phase_message.h"
#include "quorin/core/protocol/message/reset_message.h"
#include "quorin/core/protocol/message/save_message.h"
#include "quorin/core/protocol/message/source_message.h"
#include "quorin/core/protocol/message/volume_message.h"

#include <functional>

namespace quorin::testing {
namespace {

struct FrameCase {
    const char *name;
    std::function<void(DataCenter &)> setUp;
    // A factory rather than a finished message, because the message must be built after setUp has
    // filled the test's store.
    std::function<std::unique_ptr<Message>()> make;
    const char *frame; // expected frame, hex
};

template<typename T, typename... Args>
std::function<std::unique_ptr<Message>()> make(Args... args)
{
    // Captures by copy: the lambda runs long after make has returned, so references to args would
    // dangle.
    return [=] { return std::make_unique<T>(args...); };
}

void nothing(DataCenter &) {}

class MessageCatalogue : public CoreTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(MessageCatalogue, BuildsTheExactFrameAndSendsIt)
{
    GetParam().setUp(store);
    const auto message = GetParam().make();
    const Bytes expected = hex(GetParam().frame);

    // Compared as hex text so that a mismatch prints readable bytes.
    EXPECT_EQ(engine::toHex(message->data()), engine::toHex(expected));
    EXPECT_EQ(message->length(), expected.size());
    // The four other bytes are the start byte, code, length and checksum.
    EXPECT_EQ(message->payloadLength(), expected.size() - 4);
    ASSERT_TRUE(message->send());
    ASSERT_EQ(link->frames.size(), 1U);
    EXPECT_EQ(link->frames[0], expected);
}

// Output volumes are stored in hundredths of a decibel and sent as signed quarter decibels: -2000
// / 25 = -80, or 0xb0. Likewise -313 / 25 = -12.52 is cut to -12, or 0xf4, where rounding down
// would give 0xf3. Volume, delay and phase add the channel to the code, as in 0x11 + 3 = 0x14,
// while mute and crossover carry it as the first payload byte. Multi-byte numbers go high byte
// first.
const FrameCase frameCases[] = {
    {"effect", [](DataCenter &s) { s.effect = 4; }, make<EffectMessage>(), "ee 01 01 04 04"},
    {"mute_channel_11", [](DataCenter &s) { s.mutes[11] = 1; }, make<MuteMessage>(11),
     "ee 03 02 0b 01 0c"},
    {"source", [](DataCenter &s) { s.source = 7; }, make<SourceMessage>(), "ee 05 01 07 07"},
    {"master_volume", [](DataCenter &s) { s.masterVolume = -3; }, make<MasterVolumeMessage>(),
     "ee 07 01 fd fd"},
    {"bass",
     [](DataCenter &s) {
         s.activeMode.bass = {1, 3, 100, 55};
     },
     make<BassMessage>(), "ee 0a 04 01 03 64 37 9f"},
    {"mix_low_with_phase",
     [](DataCenter &s) {
         s.lowMixValues[2][10] = 10;
         // The phase belongs to the input but travels in the top bit of the cell's value: 10 |
         // 0x80 = 0x8a.
         s.lowMixInputs[2].phase = 1;
     },
     make<MixMessage>(MIX_LOW, 2, 10), "ee 0d 04 01 02 0a 8a 97"},
    {"noise",
     [](DataCenter &s) {
         // The first payload byte, 0x85, packs the three leading flags 1, 0, 1 together with the
         // slave setting. Each entry's other two numbers follow as bytes, so -65 becomes 0xbf.
         s.noises = {NoiseModel{1, -65, 10}, NoiseModel{0, -70, 5}, NoiseModel{1, -90, 20}};
         s.noiseSlave = true;
     },
     make<NoiseMessage>(), "ee 0e 07 85 bf 0a ba 05 a6 14 c7"},
    {"reset", nothing, make<ResetMessage>(), "ee 0f 01 00 00"},
    {"volume_channel_3", [](DataCenter &s) { s.activeMode.volumes[3] = -2000; },
     make<VolumeMessage>(3), "ee 14 01 b0 b0"},
    {"volume_truncates_toward_zero", [](DataCenter &s) { s.activeMode.volumes[0] = -313; },
     make<VolumeMessage>(0), "ee 11 01 f4 f4"},
    {"delay_channel_11", [](DataCenter &s) { s.activeMode.delays[11] = 1000; },
     make<DelayMessage>(11), "ee 2c 02 03 e8 eb"},
    {"phase_channel_1", [](DataCenter &s) { s.activeMode.phases[1] = 1; }, make<PhaseMessage>(1),
     "ee 32 01 01 01"},
    {"crossover_channel_6",
     [](DataCenter &s) {
         // The two frequencies take two bytes each and the slopes one signed byte: 80 is 00 50,
         // -12 is f4 and 20000 is 4e 20.
         s.activeMode.crossOvers[6] = {80, -12, 20000, 0};
     },
     make<CrossOverMessage>(6), "ee 51 07 06 00 50 f4 4e 20 00 b8"},
    {"authenticate", nothing, make<AuthenticateMessage>(123456u),
     "ee f0 09 06 00 01 e2 40 00 00 00 00 29"},
    {"password", nothing, make<PasswordMessage>(654321u), "ee f1 04 00 09 fb f1 f5"},
    {"frequency_mix",
     [](DataCenter &s) {
         s.frequencyMixs = {1, 30, 70};
     },
     make<FrequencyMixMessage>(), "ee f2 03 01 1e 46 65"},
    {"save_mode_5", nothing, make<SaveMessage>(5), "ee f3 01 05 05"},
    {"init", nothing, make<InitMessage>(LocalDateTime{2024, 3, 5, 14, 7, 9}),
     "ee f7 08 06 07 e8 03 05 0e 07 09 1b"},
};

INSTANTIATE_TEST_SUITE_P(Frames, MessageCatalogue, ::testing::ValuesIn(frameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The three equalizer messages carry all 36 bands of one output and the
// band mask of its current active flags.
TEST_F(CoreTest, EqualizerMessagesCarryTheWholeOutputAndItsBandMask)
{
    auto &bands = store.activeMode.equalizers[4];
    // Only these two bands are switched on; the exact masks below also rely on the other 34
    // starting inactive.
    bands[0].active = 1;
    bands[35].active = 1;
    bands[0].gain = -1250;
    bands[35].gain = 300;
    bands[2].qValue = 43;
    bands[1].frequency = 27;

    const Bytes gain = EqualizerGainMessage(4).data();
    // 3 header bytes, 36 bands of 2 bytes, 5 mask bytes and the checksum: 3 + 72 + 5 + 1 = 81.
    // Band n starts at 3 + 2 * n.
    ASSERT_EQ(gain.size(), 81U);
    EXPECT_EQ(gain[1], 65 + 4);
    EXPECT_EQ(engine::toHex(ByteView(gain).subspan(3, 2)), "fb1e");        // -1250
    EXPECT_EQ(engine::toHex(ByteView(gain).subspan(3 + 70, 2)), "012c");   // +300
    // The 36 flags sit in five bytes, high byte first. Band 35 is bit 3 of the first byte, 0x08,
    // and band 0 is bit 0 of the last.
    EXPECT_EQ(engine::toHex(ByteView(gain).subspan(75, 5)), "0800000001"); // bands 35 and 0

    const Bytes q = EqualizerQValueMessage(4).data();
    // Q values take one byte per band, so the frame is 3 + 36 + 5 + 1 = 45 bytes long and the mask
    // starts at 39.
    ASSERT_EQ(q.size(), 45U);
    EXPECT_EQ(q[1], 113 + 4);
    EXPECT_EQ(q[3 + 2], 43);
    EXPECT_EQ(q[3 + 15], 90);
    EXPECT_EQ(engine::toHex(ByteView(q).subspan(39, 5)), "0800000001");

    const Bytes frequency = EqualizerFrequencyMessage(4).data();
    ASSERT_EQ(frequency.size(), 81U);
    EXPECT_EQ(frequency[1], 129 + 4);
    EXPECT_EQ(engine::toHex(ByteView(frequency).subspan(3, 6)), "0014001b001f"); // 20, 27, 31
    EXPECT_EQ(engine::toHex(ByteView(frequency).subspan(3 + 70, 2)), "4e20");    // 20000
    // The sum runs over the 72 band bytes and 5 mask bytes, without the header.
    EXPECT_EQ(frequency.back(), Message::checksum(ByteView(frequency).subspan(3, 77)));
}

TEST_F(CoreTest, InitMessageTakesTheClockWhenBuilt)
{
    const LocalDateTime before = LocalDateTime::now();
    const Bytes payload = InitMessage().payload();
    ASSERT_EQ(payload.size(), 8U);
    EXPECT_EQ(payload[0], 6);
    // The year is sent high byte first, for example 7 * 256 + 232 = 2024. A lower bound is used
    // because the clock may pass into a new year between the two readings.
    EXPECT_GE(payload[1] * 256 + payload[2], before.year);
    EXPECT_GE(payload[3], 1);
    EXPECT_LE(payload[3], 12);
}

TEST_F(CoreTest, PasswordsNeverReachTheLogInTheClear)
{
    const AuthenticateMessage login(123456u);
    const PasswordMessage change(654321u);

    // The start byte, code and length stay readable. The stars cover the 9 payload bytes and the
    // checksum, two per byte, since the checksum is computed from the password.
    EXPECT_EQ(login.describe(), "AuthenticateMessage(eef009" + std::string(20, '*') + ")");
    EXPECT_EQ(change.describe(), "PasswordMessage(eef104" + std::string(10, '*') + ")");
    EXPECT_EQ(frameForLog(login.data()), "eef009" + std::string(20, '*'));
    EXPECT_EQ(frameForLog(change.data()), "eef104" + std::string(10, '*'));
    // Masking depends on the frame: this volume frame is logged in full.
    EXPECT_EQ(frameForLog(hex("ee 07 01 fd fd")), "ee0701fdfd");
}

} // namespace
} // namespace quorin::testing
