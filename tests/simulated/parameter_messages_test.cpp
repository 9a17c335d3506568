// Every parameter message, built by the app's own classes from the app's
// store, must leave the amplifier in the state the app believes it is in.

#include "amplifier_test_support.h"

#include "quorin/core/protocol/message/bass_message.h"
#include "quorin/core/protocol/message/cross_over_message.h"
#include "quorin/core/protocol/message/delay_message.h"
#include "quorin/core/protocol/message/effect_message.h"
#include "quorin/core/protocol/message/equalizer_frequency_message.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/protocol/message/equalizer_q_value_message.h"
#include "quorin/core/protocol/message/frequency_mix_message.h"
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
#include "quorin/core/protocol/message2/load_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace simulated::testing {
namespace {

using MessagePtr = std::unique_ptr<quorin::Message>;

// One edit together with the message that reports it. The message classes are given at most
// indices and take the values from the process-wide store, so change has to edit the store before
// it builds the message.
struct ParameterCase {
    const char *name;
    // Changes the app's store as a setter would and returns the message it sends.
    std::function<MessagePtr(quorin::DataCenter &)> change;
};

void PrintTo(const ParameterCase &value, std::ostream *out)
{
    *out << value.name;
}

// Brings both sides to the same starting point: the store is reset, its mask is set to the
// amplifier's, and the amplifier is logged in. Any difference found later then comes from the
// message under test.
class ParameterMessageTest : public ::testing::TestWithParam<ParameterCase> {
protected:
    ParameterMessageTest()
        : store(freshAppStore())
    {
        store.modeMask = 1; // the amplifier's factory mode mask
        harness.login();
    }

    quorin::DataCenter &store;
    AmplifierHarness harness;
};

// The whole state is compared, not just the edited field. A message that is ignored fails the
// test, and so does one that writes to the wrong output or disturbs a neighbouring value.
TEST_P(ParameterMessageTest, AmplifierEndsWhereTheAppStoreIs)
{
    const MessagePtr message = GetParam().change(store);
    harness.send(*message);
    EXPECT_EQ(firstDifference(store, appView(harness.amplifier)), "");
    EXPECT_TRUE(harness.indications.empty()) << "parameter messages get no reply";
}

// The message type is named by the caller and the arguments are deduced. The result converts to a
// pointer to the base class, so every case can return the same type.
template<typename Message, typename... Arguments>
MessagePtr make(Arguments... arguments)
{
    return std::make_unique<Message>(arguments...);
}

// Each case runs with its own fixture, so edits do not add up from one to the next. The names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ParameterMessageTest,
    ::testing::Values(ParameterCase{"Volume",
                                    [](auto &s) {
                                        // A whole number of quarter dB, -2000 / 25 = -80. The
                                        // store is compared without rounding here, so a value such
                                        // as -2010 would be reported as a difference.
                                        s.activeMode.volumes[3] = -2000;
                                        return make<quorin::VolumeMessage>(3);
                                    }},
                      ParameterCase{"Delay",
                                    [](auto &s) {
                                        s.activeMode.delays[5] = 999;
                                        return make<quorin::DelayMessage>(5);
                                    }},
                      ParameterCase{"Phase",
                                    [](auto &s) {
                                        s.activeMode.phases[11] = 1;
                                        return make<quorin::PhaseMessage>(11);
                                    }},
                      ParameterCase{"Mute",
                                    [](auto &s) {
                                        s.mutes[11] = 1;
                                        return make<quorin::MuteMessage>(11);
                                    }},
                      ParameterCase{"Source",
                                    [](auto &s) {
                                        s.source = 7;
                                        return make<quorin::SourceMessage>();
                                    }},
                      ParameterCase{"MasterVolume",
                                    [](auto &s) {
                                        s.masterVolume = -30;
                                        return make<quorin::MasterVolumeMessage>();
                                    }},
                      ParameterCase{"Bass",
                                    [](auto &s) {
                                        // The message takes no index, so all four values have to
                                        // arrive with it. They differ from each other, which would
                                        // show up two that were swapped.
                                        s.activeMode.bass = {1, 3, 55, 100};
                                        return make<quorin::BassMessage>();
                                    }},
                      ParameterCase{"MixHighLevelWithPhase",
                                    [](auto &s) {
                                        // Level and phase are both changed but only one message is
                                        // sent, so the message for a single cell of the mix must
                                        // carry the phase of its input too.
                                        s.highMixValues[9][2] = 35;
                                        s.highMixInputs[9].phase = 1;
                                        return make<quorin::MixMessage>(quorin::MIX_HIGH, 9, 2);
                                    }},
                      ParameterCase{"MixLowLevelCleared",
                                    [](auto &s) {
                                        s.lowMixValues[3][11] = 0;
                                        return make<quorin::MixMessage>(quorin::MIX_LOW, 3, 11);
                                    }},
                      ParameterCase{"MixDigital",
                                    [](auto &s) {
                                        s.digitMixValues[1][0] = 100;
                                        return make<quorin::MixMessage>(quorin::MIX_DIGITAL, 1, 0);
                                    }},
                      ParameterCase{"Noise",
                                    [](auto &s) {
                                        // One message has to bring the settings of all three gates
                                        // and the slave flag. The gates differ in threshold and
                                        // time, so a mix-up between them is noticed.
                                        s.noises = {quorin::NoiseModel{1, -65, 10},
                                                    quorin::NoiseModel{0, -70, 5},
                                                    quorin::NoiseModel{1, -90, 20}};
                                        s.noiseSlave = true;
                                        return make<quorin::NoiseMessage>();
                                    }},
                      ParameterCase{"FrequencyMix",
                                    [](auto &s) {
                                        s.frequencyMixs = {1, 30, 100};
                                        return make<quorin::FrequencyMixMessage>();
                                    }},
                      ParameterCase{"CrossOver",
                                    [](auto &s) {
                                        // The order is high-pass frequency and slope, then
                                        // low-pass frequency and slope. Here the high-pass has a
                                        // slope of -12 and the low-pass a slope of 0.
                                        s.activeMode.crossOvers[6] = {80, -12, 20000, 0};
                                        return make<quorin::CrossOverMessage>(6);
                                    }},
                      ParameterCase{"CrossOverBothFilters",
                                    [](auto &s) {
                                        // Both slopes are set in this case. 65535 is the largest
                                        // unsigned 16-bit number, so reading it as a signed one
                                        // would give -1 and fail the comparison.
                                        s.activeMode.crossOvers[0] = {65535, -24, 1, -6};
                                        return make<quorin::CrossOverMessage>(0);
                                    }},
                      ParameterCase{"EqualizerGain",
                                    [](auto &s) {
                                        // The gains rise from band to band, so each is different:
                                        // band 0 gets -1800, band 1 gets -1675 and band 35 gets
                                        // 1775. All are multiples of 25, so the amplifier's
                                        // rounding leaves them unchanged.
                                        auto &bands = s.activeMode.equalizers[4];
                                        for (int band = 0; band < quorin::bandCount; ++band)
                                            bands[band].gain = (band - 18) * 100 + (band % 4) * 25;
                                        // The active flags are not sent by a message of their own
                                        // here, so they have to travel with the gains. The Q and
                                        // frequency cases below ask the same of their messages.
                                        bands[0].active = 1;
                                        bands[35].active = 1;
                                        return make<quorin::EqualizerGainMessage>(4);
                                    }},
                      ParameterCase{"EqualizerQ",
                                    [](auto &s) {
                                        auto &bands = s.activeMode.equalizers[0];
                                        // Runs from 5 for band 0 to 250 for band 35, a different
                                        // value for each band and still within an unsigned byte.
                                        for (int band = 0; band < quorin::bandCount; ++band)
                                            bands[band].qValue = 5 + band * 7;
                                        bands[17].active = 1;
                                        return make<quorin::EqualizerQValueMessage>(0);
                                    }},
                      ParameterCase{"EqualizerFrequency",
                                    [](auto &s) {
                                        auto &bands = s.activeMode.equalizers[11];
                                        // Band 35 gets 20 + 35 * 1811 = 63405. From band 19 on the
                                        // values are above 32767, so they survive only if they are
                                        // handled as unsigned 16-bit numbers.
                                        for (int band = 0; band < quorin::bandCount; ++band)
                                            bands[band].frequency = 20 + band * 1811;
                                        for (auto &band : bands)
                                            band.active = 1;
                                        return make<quorin::EqualizerFrequencyMessage>(11);
                                    }}),
    [](const auto &info) { return info.param.name; });

// Volumes and gains travel in different units: the volume byte is already
// in quarter dB (the app truncates), the gains in hundredths of a dB, which
// the amplifier rounds to the nearest quarter.
struct Precision {
    // One input and the two results expected from it, the results counted in quarters of a dB, as
    // the amplifier holds them.
    std::int64_t hundredths;
    int volumeQuarters;
    int gainQuarters;
};

void PrintTo(const Precision &value, std::ostream *out)
{
    *out << value.hundredths << " hundredths";
}

class QuarterDbTest : public ::testing::TestWithParam<Precision> {};

// The same number is sent once as a volume and once as a gain. The working mode is read directly,
// without the conversion back to hundredths, so the check sees the stored quarters themselves.
TEST_P(QuarterDbTest, VolumeAndGainLandOnTheirQuarterDb)
{
    quorin::DataCenter &store = freshAppStore();
    AmplifierHarness harness;
    harness.login();
    store.activeMode.volumes[2] = GetParam().hundredths;
    store.activeMode.equalizers[2][7].gain = GetParam().hundredths;
    harness.send(quorin::VolumeMessage(2));
    harness.send(quorin::EqualizerGainMessage(2));
    EXPECT_EQ(harness.amplifier.workingMode().volumes[2], GetParam().volumeQuarters);
    EXPECT_EQ(harness.amplifier.workingMode().bands[2][7].gain, GetParam().gainQuarters);
}

// -313 is -12.52 quarters: cut off towards zero it is -12, rounded it is -13. 312 is 12.48 and
// gives 12 either way. 24 is 0.96, so the volume becomes 0 and the gain 1, while -12 gives 0 for
// both. Pairs with opposite signs show that both rules treat negative values like positive ones.
INSTANTIATE_TEST_SUITE_P(Units, QuarterDbTest,
                         ::testing::Values(Precision{-313, -12, -13}, Precision{313, 12, 13},
                                           Precision{312, 12, 12}, Precision{-312, -12, -12},
                                           Precision{-2000, -80, -80}, Precision{2000, 80, 80},
                                           Precision{24, 0, 1}, Precision{-12, 0, 0}));

// Starts like the parameter tests, with matching masks and a finished login, but leaves each test
// free to send a sequence of commands and compare after any step.
class ModeCommandTest : public ::testing::Test {
protected:
    ModeCommandTest()
        : store(freshAppStore())
    {
        store.modeMask = 1;
        harness.login();
    }

    quorin::DataCenter &store;
    AmplifierHarness harness;
};

TEST_F(ModeCommandTest, SaveStoresTheWorkingModeAndEffectLoadsIt)
{
    store.activeMode.volumes[0] = -400;
    // The order is active, gain, frequency, Q. Gain, frequency and Q each have their own message,
    // so three are needed below to bring this band across.
    store.activeMode.equalizers[1][3] = {1, 250, 440, 33};
    harness.send(quorin::VolumeMessage(0));
    harness.send(quorin::EqualizerGainMessage(1));
    harness.send(quorin::EqualizerFrequencyMessage(1));
    harness.send(quorin::EqualizerQValueMessage(1));
    // The app's side of the save is done by hand: the working mode is copied to mode 2 and bit 2
    // is added to the mask, 1 | 4 = 5. The amplifier has to reach the same mask from the save
    // command alone.
    store.saveModeTo(2);
    store.modeMask |= 1 << 2;
    harness.send(quorin::SaveMessage(2));
    EXPECT_EQ(firstDifference(store, appView(harness.amplifier)), "");

    // Unsaved edits are discarded when a mode is loaded.
    store.activeMode.volumes[0] = 0;
    // The edit reaches the amplifier's working mode but is not saved. Mode 2 must still hold the
    // -400 stored earlier.
    harness.send(quorin::VolumeMessage(0));
    store.selectMode(0);
    harness.send(quorin::EffectMessage());
    EXPECT_EQ(firstDifference(store, appView(harness.amplifier)), "");
    // Going to mode 0 first and then back makes the amplifier load mode 2 from what it stored, not
    // from what it was working with.
    store.selectMode(2);
    harness.send(quorin::EffectMessage());
    EXPECT_EQ(harness.amplifier.currentMode(), 2);
    // The saved -400 hundredths are -400 / 25 = -16 quarters. The unsaved edit would have shown as
    // 0.
    EXPECT_EQ(harness.amplifier.workingMode().volumes[0], -16);
    EXPECT_EQ(firstDifference(store, appView(harness.amplifier)), "");
    EXPECT_TRUE(harness.indications.empty());
}

// Changes one thing of each kind before the reset: a stored mode, the source, a mute, a mix level
// and the password. What the reset restores can then be told from what it keeps.
TEST_F(ModeCommandTest, ResetRestoresFactoryDefaultsKeepsMaskAndPasswordAndResendsTheImage)
{
    store.activeMode.delays[1] = 500;
    harness.send(quorin::DelayMessage(1));
    // Puts the changed delay into stored mode 3 and adds bit 3 to the mask, so the reset has a
    // stored mode to restore and not just the working one.
    harness.send(quorin::SaveMessage(3));
    store.selectMode(0);
    harness.send(quorin::EffectMessage());
    store.source = 3;
    harness.send(quorin::SourceMessage());
    store.mutes[4] = 1;
    harness.send(quorin::MuteMessage(4));
    store.highMixValues[0][0] = 10;
    harness.send(quorin::MixMessage(quorin::MIX_HIGH, 0, 0));
    harness.send(quorin::PasswordMessage(654321));
    // Bits 0 and 3 are set. This is checked before the reset, since a mask still at its factory
    // value could not show that the reset keeps it.
    ASSERT_EQ(harness.amplifier.modeMask(), 0b1001);

    harness.send(quorin::ResetMessage());
    const auto replies = harness.takeReplies();
    // The reset is answered by the image alone, without the init and device replies that come
    // before it at login. The ASSERT also protects the access to the first reply.
    ASSERT_EQ(names(replies), std::vector<std::string>{"LoadMessage"});
    const quorin::Bytes &frame = replies[0].frame;
    quorin::DataCenter sent;
    // The payload lies between the first four bytes and the checksum at the end. It is decoded
    // into a store of its own, so what is compared is what was sent, not what the app's store
    // still holds from the edits above.
    ASSERT_TRUE(
        quorin::decodeParameterImage(quorin::ByteView(frame).subspan(4, frame.size() - 5), sent));
    // Decoding the image does not supply the working mode, so it is taken from the amplifier
    // itself; otherwise the comparison would not test it.
    sent.activeMode = toAppMode(harness.amplifier.workingMode());

    // A new store holds the app's defaults, and only the mask differs from them. Mode 3 must
    // therefore be back at its defaults, without the delay of 500, although its bit in the mask is
    // still set.
    quorin::DataCenter expected;
    expected.modeMask = 0b1001;
    EXPECT_EQ(firstDifference(expected, sent), "");
    EXPECT_EQ(harness.amplifier.password(), 654321u);
}

} // namespace
} // namespace simulated::testing
