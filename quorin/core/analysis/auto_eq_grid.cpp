#include "quorin/core/analysis/auto_eq_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quorin::autoeq {
namespace {

constexpr int polishRounds = 3;

// Rounding each value on its own can lose what the neighbours of the rounded point would
// keep: each band tries one step either way in each value while that lowers the cost.
void polish(const Objective &objective, std::vector<GridFilter> &grid, const GridBounds &bounds,
            double riseLimit)
{
    std::vector<Filter> filters;
    for (const auto &filter : grid)
        filters.push_back(filter.asFilter());
    BandCurves curves(objective, filters);
    double cost = curves.cost();
    for (int round = 0; round < polishRounds; ++round) {
        bool changed = false;
        for (std::size_t b = 0; b < grid.size(); ++b) {
            const GridFilter start = grid[b];
            const auto frequencyStep =
                std::max<std::int64_t>(1, std::llround(static_cast<double>(start.frequency) / 100));
            const std::array<GridFilter, 6> tries{{
                {start.frequency - frequencyStep, start.quarters, start.tenths, start.origin},
                {start.frequency + frequencyStep, start.quarters, start.tenths, start.origin},
                {start.frequency, start.quarters - 1, start.tenths, start.origin},
                {start.frequency, start.quarters + 1, start.tenths, start.origin},
                {start.frequency, start.quarters, start.tenths - 1, start.origin},
                {start.frequency, start.quarters, start.tenths + 1, start.origin},
            }};
            for (const auto &candidate : tries) {
                if (!bounds.contains(candidate))
                    continue;
                curves.set(b, candidate.asFilter());
                const double candidateCost = curves.cost();
                if (candidateCost < cost && curves.highestRise() <= riseLimit) {
                    cost = candidateCost;
                    grid[b] = candidate;
                    changed = true;
                } else {
                    curves.set(b, grid[b].asFilter());
                }
            }
        }
        if (!changed)
            break;
    }
}

// Takes boost away, a quarter dB at a time from the band that lifts the worst point most,
// until the whole equalizer stays within what it may boost at every point of the grid.
void keepWithinCeiling(std::vector<GridFilter> &grid, const Points &points,
                       const std::vector<double> &allowed, double riseLimit)
{
    Objective all{points, std::vector<double>(points.size(), nan), allowed, {}};
    std::vector<Filter> filters;
    for (const auto &filter : grid)
        filters.push_back(filter.asFilter());
    BandCurves curves(all, filters);
    const double limit = riseLimit;
    for (;;) {
        const auto &total = curves.total();
        std::size_t worst = 0;
        double worstRise = limit;
        for (std::size_t i = 0; i < total.size(); ++i) {
            if (total[i] - allowed[i] > worstRise) {
                worstRise = total[i] - allowed[i];
                worst = i;
            }
        }
        if (worstRise <= limit)
            return;
        std::optional<std::size_t> lifting;
        for (std::size_t b = 0; b < grid.size(); ++b) {
            if (grid[b].quarters > 0 &&
                (!lifting || curves.curve(b)[worst] > curves.curve(*lifting)[worst])) {
                lifting = b;
            }
        }
        if (!lifting)
            return; // the rise is not the bands' boost (cannot happen with cuts only)
        --grid[*lifting].quarters;
        curves.set(*lifting, grid[*lifting].asFilter());
    }
}

} // namespace

double floorTo(double value, double step)
{
    return std::floor(value / step + 1e-9) * step;
}

double ceilTo(double value, double step)
{
    return std::ceil(value / step - 1e-9) * step;
}

GridFilter GridBounds::nearest(const Filter &filter) const
{
    return {std::clamp<std::int64_t>(std::llround(std::exp(filter.logFrequency)), lowFrequency,
                                     highFrequency),
            std::clamp<std::int64_t>(std::llround(filter.gain * quartersPerDb), lowQuarters,
                                     highQuarters),
            std::clamp<std::int64_t>(std::llround(std::exp(filter.logQ) * tenthsPerQ), lowTenths,
                                     highTenths),
            filter.origin};
}

bool GridBounds::contains(const GridFilter &filter) const
{
    return filter.frequency >= lowFrequency && filter.frequency <= highFrequency &&
           filter.quarters >= lowQuarters && filter.quarters <= highQuarters &&
           filter.tenths >= lowTenths && filter.tenths <= highTenths;
}

Bounds continuousBounds(const GridBounds &grid)
{
    Bounds bounds;
    bounds.low = {std::log(static_cast<double>(grid.lowFrequency)),
                  static_cast<double>(grid.lowQuarters) / quartersPerDb,
                  std::log(static_cast<double>(grid.lowTenths) / tenthsPerQ)};
    bounds.high = {std::log(static_cast<double>(grid.highFrequency)),
                   static_cast<double>(grid.highQuarters) / quartersPerDb,
                   std::log(static_cast<double>(grid.highTenths) / tenthsPerQ)};
    return bounds;
}

std::vector<GridFilter> onTheGrid(const std::vector<Filter> &filters, const Objective &objective,
                                  const GridBounds &bounds, const Points &allPoints,
                                  const std::vector<double> &allowed, double riseLimit)
{
    // Onto the amplifier's steps and within the ceiling; then a search one step at a time
    // there, and the ceiling once more on every point of the grid (the fit sees every third).
    std::vector<GridFilter> grid;
    for (const auto &filter : filters)
        grid.push_back(bounds.nearest(filter));
    keepWithinCeiling(grid, allPoints, allowed, riseLimit);
    polish(objective, grid, bounds, riseLimit);
    keepWithinCeiling(grid, allPoints, allowed, riseLimit);
    return grid;
}

} // namespace quorin::autoeq
