// Aligns arbitrary small groups: two or three speakers, each behind a second-order low- or
// high-pass at a corner of its own, arriving up to 30 ms late (beyond what the amplifier can
// delay), either polarity, with stored delays anywhere in 0..20 ms, over a range from the
// input. Nothing may crash; the delays found are ones the amplifier can hold (0..20 ms); the
// loss after is a number; and the loss reported after is the loss of what is written: asked
// again with the written delays and polarities, the alignment reports it as its loss before.
//
// Input: byte 0 the number of speakers (2 or 3), 1..2 the range; then six bytes a speaker
// (corner, low- or high-pass and polarity, lateness in two bytes, stored delay in two bytes).

#include "fuzz_support.h"

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/analysis/time_alignment.h"
#include "quorin/core/store/value_ranges.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using namespace quorin;
using acoustic::Complex;

constexpr std::size_t bytesPerSpeaker = 6;
constexpr double secondsPerUnit = ranges::delay.step * 1e-3;
constexpr std::int64_t longestDelay = tuning::maxDelayUnits;

// A speaker behind a second-order Butterworth filter, `lateSeconds` late.
acoustic::Response speaker(double cornerHz, bool highPass, bool inverted, double lateSeconds)
{
    const auto &grid = autoeq::gridFrequencies();
    acoustic::Response response(grid.size());
    for (std::size_t p = 0; p < grid.size(); ++p) {
        const Complex s(0, grid[p] / cornerHz);
        Complex value = 1.0 / (s * s + std::sqrt(2.0) * s + 1.0);
        if (highPass)
            value *= s * s;
        value *= std::polar(inverted ? -1.0 : 1.0, -2 * std::numbers::pi * grid[p] * lateSeconds);
        response[p] = value;
    }
    return response;
}

acoustic::AlignmentRequest requestOf(const std::uint8_t *data, std::size_t size)
{
    acoustic::AlignmentRequest request;
    const std::size_t count = 2 + byteAt(data, size, 0) % 2;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = 3 + k * bytesPerSpeaker;
        const double corner = 40 * std::pow(2.0, byteAt(data, size, at) / 32.0);
        const std::uint8_t kind = byteAt(data, size, at + 1);
        const int lateUnits = (byteAt(data, size, at + 2) << 8 | byteAt(data, size, at + 3)) % 1501;
        const int stored = (byteAt(data, size, at + 4) << 8 | byteAt(data, size, at + 5)) %
                           static_cast<int>(longestDelay + 1);
        request.responses.push_back(
            speaker(corner, kind & 1, kind & 2, lateUnits * secondsPerUnit));
        request.delays.push_back(stored);
        request.inverted.push_back(kind & 4);
    }
    const auto &grid = autoeq::gridFrequencies();
    const std::size_t low = byteAt(data, size, 1) * 3u;
    request.lowHz = grid[low];
    request.highHz =
        grid[std::min<std::size_t>(grid.size() - 1, low + 8 + byteAt(data, size, 2) * 3u)];
    return request;
}

// The request as the alignment leaves the group: each response moved by the change of its
// delay and flipped where its polarity changed.
acoustic::AlignmentRequest written(const acoustic::AlignmentRequest &request,
                                   const acoustic::Alignment &alignment)
{
    const auto &grid = autoeq::gridFrequencies();
    acoustic::AlignmentRequest after = request;
    for (std::size_t k = 0; k < request.responses.size(); ++k) {
        const double moved =
            static_cast<double>(alignment.delays[k] - request.delays[k]) * secondsPerUnit;
        const double sign = alignment.inverted[k] != request.inverted[k] ? -1.0 : 1.0;
        for (std::size_t p = 0; p < grid.size(); ++p)
            after.responses[k][p] *= std::polar(sign, -2 * std::numbers::pi * grid[p] * moved);
        after.delays[k] = alignment.delays[k];
        after.inverted[k] = alignment.inverted[k];
    }
    return after;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SilencedLog silenced;
    const auto request = requestOf(data, size);
    const auto alignment = acoustic::align(request);
    require(alignment.delays.size() == request.responses.size() &&
                alignment.inverted.size() == request.responses.size(),
            "a delay and a polarity for every output");
    for (const auto delay : alignment.delays)
        require(delay >= 0 && delay <= longestDelay, "delays the amplifier can hold");
    // Speakers that cancel each other fully lose everything before; after, never.
    require(!std::isnan(alignment.lossBefore) && std::isfinite(alignment.lossAfter),
            "the losses are numbers");
    const auto again = acoustic::align(written(request, alignment));
    require(std::abs(again.lossBefore - alignment.lossAfter) < 1e-6,
            "the loss reported is the loss of what is written");
    return 0;
}
