#pragma once

#include <QString>

#include <array>

namespace quorin {

// The names of the twelve outputs, which the routing views also give their inputs.
inline const std::array<QString, 12> channelNames{"FL",  "FR",  "RL", "RR", "CL", "CR",
                                                  "SWL", "SWR", "5L", "5R", "6L", "6R"};

} // namespace quorin
