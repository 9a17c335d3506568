#include "quorin/core/analysis/auto_eq_bands.h"

#include "quorin/core/dsp/filters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorin::autoeq {
namespace {

constexpr double dbPerLn = 10 / filters::ln10; // 10 log10 x = dbPerLn * ln x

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

} // namespace

Points pointsOf(const std::vector<double> &frequencies)
{
    Points points;
    for (const double frequency : frequencies)
        points.tanHalf.push_back(std::tan(filters::pi * frequency / filters::sampleRate));
    return points;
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

BandCurves::BandCurves(const Objective &objective, const std::vector<Filter> &filters)
    : _objective(&objective)
    , _curves(filters.size() * objective.size())
    , _total(objective.size(), 0.0)
{
    std::vector<std::size_t> all(filters.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    set(all, filters);
}

void BandCurves::set(std::size_t band, const Filter &filter)
{
    double *changed = _curve(band);
    for (std::size_t i = 0; i < _total.size(); ++i)
        _total[i] -= changed[i];
    bandResponse(filter, _objective->points, changed);
    for (std::size_t i = 0; i < _total.size(); ++i)
        _total[i] += changed[i];
}

void BandCurves::set(const std::vector<std::size_t> &bands, const std::vector<Filter> &filters)
{
    for (const std::size_t band : bands)
        bandResponse(filters[band], _objective->points, _curve(band));
    _sum();
}

void BandCurves::add(const Filter &filter)
{
    _curves.resize(_curves.size() + _total.size(), 0.0);
    set(_curves.size() / _total.size() - 1, filter);
}

void BandCurves::removeLast()
{
    const double *last = curve(_curves.size() / _total.size() - 1);
    for (std::size_t i = 0; i < _total.size(); ++i)
        _total[i] -= last[i];
    _curves.resize(_curves.size() - _total.size());
}

double BandCurves::highestRise() const
{
    double highest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < _total.size(); ++i)
        highest = std::max(highest, _total[i] - _objective->allowed[i]);
    return highest;
}

double BandCurves::cost() const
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

void BandCurves::_sum()
{
    std::fill(_total.begin(), _total.end(), 0.0);
    for (std::size_t b = 0; b * _total.size() < _curves.size(); ++b) {
        const double *band = curve(b);
        for (std::size_t i = 0; i < _total.size(); ++i)
            _total[i] += band[i];
    }
}

} // namespace quorin::autoeq
