#include "quorin/core/files/peq_text_format.h"

#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <ios>
#include <sstream>

namespace quorin::tuning {

// Whether a peaking filter's gain is 0 dB on the amplifier's grid, where the filter changes
// nothing. The range holds 0 with half a step to either side, so clamping first changes
// nothing but keeps a huge gain from overflowing.
bool flatOnTheGrid(double gain)
{
    return std::llround(std::clamp(gain, ranges::gain.minimum, ranges::gain.maximum) /
                        ranges::gain.step) == 0;
}

std::string fixed(double value, int decimals)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(decimals);
    out << value;
    return out.str();
}

} // namespace quorin::tuning
