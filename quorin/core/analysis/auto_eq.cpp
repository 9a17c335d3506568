#include "quorin/core/analysis/auto_eq.h"

#include "quorin/core/analysis/auto_eq_bands.h"
#include "quorin/core/analysis/auto_eq_grid.h"
#include "quorin/core/analysis/auto_eq_search.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// The fit as a pipeline of named steps: the request checked, the target brought to the
// measurement's level, the ceiling of the boost, the objective on the fit's points, the
// starting bands, the search (auto_eq_search), the amplifier's steps (auto_eq_grid), the
// bands assigned to the output's free bands, and the figures.
namespace quorin::autoeq {
namespace {

// The fit works on every third point of the grid: a band of the highest Q spans several of
// them, and fewer points mean less work. The final figures use every point.
constexpr int fitStride = 3;
// How far the fitted bands may rise above the allowed boost: a little below the tolerance, so
// that the response model's own rounding stays inside it.
constexpr double ceilingLimit = boostTolerance - 0.005;

// The root mean square of a - b over the points `indices`.
double rms(const std::vector<double> &a, const std::vector<double> &b,
           const std::vector<std::size_t> &indices)
{
    double sum = 0;
    for (const std::size_t i : indices)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return indices.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(indices.size()));
}

std::optional<Problem> limitsProblem(const Limits &limits, int usable)
{
    const auto refused = [usable](Problem::Limit limit, std::string detail) {
        return Problem{.kind = Problem::Kind::badLimits,
                       .detail = std::move(detail),
                       .measuredLowHz = 0,
                       .measuredHighHz = 0,
                       .limit = limit,
                       .usableBands = usable};
    };
    if (!(limits.lowHz >= ranges::frequency.minimum && limits.highHz <= ranges::frequency.maximum &&
          limits.lowHz < limits.highHz)) {
        return refused(Problem::Limit::matchRange,
                       "the match range must lie within 20 Hz - 20 kHz, its low end below its "
                       "high end");
    }
    if (!(limits.maxBoostDb >= 0 && limits.maxBoostDb <= ranges::gain.maximum))
        return refused(Problem::Limit::boost, "the boost of a band must lie within 0 - 10 dB");
    if (!(limits.maxCutDb >= ranges::gain.minimum && limits.maxCutDb <= 0))
        return refused(Problem::Limit::cut, "the cut of a band must lie within -30 - 0 dB");
    if (!(limits.maxTotalBoostDb >= 0 && limits.maxTotalBoostDb <= ranges::gain.maximum)) {
        return refused(Problem::Limit::totalBoost,
                       "the boost of the whole equalizer must lie within 0 - 10 dB");
    }
    if (!(limits.minQ >= ranges::qValue.minimum && limits.maxQ <= ranges::qValue.maximum &&
          limits.minQ <= limits.maxQ) ||
        ceilTo(limits.minQ, ranges::qValue.step) > floorTo(limits.maxQ, ranges::qValue.step)) {
        return refused(Problem::Limit::qRange,
                       "the Q range must lie within 0.1 - 10 and hold a Q in tenths");
    }
    if (limits.bands && (*limits.bands < 1 || *limits.bands > usable)) {
        return refused(Problem::Limit::bands, "the number of bands must lie within 1 - " +
                                                  std::to_string(usable) +
                                                  ", the bands this output has");
    }
    return std::nullopt;
}

// The points of the grid inside the match range.
std::vector<std::size_t> matchedPoints(const std::vector<double> &frequencies, const Limits &limits)
{
    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        if (frequencies[i] >= limits.lowHz && frequencies[i] <= limits.highHz)
            matched.push_back(i);
    }
    return matched;
}

int usableBands(const Request &request)
{
    return std::min(request.usableCount, static_cast<int>(request.freeBands.size()));
}

// A measurement that does not reach over the whole match range, with what it does cover.
Problem rangeNotCovered(const Request &request, const std::vector<double> &frequencies)
{
    Problem problem{Problem::Kind::rangeNotCovered, "", 0, 0};
    const auto first = std::find_if(request.measured.begin(), request.measured.end(),
                                    [](double level) { return !std::isnan(level); });
    if (first != request.measured.end()) {
        const auto last = std::find_if(request.measured.rbegin(), request.measured.rend(),
                                       [](double level) { return !std::isnan(level); });
        problem.measuredLowHz =
            frequencies[static_cast<std::size_t>(first - request.measured.begin())];
        problem.measuredHighHz =
            frequencies[frequencies.size() - 1 -
                        static_cast<std::size_t>(last - request.measured.rbegin())];
    }
    problem.detail =
        "the measurement covers " + std::to_string(std::lround(problem.measuredLowHz)) + " - " +
        std::to_string(std::lround(problem.measuredHighHz)) + " Hz, not the whole match range";
    return problem;
}

// The amplifier's steps within the limits.
GridBounds gridBoundsOf(const Limits &limits)
{
    return {std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(limits.lowHz)),
                                   static_cast<std::int64_t>(ranges::frequency.minimum)),
            std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(limits.highHz)),
                                   static_cast<std::int64_t>(ranges::frequency.maximum)),
            std::llround(ceilTo(limits.maxCutDb, ranges::gain.step) * quartersPerDb),
            std::llround(floorTo(limits.maxBoostDb, ranges::gain.step) * quartersPerDb),
            std::llround(ceilTo(limits.minQ, ranges::qValue.step) * tenthsPerQ),
            std::llround(floorTo(limits.maxQ, ranges::qValue.step) * tenthsPerQ)};
}

// A match range within the audio range that the fit cannot honour: no whole Hz for a band's
// frequency, or too few of the fit's points (every fitStride-th of the grid).
std::optional<Problem> narrowRangeProblem(const Limits &limits,
                                          const std::vector<std::size_t> &matched)
{
    const GridBounds bounds = gridBoundsOf(limits);
    if (bounds.lowFrequency > bounds.highFrequency) {
        return Problem{Problem::Kind::rangeWithoutWholeHertz,
                       "the match range holds no whole Hz for a band's frequency", 0, 0};
    }
    const auto fitted = std::count_if(matched.begin(), matched.end(),
                                      [](std::size_t i) { return i % fitStride == 0; });
    if (fitted < minimumFitPoints) {
        return Problem{Problem::Kind::rangeTooNarrow,
                       "the match range holds " + std::to_string(fitted) +
                           " points of the fit, fewer than the " +
                           std::to_string(minimumFitPoints) + " a band needs",
                       0, 0};
    }
    return std::nullopt;
}

// Why the request cannot be fitted, in the order a tuner would put it right.
std::optional<Problem> requestProblem(const Request &request,
                                      const std::vector<std::size_t> &matched)
{
    const auto &frequencies = gridFrequencies();
    const std::size_t size = frequencies.size();
    if (request.measured.size() != size)
        return Problem{Problem::Kind::noMeasurement, "no measurement of this output", 0, 0};
    const int usable = usableBands(request);
    if (usable <= 0)
        return Problem{Problem::Kind::noUsableBands, "this output has no band to set", 0, 0};
    if (auto refused = limitsProblem(request.limits, usable))
        return refused;
    if (auto narrow = narrowRangeProblem(request.limits, matched))
        return narrow;
    const auto measuredAt = [&](std::size_t i) { return !std::isnan(request.measured[i]); };
    if (matched.empty() || !std::all_of(matched.begin(), matched.end(), measuredAt))
        return rangeNotCovered(request, frequencies);
    if (request.target.size() != size ||
        std::any_of(matched.begin(), matched.end(),
                    [&](std::size_t i) { return !std::isfinite(request.target[i]); })) {
        return Problem{Problem::Kind::noTarget, "the target has no level over the match range", 0,
                       0};
    }
    return std::nullopt;
}

// The crossover alone: the output's response with every band flat.
std::vector<double> crossOverAlone(const Request &request)
{
    BandList flat = request.current;
    for (auto &band : flat) {
        band.gain = 0;
        band.active = 0;
    }
    return responseOf(flat, request.crossOver);
}

// The target at the level of measurement plus crossover. The median rather than the mean: a
// room mode's peak would otherwise lift the target above the rest of the response, and the
// fit would boost everywhere else.
std::vector<double> levelledTarget(const Request &request, const std::vector<double> &crossOver,
                                   const std::vector<std::size_t> &matched)
{
    std::vector<double> differences;
    for (const std::size_t i : matched)
        differences.push_back(request.measured[i] + crossOver[i] - request.target[i]);
    std::sort(differences.begin(), differences.end());
    const std::size_t middle = differences.size() / 2;
    const double offset = differences.size() % 2 == 1
                              ? differences[middle]
                              : (differences[middle - 1] + differences[middle]) / 2;
    std::vector<double> target(request.target.size());
    for (std::size_t i = 0; i < target.size(); ++i)
        target[i] = request.target[i] + offset;
    return target;
}

// What the equalizer should add at each point of the match range (NaN outside it).
std::vector<double> wantedChange(const Request &request, const std::vector<double> &target,
                                 const std::vector<double> &crossOver,
                                 const std::vector<std::size_t> &matched)
{
    std::vector<double> wanted(target.size(), nan);
    for (const std::size_t i : matched)
        wanted[i] = target[i] - request.measured[i] - crossOver[i];
    return wanted;
}

// A dip (points `from` .. `to` that all want a boost) narrower than narrowestBoostedDip at
// half its depth, around its deepest point, is left alone where it is deeper than half; its
// shoulders may still be lifted as far as the rest of the response.
void leaveNarrowDip(const std::vector<double> &wanted, const std::vector<double> &frequencies,
                    std::size_t from, std::size_t to, std::vector<double> &allowed)
{
    const auto deepest = static_cast<std::size_t>(
        std::max_element(wanted.begin() + static_cast<std::ptrdiff_t>(from),
                         wanted.begin() + static_cast<std::ptrdiff_t>(to) + 1) -
        wanted.begin());
    std::size_t low = deepest;
    std::size_t high = deepest;
    while (low > from && wanted[low - 1] > wanted[deepest] / 2)
        --low;
    while (high < to && wanted[high + 1] > wanted[deepest] / 2)
        ++high;
    if (std::log2(frequencies[high + 1] / frequencies[low - 1]) < narrowestBoostedDip) {
        for (std::size_t k = low; k <= high; ++k)
            allowed[k] = 0;
    }
}

// Where the equalizer may boost, and how far: only between the first and the last point where
// the measurement meets the target, and not into a narrow dip.
std::vector<double> boostCeiling(const std::vector<double> &wanted,
                                 const std::vector<std::size_t> &matched, const Limits &limits)
{
    const auto &frequencies = gridFrequencies();
    std::vector<double> allowed(wanted.size(), 0.0);
    const auto meets = [&](std::size_t i) { return wanted[i] <= 0; };
    const auto firstMeeting = std::find_if(matched.begin(), matched.end(), meets);
    if (firstMeeting == matched.end())
        return allowed;
    const std::size_t from = *firstMeeting;
    const std::size_t to = *std::find_if(matched.rbegin(), matched.rend(), meets);
    for (std::size_t i = from; i <= to; ++i)
        allowed[i] = limits.maxTotalBoostDb;
    for (std::size_t i = from; i <= to;) {
        if (wanted[i] <= 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end + 1 <= to && wanted[end + 1] > 0)
            ++end;
        leaveNarrowDip(wanted, frequencies, i, end, allowed);
        i = end + 1;
    }
    return allowed;
}

// The objective on every fitStride-th point of the grid: the wanted change, never above the
// boost allowed, and that boost; and the points' frequencies.
struct FitPoints {
    Objective objective;
    std::vector<double> frequencies;
};

FitPoints fitPoints(const std::vector<double> &wanted, const std::vector<double> &allowed,
                    const GridBounds &gridBounds)
{
    const auto &frequencies = gridFrequencies();
    FitPoints fit;
    for (std::size_t i = 0; i < frequencies.size(); i += fitStride) {
        fit.frequencies.push_back(frequencies[i]);
        fit.objective.wanted.push_back(
            wanted[i] <= allowed[i] || std::isnan(wanted[i]) ? wanted[i] : allowed[i]);
        fit.objective.allowed.push_back(allowed[i]);
    }
    fit.objective.points = pointsOf(fit.frequencies);
    fit.objective.bounds = continuousBounds(gridBounds);
    return fit;
}

// The output's current non-flat bands when asked, the largest first, as many as may be used.
std::vector<Filter> startingBands(const Request &request, const Bounds &bounds, int bandLimit)
{
    std::vector<Filter> filters;
    if (!request.limits.fromCurrent)
        return filters;
    std::vector<int> current;
    for (const int band : request.freeBands) {
        if (request.current[static_cast<std::size_t>(band)].gain != 0)
            current.push_back(band);
    }
    std::stable_sort(current.begin(), current.end(), [&](int a, int b) {
        return std::abs(request.current[static_cast<std::size_t>(a)].gain) >
               std::abs(request.current[static_cast<std::size_t>(b)].gain);
    });
    current.resize(std::min<std::size_t>(current.size(), static_cast<std::size_t>(bandLimit)));
    for (const int band : current) {
        const auto &model = request.current[static_cast<std::size_t>(band)];
        Filter filter{std::log(std::max<double>(1, static_cast<double>(model.frequency))),
                      static_cast<double>(model.gain) / 100,
                      std::log(std::max<double>(1, static_cast<double>(model.qValue)) / 10), band};
        filters.push_back(clamped(filter, bounds));
    }
    return filters;
}

// The free band nearest to `frequency` on a log scale, taken from `open`.
int takeNearest(std::vector<int> &open, const BandList &current, std::int64_t frequency)
{
    const auto distance = [&](int index) {
        const auto bandFrequency =
            std::max<std::int64_t>(1, current[static_cast<std::size_t>(index)].frequency);
        return std::abs(
            std::log(static_cast<double>(bandFrequency) / static_cast<double>(frequency)));
    };
    const auto nearest = std::min_element(open.begin(), open.end(),
                                          [&](int a, int b) { return distance(a) < distance(b); });
    const int band = *nearest;
    open.erase(nearest);
    return band;
}

// The fitted filters onto the free bands: each back on its own band when it started from one,
// the others in ascending frequency on the free band nearest on a log scale.
BandList assignedBands(const Request &request, const std::vector<GridFilter> &grid)
{
    BandList bands = request.current;
    std::vector<int> open = request.freeBands;
    std::vector<const GridFilter *> placedFilters;
    for (const auto &filter : grid) {
        if (filter.quarters == 0)
            continue;
        if (filter.origin >= 0)
            open.erase(std::remove(open.begin(), open.end(), filter.origin), open.end());
        placedFilters.push_back(&filter);
    }
    std::stable_sort(
        placedFilters.begin(), placedFilters.end(),
        [](const GridFilter *a, const GridFilter *b) { return a->frequency < b->frequency; });
    for (const int band : request.freeBands) {
        auto &model = bands[static_cast<std::size_t>(band)];
        model.gain = 0;
        model.active = 0;
    }
    for (const GridFilter *filter : placedFilters) {
        const int band = filter->origin >= 0
                             ? filter->origin
                             : takeNearest(open, request.current, filter->frequency);
        auto &model = bands[static_cast<std::size_t>(band)];
        model.frequency = filter->frequency;
        model.gain = filter->quarters * 25;
        model.qValue = filter->tenths;
        model.active = 1;
    }
    return bands;
}

// The figures through the curve's own model, on every point.
void addFigures(const Request &request, const std::vector<std::size_t> &matched, Result &result)
{
    const auto before = responseOf(request.current, request.crossOver);
    const auto after = responseOf(result.bands, request.crossOver);
    const std::size_t size = before.size();
    result.before.resize(size);
    result.after.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        result.before[i] = request.measured[i] + before[i];
        result.after[i] = request.measured[i] + after[i];
    }
    result.rmsBefore = rms(result.before, result.target, matched);
    result.rmsAfter = rms(result.after, result.target, matched);
}

} // namespace

const std::vector<double> &gridFrequencies()
{
    static const std::vector<double> frequencies = [] {
        const EqualizerResponse response;
        std::vector<double> values;
        for (const auto &point : response.freqGainPairs)
            values.push_back(point.first);
        return values;
    }();
    return frequencies;
}

std::vector<int> freeBands(const DataCenter &store, int channel)
{
    std::vector<int> bands;
    if (!isChannel(channel))
        return bands;
    for (int band = 0; band < bandCount; ++band) {
        if (isBandEnabled(store.eqTotal, band))
            bands.push_back(band);
    }
    return bands;
}

int usableCount(const DataCenter &store, int channel)
{
    if (!isChannel(channel))
        return 0;
    const auto allowance = store.eqValidNumbers[static_cast<std::size_t>(channel / 2)];
    return static_cast<int>(std::clamp<std::int64_t>(
        allowance, 0, static_cast<std::int64_t>(freeBands(store, channel).size())));
}

Request requestFor(const DataCenter &store, int channel, std::vector<double> measured,
                   std::vector<double> target, const Limits &limits)
{
    Request request;
    request.measured = std::move(measured);
    request.target = std::move(target);
    if (isChannel(channel)) {
        const auto c = static_cast<std::size_t>(channel);
        request.current = store.activeMode.equalizers[c];
        request.crossOver = store.activeMode.crossOvers[c];
    }
    request.freeBands = freeBands(store, channel);
    request.usableCount = usableCount(store, channel);
    request.limits = limits;
    return request;
}

std::vector<double> responseOf(const BandList &bands, const CrossOverModel &crossOver)
{
    DataCenter store;
    store.activeMode.equalizers[0] = bands;
    store.activeMode.crossOvers[0] = crossOver;
    EqualizerResponse response;
    response.initFilters(store, 0);
    std::vector<double> levels;
    levels.reserve(response.freqGainPairs.size());
    for (const auto &point : response.freqGainPairs)
        levels.push_back(point.second);
    return levels;
}

std::variant<Result, Problem> fit(const Request &request)
{
    const Limits &limits = request.limits;
    const auto matched = matchedPoints(gridFrequencies(), limits);
    if (auto problem = requestProblem(request, matched))
        return *std::move(problem);

    const auto crossOver = crossOverAlone(request);
    Result result;
    result.lowHz = limits.lowHz;
    result.highHz = limits.highHz;
    result.target = levelledTarget(request, crossOver, matched);
    const auto wanted = wantedChange(request, result.target, crossOver, matched);
    result.boostAllowed = boostCeiling(wanted, matched, limits);

    const GridBounds gridBounds = gridBoundsOf(limits);
    const FitPoints points = fitPoints(wanted, result.boostAllowed, gridBounds);
    const int bandLimit = limits.bands.value_or(usableBands(request));
    const auto filters =
        searchedBands(points.objective, startingBands(request, points.objective.bounds, bandLimit),
                      points.frequencies, bandLimit);
    const auto grid = onTheGrid(filters, points.objective, gridBounds, pointsOf(gridFrequencies()),
                                result.boostAllowed, ceilingLimit);

    result.bands = assignedBands(request, grid);
    addFigures(request, matched, result);
    result.improves = result.rmsAfter < result.rmsBefore;
    if (!result.improves) {
        result.bands = request.current;
        result.after = result.before;
        result.rmsAfter = result.rmsBefore;
    }
    return result;
}

} // namespace quorin::autoeq
