#pragma once

#include "quorin/data_center.h"

#include <array>
#include <cstdint>
#include <optional>

// Time alignment by distance: each speaker is delayed by the time sound takes to cover the
// difference between its distance to the listener and the farthest speaker's, so that all
// of them arrive together.
namespace quorin::tuning {

inline constexpr double maxDistanceCm = 680; // about the amplifier's 20 ms at 20 °C
inline constexpr double defaultCelsius = 20;
inline constexpr double minCelsius = -30;
inline constexpr double maxCelsius = 60;
inline constexpr std::int64_t maxDelayUnits = 1000; // 20 ms in the store's 0.02 ms

// Metres per second in air at `celsius`.
constexpr double speedOfSound(double celsius)
{
    return 331.3 + 0.606 * celsius;
}

using Distances = std::array<std::optional<double>, channelCount>;    // centimetres
using Delays = std::array<std::optional<std::int64_t>, channelCount>; // units of 0.02 ms

// The delay of every output with a distance, rounded to the amplifier's 0.02 ms and at
// most 20 ms; outputs without a distance get none and keep theirs.
Delays alignByDistance(const Distances &centimetres, double celsius);

} // namespace quorin::tuning
