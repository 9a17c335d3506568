#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Frequency-response text files as room-measurement programs export them: comment and
// header lines (starting with "*", "#" or a letter), then rows "frequency SPL [phase]"
// separated by spaces, tabs, commas or semicolons.
namespace quorin::tuning {

struct MeasuredPoint {
    double frequency = 0; // Hz
    double level = 0;     // dB
};

struct Measurement {
    std::vector<MeasuredPoint> points; // frequencies strictly increasing
};

// Why a file was refused: the line (1-based; 0 for the file as a whole) and the reason in
// English, for logs and the command line.
struct MeasurementProblem {
    // outOfRange: a frequency outside 1 Hz - 100 kHz or a level beyond +-300 dB, which no
    // measurement holds and which would leave the curve without finite values.
    enum class Kind { notANumber, notIncreasing, tooFewRows, outOfRange };
    Kind kind = Kind::notANumber;
    int line = 0;
    std::string detail;

    std::string describe() const;
};

inline constexpr std::size_t minimumMeasuredRows = 10;

std::variant<Measurement, MeasurementProblem> parseMeasurement(std::string_view text);

// The measurement at each of `frequencies` (ascending), interpolated linearly in dB over
// log frequency and shifted so that its mean over 200 Hz - 2 kHz is 0 dB; NaN outside the
// measured range.
std::vector<double> measurementOnGrid(const Measurement &measurement,
                                      const std::vector<double> &frequencies);

// The predicted result on the same grid: each measured level plus the equalizer's response
// there (`response` as frequency, gain pairs); NaN where nothing was measured.
void predictLevels(const std::vector<double> &measured,
                   const std::vector<std::pair<double, double>> &response,
                   std::vector<double> &predicted);

} // namespace quorin::tuning
