#pragma once

#include "quorin/core/files/measurement.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Target curves for the automatic equalizer: a house curve from a few parameters, or a file
// of "frequency dB" rows as house-curve files are written.
namespace quorin::tuning {

// A house curve: flat, plus a shelf of `bassShelfDb` below `bassCornerHz` (half of it at the
// corner, a smooth transition over about two octaves) and a tilt of `tiltDbPerOctave` above
// `tiltCornerHz`.
struct HouseCurve {
    double bassShelfDb = 6;
    double bassCornerHz = 100;
    double tiltDbPerOctave = -1;
    double tiltCornerHz = 1000;
};

// Why a house curve's parameters are refused (in English), or nothing: corners within
// 20 Hz - 20 kHz, a shelf within -20 .. +20 dB and a tilt within -6 .. +6 dB per octave.
std::optional<std::string> checkHouseCurve(const HouseCurve &curve);

std::vector<double> houseCurveOnGrid(const HouseCurve &curve,
                                     const std::vector<double> &frequencies);

// A target file: rows of frequency and level as for a measurement (comment and header lines
// skipped), at least two rows, frequencies strictly increasing.
struct TargetCurve {
    std::vector<MeasuredPoint> points;
};

inline constexpr std::size_t minimumTargetRows = 2;

std::variant<TargetCurve, MeasurementProblem> parseTargetCurve(std::string_view text);

// The target at each of `frequencies`: interpolated linearly in dB over log frequency, the
// first and last rows' levels held beyond the file's ends.
std::vector<double> targetOnGrid(const TargetCurve &curve, const std::vector<double> &frequencies);

} // namespace quorin::tuning
