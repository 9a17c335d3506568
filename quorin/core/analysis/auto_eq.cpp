#include "quorin/core/analysis/auto_eq.h"

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/dsp/filters.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

namespace quorin::autoeq {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dbPerLn = 10 / filters::ln10; // 10 log10 x = dbPerLn * ln x

// The fit works on every second point of the grid: a band of the highest Q spans several of
// them, and half the points halve the work. The final figures use every point.
constexpr int fitStride = 3;
// The weight of a rise of the equalizer above what it may boost, against a miss of the target.
constexpr double ceilingWeight = 30;
// A greedy band is not added for less than this left to correct (dB).
constexpr double smallestCorrection = 0.2;
constexpr int jointIterations = 30;
constexpr int bandIterations = 10;
constexpr int polishRounds = 3;
constexpr int replacingRounds = 1;
// How far the fitted bands may rise above the allowed boost: a little below the tolerance, so
// that the response model's own rounding stays inside it.
constexpr double ceilingLimit = boostTolerance - 0.005;
// How far either side of a band that came to nothing no other band is placed (octaves).
constexpr double exhaustedOctaves = 1.0 / 6;
// A band of less than this (dB) after the joint refinement is placed again.
constexpr double weakGain = 0.5;

// A peaking band while it is fitted: log of its frequency, its gain, log of its Q. `origin`
// is the band it started from (-1 for one the fit placed).
struct Filter {
    double logFrequency = 0;
    double gain = 0;
    double logQ = 0;
    int origin = -1;
};

constexpr int parametersPerFilter = 3;

struct Bounds {
    std::array<double, parametersPerFilter> low{};
    std::array<double, parametersPerFilter> high{};
};

double parameter(const Filter &filter, int which)
{
    return which == 0 ? filter.logFrequency : which == 1 ? filter.gain : filter.logQ;
}

double &parameter(Filter &filter, int which)
{
    return which == 0 ? filter.logFrequency : which == 1 ? filter.gain : filter.logQ;
}

// The points a response is evaluated on: tan(w / 2) at each, w in radians per sample.
struct Points {
    std::vector<double> tanHalf;
    std::size_t size() const { return tanHalf.size(); }
};

Points pointsOf(const std::vector<double> &frequencies)
{
    Points points;
    for (const double frequency : frequencies)
        points.tanHalf.push_back(std::tan(filters::pi * frequency / filters::sampleRate));
    return points;
}

// A band's biquad (the equalizer's peaking design) is the bilinear transform of the analog
// section (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1) with its centre warped onto the band's
// frequency, so at a point with u = (tan(w/2) / tan(w0/2))^2
//   |H|^2 = ((1 - u)^2 + u A^2/Q^2) / ((1 - u)^2 + u / (A^2 Q^2)).
// Unlike the biquad's own coefficients, this keeps its precision for a narrow band at a low
// frequency, where those coefficients nearly cancel.
struct Section {
    double tanCentre; // tan(w0 / 2)
    double boost;     // A^2 / Q^2
    double cut;       // 1 / (A^2 Q^2)
    double warp;      // d tan(w0/2) / d ln f0, over tan(w0/2)
};

Section sectionOf(const Filter &filter)
{
    const double halfCentre = filters::pi * std::exp(filter.logFrequency) / filters::sampleRate;
    const double tanCentre = std::tan(halfCentre);
    const double amplitudeSquared = std::pow(10.0, filter.gain / 20);
    const double qSquared = std::exp(2 * filter.logQ);
    return {tanCentre, amplitudeSquared / qSquared, 1 / (amplitudeSquared * qSquared),
            halfCentre * (1 + tanCentre * tanCentre) / tanCentre};
}

// The gain in dB of a peaking band at every point.
void bandResponse(const Filter &filter, const Points &points, double *out)
{
    const Section section = sectionOf(filter);
    const double scale = 1 / (section.tanCentre * section.tanCentre);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double u = points.tanHalf[i] * points.tanHalf[i] * scale;
        const double x = (1 - u) * (1 - u);
        out[i] = dbPerLn * std::log((x + u * section.boost) / (x + u * section.cut));
    }
}

// The derivatives of the band's gain in dB by the log of its frequency, its gain and the log
// of its Q at every point, from the same form: d(10 log10 N/D) = 10/ln 10 (dN/N - dD/D).
void bandDerivatives(const Filter &filter, const Points &points, std::array<double *, 3> out)
{
    const Section section = sectionOf(filter);
    const double scale = 1 / (section.tanCentre * section.tanCentre);
    constexpr double perDb = filters::ln10 / 20; // d ln A^2 / d gain
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double u = points.tanHalf[i] * points.tanHalf[i] * scale;
        const double x = (1 - u) * (1 - u);
        const double numerator = x + u * section.boost;
        const double denominator = x + u * section.cut;
        // u falls as the centre rises: du / d ln f0 = -2 u warp.
        const double du = -2 * u * section.warp;
        const double dx = -2 * (1 - u) * du;
        out[0][i] = dbPerLn *
                    ((dx + du * section.boost) / numerator - (dx + du * section.cut) / denominator);
        out[1][i] = dbPerLn * perDb * u * (section.boost / numerator + section.cut / denominator);
        out[2][i] = dbPerLn * -2 * u * (section.boost / numerator - section.cut / denominator);
    }
}

// What the fit minimises over its points: the miss of the wanted equalizer (the target minus
// the measurement with the crossover, never above what may be boosted) at the match range's
// points, and the rise above the allowed boost at every point.
struct Objective {
    Points points;
    std::vector<double> wanted;  // NaN outside the match range
    std::vector<double> allowed; // boost allowed
    Bounds bounds;

    std::size_t size() const { return points.size(); }
};

// The equalizer as a sum of band curves, kept per band so that one band changes at a time.
class BandCurves {
public:
    BandCurves(const Objective &objective, const std::vector<Filter> &filters)
        : _objective(&objective)
        , _curves(filters.size() * objective.size())
        , _total(objective.size(), 0.0)
    {
        std::vector<std::size_t> all(filters.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        set(all, filters);
    }

    // One band changes the total by its difference; several sum it afresh, so that rounding
    // does not gather over many steps. Band curves are always finite (bandResponse).
    void set(std::size_t band, const Filter &filter)
    {
        double *changed = _curve(band);
        for (std::size_t i = 0; i < _total.size(); ++i)
            _total[i] -= changed[i];
        bandResponse(filter, _objective->points, changed);
        for (std::size_t i = 0; i < _total.size(); ++i)
            _total[i] += changed[i];
    }

    void set(const std::vector<std::size_t> &bands, const std::vector<Filter> &filters)
    {
        for (const std::size_t band : bands)
            bandResponse(filters[band], _objective->points, _curve(band));
        _sum();
    }

    void add(const Filter &filter)
    {
        _curves.resize(_curves.size() + _total.size(), 0.0);
        set(_curves.size() / _total.size() - 1, filter);
    }

    void removeLast()
    {
        const double *last = curve(_curves.size() / _total.size() - 1);
        for (std::size_t i = 0; i < _total.size(); ++i)
            _total[i] -= last[i];
        _curves.resize(_curves.size() - _total.size());
    }

    const std::vector<double> &total() const { return _total; }
    const double *curve(std::size_t band) const { return _curves.data() + band * _total.size(); }

    // The most the total rises above the allowed boost at any point.
    double highestRise() const
    {
        double highest = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < _total.size(); ++i)
            highest = std::max(highest, _total[i] - _objective->allowed[i]);
        return highest;
    }

    double cost() const
    {
        double sum = 0;
        for (std::size_t i = 0; i < _total.size(); ++i) {
            if (!std::isnan(_objective->wanted[i])) {
                const double miss = _total[i] - _objective->wanted[i];
                sum += miss * miss;
            }
            const double rise = _total[i] - _objective->allowed[i];
            if (rise > 0)
                sum += ceilingWeight * ceilingWeight * rise * rise;
        }
        return sum;
    }

private:
    double *_curve(std::size_t band) { return _curves.data() + band * _total.size(); }

    void _sum()
    {
        std::fill(_total.begin(), _total.end(), 0.0);
        for (std::size_t b = 0; b * _total.size() < _curves.size(); ++b) {
            const double *band = curve(b);
            for (std::size_t i = 0; i < _total.size(); ++i)
                _total[i] += band[i];
        }
    }

    const Objective *_objective;
    std::vector<double> _curves;
    std::vector<double> _total;
};

Filter clamped(Filter filter, const Bounds &bounds)
{
    for (int p = 0; p < parametersPerFilter; ++p)
        parameter(filter, p) = std::clamp(parameter(filter, p), bounds.low[p], bounds.high[p]);
    return filter;
}

// Four running sums side by side, which the processor overlaps (the order of the additions,
// and so the result, is the same on every run).
double dot(const double *a, const double *b, std::size_t count)
{
    std::array<double, 4> sums{};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        sums[0] += a[i] * b[i];
        sums[1] += a[i + 1] * b[i + 1];
        sums[2] += a[i + 2] * b[i + 2];
        sums[3] += a[i + 3] * b[i + 3];
    }
    for (; i < count; ++i)
        sums[0] += a[i] * b[i];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Solves (A) x = y for a symmetric positive definite A (n x n, row-major) by Cholesky; false
// when A is not positive definite.
bool solve(std::vector<double> a, std::vector<double> y, std::size_t n, std::vector<double> &x)
{
    for (std::size_t j = 0; j < n; ++j) {
        double diagonal = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            diagonal -= a[j * n + k] * a[j * n + k];
        if (!(diagonal > 0))
            return false;
        diagonal = std::sqrt(diagonal);
        a[j * n + j] = diagonal;
        for (std::size_t i = j + 1; i < n; ++i) {
            double sum = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = sum / diagonal;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            y[i] -= a[i * n + k] * y[k];
        y[i] /= a[i * n + i];
    }
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = i + 1; k < n; ++k)
            y[i] -= a[k * n + i] * y[k];
        y[i] /= a[i * n + i];
    }
    x = std::move(y);
    return true;
}

// Levenberg-Marquardt over the parameters of the filters numbered in `moving`, the others
// held, within the bounds: each step is clamped to them and kept only when it lowers the cost.
void refine(const Objective &objective, std::vector<Filter> &filters, BandCurves &curves,
            const std::vector<std::size_t> &moving, int iterations)
{
    const std::size_t points = objective.size();
    const std::size_t n = moving.size() * parametersPerFilter;
    std::vector<double> jacobian(n * points);
    std::vector<double> normal(n * n);
    std::vector<double> gradient(n);
    std::vector<double> rows;    // the points with a residual
    std::vector<double> weights; // its weight in the cost
    std::vector<double> residuals;
    std::vector<double> weighted; // the weighted derivatives, one row per parameter
    std::vector<double> step;
    std::vector<double> trialTotal(points);
    double damping = 1e-3;
    double cost = curves.cost();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        // Derivatives of the total at every point.
        for (std::size_t m = 0; m < moving.size(); ++m) {
            double *columns = jacobian.data() + m * parametersPerFilter * points;
            bandDerivatives(filters[moving[m]], objective.points,
                            {columns, columns + points, columns + 2 * points});
        }
        // The residuals, and the derivatives at their points times their weights: a miss
        // counts once, a rise above the ceiling with its weight.
        const auto &total = curves.total();
        rows.clear();
        weights.clear();
        residuals.clear();
        for (std::size_t i = 0; i < points; ++i) {
            if (!std::isnan(objective.wanted[i])) {
                rows.push_back(static_cast<double>(i));
                weights.push_back(1);
                residuals.push_back(total[i] - objective.wanted[i]);
            }
            const double rise = total[i] - objective.allowed[i];
            if (rise > 0) {
                rows.push_back(static_cast<double>(i));
                weights.push_back(ceilingWeight);
                residuals.push_back(ceilingWeight * rise);
            }
        }
        const std::size_t count = rows.size();
        weighted.resize(n * count);
        for (std::size_t a = 0; a < n; ++a) {
            const double *column = jacobian.data() + a * points;
            double *row = weighted.data() + a * count;
            for (std::size_t r = 0; r < count; ++r)
                row[r] = weights[r] * column[static_cast<std::size_t>(rows[r])];
        }
        for (std::size_t a = 0; a < n; ++a) {
            const double *left = weighted.data() + a * count;
            gradient[a] = dot(left, residuals.data(), count);
            for (std::size_t b = 0; b <= a; ++b) {
                const double value = dot(left, weighted.data() + b * count, count);
                normal[a * n + b] = value;
                normal[b * n + a] = value;
            }
        }
        // A parameter at a bound that the descent would take further out is held where it is
        // for this step: clamped afterwards, it would spoil the step of all the others.
        for (std::size_t m = 0; m < moving.size(); ++m) {
            const Filter &filter = filters[moving[m]];
            for (int p = 0; p < parametersPerFilter; ++p) {
                const std::size_t a = m * parametersPerFilter + static_cast<std::size_t>(p);
                const double value = parameter(filter, p);
                const bool held = (value <= objective.bounds.low[p] && gradient[a] > 0) ||
                                  (value >= objective.bounds.high[p] && gradient[a] < 0);
                if (!held)
                    continue;
                for (std::size_t b = 0; b < n; ++b) {
                    normal[a * n + b] = 0;
                    normal[b * n + a] = 0;
                }
                normal[a * n + a] = 1;
                gradient[a] = 0;
            }
        }
        bool improved = false;
        for (int attempt = 0; attempt < 16 && !improved; ++attempt) {
            // Each diagonal entry raised in proportion to itself (Marquardt), but at least to a
            // millionth of the largest: a flat band's frequency and Q change nothing, and
            // their zero rows would leave the system singular.
            std::vector<double> damped = normal;
            double largest = 0;
            for (std::size_t a = 0; a < n; ++a)
                largest = std::max(largest, normal[a * n + a]);
            for (std::size_t a = 0; a < n; ++a)
                damped[a * n + a] += damping * std::max(normal[a * n + a], 1e-6 * largest);
            std::vector<double> negative(gradient.size());
            std::transform(gradient.begin(), gradient.end(), negative.begin(),
                           [](double g) { return -g; });
            if (!solve(std::move(damped), std::move(negative), n, step)) {
                damping *= 4;
                continue;
            }
            std::vector<Filter> trial = filters;
            for (std::size_t m = 0; m < moving.size(); ++m) {
                Filter &filter = trial[moving[m]];
                for (int p = 0; p < parametersPerFilter; ++p)
                    parameter(filter, p) += step[m * parametersPerFilter + p];
                filter = clamped(filter, objective.bounds);
            }
            curves.set(moving, trial);
            const double trialCost = curves.cost();
            if (trialCost < cost) {
                const double gain = cost - trialCost;
                filters = std::move(trial);
                cost = trialCost;
                damping = std::max(damping / 3, 1e-7);
                improved = true;
                if (gain < 1e-6 * cost + 1e-9)
                    return;
            } else {
                curves.set(moving, filters);
                damping *= 4;
            }
        }
        if (!improved)
            return;
    }
}

// A band placed where the most is left to correct: at the point with the largest wanted
// change the equalizer can still make (a boost only where a boost is allowed), as wide as the
// part of that change above half its height.
std::optional<Filter> placeBand(const Objective &objective, const std::vector<double> &total,
                                const std::vector<double> &frequencies,
                                const std::vector<bool> &exhausted)
{
    std::optional<std::size_t> best;
    double bestSize = smallestCorrection;
    std::vector<double> left(objective.size(), 0.0);
    for (std::size_t i = 0; i < objective.size(); ++i) {
        if (std::isnan(objective.wanted[i]))
            continue;
        double change = objective.wanted[i] - total[i];
        if (change > 0)
            change = std::min(change, objective.allowed[i] - total[i]);
        left[i] = change;
        if (!exhausted[i] && std::abs(change) > bestSize) {
            bestSize = std::abs(change);
            best = i;
        }
    }
    if (!best)
        return std::nullopt;
    const double peak = left[*best];
    std::size_t low = *best;
    std::size_t high = *best;
    while (low > 0 && left[low - 1] * peak > peak * peak / 4)
        --low;
    while (high + 1 < left.size() && left[high + 1] * peak > peak * peak / 4)
        ++high;
    // A band's bandwidth N octaves and its Q: Q = sqrt(2^N) / (2^N - 1).
    const double octaves = std::max(std::log2(frequencies[high] / frequencies[low]), 0.05);
    const double widthRatio = std::pow(2.0, octaves);
    Filter filter;
    filter.logFrequency = std::log(frequencies[*best]);
    filter.gain = peak;
    filter.logQ = std::log(std::sqrt(widthRatio) / (widthRatio - 1));
    return clamped(filter, objective.bounds);
}

// Adds bands one at a time where the most is left to correct, each refined on its own, up to
// `bandLimit`, then refines them all together; the cost at the end.
double fill(const Objective &objective, std::vector<Filter> &filters,
            const std::vector<double> &frequencies, int bandLimit)
{
    BandCurves curves(objective, filters);
    // Where a band came to nothing (its boost would spill where none is allowed), no band is
    // placed again.
    std::vector<bool> exhausted(frequencies.size(), false);
    while (static_cast<int>(filters.size()) < bandLimit) {
        const auto placed = placeBand(objective, curves.total(), frequencies, exhausted);
        if (!placed)
            break;
        filters.push_back(*placed);
        curves.add(*placed);
        refine(objective, filters, curves, {filters.size() - 1}, bandIterations);
        if (std::abs(filters.back().gain) < smallestCorrection / 2) {
            for (std::size_t i = 0; i < frequencies.size(); ++i) {
                if (std::abs(std::log2(frequencies[i]) - placed->logFrequency / std::log(2.0)) <
                    exhaustedOctaves) {
                    exhausted[i] = true;
                }
            }
            filters.pop_back();
            curves.removeLast();
        }
    }
    std::vector<std::size_t> all(filters.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    if (!all.empty())
        refine(objective, filters, curves, all, jointIterations);
    return curves.cost();
}

// The largest multiple of `step` not above `value` (with a little room for rounding).
double floorTo(double value, double step)
{
    return std::floor(value / step + 1e-9) * step;
}

double ceilTo(double value, double step)
{
    return std::ceil(value / step - 1e-9) * step;
}

struct GridFilter {
    std::int64_t frequency = 0; // Hz
    std::int64_t quarters = 0;  // gain in quarter dB
    std::int64_t tenths = 0;    // Q x 10
    int origin = -1;

    Filter asFilter() const
    {
        return {std::log(static_cast<double>(frequency)), static_cast<double>(quarters) / 4,
                std::log(static_cast<double>(tenths) / 10), origin};
    }
};

// The amplifier's steps within the limits.
struct GridBounds {
    std::int64_t lowFrequency, highFrequency;
    std::int64_t lowQuarters, highQuarters;
    std::int64_t lowTenths, highTenths;

    GridFilter nearest(const Filter &filter) const
    {
        return {std::clamp<std::int64_t>(std::llround(std::exp(filter.logFrequency)), lowFrequency,
                                         highFrequency),
                std::clamp<std::int64_t>(std::llround(filter.gain * 4), lowQuarters, highQuarters),
                std::clamp<std::int64_t>(std::llround(std::exp(filter.logQ) * 10), lowTenths,
                                         highTenths),
                filter.origin};
    }
};

// Rounding each value on its own can lose what the neighbours of the rounded point would
// keep: each band tries one step either way in each value while that lowers the cost.
void polish(const Objective &objective, std::vector<GridFilter> &grid, const GridBounds &bounds)
{
    std::vector<Filter> filters;
    for (const auto &filter : grid)
        filters.push_back(filter.asFilter());
    BandCurves curves(objective, filters);
    double cost = curves.cost();
    for (int round = 0; round < polishRounds; ++round) {
        bool changed = false;
        for (std::size_t b = 0; b < grid.size(); ++b) {
            const GridFilter start = grid[b];
            const auto frequencyStep =
                std::max<std::int64_t>(1, std::llround(static_cast<double>(start.frequency) / 100));
            const std::array<GridFilter, 6> tries{{
                {start.frequency - frequencyStep, start.quarters, start.tenths, start.origin},
                {start.frequency + frequencyStep, start.quarters, start.tenths, start.origin},
                {start.frequency, start.quarters - 1, start.tenths, start.origin},
                {start.frequency, start.quarters + 1, start.tenths, start.origin},
                {start.frequency, start.quarters, start.tenths - 1, start.origin},
                {start.frequency, start.quarters, start.tenths + 1, start.origin},
            }};
            for (const auto &candidate : tries) {
                if (candidate.frequency < bounds.lowFrequency ||
                    candidate.frequency > bounds.highFrequency ||
                    candidate.quarters < bounds.lowQuarters ||
                    candidate.quarters > bounds.highQuarters ||
                    candidate.tenths < bounds.lowTenths || candidate.tenths > bounds.highTenths) {
                    continue;
                }
                curves.set(b, candidate.asFilter());
                const double candidateCost = curves.cost();
                if (candidateCost < cost && curves.highestRise() <= ceilingLimit) {
                    cost = candidateCost;
                    grid[b] = candidate;
                    changed = true;
                } else {
                    curves.set(b, grid[b].asFilter());
                }
            }
        }
        if (!changed)
            break;
    }
}

// Takes boost away, a quarter dB at a time from the band that lifts the worst point most,
// until the whole equalizer stays within what it may boost at every point of the grid.
void keepWithinCeiling(std::vector<GridFilter> &grid, const Points &points,
                       const std::vector<double> &allowed)
{
    Objective all{points, std::vector<double>(points.size(), nan), allowed, {}};
    std::vector<Filter> filters;
    for (const auto &filter : grid)
        filters.push_back(filter.asFilter());
    BandCurves curves(all, filters);
    const double limit = ceilingLimit;
    for (;;) {
        const auto &total = curves.total();
        std::size_t worst = 0;
        double worstRise = limit;
        for (std::size_t i = 0; i < total.size(); ++i) {
            if (total[i] - allowed[i] > worstRise) {
                worstRise = total[i] - allowed[i];
                worst = i;
            }
        }
        if (worstRise <= limit)
            return;
        std::optional<std::size_t> lifting;
        for (std::size_t b = 0; b < grid.size(); ++b) {
            if (grid[b].quarters > 0 &&
                (!lifting || curves.curve(b)[worst] > curves.curve(*lifting)[worst])) {
                lifting = b;
            }
        }
        if (!lifting)
            return; // the rise is not the bands' boost (cannot happen with cuts only)
        --grid[*lifting].quarters;
        curves.set(*lifting, grid[*lifting].asFilter());
    }
}

double rms(const std::vector<double> &a, const std::vector<double> &b,
           const std::vector<std::size_t> &indices)
{
    double sum = 0;
    for (const std::size_t i : indices)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return indices.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(indices.size()));
}

std::optional<std::string> limitsProblem(const Limits &limits, int usable)
{
    if (!(limits.lowHz >= ranges::frequency.minimum && limits.highHz <= ranges::frequency.maximum &&
          limits.lowHz < limits.highHz)) {
        return "the match range must lie within 20 Hz - 20 kHz, its low end below its high end";
    }
    if (!(limits.maxBoostDb >= 0 && limits.maxBoostDb <= ranges::gain.maximum))
        return "the boost of a band must lie within 0 - 10 dB";
    if (!(limits.maxCutDb >= ranges::gain.minimum && limits.maxCutDb <= 0))
        return "the cut of a band must lie within -30 - 0 dB";
    if (!(limits.maxTotalBoostDb >= 0 && limits.maxTotalBoostDb <= ranges::gain.maximum))
        return "the boost of the whole equalizer must lie within 0 - 10 dB";
    if (!(limits.minQ >= ranges::qValue.minimum && limits.maxQ <= ranges::qValue.maximum &&
          limits.minQ <= limits.maxQ) ||
        ceilTo(limits.minQ, ranges::qValue.step) > floorTo(limits.maxQ, ranges::qValue.step)) {
        return "the Q range must lie within 0.1 - 10 and hold a Q in tenths";
    }
    if (limits.bands && (*limits.bands < 1 || *limits.bands > usable)) {
        return "the number of bands must lie within 1 - " + std::to_string(usable) +
               ", the bands this output has";
    }
    return std::nullopt;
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
    const auto &frequencies = gridFrequencies();
    const std::size_t size = frequencies.size();
    const Limits &limits = request.limits;
    if (request.measured.size() != size)
        return Problem{Problem::Kind::noMeasurement, "no measurement of this output", 0, 0};
    const int usable = std::min(request.usableCount, static_cast<int>(request.freeBands.size()));
    if (usable <= 0)
        return Problem{Problem::Kind::noUsableBands, "this output has no band to set", 0, 0};
    if (const auto why = limitsProblem(limits, usable))
        return Problem{Problem::Kind::badLimits, *why, 0, 0};

    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < size; ++i) {
        if (frequencies[i] >= limits.lowHz && frequencies[i] <= limits.highHz)
            matched.push_back(i);
    }
    const auto measuredAt = [&](std::size_t i) { return !std::isnan(request.measured[i]); };
    if (matched.empty() || !std::all_of(matched.begin(), matched.end(), measuredAt)) {
        Problem problem{Problem::Kind::rangeNotCovered, "", 0, 0};
        const auto first = std::find_if(request.measured.begin(), request.measured.end(),
                                        [](double level) { return !std::isnan(level); });
        if (first != request.measured.end()) {
            const auto last = std::find_if(request.measured.rbegin(), request.measured.rend(),
                                           [](double level) { return !std::isnan(level); });
            problem.measuredLowHz =
                frequencies[static_cast<std::size_t>(first - request.measured.begin())];
            problem.measuredHighHz =
                frequencies[size - 1 - static_cast<std::size_t>(last - request.measured.rbegin())];
        }
        problem.detail =
            "the measurement covers " + std::to_string(std::lround(problem.measuredLowHz)) + " - " +
            std::to_string(std::lround(problem.measuredHighHz)) + " Hz, not the whole match range";
        return problem;
    }
    if (request.target.size() != size ||
        std::any_of(matched.begin(), matched.end(),
                    [&](std::size_t i) { return !std::isfinite(request.target[i]); })) {
        return Problem{Problem::Kind::noTarget, "the target has no level over the match range", 0,
                       0};
    }

    // The crossover alone, and the target at the level of measurement plus crossover.
    BandList flat = request.current;
    for (auto &band : flat) {
        band.gain = 0;
        band.active = 0;
    }
    const auto crossOver = responseOf(flat, request.crossOver);
    // The median rather than the mean: a room mode's peak would otherwise lift the target
    // above the rest of the response, and the fit would boost everywhere else.
    std::vector<double> differences;
    for (const std::size_t i : matched)
        differences.push_back(request.measured[i] + crossOver[i] - request.target[i]);
    std::sort(differences.begin(), differences.end());
    const std::size_t middle = differences.size() / 2;
    const double offset = differences.size() % 2 == 1
                              ? differences[middle]
                              : (differences[middle - 1] + differences[middle]) / 2;
    Result result;
    result.lowHz = limits.lowHz;
    result.highHz = limits.highHz;
    result.target.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        result.target[i] = request.target[i] + offset;

    // What the equalizer should add at each point of the match range, and where it may boost:
    // only between the first and the last point where the measurement meets the target, and
    // not into a dip narrower than narrowestBoostedDip.
    std::vector<double> wanted(size, nan);
    for (const std::size_t i : matched)
        wanted[i] = result.target[i] - request.measured[i] - crossOver[i];
    result.boostAllowed.assign(size, 0.0);
    const auto firstMeeting =
        std::find_if(matched.begin(), matched.end(), [&](std::size_t i) { return wanted[i] <= 0; });
    const auto lastMeeting = std::find_if(matched.rbegin(), matched.rend(),
                                          [&](std::size_t i) { return wanted[i] <= 0; });
    if (firstMeeting != matched.end()) {
        const std::size_t from = *firstMeeting;
        const std::size_t to = *lastMeeting;
        for (std::size_t i = from; i <= to; ++i)
            result.boostAllowed[i] = limits.maxTotalBoostDb;
        for (std::size_t i = from; i <= to;) {
            if (wanted[i] <= 0) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end + 1 <= to && wanted[end + 1] > 0)
                ++end;
            // The dip's width at half its depth, around its deepest point.
            const auto deepest = static_cast<std::size_t>(
                std::max_element(wanted.begin() + static_cast<std::ptrdiff_t>(i),
                                 wanted.begin() + static_cast<std::ptrdiff_t>(end) + 1) -
                wanted.begin());
            std::size_t low = deepest;
            std::size_t high = deepest;
            while (low > i && wanted[low - 1] > wanted[deepest] / 2)
                --low;
            while (high < end && wanted[high + 1] > wanted[deepest] / 2)
                ++high;
            // A narrow one is left alone where it is deeper than half; its shoulders may
            // still be lifted as far as the rest of the response.
            if (std::log2(frequencies[high + 1] / frequencies[low - 1]) < narrowestBoostedDip) {
                for (std::size_t k = low; k <= high; ++k)
                    result.boostAllowed[k] = 0;
            }
            i = end + 1;
        }
    }

    // The fit's points and bounds.
    std::vector<double> fitFrequencies;
    Objective objective;
    for (std::size_t i = 0; i < size; i += fitStride) {
        fitFrequencies.push_back(frequencies[i]);
        objective.wanted.push_back(wanted[i] <= result.boostAllowed[i] || std::isnan(wanted[i])
                                       ? wanted[i]
                                       : result.boostAllowed[i]);
        objective.allowed.push_back(result.boostAllowed[i]);
    }
    objective.points = pointsOf(fitFrequencies);
    const GridBounds gridBounds{
        std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(limits.lowHz)),
                               static_cast<std::int64_t>(ranges::frequency.minimum)),
        std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(limits.highHz)),
                               static_cast<std::int64_t>(ranges::frequency.maximum)),
        std::llround(ceilTo(limits.maxCutDb, ranges::gain.step) * 4),
        std::llround(floorTo(limits.maxBoostDb, ranges::gain.step) * 4),
        std::llround(ceilTo(limits.minQ, ranges::qValue.step) * 10),
        std::llround(floorTo(limits.maxQ, ranges::qValue.step) * 10)};
    objective.bounds.low = {std::log(static_cast<double>(gridBounds.lowFrequency)),
                            static_cast<double>(gridBounds.lowQuarters) / 4,
                            std::log(static_cast<double>(gridBounds.lowTenths) / 10)};
    objective.bounds.high = {std::log(static_cast<double>(gridBounds.highFrequency)),
                             static_cast<double>(gridBounds.highQuarters) / 4,
                             std::log(static_cast<double>(gridBounds.highTenths) / 10)};

    // The starting bands: the current non-flat ones when asked (the largest first, as many as
    // may be used), then one band at a time where the most is left to correct.
    const int bandLimit = limits.bands.value_or(usable);
    std::vector<Filter> filters;
    if (limits.fromCurrent) {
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
                          std::log(std::max<double>(1, static_cast<double>(model.qValue)) / 10),
                          band};
            filters.push_back(clamped(filter, objective.bounds));
        }
    }
    double cost = fill(objective, filters, fitFrequencies, bandLimit);
    // A band the joint refinement left weak is worth more where the most is left: such bands
    // are placed again, as long as that lowers the cost.
    for (int round = 0; round < replacingRounds; ++round) {
        std::vector<Filter> replaced;
        std::copy_if(filters.begin(), filters.end(), std::back_inserter(replaced),
                     [](const Filter &filter) { return std::abs(filter.gain) >= weakGain; });
        if (replaced.size() == filters.size())
            break;
        const double replacedCost = fill(objective, replaced, fitFrequencies, bandLimit);
        if (!(replacedCost < cost))
            break;
        filters = std::move(replaced);
        cost = replacedCost;
    }

    // Onto the amplifier's steps and within the ceiling; then a search one step at a time
    // there, and the ceiling once more on every point of the grid (the fit sees every third).
    std::vector<GridFilter> grid;
    for (const auto &filter : filters)
        grid.push_back(gridBounds.nearest(filter));
    const auto allPoints = pointsOf(frequencies);
    keepWithinCeiling(grid, allPoints, result.boostAllowed);
    polish(objective, grid, gridBounds);
    keepWithinCeiling(grid, allPoints, result.boostAllowed);

    // The fitted filters onto the free bands: each back on its own band when it started from
    // one, the others in ascending frequency on the free band nearest on a log scale.
    result.bands = request.current;
    std::vector<int> open = request.freeBands;
    std::vector<const GridFilter *> placedFilters;
    for (const auto &filter : grid) {
        if (filter.quarters == 0)
            continue;
        if (filter.origin >= 0) {
            open.erase(std::remove(open.begin(), open.end(), filter.origin), open.end());
        }
        placedFilters.push_back(&filter);
    }
    std::stable_sort(
        placedFilters.begin(), placedFilters.end(),
        [](const GridFilter *a, const GridFilter *b) { return a->frequency < b->frequency; });
    for (const int band : request.freeBands) {
        auto &model = result.bands[static_cast<std::size_t>(band)];
        model.gain = 0;
        model.active = 0;
    }
    for (const GridFilter *filter : placedFilters) {
        int band = filter->origin;
        if (band < 0) {
            const auto nearest = std::min_element(open.begin(), open.end(), [&](int a, int b) {
                const auto distance = [&](int index) {
                    const auto bandFrequency = std::max<std::int64_t>(
                        1, request.current[static_cast<std::size_t>(index)].frequency);
                    return std::abs(std::log(static_cast<double>(bandFrequency) /
                                             static_cast<double>(filter->frequency)));
                };
                return distance(a) < distance(b);
            });
            band = *nearest;
            open.erase(nearest);
        }
        auto &model = result.bands[static_cast<std::size_t>(band)];
        model.frequency = filter->frequency;
        model.gain = filter->quarters * 25;
        model.qValue = filter->tenths;
        model.active = 1;
    }

    // The figures through the curve's own model, on every point.
    const auto before = responseOf(request.current, request.crossOver);
    const auto after = responseOf(result.bands, request.crossOver);
    result.before.resize(size);
    result.after.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        result.before[i] = request.measured[i] + before[i];
        result.after[i] = request.measured[i] + after[i];
    }
    result.rmsBefore = rms(result.before, result.target, matched);
    result.rmsAfter = rms(result.after, result.target, matched);
    return result;
}

} // namespace quorin::autoeq
