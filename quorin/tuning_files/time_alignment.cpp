/*
 * Turns speaker distances into delays by first finding the farthest speaker, which itself gets 0.
 */
#include "quorin/tuning_files/time_alignment.h"

#include <algorithm>
#include <cmath>

namespace quorin::tuning {

Delays alignByDistance(const Distances &centimetres, double celsius)
{
    Delays delays{};
    double farthest = -1;
    for (const auto &distance : centimetres) {
        if (distance)
            farthest = std::max(farthest, *distance);
    }
    const double metresPerSecond = speedOfSound(celsius);
    for (std::size_t output = 0; output < centimetres.size(); ++output) {
        if (!centimetres[output])
            continue;
        // At 20 °C sound travels 343.42 m/s: a speaker 100 cm nearer than the farthest is 2.912 ms
        // early, which rounds to 146 units.
        const double seconds = (farthest - *centimetres[output]) / 100 / metresPerSecond;
        const auto units = std::llround(seconds * 1000 / 0.02);
        delays[output] = std::clamp<std::int64_t>(units, 0, maxDelayUnits);
    }
    return delays;
}

} // namespace quorin::tuning
