#pragma once

#include <string>
#include <string_view>

// What reading and writing the tuners' equalizer files share.
namespace quorin::tuning {

// The comment by which a file says that its filter numbers are band numbers.
inline constexpr std::string_view bandNumbersComment = "Filter N is band N of the output.";

// Whether a peaking filter's gain is 0 dB on the amplifier's grid, where the filter changes
// nothing.
bool flatOnTheGrid(double gain);

// `value` with `decimals` decimals: "-3.00".
std::string fixed(double value, int decimals);

} // namespace quorin::tuning
