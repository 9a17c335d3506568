/*
 * Turns the text of a measured frequency response into a curve that can be drawn on a fixed grid.
 * parseMeasurement() checks the rows one by one and stops at the first bad one, so a Measurement
 * it returns has increasing, finite frequencies. measurementOnGrid() relies on that order when it
 * interpolates and then centres the curve around 0 dB. predictLevels() adds the equalizer's gain
 * to the result, with NaN standing for "not measured" all the way through.
 */
#include "quorin/tuning_files/measurement.h"

#include "quorin/tuning_files/text_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::tuning {
namespace {

constexpr double normalisedFrom = 200, normalisedTo = 2000;
constexpr double lowestFrequency = 1, highestFrequency = 100000; // Hz
constexpr double largestLevel = 300;                             // dB either way

bool isHeader(std::string_view line)
{
    // front() needs at least one character, so the caller tests for an empty line first.
    const char first = line.front();
    return first == '*' || first == '#' || (first >= 'A' && first <= 'Z') ||
           (first >= 'a' && first <= 'z');
}

// The fields of a row: runs between spaces, tabs, commas and semicolons.
std::vector<std::string_view> fields(std::string_view row)
{
    std::vector<std::string_view> found;
    std::size_t at = 0;
    constexpr std::string_view separators = " \t,;";
    // A run of separators counts as one: "100, 5" gives the two fields "100" and "5", not an empty
    // one between them.
    while ((at = row.find_first_not_of(separators, at)) != std::string_view::npos) {
        const auto end = row.find_first_of(separators, at);
        found.push_back(row.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            break;
        at = end;
    }
    return found;
}

} // namespace

std::string MeasurementProblem::describe() const
{
    return line > 0 ? "line " + std::to_string(line) + ": " + detail : detail;
}

std::variant<Measurement, MeasurementProblem> parseMeasurement(std::string_view text)
{
    Measurement measurement;
    int number = 0;
    for (const auto raw : splitLines(text)) {
        // Blank and header lines are counted too, so that the number in a problem is the line's
        // place in the whole file.
        ++number;
        const auto line = trim(raw);
        if (line.empty() || isHeader(line))
            continue;
        const auto row = fields(line);
        // The size is tested before indexing; a row with one field ends up as a missing number and
        // is refused below.
        const auto frequency = row.size() >= 2 ? parseNumber(row[0]) : std::nullopt;
        const auto level = row.size() >= 2 ? parseNumber(row[1]) : std::nullopt;
        // Further fields, such as the phase, are not kept but must still be numbers. The min()
        // keeps the start of the range inside a row of fewer than two fields.
        const bool restAreNumbers =
            std::all_of(row.begin() + std::min<std::size_t>(2, row.size()), row.end(),
                        [](auto field) { return parseNumber(field).has_value(); });
        if (!frequency || !level || !restAreNumbers || !(*frequency > 0)) {
            return MeasurementProblem{MeasurementProblem::Kind::notANumber, number,
                                      "expected a frequency above 0 and a level in dB"};
        }
        if (*frequency < lowestFrequency || *frequency > highestFrequency ||
            std::abs(*level) > largestLevel) {
            return MeasurementProblem{MeasurementProblem::Kind::outOfRange, number,
                                      "frequencies must lie within 1 Hz - 100 kHz and levels "
                                      "within -300 dB - +300 dB"};
        }
        // Equal frequencies are refused as well: two points at the same frequency would make the
        // divisor log(high / low) zero in measurementOnGrid().
        if (!measurement.points.empty() && *frequency <= measurement.points.back().frequency) {
            return MeasurementProblem{MeasurementProblem::Kind::notIncreasing, number,
                                      "the frequencies must increase from row to row"};
        }
        measurement.points.push_back({*frequency, *level});
    }
    if (measurement.points.size() < minimumMeasuredRows) {
        return MeasurementProblem{MeasurementProblem::Kind::tooFewRows, 0,
                                  std::to_string(measurement.points.size()) +
                                      " rows of measurement; at least " +
                                      std::to_string(minimumMeasuredRows) + " are needed"};
    }
    return measurement;
}

std::vector<double> measurementOnGrid(const Measurement &measurement,
                                      const std::vector<double> &frequencies)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> levels(frequencies.size(), nan);
    const auto &points = measurement.points;
    // Interpolation needs a pair of points; with fewer, the whole grid stays NaN.
    if (points.size() < 2)
        return levels;
    // `next` is the upper end of the current segment and only moves forward, which works because
    // the grid ascends.
    std::size_t next = 1;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double frequency = frequencies[i];
        if (frequency < points.front().frequency || frequency > points.back().frequency)
            continue;
        while (next + 1 < points.size() && points[next].frequency < frequency)
            ++next;
        const auto &low = points[next - 1];
        const auto &high = points[next];
        // The position within the segment on a log scale: between 100 Hz at 0 dB and 400 Hz at 6
        // dB, 200 Hz gives log 2 / log 4 = 0.5 and so 3 dB.
        const double t =
            std::log(frequency / low.frequency) / std::log(high.frequency / low.frequency);
        levels[i] = low.level + std::clamp(t, 0.0, 1.0) * (high.level - low.level);
    }
    // The mean over 200 Hz - 2 kHz, or over what was measured when that band was not.
    double sum = 0;
    int count = 0;
    // The second pass takes every measured grid point and runs only if the first found none in the
    // band, so `sum` is still 0 when it starts.
    for (const bool inBand : {true, false}) {
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            const bool within = frequencies[i] >= normalisedFrom && frequencies[i] <= normalisedTo;
            if (!std::isnan(levels[i]) && (within || !inBand)) {
                sum += levels[i];
                ++count;
            }
        }
        if (count > 0)
            break;
    }
    if (count > 0) {
        // Points outside the measured range stay NaN through the subtraction.
        for (auto &level : levels)
            level -= sum / count;
    }
    return levels;
}

void predictLevels(const std::vector<double> &measured,
                   const std::vector<std::pair<double, double>> &response,
                   std::vector<double> &predicted)
{
    predicted.resize(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        // A grid point beyond the end of `response` has no gain, and the NaN makes its prediction
        // NaN.
        const double gain =
            i < response.size() ? response[i].second : std::numeric_limits<double>::quiet_NaN();
        predicted[i] = measured[i] + gain;
    }
}

} // namespace quorin::tuning
