/*
 * Finds the farthest given distance in one pass, then in a second turns each output's shortfall
 * from it into delay units.
 */
#include "quorin/core/analysis/time_alignment.h"

#include <algorithm>
#include <cmath>

namespace quorin::tuning {

Alignment alignByDistance(const Distances &centimetres, double celsius)
{
    Alignment result;
    double farthest = -1;
    for (const auto &distance : centimetres) {
        if (distance)
            farthest = std::max(farthest, *distance);
    }
    const double perMillisecond = centimetresPerMillisecond(celsius);
    for (std::size_t output = 0; output < centimetres.size(); ++output) {
        if (!centimetres[output])
            continue;
        const double milliseconds = (farthest - *centimetres[output]) / perMillisecond;
        // At 20 °C, 100 cm nearer gives 100 / 34.342 = 2.912 ms, so 146 units.
        const auto units = std::llround(milliseconds / ranges::delay.step);
        result.delays[output] = std::clamp<std::int64_t>(units, 0, maxDelayUnits);
        // Compares the unclamped count, so a delay of exactly maxDelayUnits is not marked.
        result.limited[output] = units > maxDelayUnits;
    }
    return result;
}

} // namespace quorin::tuning
