#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Frequency-response text files as room-measurement programs export them: comment and
// header lines (starting with "*", "#" or a letter), then rows "frequency SPL [phase]"
// separated by spaces, tabs, commas or semicolons. A file's numbers have decimal points or,
// as some locales write them, decimal commas between columns parted by semicolons, tabs or
// spaces ("585;84,99"); where its commas could be read either way, it is refused.
namespace quorin::tuning {

struct MeasuredPoint {
    double frequency = 0; // Hz
    double level = 0;     // dB
    // Degrees, from a third column; NaN where the row has none.
    double phase = std::numeric_limits<double>::quiet_NaN();
};

struct Measurement {
    std::vector<MeasuredPoint> points; // frequencies strictly increasing

    // Whether every row carried a phase.
    bool hasPhase() const;
};

// Why a file was refused: the line (1-based; 0 for the file as a whole) and the reason in
// English, for logs and the command line.
struct MeasurementProblem {
    // outOfRange: a frequency outside 1 Hz - 100 kHz or a level beyond +-300 dB, which no
    // measurement holds and which would leave the curve without finite values.
    // ambiguousCommas: commas that could part the columns or mark decimals ("585,84,99" with
    // no other row to tell), or that do one in some rows and the other in others.
    enum class Kind { notANumber, notIncreasing, tooFewRows, outOfRange, ambiguousCommas };
    Kind kind = Kind::notANumber;
    int line = 0;
    std::string detail;

    std::string describe() const;
};

inline constexpr std::size_t minimumMeasuredRows = 10;

std::variant<Measurement, MeasurementProblem> parseMeasurement(std::string_view text);
// The same rows with another least number of them (a target curve needs two).
std::variant<Measurement, MeasurementProblem> parseLevelRows(std::string_view text,
                                                             std::size_t minimumRows);

// The measurement at each of `frequencies` (ascending), interpolated linearly in dB over log
// frequency; NaN outside the measured range.
std::vector<double> levelsOnGrid(const Measurement &measurement,
                                 const std::vector<double> &frequencies);

// The measurement at each of `frequencies` (ascending), interpolated linearly in dB over
// log frequency and shifted so that its mean over 200 Hz - 2 kHz is 0 dB; NaN outside the
// measured range.
std::vector<double> measurementOnGrid(const Measurement &measurement,
                                      const std::vector<double> &frequencies);

// Fractional-octave smoothing of an averaged measurement.
enum class Smoothing { none, twelfthOctave, sixthOctave, thirdOctave };

// "none", "1/12", "1/6" or "1/3"; nothing for any other text.
std::optional<Smoothing> parseSmoothing(std::string_view text);
// The width of the smoothing window in octaves (0 for none).
double smoothingOctaves(Smoothing smoothing);

// Several measurements of one output (microphone positions around the listener's head) on
// one grid: at each of `frequencies` (ascending) the power average of the positions, smoothed
// over `smoothing` (the mean in dB over a window that wide, centred on the point), and the
// lowest and highest position there (unsmoothed). All three are shifted by one amount, so that
// the average's mean over 200 Hz - 2 kHz is 0 dB, as measurementOnGrid does for a single one;
// NaN where any position was not measured. One measurement without smoothing gives exactly
// measurementOnGrid.
struct AveragedMeasurement {
    std::vector<double> level;
    std::vector<double> lowest;
    std::vector<double> highest;
};
AveragedMeasurement averageOnGrid(const std::vector<Measurement> &measurements,
                                  const std::vector<double> &frequencies,
                                  Smoothing smoothing = Smoothing::sixthOctave);

// The measured phase at each of `frequencies` (ascending) in radians, unwrapped and
// interpolated linearly over log frequency; NaN outside the measured range or where the
// measurement has no phase.
std::vector<double> phaseOnGrid(const Measurement &measurement,
                                const std::vector<double> &frequencies);

// The predicted result on the same grid: each measured level plus the equalizer's response
// there (`response` as frequency, gain pairs); NaN where nothing was measured.
void predictLevels(const std::vector<double> &measured,
                   const std::vector<std::pair<double, double>> &response,
                   std::vector<double> &predicted);

} // namespace quorin::tuning
