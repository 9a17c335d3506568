// Fits an output's bands to a target for arbitrary small requests: a measurement made of a
// few bumps and dips over part of the grid, a flat target or the house curve, and limits from
// the input, the match range among them (down to ranges that hold no whole Hz). Nothing may
// crash; a refusal says why; a fit sets only what the amplifier can hold (gains on the
// quarter-dB steps within -30..+10 dB, whole Hz within 20..20000, Q 0.1..10, no more bands on
// than the output may have, only on bands it has), keeps to the tuner's limits, and is never
// worse than where it started.
//
// Input: byte 0 the number of bands (1..4, so that a run stays short), 1..2 the match range,
// 3 which kind of range, 4 the boost limit, 5 the Q range, 6 the target and where the fit
// starts, 7..8 the measured part of the grid; then three bytes per bump (where, how high, how
// wide).

#include "fuzz_support.h"

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/store/data_center.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

namespace {

using namespace quorin;

constexpr std::size_t headerBytes = 9;
constexpr std::size_t mostBumps = 8;

autoeq::Limits limitsOf(const std::uint8_t *data, std::size_t size)
{
    const auto &grid = autoeq::gridFrequencies();
    autoeq::Limits limits;
    limits.bands = byteAt(data, size, 0) % 4 + 1;
    if (byteAt(data, size, 3) % 2 == 0) {
        const std::size_t low = byteAt(data, size, 1) * 3u;
        const std::size_t high =
            std::min<std::size_t>(grid.size() - 1, low + 4 + byteAt(data, size, 2) * 3u);
        limits.lowHz = grid[low];
        limits.highHz = grid[high];
    } else {
        // Narrow ranges near the grid's low end, some without a whole Hz inside.
        limits.lowHz = 20 + byteAt(data, size, 1) / 10.0;
        limits.highHz = limits.lowHz + byteAt(data, size, 2) / 50.0;
    }
    limits.maxBoostDb = byteAt(data, size, 4) % 13 * 0.5;
    limits.maxTotalBoostDb = limits.maxBoostDb;
    const std::uint8_t q = byteAt(data, size, 5);
    limits.minQ = 0.1 + q % 10 * 0.3;
    limits.maxQ = std::min(10.0, limits.minQ + q / 10 % 10 + 0.1);
    limits.fromCurrent = byteAt(data, size, 6) & 2;
    return limits;
}

// A car-like response: a level, a few bumps and dips (room modes, cancellations), and NaN
// outside the measured part.
std::vector<double> measuredOf(const std::uint8_t *data, std::size_t size)
{
    const auto &grid = autoeq::gridFrequencies();
    const std::size_t first = byteAt(data, size, 7) * 2u;
    const std::size_t last = grid.size() - 1 - byteAt(data, size, 8) * 2u;
    std::vector<double> measured(grid.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t p = first; p <= last && p < grid.size(); ++p) {
        double level = 85;
        for (std::size_t b = 0; b < mostBumps; ++b) {
            const std::size_t at = headerBytes + 3 * b;
            if (at + 2 >= size)
                break;
            const double centre = std::log2(20.0) + data[at] / 255.0 * std::log2(1000.0);
            const double height = (data[at + 1] - 128) / 6.0;
            const double width = 0.02 + data[at + 2] / 255.0;
            const double octaves = (std::log2(grid[p]) - centre) / width;
            level += height * std::exp(-octaves * octaves);
        }
        measured[p] = level;
    }
    return measured;
}

std::vector<double> targetOf(const std::uint8_t *data, std::size_t size)
{
    const auto &grid = autoeq::gridFrequencies();
    if (byteAt(data, size, 6) & 1)
        return tuning::houseCurveOnGrid(tuning::HouseCurve{}, grid);
    return std::vector<double>(grid.size(), 0.0);
}

void checkBands(const autoeq::Result &result, const autoeq::Request &request,
                const DataCenter &store)
{
    int on = 0;
    for (int band = 0; band < bandCount; ++band) {
        const auto &fitted = result.bands[static_cast<std::size_t>(band)];
        const auto &before = request.current[static_cast<std::size_t>(band)];
        if (fitted == before)
            continue;
        require(isBandEnabled(store.eqTotal, band), "a band the amplifier has");
        require(fitted.gain >= -3000 && fitted.gain <= 1000, "gain within -30..+10 dB");
        require(fitted.gain % 25 == 0, "gain on the quarter-dB steps");
        require(fitted.frequency >= 20 && fitted.frequency <= 20000, "whole Hz within 20..20000");
        require(fitted.qValue >= 1 && fitted.qValue <= 100, "Q within 0.1..10");
        require(fitted.active == (fitted.gain != 0 ? 1 : 0), "a band is on when it has a gain");
        require(fitted.gain <= std::lround(request.limits.maxBoostDb * 100) + 1,
                "no band boosts more than the limit");
    }
    for (const auto &fitted : result.bands)
        on += fitted.active != 0 && fitted.gain != 0 ? 1 : 0;
    require(on <= request.usableCount, "no more bands on than the output may have");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SilencedLog silenced;
    static const DataCenter store;
    const int channel = static_cast<int>(size % channelCount);
    const auto request = autoeq::requestFor(store, channel, measuredOf(data, size),
                                            targetOf(data, size), limitsOf(data, size));
    const auto fitted = autoeq::fit(request);
    if (const auto *problem = std::get_if<autoeq::Problem>(&fitted)) {
        require(!problem->detail.empty(), "a refusal says why");
        return 0;
    }
    const auto &result = std::get<autoeq::Result>(fitted);
    require(std::isfinite(result.rmsBefore) && std::isfinite(result.rmsAfter),
            "the deviations are numbers");
    require(result.rmsAfter <= result.rmsBefore + 1e-9, "a fit is never worse than the start");
    require(result.lowHz >= request.limits.lowHz - 1e-9 &&
                result.highHz <= request.limits.highHz + 1e-9,
            "the fit keeps to the match range asked for");
    checkBands(result, request, store);
    return 0;
}
