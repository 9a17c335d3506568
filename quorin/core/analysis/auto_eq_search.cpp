#include "quorin/core/analysis/auto_eq_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>

namespace quorin::autoeq {
namespace {

// A greedy band is not added for less than this left to correct (dB).
constexpr double smallestCorrection = 0.2;
constexpr int jointIterations = 30;
constexpr int bandIterations = 10;
constexpr int replacingRounds = 1;
// How far either side of a band that came to nothing no other band is placed (octaves).
constexpr double exhaustedOctaves = 1.0 / 6;
// A band of less than this (dB) after the joint refinement is placed again.
constexpr double weakGain = 0.5;
// The damped steps tried from one linearisation before the refinement gives up.
constexpr int stepAttempts = 16;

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
class Refinement {
public:
    Refinement(const Objective &objective, std::vector<Filter> &filters, BandCurves &curves,
               const std::vector<std::size_t> &moving)
        : _objective(objective)
        , _filters(filters)
        , _curves(curves)
        , _moving(moving)
        , _points(objective.size())
        , _n(moving.size() * parametersPerFilter)
        , _jacobian(_n * _points)
        , _normal(_n * _n)
        , _gradient(_n)
        , _cost(curves.cost())
    {}

    void run(int iterations)
    {
        for (int iteration = 0; iteration < iterations; ++iteration) {
            differentiate();
            weighResiduals();
            formNormalEquations();
            holdAtBounds();
            Outcome outcome = Outcome::worse;
            for (int attempt = 0; attempt < stepAttempts && outcome != Outcome::better; ++attempt) {
                outcome = tryStep();
                if (outcome == Outcome::converged)
                    return;
            }
            if (outcome != Outcome::better)
                return;
        }
    }

private:
    enum class Outcome { better, converged, worse };

    // Derivatives of the total at every point.
    void differentiate()
    {
        for (std::size_t m = 0; m < _moving.size(); ++m) {
            double *columns = _jacobian.data() + m * parametersPerFilter * _points;
            bandDerivatives(_filters[_moving[m]], _objective.points,
                            {columns, columns + _points, columns + 2 * _points});
        }
    }

    // The residuals, and the derivatives at their points times their weights: a miss counts
    // once, a rise above the ceiling with its weight.
    void weighResiduals()
    {
        const auto &total = _curves.total();
        _rows.clear();
        _weights.clear();
        _residuals.clear();
        for (std::size_t i = 0; i < _points; ++i) {
            if (!std::isnan(_objective.wanted[i])) {
                _rows.push_back(static_cast<double>(i));
                _weights.push_back(1);
                _residuals.push_back(total[i] - _objective.wanted[i]);
            }
            const double rise = total[i] - _objective.allowed[i];
            if (rise > 0) {
                _rows.push_back(static_cast<double>(i));
                _weights.push_back(ceilingWeight);
                _residuals.push_back(ceilingWeight * rise);
            }
        }
        const std::size_t count = _rows.size();
        _weighted.resize(_n * count);
        for (std::size_t a = 0; a < _n; ++a) {
            const double *column = _jacobian.data() + a * _points;
            double *row = _weighted.data() + a * count;
            for (std::size_t r = 0; r < count; ++r)
                row[r] = _weights[r] * column[static_cast<std::size_t>(_rows[r])];
        }
    }

    void formNormalEquations()
    {
        const std::size_t count = _rows.size();
        for (std::size_t a = 0; a < _n; ++a) {
            const double *left = _weighted.data() + a * count;
            _gradient[a] = dot(left, _residuals.data(), count);
            for (std::size_t b = 0; b <= a; ++b) {
                const double value = dot(left, _weighted.data() + b * count, count);
                _normal[a * _n + b] = value;
                _normal[b * _n + a] = value;
            }
        }
    }

    // A parameter at a bound that the descent would take further out is held where it is for
    // this step: clamped afterwards, it would spoil the step of all the others.
    void holdAtBounds()
    {
        for (std::size_t m = 0; m < _moving.size(); ++m) {
            const Filter &filter = _filters[_moving[m]];
            for (int p = 0; p < parametersPerFilter; ++p) {
                const std::size_t a = m * parametersPerFilter + static_cast<std::size_t>(p);
                const double value = parameter(filter, p);
                const bool held = (value <= _objective.bounds.low[p] && _gradient[a] > 0) ||
                                  (value >= _objective.bounds.high[p] && _gradient[a] < 0);
                if (!held)
                    continue;
                for (std::size_t b = 0; b < _n; ++b) {
                    _normal[a * _n + b] = 0;
                    _normal[b * _n + a] = 0;
                }
                _normal[a * _n + a] = 1;
                _gradient[a] = 0;
            }
        }
    }

    // Each diagonal entry raised in proportion to itself (Marquardt), but at least to a
    // millionth of the largest: a flat band's frequency and Q change nothing, and their zero
    // rows would leave the system singular.
    std::vector<double> dampedNormal() const
    {
        std::vector<double> damped = _normal;
        double largest = 0;
        for (std::size_t a = 0; a < _n; ++a)
            largest = std::max(largest, _normal[a * _n + a]);
        for (std::size_t a = 0; a < _n; ++a)
            damped[a * _n + a] += _damping * std::max(_normal[a * _n + a], 1e-6 * largest);
        return damped;
    }

    // One damped step, kept when it lowers the cost; the damping falls after a kept step and
    // rises after any other.
    Outcome tryStep()
    {
        std::vector<double> negative(_gradient.size());
        std::transform(_gradient.begin(), _gradient.end(), negative.begin(),
                       [](double g) { return -g; });
        if (!solve(dampedNormal(), std::move(negative), _n, _step)) {
            _damping *= 4;
            return Outcome::worse;
        }
        std::vector<Filter> trial = _filters;
        for (std::size_t m = 0; m < _moving.size(); ++m) {
            Filter &filter = trial[_moving[m]];
            for (int p = 0; p < parametersPerFilter; ++p)
                parameter(filter, p) += _step[m * parametersPerFilter + p];
            filter = clamped(filter, _objective.bounds);
        }
        _curves.set(_moving, trial);
        const double trialCost = _curves.cost();
        if (!(trialCost < _cost)) {
            _curves.set(_moving, _filters);
            _damping *= 4;
            return Outcome::worse;
        }
        const double gain = _cost - trialCost;
        _filters = std::move(trial);
        _cost = trialCost;
        _damping = std::max(_damping / 3, 1e-7);
        return gain < 1e-6 * _cost + 1e-9 ? Outcome::converged : Outcome::better;
    }

    const Objective &_objective;
    std::vector<Filter> &_filters;
    BandCurves &_curves;
    const std::vector<std::size_t> &_moving;
    std::size_t _points;
    std::size_t _n;
    std::vector<double> _jacobian;
    std::vector<double> _normal;
    std::vector<double> _gradient;
    std::vector<double> _rows;    // the points with a residual
    std::vector<double> _weights; // its weight in the cost
    std::vector<double> _residuals;
    std::vector<double> _weighted; // the weighted derivatives, one row per parameter
    std::vector<double> _step;
    double _damping = 1e-3;
    double _cost;
};

void refine(const Objective &objective, std::vector<Filter> &filters, BandCurves &curves,
            const std::vector<std::size_t> &moving, int iterations)
{
    Refinement(objective, filters, curves, moving).run(iterations);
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

} // namespace

std::vector<Filter> searchedBands(const Objective &objective, std::vector<Filter> starting,
                                  const std::vector<double> &frequencies, int bandLimit)
{
    std::vector<Filter> filters = std::move(starting);
    double cost = fill(objective, filters, frequencies, bandLimit);
    // A band the joint refinement left weak is worth more where the most is left: such bands
    // are placed again, as long as that lowers the cost.
    for (int round = 0; round < replacingRounds; ++round) {
        std::vector<Filter> replaced;
        std::copy_if(filters.begin(), filters.end(), std::back_inserter(replaced),
                     [](const Filter &filter) { return std::abs(filter.gain) >= weakGain; });
        if (replaced.size() == filters.size())
            break;
        const double replacedCost = fill(objective, replaced, frequencies, bandLimit);
        if (!(replacedCost < cost))
            break;
        filters = std::move(replaced);
        cost = replacedCost;
    }
    return filters;
}

} // namespace quorin::autoeq
