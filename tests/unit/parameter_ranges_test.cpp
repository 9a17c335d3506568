// The values the amplifier can take: what a preset file may carry into the
// store and an import may send.

#include "core_test_support.h"

#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/parameter_ranges.h"

#include <functional>

namespace quorin::testing {
namespace {

// One edit to a valid store and the report it must lead to. Both suites below use it: the first
// for values that do not fit what the store and the wire can hold, the second for the narrower
// ranges the amplifier can use.
struct RangeCase {
    const char *name;
    std::function<void(DataCenter &)> edit;
    const char *problem; // describe() of the first problem; empty when in range
};

class ParameterRanges : public ::testing::TestWithParam<RangeCase> {};

// The store is filled with valid values before the edit, so the edited field is the one thing that
// can be reported. An empty problem means that firstOutOfRange() must return nothing.
TEST_P(ParameterRanges, FirstProblemIsDescribed)
{
    DataCenter store;
    fillDistinct(store, 5);
    GetParam().edit(store);
    const auto problem = firstOutOfRange(store);
    // The conditional yields a std::string, so the comparison goes by content and not by pointer.
    EXPECT_EQ(problem ? problem->describe() : "", GetParam().problem);
}

// Each bad value beside the nearest good one.
INSTANTIATE_TEST_SUITE_P(
    Fields, ParameterRanges,
    ::testing::Values(
        RangeCase{"volume_3187", [](DataCenter &s) { s.modes[1].volumes[3] = 3187; }, ""},
        RangeCase{"volume_3188", [](DataCenter &s) { s.modes[1].volumes[3] = 3188; },
                  "mode 1, output RR volume 3188 (allowed -3212..3187)"},
        RangeCase{"volume_minus_3212", [](DataCenter &s) { s.modes[1].volumes[3] = -3212; }, ""},
        RangeCase{"volume_minus_3213", [](DataCenter &s) { s.modes[1].volumes[3] = -3213; },
                  "mode 1, output RR volume -3213 (allowed -3212..3187)"},
        RangeCase{"gain_minus_40_dB",
                  [](DataCenter &s) { s.modes[2].equalizers[0][7].gain = -4000; },
                  "mode 2, output FL, band 7 gain -4000 (allowed -3212..3187)"},
        RangeCase{"gain_31_87_dB", [](DataCenter &s) { s.modes[2].equalizers[0][7].gain = 3187; },
                  ""},
        RangeCase{"delay_65536", [](DataCenter &s) { s.modes[0].delays[11] = 65536; },
                  "mode 0, output 6R delay 65536 (allowed 0..65535)"},
        RangeCase{"phase_255", [](DataCenter &s) { s.modes[4].phases[5] = 255; },
                  "mode 4, output CR phase 255 (allowed 0..1)"},
        RangeCase{"band_active_2", [](DataCenter &s) { s.modes[0].equalizers[2][35].active = 2; },
                  "mode 0, output RL, band 35 active flag 2 (allowed 0..1)"},
        RangeCase{"slopes_of_the_list",
                  [](DataCenter &s) {
                      // Each of the five allowed slopes goes to its own output, so one pass over
                      // the store checks them all.
                      for (int c = 0; c < 5; ++c)
                          s.modes[3].crossOvers[c].lowSlope = crossOverSlopes[c];
                  },
                  ""},
        RangeCase{"high_slope_minus_7", [](DataCenter &s) { s.modes[0].crossOvers[6].highSlope = -7; },
                  "mode 0, output SWL high-pass slope -7 (allowed 0, -6, -12, -18, -24)"},
        RangeCase{"low_slope_6", [](DataCenter &s) { s.modes[5].crossOvers[1].lowSlope = 6; },
                  "mode 5, output FR low-pass slope 6 (allowed 0, -6, -12, -18, -24)"},
        RangeCase{"crossover_frequency_70000",
                  [](DataCenter &s) { s.modes[0].crossOvers[0].lowFrequency = 70000; },
                  "mode 0, output FL low-pass frequency 70000 (allowed 0..65535)"},
        RangeCase{"q_256", [](DataCenter &s) { s.modes[0].equalizers[9][1].qValue = 256; },
                  "mode 0, output 5R, band 1 Q 256 (allowed 0..255)"},
        RangeCase{"frequency_negative",
                  [](DataCenter &s) { s.modes[0].equalizers[0][0].frequency = -1; },
                  "mode 0, output FL, band 0 frequency -1 (allowed 0..65535)"},
        RangeCase{"bass_on_2", [](DataCenter &s) { s.modes[5].bass[0] = 2; },
                  "mode 5 bass on 2 (allowed 0..1)"},
        RangeCase{"bass_centre_3", [](DataCenter &s) { s.modes[5].bass[1] = 3; }, ""},
        RangeCase{"bass_centre_4", [](DataCenter &s) { s.modes[5].bass[1] = 4; },
                  "mode 5 bass centre frequency code 4 (allowed 0..3)"},
        RangeCase{"bass_boost_101", [](DataCenter &s) { s.modes[5].bass[2] = 101; },
                  "mode 5 bass boost 101 (allowed 0..100)"},
        RangeCase{"bass_elasticity_minus_1", [](DataCenter &s) { s.modes[5].bass[3] = -1; },
                  "mode 5 bass elasticity -1 (allowed 0..100)"},
        RangeCase{"source_7", [](DataCenter &s) { s.source = 7; }, ""},
        RangeCase{"source_8", [](DataCenter &s) { s.source = 8; }, "source 8 (allowed 0..7)"},
        RangeCase{"master_volume_minus_129", [](DataCenter &s) { s.masterVolume = -129; },
                  "master volume -129 (allowed -128..127)"},
        RangeCase{"combiner_128", [](DataCenter &s) { s.combiners[2] = 128; },
                  "combiner 2 128 (allowed -128..127)"},
        RangeCase{"stereo_mono_256", [](DataCenter &s) { s.stereoMono = 256; },
                  "stereo/mono 256 (allowed 0..255)"},
        RangeCase{"high_mix_101", [](DataCenter &s) { s.highMixValues[3][0] = 101; },
                  "input 3, output FL high-level mix 101 (allowed 0..100)"},
        RangeCase{"low_input_phase_2", [](DataCenter &s) { s.lowMixInputs[1].phase = 2; },
                  "input 1 low-level input phase 2 (allowed 0..1)"},
        RangeCase{"digital_mix_128", [](DataCenter &s) { s.digitMixValues[1][11] = 128; },
                  "input 1, output 6R digital mix 128 (allowed 0..100)"},
        RangeCase{"gate_on_2", [](DataCenter &s) { s.noises[2].isOn = 2; },
                  "gate 2 noise gate on 2 (allowed 0..1)"},
        RangeCase{"gate_threshold_minus_129", [](DataCenter &s) { s.noises[0].value = -129; },
                  "gate 0 noise gate threshold -129 (allowed -128..127)"},
        RangeCase{"gate_time_200", [](DataCenter &s) { s.noises[1].time = 200; },
                  "gate 1 noise gate time 200 (allowed -128..127)"},
        RangeCase{"mode_mask_63", [](DataCenter &s) { s.modeMask = 63; }, ""},
        RangeCase{"mode_mask_64", [](DataCenter &s) { s.modeMask = 64; },
                  "mode mask 64 (allowed 0..63)"},
        RangeCase{"first_in_file_order",
                  [](DataCenter &s) {
                      // The five bad values are set in an order unlike that of the search. Mode 2
                      // comes before mode 3, the modes before the source, and within a mode the
                      // crossovers of all outputs before the equalizers and the bass. That is why
                      // output 11 is reported ahead of the gain of output 0.
                      s.source = 9;
                      s.modes[3].phases[0] = 2;
                      s.modes[2].bass[0] = 2;
                      s.modes[2].equalizers[0][0].gain = 5000; // after every crossover
                      s.modes[2].crossOvers[11].lowSlope = -1;
                  },
                  "mode 2, output 6R low-pass slope -1 (allowed 0, -6, -12, -18, -24)"},
        RangeCase{"outside_the_file",
                  [](DataCenter &s) {
                      // The active mode, the mutes and the frequency mix take no part in this
                      // check, so even values like these go unreported.
                      s.activeMode.phases[0] = 7;
                      s.mutes[0] = 9;
                      s.frequencyMixs[1] = 300;
                  },
                  ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Uses the same table type, but problem is now what firstUnusable() reports.
class AmplifierRanges : public ::testing::TestWithParam<RangeCase> {};

// Values that fit their bytes, so that an amplifier's own parameters holding them load, but
// that the amplifier cannot use: what is sent is held to the screens' ranges.
TEST_P(AmplifierRanges, FirstUnusableValueIsDescribed)
{
    DataCenter store;
    fillDistinct(store, 5);
    GetParam().edit(store);
    // A case must first pass the wider check; otherwise it would show nothing about the difference
    // between the two.
    EXPECT_FALSE(firstOutOfRange(store));
    const auto problem = firstUnusable(store);
    EXPECT_EQ(problem ? problem->describe() : "", GetParam().problem);
}

// The values beyond the edges still fit their bytes. A volume of 2025 is 20.25 dB, one quarter
// step over the limit of 2000 but well below 3187, the largest the wider check accepts. A delay of
// 65535 is the largest two-byte number, far above the usable 1000.
INSTANTIATE_TEST_SUITE_P(
    Fields, AmplifierRanges,
    ::testing::Values(
        RangeCase{"edges_of_every_range",
                  [](DataCenter &s) {
                      // Both limits of volume, delay, gain, Q and frequency are used, in stored
                      // units: 2000 is 20 dB, a gain of -3000 is -30 dB, and Q from 1 to 100 means
                      // 0.1 to 10.
                      s.modes[0].volumes[0] = 2000;
                      s.modes[0].volumes[1] = -2000;
                      s.modes[0].delays[0] = 1000;
                      s.modes[0].delays[1] = 0;
                      s.modes[0].equalizers[0][0] = {1, 1000, 20, 1};
                      s.modes[0].equalizers[0][1] = {1, -3000, 20000, 100};
                      s.modes[0].crossOvers[0] = {20, -24, 20000, -24};
                      s.masterVolume = 5;
                      // A gate holds its on flag, threshold and time: -90 and 1 are the lower
                      // limits, -50 and 20 the upper ones.
                      s.noises[0] = {1, -90, 1};
                      s.noises[1] = {1, -50, 20};
                      s.stereoMono = 1;
                  },
                  ""},
        RangeCase{"delay_65535", [](DataCenter &s) { s.modes[0].delays[2] = 65535; },
                  "mode 0, output RL delay 65535 (allowed 0..1000)"},
        RangeCase{"volume_20_25_dB", [](DataCenter &s) { s.modes[1].volumes[0] = 2025; },
                  "mode 1, output FL volume 2025 (allowed -2000..2000)"},
        RangeCase{"gain_10_25_dB", [](DataCenter &s) { s.modes[1].equalizers[0][3].gain = 1025; },
                  "mode 1, output FL, band 3 gain 1025 (allowed -3000..1000)"},
        RangeCase{"q_0", [](DataCenter &s) { s.modes[2].equalizers[4][0].qValue = 0; },
                  "mode 2, output CL, band 0 Q 0 (allowed 1..100)"},
        RangeCase{"q_255", [](DataCenter &s) { s.modes[2].equalizers[4][0].qValue = 255; },
                  "mode 2, output CL, band 0 Q 255 (allowed 1..100)"},
        RangeCase{"band_at_0_hz", [](DataCenter &s) { s.modes[3].equalizers[1][9].frequency = 0; },
                  "mode 3, output FR, band 9 frequency 0 (allowed 20..20000)"},
        RangeCase{"band_at_65535_hz",
                  [](DataCenter &s) { s.modes[3].equalizers[1][9].frequency = 65535; },
                  "mode 3, output FR, band 9 frequency 65535 (allowed 20..20000)"},
        RangeCase{"crossover_at_0_hz",
                  [](DataCenter &s) { s.modes[4].crossOvers[7].highFrequency = 0; },
                  "mode 4, output SWR high-pass frequency 0 (allowed 20..20000)"},
        RangeCase{"master_volume_127", [](DataCenter &s) { s.masterVolume = 127; },
                  "master volume 127 (allowed -30..5)"},
        RangeCase{"stereo_mono_255", [](DataCenter &s) { s.stereoMono = 255; },
                  "stereo/mono 255 (allowed 0..1)"},
        RangeCase{"gate_threshold_127", [](DataCenter &s) { s.noises[2].value = 127; },
                  "gate 2 noise gate threshold 127 (allowed -90..-50)"},
        RangeCase{"gate_time_0", [](DataCenter &s) { s.noises[0].time = 0; },
                  "gate 0 noise gate time 0 (allowed 1..20)"},
        RangeCase{"gate_time_minus_128", [](DataCenter &s) { s.noises[0].time = -128; },
                  "gate 0 noise gate time -128 (allowed 1..20)"}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks the fields of the report rather than its text. A place that does not apply is left unset:
// the mix cell below has no mode.
TEST(ParameterRangesTest, ProblemNamesItsPlaceValueAndRange)
{
    DataCenter store;
    store.modes[2].crossOvers[6].highSlope = -7;
    OutOfRange slope;
    slope.field = ParameterField::highPassSlope;
    slope.mode = 2;
    slope.output = 6;
    slope.value = -7;
    // A field with a fixed list still carries the ends of that list as its range, -24 and 0. The
    // list is what rules out a value in between, such as -7.
    slope.minimum = -24;
    slope.maximum = 0;
    slope.allowedValues = {0, -6, -12, -18, -24};
    EXPECT_EQ(firstOutOfRange(store), slope);
    EXPECT_EQ(fieldName(slope.field), "high-pass slope");

    // A fresh store removes the slope set above, which would otherwise be a second problem for the
    // search to find.
    store = DataCenter();
    store.highMixValues[9][4] = 120;
    OutOfRange cell;
    cell.field = ParameterField::highMix;
    // For a mix cell, index is the input and output the column: highMixValues[9][4] gives 9 and 4.
    // No allowedValues are set, since the whole range from 0 to 100 is allowed.
    cell.output = 4;
    cell.index = 9;
    cell.value = 120;
    cell.minimum = 0;
    cell.maximum = 100;
    EXPECT_EQ(firstOutOfRange(store), cell);
}

// The cases above edit a store made by fillDistinct(), so filled stores must pass both checks
// themselves; a value out of range there could be reported in place of the edited one.
TEST(ParameterRangesTest, DefaultsAndEditedStoresAreInRange)
{
    DataCenter store;
    EXPECT_FALSE(firstOutOfRange(store));
    // Bit 0 of the mask stands for mode 0, so this marks one saved mode.
    store.modeMask = 1;
    EXPECT_FALSE(firstOutOfRange(store));
    EXPECT_FALSE(firstUnusable(store));
    for (int seed : {0, 7, 1000}) {
        fillDistinct(store, seed, DecibelSteps::hundredths);
        EXPECT_FALSE(firstOutOfRange(store)) << seed;
        EXPECT_FALSE(firstUnusable(store)) << seed;
    }
}

// Needs CoreTest because ImportMessage and VolumeMessage take no store argument and read the
// fixture's store.
class ParameterRangeWireTest : public CoreTest {};

// The extremes the check allows are the extremes of the signed byte they
// travel in: one hundredth further would wrap around.
TEST_F(ParameterRangeWireTest, DecibelExtremesFillTheSignedByteWithoutWrapping)
{
    // A decibel value is sent in steps of 25 hundredths, rounded to the nearest: 3187 / 25 =
    // 127.48 goes out as 127 and -3212 / 25 = -128.48 as -128. With 3188 the quotient 127.52 would
    // round to 128, which a signed byte turns into -128.
    store.modes[0].volumes[0] = 3187;
    store.modes[0].volumes[1] = -3212;
    store.modes[0].equalizers[0][0].gain = 3187;
    store.modes[0].equalizers[0][1].gain = -3212;
    ASSERT_FALSE(firstOutOfRange(store));

    const Bytes slice = ImportMessage(0).payload();
    // Bytes 2 and 3 are the volumes of outputs 0 and 1 in mode 0; bytes 182 and 183 are the gains
    // of bands 0 and 1 of output 0. 7F is 127 and 80 is -128.
    EXPECT_EQ(slice[2], 0x7F);
    EXPECT_EQ(slice[3], 0x80);
    EXPECT_EQ(slice[182], 0x7F);
    EXPECT_EQ(slice[183], 0x80);

    // VolumeMessage reads the active mode while the import slice reads the saved mode, so the
    // extremes have to be copied over first.
    store.activeMode = store.modes[0];
    EXPECT_EQ(VolumeMessage(0).payload(), Bytes{0x7F});
    EXPECT_EQ(VolumeMessage(1).payload(), Bytes{0x80});
}

} // namespace
} // namespace quorin::testing
