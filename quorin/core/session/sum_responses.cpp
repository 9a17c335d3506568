/*
 * Combines each output's filters with its measured speaker and caches both parts separately.
 * measurementsChanged loads the speakers, keeps them unshifted in _speakers and puts copies
 * shifted by one common level in _measured; responseOf then multiplies those copies with the
 * filters. An empty cached response means that the product has to be formed again.
 */
#include "quorin/core/session/sum_responses.h"

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/session/measurements.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace quorin {
namespace {

// NaN never equals itself, so two NaN phases are matched explicitly; otherwise unchanged points
// without a phase would look new and be computed again. Lists of different length are unequal.
bool samePoints(const std::vector<tuning::MeasuredPoint> &a,
                const std::vector<tuning::MeasuredPoint> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &p, const auto &q) {
        return p.frequency == q.frequency && p.level == q.level &&
               (p.phase == q.phase || (std::isnan(p.phase) && std::isnan(q.phase)));
    });
}

} // namespace

// The channel indexes the arrays unchecked, so it must be an output index.
SoundingSettings SoundingSettings::of(const DataCenter &store, int channel)
{
    const auto &mode = store.activeMode;
    const auto c = static_cast<std::size_t>(channel);
    return {mode.equalizers[c], mode.crossOvers[c], mode.volumes[c], mode.delays[c],
            mode.phases[c]};
}

const acoustic::Response &SumResponses::responseOf(const DataCenter &store, int channel)
{
    auto &cached = _cache[static_cast<std::size_t>(channel)];
    auto settings = SoundingSettings::of(store, channel);
    // The cached settings start out as nothing, which differs from any settings, so the first call
    // always computes the filters.
    if (cached.settings != settings) {
        cached.filters = acoustic::outputResponse(store, channel);
        cached.settings = std::move(settings);
        cached.response.clear();
    }
    if (cached.response.empty()) {
        const auto &speaker = _measured[static_cast<std::size_t>(channel)];
        // An output without a measured speaker is represented by its filters alone. The returned
        // reference points into the cache, so a later call can change what it shows.
        cached.response =
            speaker ? acoustic::product(cached.filters, speaker->values) : cached.filters;
    }
    return cached.response;
}

void SumResponses::measurementsChanged(const Measurements &measurements)
{
    // Counts every call, even one that finds the same points as before.
    ++_generation;
    const auto &frequencies = autoeq::gridFrequencies();
    // The sum compares speakers, so they are not normalised one by one.
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const auto &positions = measurements.positionsOf(channel);
        auto &speaker = _speakers[c];
        if (positions.empty()) {
            speaker.reset();
        } else if (!speaker || !samePoints(speaker->points, positions.front().points)) {
            speaker = Speaker{positions.front().points,
                              acoustic::measuredResponse(positions.front(), frequencies)};
        }
        _measured[c].reset();
        // Starts again from the unshifted copy, since scaling an already shifted one would add the
        // new shift to the old.
        if (speaker)
            _measured[c] = speaker->asMeasured;
        // Cleared for every output, because one new speaker can move the common shift and with it
        // all the others. The filters stay valid.
        _cache[c].response.clear();
    }
    _shiftToLoudest();
}

// One shift for all, so that the level the loudest speaker plays at most of the way (the
// median over the grid of the loudest at each point) sits at 0 dB on the graph.
void SumResponses::_shiftToLoudest()
{
    const auto &frequencies = autoeq::gridFrequencies();
    std::vector<double> loudest;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        double level = -std::numeric_limits<double>::infinity();
        for (const auto &measured : _measured) {
            if (measured && std::isfinite(std::abs(measured->values[i])))
                level = std::max(level, 20 * std::log10(std::abs(measured->values[i])));
        }
        // A grid point where no speaker has a finite, nonzero value is left out of the median.
        if (std::isfinite(level))
            loudest.push_back(level);
    }
    if (loudest.empty())
        return;
    // Only the middle element needs its sorted place; with an even count it is the upper of the
    // two middle ones. Levels of 70, 80 and 90 dB give 80, a scale of 0.0001, and the 80 dB level
    // lands at 0 dB.
    std::nth_element(loudest.begin(), loudest.begin() + std::ssize(loudest) / 2, loudest.end());
    const double scale = std::pow(10.0, -loudest[loudest.size() / 2] / 20);
    for (auto &measured : _measured) {
        if (!measured)
            continue;
        for (auto &value : measured->values)
            value *= scale;
    }
}

bool SumResponses::phaseEstimated(const std::vector<int> &channels) const
{
    for (const int channel : channels) {
        const auto &speaker = _measured[static_cast<std::size_t>(channel)];
        if (speaker && speaker->phaseEstimated)
            return true;
    }
    return false;
}

} // namespace quorin
