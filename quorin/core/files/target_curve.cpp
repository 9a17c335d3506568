/*
 * Turns a description of a target, either house-curve parameters or the rows of a text file, into
 * one level in dB for each frequency of a caller's grid. For a house curve, checkHouseCurve comes
 * first, since houseCurveOnGrid divides by the corners without checking them itself. For a file,
 * parseTargetCurve yields the points that targetOnGrid later reads.
 */
#include "quorin/core/files/target_curve.h"

#include <cmath>

namespace quorin::tuning {

std::optional<std::string> checkHouseCurve(const HouseCurve &curve)
{
    const auto withinAudio = [](double frequency) { return frequency >= 20 && frequency <= 20000; };
    if (!withinAudio(curve.bassCornerHz) || !withinAudio(curve.tiltCornerHz))
        return "the corner frequencies must lie within 20 Hz - 20 kHz";
    // Written as a negated "<=" because a NaN fails every comparison: this form refuses it, while
    // "> 20" would let it through.
    if (!(std::abs(curve.bassShelfDb) <= 20))
        return "the bass shelf must lie within -20 dB - +20 dB";
    if (!(std::abs(curve.tiltDbPerOctave) <= 6))
        return "the tilt must lie within -6 dB - +6 dB per octave";
    return std::nullopt;
}

std::vector<double> houseCurveOnGrid(const HouseCurve &curve,
                                     const std::vector<double> &frequencies)
{
    std::vector<double> levels;
    levels.reserve(frequencies.size());
    for (const double frequency : frequencies) {
        // A second-order transition: half the shelf at the corner, a quarter of a dB of a
        // 6 dB shelf left two octaves above it.
        const double ratio = frequency / curve.bassCornerHz;
        const double shelf = curve.bassShelfDb / (1 + ratio * ratio);
        // With a tilt of -1 and a corner of 1000 Hz, 4000 Hz lies log2(4) = 2 octaves up and gets
        // -2 dB. The logarithm is 0 at the corner, so the two branches meet without a step.
        const double tilt = frequency > curve.tiltCornerHz
                                ? curve.tiltDbPerOctave * std::log2(frequency / curve.tiltCornerHz)
                                : 0.0;
        levels.push_back(shelf + tilt);
    }
    return levels;
}

std::variant<TargetCurve, MeasurementProblem> parseTargetCurve(std::string_view text)
{
    auto parsed = parseLevelRows(text, minimumTargetRows);
    if (auto *problem = std::get_if<MeasurementProblem>(&parsed))
        return std::move(*problem);
    return TargetCurve{std::move(std::get<Measurement>(parsed).points)};
}

std::vector<double> targetOnGrid(const TargetCurve &curve, const std::vector<double> &frequencies)
{
    auto levels = levelsOnGrid(Measurement{curve.points}, frequencies);
    // front() and back() below are undefined on an empty vector.
    if (curve.points.empty())
        return levels;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (frequencies[i] < curve.points.front().frequency)
            levels[i] = curve.points.front().level;
        else if (frequencies[i] > curve.points.back().frequency)
            levels[i] = curve.points.back().level;
    }
    return levels;
}

} // namespace quorin::tuning
