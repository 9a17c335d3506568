/*
 * Parses rows of frequency, level and optional phase, and resamples them onto a caller's frequency
 * grid for averaging, smoothing and prediction. Parsing first collects the data rows, then settles
 * what commas mean for the whole file, and only then reads the numbers, stopping at the first
 * problem. The grid functions build on levelsOnGrid, which relies on the strictly increasing
 * frequencies that parsing enforces and on an ascending grid. NaN marks a grid point without data
 * and is carried through the later steps instead of being replaced by a number.
 */
#include "quorin/core/files/measurement.h"

#include "quorin/core/files/text_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorin::tuning {
namespace {

// Both ends belong to the band; referenceLevel takes its mean here.
constexpr double normalisedFrom = 200, normalisedTo = 2000;
// The limits themselves are accepted. A lower limit above 0 keeps the logarithms over frequency
// finite.
constexpr double lowestFrequency = 1, highestFrequency = 100000; // Hz
// Bounds the powers averageOnGrid sums: 300 dB becomes 10^30, far inside a double's range.
constexpr double largestLevel = 300;                             // dB either way

// `line` must not be empty, since front() has no value then; the callers test for that first. A
// line starting with any other character counts as data.
bool isHeader(std::string_view line)
{
    const char first = line.front();
    return first == '*' || first == '#' || (first >= 'A' && first <= 'Z') ||
           (first >= 'a' && first <= 'z');
}

// The fields of a row: runs between any of `separators`.
std::vector<std::string_view> fields(std::string_view row, std::string_view separators)
{
    // Neighbouring separators count as one, so empty fields vanish: "20,,85" gives "20" and "85".
    // The fields are views into `row`.
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while ((at = row.find_first_not_of(separators, at)) != std::string_view::npos) {
        const auto end = row.find_first_of(separators, at);
        found.push_back(row.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            break;
        at = end;
    }
    return found;
}

// `text` points into the parsed text and is valid only as long as that is.
struct Row {
    int line = 0; // 1-based
    std::string_view text;
};

// What a file's commas are. Every row of a file shares one use.
enum class CommaUse { none, decimal, separating, unclear };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The use one row shows on its own. Beside a semicolon, or within numbers parted by spaces or
// tabs, a comma is a decimal mark ("585;84,99", "20,00\t85,30"); beside a space or a decimal
// point, or as the only mark between two or three numbers, it parts the columns ("20, 85",
// "20.5,85.3", "20,85", "585,84,99": a decimal comma would need another mark between the
// columns); between four numbers or more ("20,5,85,3", a decimal comma's export with commas
// between the columns too) it may be either.
CommaUse commaUse(std::string_view row)
{
    if (row.find(',') == std::string_view::npos)
        return CommaUse::none;
    // Tested before the digits around the commas, so a semicolon settles the matter whatever else
    // the row holds.
    if (row.find(';') != std::string_view::npos)
        return CommaUse::decimal;
    // A decimal comma has a digit on both sides. One comma without them, as in "20, 85" or at the
    // row's end, is enough to make the row's commas separators.
    for (std::size_t at = row.find(','); at != std::string_view::npos; at = row.find(',', at + 1)) {
        if (at == 0 || at + 1 == row.size() || !isDigit(row[at - 1]) || !isDigit(row[at + 1]))
            return CommaUse::separating;
    }
    const bool point = row.find('.') != std::string_view::npos;
    const auto words = splitWords(row);
    if (words.size() >= 2 && std::all_of(words.begin(), words.end(),
                                         [](auto word) { return parseNumber(word).has_value(); })) {
        // With a point in the row as well, as in "20.5 85,3", the comma may be a second decimal
        // mark or part two columns, so the row does not decide.
        return point ? CommaUse::unclear : CommaUse::decimal;
    }
    if (point)
        return CommaUse::separating;
    // Three commas in one word mean four numbers: "20,5,85,3" could be two decimals or four
    // columns. "585,84,99" has only two commas and counts as three columns.
    const bool moreThanThreeColumns = std::any_of(words.begin(), words.end(), [](auto word) {
        return std::count(word.begin(), word.end(), ',') >= 3;
    });
    return moreThanThreeColumns ? CommaUse::unclear : CommaUse::separating;
}

// The one use of commas the rows agree on; the first row that disagrees, or the first row
// that could be read either way when no row tells.
std::variant<CommaUse, MeasurementProblem> fileCommaUse(const std::vector<Row> &rows)
{
    auto found = CommaUse::none;
    int foundOn = 0;
    int firstUnclear = 0;
    for (const auto &row : rows) {
        const auto use = commaUse(row.text);
        // An unclear row is only remembered; another row may still settle it.
        if (use == CommaUse::unclear && firstUnclear == 0)
            firstUnclear = row.line;
        if (use == CommaUse::none || use == CommaUse::unclear || use == found)
            continue;
        if (found == CommaUse::none) {
            found = use;
            foundOn = row.line;
            continue;
        }
        return MeasurementProblem{
            MeasurementProblem::Kind::ambiguousCommas, row.line,
            std::string(use == CommaUse::decimal
                            ? "commas mark decimals here but separate the columns on line "
                            : "commas separate the columns here but mark decimals on line ") +
                std::to_string(foundOn)};
    }
    // Reached with `found` still none only when no row gave a clear use. Otherwise unclear rows
    // are read the way the clear ones are.
    if (found == CommaUse::none && firstUnclear > 0) {
        return MeasurementProblem{MeasurementProblem::Kind::ambiguousCommas, firstUnclear,
                                  "commas could separate the columns or mark decimals here; "
                                  "write decimals with points, or separate the columns with "
                                  "semicolons or tabs"};
    }
    return found;
}

// The rows of a text: its lines but empty, comment and header ones.
std::vector<Row> dataRows(std::string_view text)
{
    std::vector<Row> rows;
    int line = 0;
    for (const auto raw : splitLines(text)) {
        // Counted before anything is skipped, so that reported numbers match the lines of the
        // file.
        ++line;
        const auto trimmed = trim(raw);
        if (!trimmed.empty() && !isHeader(trimmed))
            rows.push_back({line, trimmed});
    }
    return rows;
}

// The first line that starts with a letter (a header, or a file of words), 1-based; 0 for none.
int firstLineOfWords(std::string_view text)
{
    int line = 0;
    for (const auto raw : splitLines(text)) {
        ++line;
        const auto trimmed = trim(raw);
        // isHeader also accepts "*" and "#"; ruling those out first leaves only lines starting
        // with a letter.
        if (!trimmed.empty() && trimmed.front() != '*' && trimmed.front() != '#' &&
            isHeader(trimmed))
            return line;
    }
    return 0;
}

// Appends one point to `measurement`, or returns why the row is refused and leaves `measurement`
// as it was. Rows must come in file order, because each is compared with the point before it.
std::optional<MeasurementProblem> readRow(const Row &row, std::string_view separators,
                                          Measurement &measurement)
{
    const auto values = fields(row.text, separators);
    const auto frequency = values.size() >= 2 ? parseNumber(values[0]) : std::nullopt;
    const auto level = values.size() >= 2 ? parseNumber(values[1]) : std::nullopt;
    // The min keeps the start within the vector when the row has fewer than two fields. Columns
    // after the third must be numbers too, though their values are not kept.
    const bool restAreNumbers =
        std::all_of(values.begin() + std::min<std::size_t>(2, values.size()), values.end(),
                    [](auto field) { return parseNumber(field).has_value(); });
    // The negated comparison also refuses a NaN frequency, which `<= 0` would let through.
    if (!frequency || !level || !restAreNumbers || !(*frequency > 0)) {
        return MeasurementProblem{MeasurementProblem::Kind::notANumber, row.line,
                                  "expected a frequency above 0 and a level in dB"};
    }
    // A frequency of 0.5 gets past the test above and is refused here as out of range, while -5 is
    // already refused there.
    if (*frequency < lowestFrequency || *frequency > highestFrequency ||
        std::abs(*level) > largestLevel) {
        return MeasurementProblem{MeasurementProblem::Kind::outOfRange, row.line,
                                  "frequencies must lie within 1 Hz - 100 kHz and levels "
                                  "within -300 dB - +300 dB"};
    }
    // Equal frequencies are refused as well: levelsOnGrid divides by the logarithm of the ratio of
    // two neighbours, which would be 0.
    if (!measurement.points.empty() && *frequency <= measurement.points.back().frequency) {
        return MeasurementProblem{MeasurementProblem::Kind::notIncreasing, row.line,
                                  "the frequencies must increase from row to row"};
    }
    const auto phase = values.size() >= 3 ? parseNumber(values[2]) : std::nullopt;
    // A row without a third column stores NaN as its phase, which is enough to make hasPhase false
    // for the whole measurement.
    measurement.points.push_back(
        {*frequency, *level, phase.value_or(std::numeric_limits<double>::quiet_NaN())});
    return std::nullopt;
}

} // namespace

std::string MeasurementProblem::describe() const
{
    return line > 0 ? "line " + std::to_string(line) + ": " + detail : detail;
}

std::variant<Measurement, MeasurementProblem> parseMeasurement(std::string_view text)
{
    return parseLevelRows(text, minimumMeasuredRows);
}

std::variant<Measurement, MeasurementProblem> parseLevelRows(std::string_view text,
                                                             std::size_t minimumRows)
{
    const auto rows = dataRows(text);
    const auto commas = fileCommaUse(rows);
    if (const auto *problem = std::get_if<MeasurementProblem>(&commas))
        return *problem;
    // With decimal commas the comma is no separator, so "585;84,99" splits into "585" and "84,99";
    // otherwise "20,85" splits into "20" and "85".
    const std::string_view separators =
        std::get<CommaUse>(commas) == CommaUse::decimal ? " \t;" : " \t,;";
    Measurement measurement;
    for (const auto &row : rows) {
        if (auto problem = readRow(row, separators, measurement))
            return std::move(*problem);
    }
    // Not one row of numbers, but lines of words: those are what is wrong with the file (a
    // header alone is no file of rows either).
    if (measurement.points.empty()) {
        if (const int line = firstLineOfWords(text); line > 0) {
            return MeasurementProblem{MeasurementProblem::Kind::notANumber, line,
                                      "expected a frequency above 0 and a level in dB"};
        }
    }
    if (measurement.points.size() < minimumRows) {
        return MeasurementProblem{MeasurementProblem::Kind::tooFewRows, 0,
                                  std::to_string(measurement.points.size()) +
                                      (measurement.points.size() == 1 ? " row" : " rows") +
                                      " of frequency and level; at least " +
                                      std::to_string(minimumRows) + " are needed"};
    }
    return measurement;
}

std::vector<double> levelsOnGrid(const Measurement &measurement,
                                 const std::vector<double> &frequencies)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> levels(frequencies.size(), nan);
    const auto &points = measurement.points;
    // Interpolation needs two points; with fewer, all levels stay NaN, even at the frequency of a
    // single point.
    if (points.size() < 2)
        return levels;
    // `next` is the upper neighbour and only moves forward, so one pass serves the whole grid. A
    // grid that is not ascending would be interpolated between the wrong points.
    std::size_t next = 1;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        const double frequency = frequencies[i];
        // The first and last measured frequencies still count as measured; there is no
        // extrapolation beyond them.
        if (frequency < points.front().frequency || frequency > points.back().frequency)
            continue;
        // Stops at the last point at the latest, so points[next] always exists.
        while (next + 1 < points.size() && points[next].frequency < frequency)
            ++next;
        const auto &low = points[next - 1];
        const auto &high = points[next];
        // Position between the neighbours on a log scale: between 100 Hz at 80 dB and 400 Hz at 86
        // dB, 200 Hz gives t = 0.5 and so 83 dB. The clamp below absorbs rounding at the ends.
        const double t =
            std::log(frequency / low.frequency) / std::log(high.frequency / low.frequency);
        levels[i] = low.level + std::clamp(t, 0.0, 1.0) * (high.level - low.level);
    }
    return levels;
}

namespace {

// The mean over 200 Hz - 2 kHz, or over what was measured when that band was not; 0 for
// nothing measured.
double referenceLevel(const std::vector<double> &levels, const std::vector<double> &frequencies)
{
    double sum = 0;
    int count = 0;
    // The first pass takes only points in the band; the second runs only if that found none and
    // takes every level that is not NaN. The mean is over grid points, so the grid's spacing
    // weights it, not the rows of the file.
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
    return count > 0 ? sum / count : 0.0;
}

// Subtracts, so passing a curve's own reference level brings that mean to 0 dB. NaN levels stay
// NaN.
void shift(std::vector<double> &levels, double amount)
{
    for (auto &level : levels)
        level -= amount;
}

// The mean in dB over the points within half of `octaves` either side of each point, NaN
// points left out; a NaN point stays NaN.
std::vector<double> smoothed(const std::vector<double> &levels,
                             const std::vector<double> &frequencies, double octaves)
{
    // No smoothing returns the levels unchanged, not recomputed, so they stay exact.
    if (octaves <= 0)
        return levels;
    std::vector<double> result(levels.size(), std::numeric_limits<double>::quiet_NaN());
    const double halfWidth = octaves / 2;
    std::size_t from = 0;
    std::size_t to = 0; // the window is [from, to)
    // Sum and count follow the window as it slides: each point is added once and removed at most
    // once, instead of being summed again for every centre. This needs ascending frequencies.
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double octave = std::log2(frequencies[i]);
        // For 1/6 octave around 1000 Hz the window runs from about 944 Hz to 1059 Hz. Near the
        // ends of the grid it is cut off on one side.
        while (to < levels.size() && std::log2(frequencies[to]) <= octave + halfWidth) {
            if (!std::isnan(levels[to])) {
                sum += levels[to];
                ++count;
            }
            ++to;
        }
        // `from` never passes the centre, so a point always stays in its own window.
        while (from < i && std::log2(frequencies[from]) < octave - halfWidth) {
            if (!std::isnan(levels[from])) {
                sum -= levels[from];
                --count;
            }
            ++from;
        }
        if (!std::isnan(levels[i]) && count > 0)
            result[i] = sum / count;
    }
    return result;
}

} // namespace

std::vector<double> measurementOnGrid(const Measurement &measurement,
                                      const std::vector<double> &frequencies)
{
    auto levels = levelsOnGrid(measurement, frequencies);
    // The reference is computed from the unshifted levels before shift changes them. If nothing
    // was measured it is 0 and the levels stay NaN.
    shift(levels, referenceLevel(levels, frequencies));
    return levels;
}

bool Measurement::hasPhase() const
{
    // all_of is true for an empty range, so an empty measurement has to be ruled out separately.
    return !points.empty() && std::all_of(points.begin(), points.end(), [](const auto &point) {
        return std::isfinite(point.phase);
    });
}

std::vector<double> phaseOnGrid(const Measurement &measurement,
                                const std::vector<double> &frequencies)
{
    if (!measurement.hasPhase())
        return std::vector<double>(frequencies.size(), std::numeric_limits<double>::quiet_NaN());
    // Unwrapped row by row: a step of more than half a turn is taken as a wrap.
    Measurement unwrapped = measurement;
    // `previous` holds the phase as written in the file, not the unwrapped one; `turns` carries
    // the whole turns added so far. From 170 to -170 degrees the step is -340, which rounds to -1
    // turn, so `turns` becomes 1 and the second value 190.
    double previous = 0;
    double turns = 0;
    for (std::size_t i = 0; i < unwrapped.points.size(); ++i) {
        const double degrees = measurement.points[i].phase;
        if (i > 0)
            turns -= std::round((degrees - previous) / 360);
        previous = degrees;
        // The phase in radians takes the place of the level in the copy, so that levelsOnGrid can
        // interpolate it like any level.
        unwrapped.points[i].level = (degrees + 360 * turns) * std::numbers::pi / 180;
    }
    return levelsOnGrid(unwrapped, frequencies);
}

// The match is exact, including case and spaces: "None" or " 1/6" gives nothing.
std::optional<Smoothing> parseSmoothing(std::string_view text)
{
    if (text == "none")
        return Smoothing::none;
    if (text == "1/12")
        return Smoothing::twelfthOctave;
    if (text == "1/6")
        return Smoothing::sixthOctave;
    if (text == "1/3")
        return Smoothing::thirdOctave;
    return std::nullopt;
}

double smoothingOctaves(Smoothing smoothing)
{
    switch (smoothing) {
    case Smoothing::none:
        return 0;
    case Smoothing::twelfthOctave:
        return 1.0 / 12;
    case Smoothing::sixthOctave:
        return 1.0 / 6;
    case Smoothing::thirdOctave:
        return 1.0 / 3;
    }
    // Reached only for a value outside the enumerators, which is treated as no smoothing.
    return 0;
}

AveragedMeasurement averageOnGrid(const std::vector<Measurement> &measurements,
                                  const std::vector<double> &frequencies, Smoothing smoothing)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // With no measurements these NaN curves are the result, still as long as the grid.
    AveragedMeasurement averaged{std::vector<double>(frequencies.size(), nan),
                                 std::vector<double>(frequencies.size(), nan),
                                 std::vector<double>(frequencies.size(), nan)};
    if (measurements.empty())
        return averaged;
    if (measurements.size() == 1) {
        // Kept apart so that one position gives exactly the single measurement's levels.
        averaged.level = levelsOnGrid(measurements.front(), frequencies);
        averaged.lowest = averaged.level;
        averaged.highest = averaged.level;
    } else {
        std::vector<double> power(frequencies.size(), 0.0);
        // The extremes start from the first measurement. The loop visits it again, which leaves
        // them unchanged but is needed to add its power.
        averaged.lowest = levelsOnGrid(measurements.front(), frequencies);
        averaged.highest = averaged.lowest;
        for (const auto &measurement : measurements) {
            const auto levels = levelsOnGrid(measurement, frequencies);
            // NaN anywhere stays NaN in the sum and in the extremes.
            for (std::size_t i = 0; i < levels.size(); ++i) {
                // Averaging powers lets the louder positions weigh more: 80 dB and 86 dB average
                // to about 83.96 dB, not 83 dB.
                power[i] += std::pow(10.0, levels[i] / 10);
                if (std::isnan(levels[i])) {
                    // NaN is written explicitly because std::min and std::max would keep the old
                    // value when the new one is NaN. Once stored it stays, since they return their
                    // first argument when a comparison with NaN is false.
                    averaged.lowest[i] = averaged.highest[i] = nan;
                } else {
                    averaged.lowest[i] = std::min(averaged.lowest[i], levels[i]);
                    averaged.highest[i] = std::max(averaged.highest[i], levels[i]);
                }
            }
        }
        const double count = static_cast<double>(measurements.size());
        for (std::size_t i = 0; i < power.size(); ++i)
            averaged.level[i] = 10 * std::log10(power[i] / count);
    }
    // Smoothed before the reference is taken, so it is the smoothed average whose mean becomes 0
    // dB. The extremes are not smoothed, so the average can lie outside them at a narrow peak or
    // dip.
    averaged.level = smoothed(averaged.level, frequencies, smoothingOctaves(smoothing));
    const double reference = referenceLevel(averaged.level, frequencies);
    // One common amount keeps the distances between the average and the extremes.
    for (auto *levels : {&averaged.level, &averaged.lowest, &averaged.highest})
        shift(*levels, reference);
    return averaged;
}

void predictLevels(const std::vector<double> &measured,
                   const std::vector<std::pair<double, double>> &response,
                   std::vector<double> &predicted)
{
    // The caller's vector can be reused from call to call; every element is overwritten below.
    predicted.resize(measured.size());
    for (std::size_t i = 0; i < measured.size(); ++i) {
        // Paired by index: the frequency in `response` is not looked at, so it must be on the same
        // grid as `measured`. Where `response` is shorter, the prediction is NaN.
        const double gain =
            i < response.size() ? response[i].second : std::numeric_limits<double>::quiet_NaN();
        predicted[i] = measured[i] + gain;
    }
}

} // namespace quorin::tuning
