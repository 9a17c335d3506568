#pragma once

#include "quorin/parameter_ranges.h"

#include <QString>

namespace quorin {

// A value of a preset file that the amplifier cannot take, in the words of
// the screens: where it is, what it is, its value and the allowed range in
// the units the pages show ("模式2 FL 频段8 增益 -40.00 dB，允许 -32.12…31.87 dB").
QString outOfRangeText(const OutOfRange &problem);

} // namespace quorin
