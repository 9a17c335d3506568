#pragma once

#include "quorin/core/analysis/auto_eq_bands.h"
#include "quorin/core/store/value_ranges.h"

#include <cmath>
#include <cstdint>
#include <vector>

// The fit's bands on the amplifier's steps: the steps within the tuner's limits, the nearest
// step of a fitted band, a search one step at a time there and the ceiling on the whole grid.
// Used by the fit's steps only.
namespace quorin::autoeq {

// Steps of the amplifier's gain per dB and of its Q per unit (4 and 10).
inline constexpr double quartersPerDb = 1 / ranges::gain.step;
inline constexpr double tenthsPerQ = 1 / ranges::qValue.step;

// The largest multiple of `step` not above `value` (with a little room for rounding), and the
// smallest not below.
double floorTo(double value, double step);
double ceilTo(double value, double step);

struct GridFilter {
    std::int64_t frequency = 0; // Hz
    std::int64_t quarters = 0;  // gain in quarter dB
    std::int64_t tenths = 0;    // Q x 10
    int origin = -1;

    Filter asFilter() const
    {
        return {std::log(static_cast<double>(frequency)),
                static_cast<double>(quarters) / quartersPerDb,
                std::log(static_cast<double>(tenths) / tenthsPerQ), origin};
    }
};

// The amplifier's steps within the limits.
struct GridBounds {
    std::int64_t lowFrequency, highFrequency;
    std::int64_t lowQuarters, highQuarters;
    std::int64_t lowTenths, highTenths;

    GridFilter nearest(const Filter &filter) const;
    bool contains(const GridFilter &filter) const;
};

// The same bounds for the continuous search (log frequency, gain, log Q).
Bounds continuousBounds(const GridBounds &grid);

// The fitted `filters` onto the amplifier's steps, rising at no point of `allPoints` more than
// `riseLimit` above the boost `allowed` there; between, a search one step at a time on the
// objective.
std::vector<GridFilter> onTheGrid(const std::vector<Filter> &filters, const Objective &objective,
                                  const GridBounds &bounds, const Points &allPoints,
                                  const std::vector<double> &allowed, double riseLimit);

} // namespace quorin::autoeq
