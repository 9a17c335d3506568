// Reads arbitrary files as measurement text and samples what it accepts on
// the equalizer curve's grid, as the equalizer page draws it. Nothing may
// crash; a refusal names a line of the file; an accepted measurement has at
// least ten rows of finite, increasing frequencies within 1 Hz - 100 kHz and
// levels within +-300 dB; and on the grid every point inside the measured
// range is a finite level, every point outside it none (NaN).

#include "fuzz_support.h"

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/text_lines.h" // fromUtf16

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace quorin::tuning;

// The frequencies of the drawn curve, and its response, as the equalizer page
// hands them to the measurement: made once.
const std::vector<std::pair<double, double>> &response()
{
    return quorin::EqualizerResponse::instance().freqGainPairs;
}

const std::vector<double> &grid()
{
    static const std::vector<double> frequencies = [] {
        std::vector<double> made;
        for (const auto &[frequency, gain] : response())
            made.push_back(frequency);
        return made;
    }();
    return frequencies;
}

void checkMeasurement(const Measurement &measurement)
{
    const auto &points = measurement.points;
    require(points.size() >= minimumMeasuredRows, "at least the rows a curve needs");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto &point = points[i];
        require(point.frequency >= 1 && point.frequency <= 100000,
                "frequencies within 1 Hz - 100 kHz");
        require(std::isfinite(point.level) && std::abs(point.level) <= 300,
                "levels within +-300 dB");
        require(i == 0 || point.frequency > points[i - 1].frequency,
                "frequencies increase from row to row");
    }

    const auto &frequencies = grid();
    const auto levels = measurementOnGrid(measurement, frequencies);
    require(levels.size() == frequencies.size(), "one level per grid point");
    // Interpolated levels lie between the measured ones, and so does their mean: shifted
    // by it, no level is further from 0 than the measured levels are apart.
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(),
                            [](const auto &a, const auto &b) { return a.level < b.level; });
    const double spread = highest->level - lowest->level;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const bool measured =
            frequencies[i] >= points.front().frequency && frequencies[i] <= points.back().frequency;
        if (!measured) {
            require(std::isnan(levels[i]), "no level outside the measured range");
            continue;
        }
        require(std::isfinite(levels[i]), "a finite level inside the measured range");
        require(std::abs(levels[i]) <= spread * (1 + 1e-12) + 1e-9,
                "levels within the measured spread of their mean");
    }

    std::vector<double> predicted;
    predictLevels(levels, response(), predicted);
    require(predicted.size() == levels.size(), "one prediction per grid point");
    for (std::size_t i = 0; i < levels.size(); ++i) {
        require(std::isnan(levels[i]) == std::isnan(predicted[i]),
                "a prediction exactly where something was measured");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As the file reader hands it over: UTF-16 with a byte order mark comes as UTF-8.
    const std::string text = fromUtf16(std::string(reinterpret_cast<const char *>(data), size));
    const auto parsed = parseMeasurement(text);
    if (const auto *problem = std::get_if<MeasurementProblem>(&parsed)) {
        require(problem->line >= 0 && problem->line <= mostLines(text),
                "a refusal names a line of the file");
        return 0;
    }
    checkMeasurement(std::get<Measurement>(parsed));
    return 0;
}
