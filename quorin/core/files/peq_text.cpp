#include "quorin/core/files/peq_text.h"

#include "quorin/core/files/peq_text_format.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace quorin::tuning {
namespace {

constexpr double minGain = ranges::gain.minimum, maxGain = ranges::gain.maximum;
constexpr double minQ = ranges::qValue.minimum, maxQ = ranges::qValue.maximum;
constexpr double minFrequency = ranges::frequency.minimum, maxFrequency = ranges::frequency.maximum;
constexpr double minVolume = ranges::outputVolume.minimum, maxVolume = ranges::outputVolume.maximum;
constexpr double butterworthQ = 0.7071;
constexpr std::int64_t passSlope = -12;

// The Q of a band `octaves` wide.
double qOfBandwidth(double octaves)
{
    const double ratio = std::pow(2.0, octaves);
    return std::sqrt(ratio) / (ratio - 1);
}

PeqProblem problem(PeqProblem::Kind kind, int line, std::string detail)
{
    return {kind, line, std::move(detail)};
}

struct FilterWords {
    std::optional<double> frequency;
    std::optional<double> gain;
    std::optional<double> q;
};

// "Fc 100 Hz Gain -3.0 dB Q 1.41" (also "Fc 1.2 kHz" and "BW Oct 0.33"), from words[from].
std::variant<FilterWords, std::string> readFilterWords(const std::vector<std::string_view> &words,
                                                       std::size_t from)
{
    FilterWords read;
    const auto numberAt = [&](std::size_t index) -> std::optional<double> {
        return index < words.size() ? parseNumber(words[index]) : std::nullopt;
    };
    for (std::size_t i = from; i < words.size();) {
        const std::string key = upper(words[i]);
        if (key == "FC") {
            read.frequency = numberAt(i + 1);
            if (!read.frequency)
                return std::string("Fc needs a number");
            i += 2;
            if (i < words.size() && upper(words[i]) == "KHZ") {
                *read.frequency *= 1000;
                ++i;
            } else if (i < words.size() && upper(words[i]) == "HZ") {
                ++i;
            }
        } else if (key == "GAIN") {
            read.gain = numberAt(i + 1);
            if (!read.gain)
                return std::string("Gain needs a number");
            i += 2;
            if (i < words.size() && upper(words[i]) == "DB")
                ++i;
        } else if (key == "Q") {
            read.q = numberAt(i + 1);
            if (!read.q)
                return std::string("Q needs a number");
            i += 2;
        } else if (key == "BW" && i + 1 < words.size() && upper(words[i + 1]) == "OCT") {
            const auto octaves = numberAt(i + 2);
            if (!octaves || !(*octaves > 0))
                return std::string("BW Oct needs a positive number");
            read.q = qOfBandwidth(*octaves);
            i += 3;
        } else {
            return "unexpected \"" + std::string(words[i]) + "\"";
        }
    }
    if (read.frequency && !(*read.frequency > 0))
        return std::string("Fc must be above 0 Hz");
    if (read.q && !(*read.q > 0))
        return std::string("Q must be above 0");
    return read;
}

// One "Filter N: ..." line: a filter, nothing (OFF or None), or a problem.
std::variant<std::optional<PeqFilter>, PeqProblem> readFilter(std::string_view rest, int line)
{
    const auto words = splitWords(rest);
    if (words.empty() || (upper(words[0]) != "ON" && upper(words[0]) != "OFF"))
        return problem(PeqProblem::Kind::unreadable, line, "a filter starts with ON or OFF");
    if (upper(words[0]) == "OFF")
        return std::optional<PeqFilter>();
    if (words.size() < 2)
        return problem(PeqProblem::Kind::unreadable, line, "the filter has no type");
    const std::string type = upper(words[1]);
    if (type == "NONE")
        return std::optional<PeqFilter>();
    const bool peaking = type == "PK" || type == "PEQ" || type == "MODAL";
    const bool highPass = type == "HP" || type == "HPQ";
    const bool lowPass = type == "LP" || type == "LPQ";
    if (!peaking && !highPass && !lowPass) {
        return problem(PeqProblem::Kind::unsupportedType, line,
                       "the amplifier has no " + std::string(words[1]) + " filter");
    }
    const auto read = readFilterWords(words, 2);
    if (const auto *why = std::get_if<std::string>(&read))
        return problem(PeqProblem::Kind::unreadable, line, *why);
    const auto &values = std::get<FilterWords>(read);
    if (!values.frequency)
        return problem(PeqProblem::Kind::unreadable, line, "the filter has no Fc");

    PeqFilter filter;
    filter.line = line;
    filter.frequency = *values.frequency;
    if (peaking) {
        if (!values.gain || !values.q)
            return problem(PeqProblem::Kind::unreadable, line, "a PK filter needs Gain and Q");
        filter.kind = PeqKind::peaking;
        filter.gain = *values.gain;
        filter.q = *values.q;
        return std::optional<PeqFilter>(filter);
    }
    // The crossover's second-order filters are Butterworth: Q 0.707 and nothing else.
    filter.kind = highPass ? PeqKind::highPass : PeqKind::lowPass;
    filter.q = values.q.value_or(butterworthQ);
    if (std::abs(filter.q - butterworthQ) > 0.01) {
        return problem(PeqProblem::Kind::passFilterQ, line,
                       "the crossover takes a " + std::string(words[1]) +
                           " filter only with Q 0.707");
    }
    return std::optional<PeqFilter>(filter);
}

// "HP 60 Hz 12 dB/oct" as written by toPeqText.
std::optional<std::pair<std::int64_t, std::int64_t>> readPassFilter(std::string_view text,
                                                                    std::string_view name)
{
    const auto words = splitWords(text);
    if (words.size() != 5 || upper(words[0]) != name || upper(words[2]) != "HZ" ||
        upper(words[4]) != "DB/OCT") {
        return std::nullopt;
    }
    const auto frequency = parseNumber(words[1]);
    const auto slope = parseNumber(words[3]);
    // A slope steeper than any the amplifier has is none of its slopes, and a huge one would
    // not fit an integer.
    constexpr double steepest = 24;
    if (!frequency || !slope || *frequency < minFrequency || *frequency > maxFrequency ||
        std::abs(*slope) > steepest)
        return std::nullopt;
    const auto order = std::find(crossOverSlopes.begin(), crossOverSlopes.end(),
                                 -static_cast<std::int64_t>(std::llround(*slope)));
    if (order == crossOverSlopes.end())
        return std::nullopt;
    return std::pair{static_cast<std::int64_t>(std::llround(*frequency)), *order};
}

// "# Crossover: HP 60 Hz 12 dB/oct; LP 20000 Hz 0 dB/oct".
std::optional<CrossOverModel> readCrossOverComment(std::string_view rest)
{
    const auto separator = rest.find(';');
    if (separator == std::string_view::npos)
        return std::nullopt;
    const auto high = readPassFilter(rest.substr(0, separator), "HP");
    const auto low = readPassFilter(rest.substr(separator + 1), "LP");
    if (!high || !low)
        return std::nullopt;
    return CrossOverModel{high->first, high->second, low->first, low->second};
}

// A file read line by line: what it sets, the problems found, and whether any line was one of
// an equalizer file (a Preamp, filter or crossover line, read or not).
struct PeqReading {
    PeqText parsed;
    std::vector<PeqProblem> problems;
    bool recognised = false;

    // The text of a "#" line after the "#".
    void comment(std::string_view comment, int number)
    {
        if (startsWithNoCase(comment, bandNumbersComment)) {
            parsed.bandNumbers = true;
        } else if (startsWithNoCase(comment, "Crossover:")) {
            recognised = true;
            parsed.crossOver = readCrossOverComment(comment.substr(10));
            if (!parsed.crossOver) {
                problems.push_back(problem(PeqProblem::Kind::unreadable, number,
                                           "the crossover comment cannot be read"));
            }
        }
    }

    // "Preamp: -6.2 dB"; false for a line that is none.
    bool preamp(std::string_view line, int number)
    {
        const auto colon = line.find(':');
        if (!startsWithNoCase(line, "Preamp") || colon == std::string_view::npos)
            return false;
        recognised = true;
        const auto words = splitWords(line.substr(colon + 1));
        const auto value = words.empty() ? std::nullopt : parseNumber(words[0]);
        if (!value || words.size() > 2 || (words.size() == 2 && upper(words[1]) != "DB")) {
            problems.push_back(
                problem(PeqProblem::Kind::unreadable, number, "Preamp needs a number of dB"));
            return true;
        }
        parsed.preamp = parsed.preamp.value_or(0) + *value;
        return true;
    }

    // "Filter 1: ..." or "Filter: ..."; any other line ("Filter Settings file") is a header
    // or a note.
    void filter(std::string_view line, int number)
    {
        const auto afterWord = trim(line.substr(std::min<std::size_t>(6, line.size())));
        if (!startsWithNoCase(line, "Filter") || afterWord.empty() ||
            !(afterWord.front() == ':' || (afterWord.front() >= '0' && afterWord.front() <= '9'))) {
            return;
        }
        recognised = true;
        const auto colon = line.find(':');
        const auto label = trim(line.substr(6, colon == std::string_view::npos ? 0 : colon - 6));
        if (colon == std::string_view::npos ||
            !std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            problems.push_back(
                problem(PeqProblem::Kind::unreadable, number, "expected \"Filter N: ...\""));
            return;
        }
        auto read = readFilter(line.substr(colon + 1), number);
        if (const auto *refused = std::get_if<PeqProblem>(&read)) {
            problems.push_back(*refused);
        } else if (auto &filter = std::get<std::optional<PeqFilter>>(read)) {
            // A number too long for an int is no band's: 0, as for "Filter:".
            if (std::from_chars(label.data(), label.data() + label.size(), filter->number).ec !=
                std::errc{})
                filter->number = 0;
            parsed.filters.push_back(*filter);
        }
    }
};

// `value` within [low, high] and on the field's grid, as a whole number of grid steps, noting
// where it moved: as out of range when it was, otherwise as off the grid.
std::int64_t fitNoted(double value, double low, double high, int line, PeqClamp::Field field,
                      std::vector<PeqClamp> &clamped)
{
    // Steps per unit (4, 1, 10): whole numbers, so that a half step is exactly a half.
    const double perUnit = std::round(1 / PeqClamp::step(field));
    const double within = std::clamp(value, low, high);
    // The range's ends are on the grid, so a value within it stays within it.
    const std::int64_t steps = std::llround(within * perUnit);
    const double onGrid = static_cast<double>(steps) / perUnit;
    if (within != value)
        clamped.push_back({line, field, value, onGrid, PeqClamp::Reason::range});
    else if (std::abs(onGrid - value) > 1e-9 * std::max(1.0, std::abs(value)))
        clamped.push_back({line, field, value, onGrid, PeqClamp::Reason::grid});
    return steps;
}

// A number as a file would write it: "-6.2", "63.5", "1.41".
std::string shortest(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A file's filters by kind: the peaking ones that change something, those of 0 dB on the
// grid (listed as dropped), and its high- and low-pass; a second pass filter is a problem.
struct SortedFilters {
    std::vector<PeqFilter> peaks;
    std::vector<PeqClamp> dropped;
    const PeqFilter *highPass = nullptr;
    const PeqFilter *lowPass = nullptr;
};

SortedFilters sortedFilters(const PeqText &text, std::vector<PeqProblem> &problems)
{
    SortedFilters sorted;
    for (const auto &filter : text.filters) {
        if (filter.kind == PeqKind::peaking) {
            // A filter of 0 dB changes nothing, so it neither takes a band nor changes one;
            // one that only comes to 0 dB on the grid is listed, since its line is not taken.
            if (!flatOnTheGrid(filter.gain))
                sorted.peaks.push_back(filter);
            else if (filter.gain != 0)
                sorted.dropped.push_back({filter.line, PeqClamp::Field::gain, filter.gain, 0,
                                          PeqClamp::Reason::dropped});
            continue;
        }
        const PeqFilter *&pass =
            filter.kind == PeqKind::highPass ? sorted.highPass : sorted.lowPass;
        if (pass) {
            problems.push_back(problem(PeqProblem::Kind::secondPassFilter, filter.line,
                                       "the crossover has one high-pass and one low-pass"));
        }
        pass = &filter;
    }
    return sorted;
}

// The bands the amplifier has.
std::vector<int> enabledBands(const DataCenter &store)
{
    std::vector<int> free;
    for (int band = 0; band < bandCount; ++band) {
        if (isBandEnabled(store.eqTotal, band))
            free.push_back(band);
    }
    return free;
}

// A file that numbers its filters by band puts each back on its own band, so that an export
// comes back as it was even where the nearest band would be another (two bands at one
// frequency, a flat band nearer than the filter's own). The bands taken leave `free`.
std::vector<std::optional<int>> ownBands(const std::vector<PeqFilter> &peaks, bool bandNumbers,
                                         std::vector<int> &free)
{
    std::vector<std::optional<int>> own(peaks.size());
    if (!bandNumbers)
        return own;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const auto found = std::find(free.begin(), free.end(), peaks[i].number - 1);
        if (found != free.end()) {
            own[i] = *found;
            free.erase(found);
        }
    }
    return own;
}

// The free band nearest to `frequency` on a log scale, so that the boxes stay in frequency
// order; taken from `free`.
int takeNearest(std::vector<int> &free, const BandList &bands, std::int64_t frequency)
{
    const auto nearest = std::min_element(free.begin(), free.end(), [&](int a, int b) {
        const auto distance = [&](int band) {
            const auto bandFrequency =
                std::max<std::int64_t>(1, bands[static_cast<std::size_t>(band)].frequency);
            return std::abs(
                std::log(static_cast<double>(bandFrequency) / static_cast<double>(frequency)));
        };
        return distance(a) < distance(b);
    });
    const int chosen = *nearest;
    free.erase(nearest);
    return chosen;
}

// The peaking filters, in ascending frequency, each on its own band or the nearest free one,
// within the ranges and on the grid.
void placePeaks(std::vector<PeqFilter> peaks, bool bandNumbers, std::vector<int> free,
                PeqImport &plan)
{
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const auto &a, const auto &b) { return a.frequency < b.frequency; });
    const auto own = ownBands(peaks, bandNumbers, free);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const auto &peak = peaks[i];
        using Field = PeqClamp::Field;
        const std::int64_t frequency = fitNoted(peak.frequency, minFrequency, maxFrequency,
                                                peak.line, Field::frequency, plan.clamped);
        const std::int64_t quarters =
            fitNoted(peak.gain, minGain, maxGain, peak.line, Field::gain, plan.clamped);
        const std::int64_t tenths = fitNoted(peak.q, minQ, maxQ, peak.line, Field::q, plan.clamped);
        const int chosen = own[i] ? *own[i] : takeNearest(free, plan.bands, frequency);
        auto &band = plan.bands[static_cast<std::size_t>(chosen)];
        band.gain = quarters * 25;
        band.frequency = frequency;
        band.qValue = tenths;
        band.active = band.gain != 0 ? 1 : 0;
    }
}

// The crossover a file sets: its comment's, or the output's, with its high- and low-pass at
// 12 dB/oct.
CrossOverModel importedCrossOver(const PeqText &text, const SortedFilters &sorted,
                                 const CrossOverModel &current, std::vector<PeqClamp> &clamped)
{
    CrossOverModel crossOver = text.crossOver.value_or(current);
    if (sorted.highPass) {
        crossOver.highFrequency =
            fitNoted(sorted.highPass->frequency, minFrequency, maxFrequency, sorted.highPass->line,
                     PeqClamp::Field::frequency, clamped);
        crossOver.highSlope = passSlope;
    }
    if (sorted.lowPass) {
        crossOver.lowFrequency =
            fitNoted(sorted.lowPass->frequency, minFrequency, maxFrequency, sorted.lowPass->line,
                     PeqClamp::Field::frequency, clamped);
        crossOver.lowSlope = passSlope;
    }
    return crossOver;
}

} // namespace

std::string PeqProblem::describe() const
{
    return line > 0 ? "line " + std::to_string(line) + ": " + detail : detail;
}

std::string PeqClamp::describe() const
{
    static constexpr std::array<const char *, 4> names{"gain", "frequency", "Q", "volume"};
    static constexpr std::array<const char *, 4> units{" dB", " Hz", "", " dB"};
    const auto index = static_cast<std::size_t>(field);
    const std::string where = line > 0 ? "line " + std::to_string(line) + ": " : "";
    if (reason == Reason::dropped) {
        return where + "gain " + shortest(from) + " dB is 0 dB on the amplifier's " +
               shortest(step(field)) + " dB grid; the filter changes nothing and is left out";
    }
    if (reason == Reason::grid) {
        return where + names[index] + " " + shortest(from) + units[index] +
               " is not on the amplifier's " + shortest(step(field)) + units[index] + " grid; " +
               fixed(to, decimals(field)) + units[index] + " is used";
    }
    return where + names[index] + " " + fixed(from, 2) + units[index] + " is outside the range; " +
           fixed(to, 2) + units[index] + " is used";
}

double PeqClamp::step(Field field)
{
    switch (field) {
    case Field::frequency:
        return ranges::frequency.step;
    case Field::q:
        return ranges::qValue.step;
    case Field::gain:
        return ranges::gain.step;
    case Field::volume:
        break;
    }
    return ranges::outputVolume.step;
}

int PeqClamp::decimals(Field field)
{
    return field == Field::frequency ? 0 : field == Field::q ? 1 : 2;
}

std::variant<PeqText, std::vector<PeqProblem>> parsePeqText(std::string_view text)
{
    PeqReading reading;
    int number = 0;
    for (const auto raw : splitLines(text)) {
        ++number;
        const auto line = trim(raw);
        if (line.empty())
            continue;
        if (line.front() == '#')
            reading.comment(trim(line.substr(1)), number);
        else if (!reading.preamp(line, number))
            reading.filter(line, number);
    }
    // Anything else (an empty, binary or measurement file) would set the output flat.
    if (!reading.recognised && reading.problems.empty()) {
        reading.problems.push_back(
            problem(PeqProblem::Kind::noFilters, 0,
                    "no Preamp or filter lines found: not an equalizer file"));
    }
    if (!reading.problems.empty())
        return reading.problems;
    return reading.parsed;
}

std::variant<PeqImport, std::vector<PeqProblem>> planPeqImport(const PeqText &text,
                                                               const DataCenter &store, int channel)
{
    if (!isChannel(channel))
        return std::vector{problem(PeqProblem::Kind::unreadable, 0, "no such output")};
    const auto c = static_cast<std::size_t>(channel);
    std::vector<PeqProblem> problems;
    SortedFilters sorted = sortedFilters(text, problems);
    const std::vector<int> free = enabledBands(store);
    const auto usable = std::min<std::size_t>(
        free.size(),
        static_cast<std::size_t>(std::max<std::int64_t>(0, store.eqValidNumbers[c / 2])));
    if (sorted.peaks.size() > usable) {
        problems.push_back(problem(PeqProblem::Kind::tooManyFilters, 0,
                                   std::to_string(sorted.peaks.size()) + " PK filters, but " +
                                       outputNames[c].data() + " has " + std::to_string(usable) +
                                       " usable bands"));
    }
    if (!problems.empty()) {
        std::stable_sort(problems.begin(), problems.end(),
                         [](const auto &a, const auto &b) { return a.line < b.line; });
        return problems;
    }

    PeqImport plan;
    plan.clamped = std::move(sorted.dropped);
    const auto &mode = store.activeMode;
    plan.bands = mode.equalizers[c];
    for (auto &band : plan.bands) {
        band.gain = 0;
        band.active = 0;
    }
    placePeaks(std::move(sorted.peaks), text.bandNumbers, free, plan);
    if (text.crossOver || sorted.highPass || sorted.lowPass)
        plan.crossOver = importedCrossOver(text, sorted, mode.crossOvers[c], plan.clamped);
    if (text.preamp) {
        const double volume = static_cast<double>(mode.volumes[c]) / 100 + *text.preamp;
        plan.volume =
            fitNoted(volume, minVolume, maxVolume, 0, PeqClamp::Field::volume, plan.clamped) * 25;
    }
    std::stable_sort(plan.clamped.begin(), plan.clamped.end(),
                     [](const auto &a, const auto &b) { return a.line < b.line; });
    return plan;
}

} // namespace quorin::tuning
