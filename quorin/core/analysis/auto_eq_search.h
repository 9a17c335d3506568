#pragma once

#include "quorin/core/analysis/auto_eq_bands.h"

#include <vector>

// The fit's search over continuous band values: bands added one at a time where the most is
// left to correct, each refined on its own, then all of them together (Levenberg-Marquardt
// within the bounds). Used by the fit's steps only.
namespace quorin::autoeq {

// Up to `bandLimit` bands from `starting` (kept, refined with the rest), at the fit's points
// (`frequencies` in Hz, the objective's points): those added and refined, and once more
// without the bands that came out weak where that lowers the cost.
std::vector<Filter> searchedBands(const Objective &objective, std::vector<Filter> starting,
                                  const std::vector<double> &frequencies, int bandLimit);

} // namespace quorin::autoeq
