#pragma once

#include "quorin/core/store/data_center.h"
#include "quorin/core/store/value_ranges.h"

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
// The longest delay in the store's units of the amplifier's step: 20 ms in 0.02 ms.
inline constexpr auto maxDelayUnits =
    static_cast<std::int64_t>(ranges::delay.maximum / ranges::delay.step + 0.5);

// Metres per second in air at `celsius`: the one speed of sound of the program, for the
// alignment below and for the distance shown beside every delay.
constexpr double speedOfSound(double celsius)
{
    return 331.3 + 0.606 * celsius;
}

// The distance sound travels in one millisecond at `celsius`, in centimetres.
constexpr double centimetresPerMillisecond(double celsius)
{
    return speedOfSound(celsius) / 10;
}

using Distances = std::array<std::optional<double>, channelCount>;    // centimetres
using Delays = std::array<std::optional<std::int64_t>, channelCount>; // units of 0.02 ms

struct Alignment {
    Delays delays;
    // The outputs whose delay would have been longer than 20 ms and was cut to 20 ms.
    std::array<bool, channelCount> limited{};

    bool operator==(const Alignment &) const = default;
};

// The delay of every output with a distance, rounded to the amplifier's 0.02 ms and at
// most 20 ms; outputs without a distance get none and keep theirs.
Alignment alignByDistance(const Distances &centimetres, double celsius);

} // namespace quorin::tuning
