/*
 * Checks what one settings call leads to: the given number is converted and written to the store,
 * the matching notifier fires, and frames go out through the fixture's link. NotificationLog
 * listens to the notifier singletons and NotifierTest reads the codes of the recorded frames, so a
 * test can compare store, notifications and traffic after a single call. Calls with a bad index or
 * a non-number must leave all three alone. Further tests cover rules that span outputs, such as
 * the band allowance of a pair, the linked equalizer and mode selection. The last two need no
 * fixture and cover the listener list and the number conversions.
 */
#include "core_test_support.h"

#include "quorin/core/models/bass.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"

#include <cmath>
#include <functional>
#include <limits>

namespace quorin::testing {
namespace {

namespace bus = broadcast_receiver;

// Counts the notifications of every notifier and keeps their order.
class NotificationLog {
public:
    NotificationLog()
    {
        watch<Device>("Device");
        watch<Source>("Source");
        watch<Effect>("Effect");
        watch<Volume>("Volume");
        watch<Delay>("Delay");
        watch<Mute>("Mute");
        watch<Bass>("Bass");
        watch<Phase>("Phase");
        watch<Mix>("Mix");
        watch<Equalizer>("Equalizer");
        watch<CrossOver>("CrossOver");
        watch<Noise>("Noise");
        watch<FrequencyMix>("FrequencyMix");
    }
    // The listeners hold this and the notifiers are shared singletons, so a listener left behind
    // would write into a destroyed log at the next notification.
    ~NotificationLog()
    {
        for (auto &remove : _removers)
            remove();
    }

    std::vector<std::string> names;

private:
    template<typename T>
    void watch(const char *name)
    {
        const auto id = T::instance().addListener([this, name] { names.emplace_back(name); });
        // The closure fixes T and the id, which lets one vector undo subscriptions to thirteen
        // different types.
        _removers.push_back([id] { T::instance().removeListener(id); });
    }
    std::vector<std::function<void()>> _removers;
};

class NotifierTest : public CoreTest {
protected:
    // Returns the codes in sending order; byte 1 of a short frame is its code, after the start
    // byte.
    std::vector<int> sentCodes() const
    {
        std::vector<int> codes;
        for (const auto &frame : link->frames)
            codes.push_back(frame[1]);
        return codes;
    }

    // Being a member of the derived fixture, the log is built after CoreTest and destroyed before
    // it, so the listeners are gone when the base is destroyed.
    NotificationLog notifications;
};

// One setter call and its full effect: expected is the integer kept in the store, codes lists the
// frames in sending order and is empty for a silent call, and notifier is the single name that
// must be logged.
struct SetterCase {
    const char *name;
    std::function<void()> change;
    std::function<std::int64_t(const DataCenter &)> stored;
    std::int64_t expected;
    std::vector<int> codes;
    const char *notifier;
};

class Setters : public NotifierTest, public ::testing::WithParamInterface<SetterCase> {};

// Comparing with a one-element list makes a second notification fail: a setter given two outputs
// sends two frames but notifies once.
TEST_P(Setters, ConvertStoreNotifyOnceAndSendOneFramePerOutput)
{
    GetParam().change();
    EXPECT_EQ(GetParam().stored(store), GetParam().expected);
    EXPECT_EQ(sentCodes(), GetParam().codes);
    EXPECT_EQ(notifications.names, std::vector<std::string>{GetParam().notifier});
}

// Stored units differ by setting. Output volume keeps hundredths, so 3.149 becomes 314, cut off
// and not rounded; the master keeps whole dB, so -3.7 becomes -3; Q keeps tenths and does round,
// so 2.46 becomes 25. Output volume codes are a base of 17 plus the output, so output 11 sends 28.
const SetterCase setterCases[] = {
    {"volume_quarter_db",
     [] { Volume::setOutput(0, -0.25); },
     [](const DataCenter &s) { return s.activeMode.volumes[0]; },
     -25,
     {17},
     "Volume"},
    {"volume_truncates",
     [] { Volume::setOutput(11, 3.149); },
     [](const DataCenter &s) { return s.activeMode.volumes[11]; },
     314,
     {28},
     "Volume"},
    {"master_whole_db",
     [] { Volume::setMaster(-3.7); },
     [](const DataCenter &s) { return s.masterVolume; },
     -3,
     {7},
     "Volume"},
    {"delay_two_outputs",
     [] {
         // Delays are stored in hundredths too, and their codes start at 33: outputs 0 and 1 send
         // 33 and 34.
         Delay::set({0, 1}, 2.5);
     },
     [](const DataCenter &s) { return s.activeMode.delays[1]; },
     250,
     {33, 34},
     "Delay"},
    {"phase",
     [] {
         // Phase codes start at 49: 49 + 2 = 51 and 49 + 9 = 58.
         Phase::set({2, 9}, true);
     },
     [](const DataCenter &s) { return s.activeMode.phases[9]; },
     1,
     {51, 58},
     "Phase"},
    {"mute",
     [] { Mute::set({11}, true); },
     [](const DataCenter &s) { return s.mutes[11]; },
     1,
     {3},
     "Mute"},
    {"crossover_high_slope",
     [] {
         // The crossover code does not move with the output: 6 and 7 both send 81, as does output
         // 3 in the next case.
         CrossOver::setHighSlope({6, 7}, -12);
     },
     [](const DataCenter &s) { return s.activeMode.crossOvers[7].highSlope; },
     -12,
     {81, 81},
     "CrossOver"},
    {"crossover_low_frequency",
     [] { CrossOver::setLowFrequency({3}, 4500); },
     [](const DataCenter &s) { return s.activeMode.crossOvers[3].lowFrequency; },
     4500,
     {81},
     "CrossOver"},
    {"equalizer_frequency",
     [] {
         // Frequency codes start at 129, so output 4 sends 133. The next case passes false as the
         // last argument, which still stores and notifies but sends nothing.
         Equalizer::setFrequency({4, 5}, 9, 180);
     },
     [](const DataCenter &s) { return s.activeMode.equalizers[5][9].frequency; },
     180,
     {133, 134},
     "Equalizer"},
    {"equalizer_frequency_silent",
     [] { Equalizer::setFrequency({4}, 9, 180, false); },
     [](const DataCenter &s) { return s.activeMode.equalizers[4][9].frequency; },
     180,
     {},
     "Equalizer"},
    {"equalizer_q_rounded",
     [] { Equalizer::setQValue({0}, 3, 2.46); },
     [](const DataCenter &s) { return s.activeMode.equalizers[0][3].qValue; },
     25,
     {113},
     "Equalizer"},
    {"mix_percentage",
     [] { Mix::setPercentage(MIX_HIGH, 9, 11, 55); },
     [](const DataCenter &s) { return s.highMixValues[9][11]; },
     55,
     {13},
     "Mix"},
    {"mix_phase",
     [] { Mix::setPhase(MIX_DIGITAL, 1, true); },
     [](const DataCenter &s) { return s.digitMixInputs[1].phase; },
     1,
     {13},
     "Mix"},
    {"frequency_mix_front",
     [] { FrequencyMix::setFront(33.9); },
     [](const DataCenter &s) { return s.frequencyMixs[1]; },
     33,
     {242},
     "FrequencyMix"},
    {"frequency_mix_on",
     [] { FrequencyMix::turn(true); },
     [](const DataCenter &s) { return s.frequencyMixs[0]; },
     1,
     {242},
     "FrequencyMix"},
    {"bass_boost",
     [] { Bass::setBoost(45.6); },
     [](const DataCenter &s) { return s.activeMode.bass[2]; },
     45,
     {10},
     "Bass"},
    {"bass_centre",
     [] { Bass::setCenterFrequency(3); },
     [](const DataCenter &s) { return s.activeMode.bass[1]; },
     3,
     {10},
     "Bass"},
    {"noise_threshold",
     [] { Noise::setValue(1, -70.9); },
     [](const DataCenter &s) { return s.noises[1].value; },
     -70,
     {14},
     "Noise"},
    {"noise_slave",
     [] { Noise::setSlave(true); },
     [](const DataCenter &s) { return std::int64_t{s.noiseSlave}; },
     1,
     {14},
     "Noise"},
    {"source",
     [] { Source::set(3); },
     [](const DataCenter &s) { return s.source; },
     3,
     {5},
     "Source"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Setters, ::testing::ValuesIn(setterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotifierTest, QuarterDecibelVolumeGoesOutAsMinusOne)
{
    Volume::setOutput(0, -0.25);
    ASSERT_EQ(link->frames.size(), 1U);
    // Volume travels in quarter dB steps: -0.25 is stored as -25, and -25 / 25 = -1 goes out as
    // ff.
    EXPECT_EQ(engine::toHex(link->frames[0]), "ee1101ffff");
}

TEST_F(NotifierTest, MixPhaseGoesOutWithTheCellOfOutputZero)
{
    // With the cell at 0, the phase alone makes the last payload byte 80. The checksum is 02 + 01
    // + 00 + 80 = 83.
    store.digitMixValues[1][0] = 0;
    Mix::setPhase(MIX_DIGITAL, 1, true);
    ASSERT_EQ(link->frames.size(), 1U);
    EXPECT_EQ(engine::toHex(link->frames[0]), "ee0d040201008083");
}

struct RefusalCase {
    const char *name;
    std::function<void()> change;
};

class Refusals : public NotifierTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, OutOfRangeIndexOrNonNumberLeavesEverythingAsItWas)
{
    const DataCenter before = store;
    GetParam().change();
    EXPECT_EQ(store.activeMode, before.activeMode);
    EXPECT_EQ(store.modes, before.modes);
    EXPECT_EQ(store.mutes, before.mutes);
    EXPECT_EQ(store.noises, before.noises);
    EXPECT_EQ(store.highMixValues, before.highMixValues);
    EXPECT_EQ(store.lowMixInputs, before.lowMixInputs);
    EXPECT_EQ(store.modeMask, before.modeMask);
    EXPECT_EQ(store.effect, before.effect);
    EXPECT_TRUE(link->frames.empty());
    EXPECT_TRUE(notifications.names.empty());
    EXPECT_EQ(loggedCount(""), 1U) << "one line saying why";
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Output 12, band 36, gate 3 and mode 6 are one past the last valid index. The input range depends
// on the kind of mix: input 4 is refused for the low level, while the high level takes input 9 in
// the setter cases. NaN and infinity are refused because neither has an integer form to store.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"volume_channel_12", [] { Volume::setOutput(12, 1.0); }},
                      RefusalCase{"volume_nan", [] { Volume::setOutput(0, notANumber); }},
                      RefusalCase{"delay_one_bad_channel",
                                  [] {
                                      // Output 0 is valid and -1 is not: the whole list has to be
                                      // checked before the first write, or output 0 would be left
                                      // changed.
                                      Delay::set({0, -1}, 1.0);
                                  }},
                      RefusalCase{"mute_bad_channel",
                                  [] {
                                      Mute::set({3, 12}, true);
                                  }},
                      RefusalCase{"gain_band_36", [] { Equalizer::setGain({0}, 36, 1.0); }},
                      RefusalCase{"gain_infinite", [] { Equalizer::setGain({0}, 1, HUGE_VAL); }},
                      RefusalCase{"q_bad_channel",
                                  [] {
                                      Equalizer::setQValue({0, 12}, 1, 1.0);
                                  }},
                      RefusalCase{"crossover_bad_channel",
                                  [] { CrossOver::setLowSlope({99}, -6); }},
                      RefusalCase{"mix_low_input_4", [] { Mix::setPercentage(MIX_LOW, 4, 0, 50); }},
                      RefusalCase{"mix_output_12", [] { Mix::setPercentage(MIX_HIGH, 0, 12, 50); }},
                      RefusalCase{"mix_kind_3", [] { Mix::setPhase(3, 0, true); }},
                      RefusalCase{"noise_gate_3", [] { Noise::setOn(3, true); }},
                      RefusalCase{"effect_mode_6", [] { Effect::set(6); }},
                      RefusalCase{"save_mode_minus_1", [] { Effect::saveTo(-1); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotifierTest, ZeroGainSwitchesBothOutputsOffWithOneNotification)
{
    // The fields are active, gain, frequency and Q: a band that is on, with gain 3.00, frequency
    // 400 and Q 7.0.
    store.activeMode.equalizers[2][7] = {1, 300, 400, 70};
    store.activeMode.equalizers[3][7] = {1, 300, 400, 70};

    Equalizer::setGain({2, 3}, 7, 0.0);

    EXPECT_EQ(store.activeMode.equalizers[2][7].active, 0);
    EXPECT_EQ(store.activeMode.equalizers[3][7].active, 0);
    EXPECT_EQ(sentCodes(), (std::vector<int>{65 + 2, 65 + 3}));
    EXPECT_EQ(notifications.names, std::vector<std::string>{"Equalizer"});
}

TEST_F(NotifierTest, NonZeroGainSwitchesABandOnOnlyWithinThePairsAllowance)
{
    // Entry 1 is the allowance of the pair of outputs 2 and 3. The ten bands switched on below use
    // it up.
    store.eqValidNumbers[1] = 10;
    for (int b = 0; b < 10; ++b)
        store.activeMode.equalizers[2][b].active = 1;

    // The gain is stored and sent although there is no room for an eleventh band; just the active
    // flag stays 0.
    Equalizer::setGain({2}, 20, 3.5);
    EXPECT_EQ(store.activeMode.equalizers[2][20].gain, 350);
    EXPECT_EQ(store.activeMode.equalizers[2][20].active, 0);
    EXPECT_EQ(sentCodes(), std::vector<int>{67});

    Equalizer::setGain({2}, 4, -2.25);
    EXPECT_EQ(store.activeMode.equalizers[2][4].gain, -225);
    EXPECT_EQ(store.activeMode.equalizers[2][4].active, 1);

    // Nine bands are left on, so the same call now switches band 20 on, even though the stored
    // gain is already 350.
    store.activeMode.equalizers[2][9].active = 0;
    Equalizer::setGain({2}, 20, 3.5);
    EXPECT_EQ(store.activeMode.equalizers[2][20].active, 1);
}

TEST_F(NotifierTest, LinkedSendCopiesTheCurrentOutputToItsPartner)
{
    Selection::instance().setEqualizerChannel(5);
    store.activeMode.equalizers[5][0].gain = 250;
    store.activeMode.equalizers[5][0].active = 1;
    store.activeMode.equalizers[5][1].qValue = 33;

    Equalizer::linkedSend();
    EXPECT_TRUE(link->frames.empty()) << "no link: nothing happens";
    EXPECT_EQ(store.activeMode.equalizers[4][0].gain, 0);

    Selection::instance().setEqualizerLinked(true);
    Equalizer::linkedSend();
    EXPECT_EQ(store.activeMode.equalizers[4][0].gain, 250);
    EXPECT_EQ(store.activeMode.equalizers[4][0].active, 0) << "active flags are not copied";
    EXPECT_EQ(store.activeMode.equalizers[4][1].qValue, 33);
    // Output 4 sends 69 for gain and 117 for Q; the frequencies did not differ, so no code 133
    // follows.
    EXPECT_EQ(sentCodes(), (std::vector<int>{65 + 4, 113 + 4})) << "only what changed";
    EXPECT_TRUE(notifications.names.empty());

    link->frames.clear();
    Selection::instance().setEqualizerLinked(false);
    // The link flag in the store is enough by itself, with the selection's own flag off. The copy
    // now runs the other way, from output 4 to output 5.
    store.linkEnabled = true;
    Selection::instance().setEqualizerChannel(4);
    store.activeMode.equalizers[4][2].frequency = 44;
    Equalizer::linkedSend();
    EXPECT_EQ(store.activeMode.equalizers[5][2].frequency, 44);
    EXPECT_EQ(sentCodes(), std::vector<int>{129 + 5});
}

TEST_F(NotifierTest, EqualizerGettersAndThirtyOneBandAmplifiers)
{
    store.activeMode.equalizers[1][2] = {1, -1250, 1600, 45};
    Selection::instance().setEqualizerChannel(1);
    // The getters undo the storage units: -1250 / 100 = -12.5 and 45 / 10 = 4.5. An output out of
    // range gives 0.
    EXPECT_DOUBLE_EQ(Equalizer::instance().gain(1, 2), -12.5);
    EXPECT_DOUBLE_EQ(Equalizer::currentGain(2), -12.5);
    EXPECT_EQ(Equalizer::currentFrequency(2), 1600);
    EXPECT_DOUBLE_EQ(Equalizer::currentQValue(2), 4.5);
    EXPECT_DOUBLE_EQ(Equalizer::instance().gain(12, 2), 0.0);

    EXPECT_TRUE(Equalizer::isEnabled(8));
    // With 31 bands in use, five of the 36 slots must report disabled; band 8, enabled just
    // before, is one of them.
    store.eqTotal = 31;
    for (int band : {1, 8, 15, 29, 30})
        EXPECT_FALSE(Equalizer::instance().enabled(band)) << band;
    EXPECT_TRUE(Equalizer::isEnabled(0));
    EXPECT_TRUE(Equalizer::isEnabled(35));
}

TEST_F(NotifierTest, SlopeOrders)
{
    // The order is the slope divided by -6. A slope of -9 lies between two orders and 6 has the
    // wrong sign, so both give -1, as does output 12.
    const std::pair<std::int64_t, int> cases[] = {{0, 0},   {-6, 1},  {-12, 2}, {-18, 3},
                                                  {-24, 4}, {-9, -1}, {6, -1}};
    for (const auto &[slope, order] : cases) {
        store.activeMode.crossOvers[2].lowSlope = slope;
        store.activeMode.crossOvers[2].highSlope = slope;
        EXPECT_EQ(CrossOver::getLowOrder(2), order) << slope;
        EXPECT_EQ(CrossOver::getHighOrder(2), order) << slope;
    }
    EXPECT_EQ(CrossOver::getLowOrder(12), -1);
}

TEST_F(NotifierTest, SaveToMarksTheModeInTheMask)
{
    store.modeMask = 0b000001;
    store.activeMode.volumes[0] = -100;
    // Mode 3 sets bit 3: 000001 | 001000 = 001001. Saving sends no frame.
    Effect::saveTo(3);
    EXPECT_EQ(store.modeMask, 0b001001);
    EXPECT_EQ(store.modes[3], store.activeMode);
    EXPECT_EQ(notifications.names, std::vector<std::string>{"Effect"});
    EXPECT_TRUE(link->frames.empty());
}

TEST_F(NotifierTest, SelectingAModeRefreshesEveryViewThenTellsTheAmplifier)
{
    store.modes[2].volumes[0] = -500;
    Effect::set(2);

    EXPECT_EQ(store.effect, 2);
    EXPECT_EQ(store.activeMode, store.modes[2]);
    // A mode change replaces what the views show, so all thirteen notifiers fire, once each and in
    // this order.
    EXPECT_EQ(notifications.names,
              (std::vector<std::string>{"Device", "Source", "Effect", "Volume", "Delay", "Mute",
                                        "Bass", "Phase", "Mix", "Equalizer", "CrossOver", "Noise",
                                        "FrequencyMix"}));
    EXPECT_EQ(topics.values(bus::topicDataUpdated), std::vector<int>{0});
    ASSERT_EQ(link->frames.size(), 1U);
    EXPECT_EQ(engine::toHex(link->frames[0]), "ee01010202");
}

TEST(ChangeNotifier, ListenerRemovedDuringANotificationIsNotCalled)
{
    ChangeNotifier notifier;
    std::vector<int> calls;
    ChangeNotifier::ListenerId second = 0;
    // The lambda captures second by reference because the id is assigned only after this listener
    // is added; it is read when the notification runs.
    notifier.addListener([&] {
        calls.push_back(1);
        notifier.removeListener(second);
    });
    second = notifier.addListener([&] { calls.push_back(2); });
    notifier.addListener([&] { calls.push_back(3); });

    notifier.notifyListeners();
    notifier.notifyListeners();

    // Listener 2 is removed before its turn in the first round. In the second round listener 1
    // removes the same id again, which must change nothing: two listeners remain.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 1, 3}));
    EXPECT_EQ(notifier.listenerCount(), 2U);
}

TEST(Conversions, WholeTruncatesRoundedRoundsHalvesAwayAndNonNumbersAreRefused)
{
    EXPECT_EQ(whole(-2.9), -2);
    EXPECT_EQ(whole(2.9), 2);
    EXPECT_EQ(rounded(2.5), 3);
    EXPECT_EQ(rounded(-2.5), -3);
    // Finite values beyond the range are held to the limits of int64, while NaN and infinity give
    // an empty result.
    EXPECT_EQ(rounded(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(whole(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(whole(notANumber).has_value());
    EXPECT_FALSE(rounded(-HUGE_VAL).has_value());
}

} // namespace
} // namespace quorin::testing
