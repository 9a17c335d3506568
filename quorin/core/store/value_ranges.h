#pragma once

#include <algorithm>

// The ranges and steps of the values a user tunes, in the units the screens show them. The
// boxes, the curve, the file readers, the check of what is sent to an amplifier and the
// command line all read them here, so that none of them allows what another refuses.
namespace quorin {

struct ValueRange {
    double minimum = 0;
    double maximum = 0;
    double step = 1;

    constexpr double clamp(double value) const { return std::clamp(value, minimum, maximum); }
};

namespace ranges {

// An output's volume, dB, in the amplifier's quarter-dB steps.
inline constexpr ValueRange outputVolume{-20, 20, 0.25};
// An equalizer band's gain, dB, in the amplifier's quarter-dB steps.
inline constexpr ValueRange gain{-30, 10, 0.25};
// Equalizer band and crossover frequencies, whole Hz.
inline constexpr ValueRange frequency{20, 20000, 1};
// An equalizer band's Q, in tenths.
inline constexpr ValueRange qValue{0.1, 10, 0.1};
// An output's delay, ms, in the amplifier's 0.02 ms units.
inline constexpr ValueRange delay{0, 20, 0.02};
// The master volume, whole dB.
inline constexpr ValueRange masterVolume{-30, 5, 1};
// A noise gate's threshold (whole dB) and time (whole seconds).
inline constexpr ValueRange gateThreshold{-90, -50, 1};
inline constexpr ValueRange gateTime{1, 20, 1};
// A routing share, bass boost or elasticity, whole percent.
inline constexpr ValueRange percentage{0, 100, 1};

} // namespace ranges
} // namespace quorin
