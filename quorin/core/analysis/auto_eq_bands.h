#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

// The fit's model of the equalizer: peaking bands by the log of their frequency, their gain
// and the log of their Q, their curves and derivatives in dB on the fit's points, and what
// the fit minimises. Used by the fit's steps only.
namespace quorin::autoeq {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The weight of a rise of the equalizer above what it may boost, against a miss of the target.
inline constexpr double ceilingWeight = 30;

// A peaking band while it is fitted: log of its frequency, its gain, log of its Q. `origin`
// is the band it started from (-1 for one the fit placed).
struct Filter {
    double logFrequency = 0;
    double gain = 0;
    double logQ = 0;
    int origin = -1;
};

inline constexpr int parametersPerFilter = 3;

struct Bounds {
    std::array<double, parametersPerFilter> low{};
    std::array<double, parametersPerFilter> high{};
};

// A filter's parameters by number: 0 the log of its frequency, 1 its gain, 2 the log of its Q.
inline double parameter(const Filter &filter, int which)
{
    return which == 0 ? filter.logFrequency : which == 1 ? filter.gain : filter.logQ;
}

inline double &parameter(Filter &filter, int which)
{
    return which == 0 ? filter.logFrequency : which == 1 ? filter.gain : filter.logQ;
}

inline Filter clamped(Filter filter, const Bounds &bounds)
{
    for (int p = 0; p < parametersPerFilter; ++p)
        parameter(filter, p) = std::clamp(parameter(filter, p), bounds.low[p], bounds.high[p]);
    return filter;
}

// The points a response is evaluated on: tan(w / 2) at each, w in radians per sample.
struct Points {
    std::vector<double> tanHalf;
    std::size_t size() const { return tanHalf.size(); }
};

Points pointsOf(const std::vector<double> &frequencies);

// The gain in dB of a peaking band at every point.
void bandResponse(const Filter &filter, const Points &points, double *out);

// The derivatives of the band's gain in dB by the log of its frequency, its gain and the log
// of its Q at every point.
void bandDerivatives(const Filter &filter, const Points &points, std::array<double *, 3> out);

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
    BandCurves(const Objective &objective, const std::vector<Filter> &filters);

    // One band changes the total by its difference; several sum it afresh, so that rounding
    // does not gather over many steps. Band curves are always finite (bandResponse).
    void set(std::size_t band, const Filter &filter);
    void set(const std::vector<std::size_t> &bands, const std::vector<Filter> &filters);

    void add(const Filter &filter);
    void removeLast();

    const std::vector<double> &total() const { return _total; }
    const double *curve(std::size_t band) const { return _curves.data() + band * _total.size(); }

    // The most the total rises above the allowed boost at any point.
    double highestRise() const;
    double cost() const;

private:
    double *_curve(std::size_t band) { return _curves.data() + band * _total.size(); }
    void _sum();

    const Objective *_objective;
    std::vector<double> _curves;
    std::vector<double> _total;
};

} // namespace quorin::autoeq
