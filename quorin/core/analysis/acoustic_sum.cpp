/*
 * Turns amplifier settings and speaker measurements into complex values per frequency, so that
 * outputs can be multiplied, added and compared for cancellation. One path evaluates an output's
 * filters, volume, polarity and delay; the other turns a measurement into magnitude and phase,
 * estimating the phase from the levels when none was measured. The two are multiplied point by
 * point, and the loss is computed from the plain sum. Points without data are NaN and stay NaN
 * through products and sums, so one unknown response makes the sum unknown there.
 */
#include "quorin/core/analysis/acoustic_sum.h"

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/dsp/fft.h"
#include "quorin/core/dsp/filters.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::acoustic {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The uniform grid of the minimum-phase estimate: bins 0 .. uniformBins over 0 .. 24 kHz,
// 0.37 Hz apart, fine enough for a narrow band at 20 Hz.
constexpr double uniformTop = 24000;
// A power of two; the transform runs over twice as many points, 131072.
constexpr std::size_t uniformBins = 65536;

// The value of `levels` (given at ascending `frequencies`, finite from `first` to `last`) at
// `frequency`: linear over log frequency inside, the end value held beyond.
double heldAt(const std::vector<double> &frequencies, const std::vector<double> &levels,
              std::size_t first, std::size_t last, double frequency, std::size_t &next)
{
    // Also takes the 0 Hz bin, whose logarithm below would be infinite. When `first` equals
    // `last`, the two end tests catch every frequency and `next` is never read.
    if (frequency <= frequencies[first])
        return levels[first];
    if (frequency >= frequencies[last])
        return levels[last];
    // `next` belongs to the caller and only moves forward, so calls must come with ascending
    // frequencies; a whole sweep then walks the list once instead of searching it for every bin.
    while (next < last && frequencies[next] < frequency)
        ++next;
    const std::size_t low = next - 1;
    const double t =
        std::log(frequency / frequencies[low]) / std::log(frequencies[next] / frequencies[low]);
    return levels[low] + t * (levels[next] - levels[low]);
}

} // namespace

Response outputResponse(const DataCenter &store, int channel)
{
    const auto &frequencies = autoeq::gridFrequencies();
    // A channel out of range returns this full-length NaN response, so callers can still index it
    // by grid point.
    Response response(frequencies.size(), Complex(nan, nan));
    if (!isChannel(channel))
        return response;
    EqualizerResponse model;
    model.initFilters(store, channel);
    const auto c = static_cast<std::size_t>(channel);
    const auto &mode = store.activeMode;
    // Store steps to milliseconds to seconds: 25 steps of 0.02 ms are 0.5 ms, or 0.0005 s.
    const double seconds = static_cast<double>(mode.delays[c]) * (ranges::delay.step / 1000);
    // Volumes are hundredths of a dB: -600 is -6 dB, a factor of about 0.5. Inverted polarity is a
    // negative factor, a half turn at every frequency.
    const double scale = std::pow(10.0, static_cast<double>(mode.volumes[c]) / 100 / 20) *
                         (mode.phases[c] != 0 ? -1.0 : 1.0);
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        Complex value(scale, 0);
        for (const auto &filter : model.filters)
            value *= filter[i];
        // A delay turns the phase backwards in proportion to frequency: 0.5 ms is half a turn at 1
        // kHz and a full turn at 2 kHz.
        response[i] = value * std::polar(1.0, -filters::twoPi * frequencies[i] * seconds);
    }
    return response;
}

std::vector<double> minimumPhase(const std::vector<double> &frequencies,
                                 const std::vector<double> &levelsDb)
{
    std::vector<double> phase(frequencies.size(), nan);
    const auto finite = [](double level) { return std::isfinite(level); };
    const auto firstAt = std::find_if(levelsDb.begin(), levelsDb.end(), finite);
    if (firstAt == levelsDb.end())
        return phase;
    const auto first = static_cast<std::size_t>(firstAt - levelsDb.begin());
    // Counts the non-finite levels at the end: with 10 levels and 2 unknown at the end, `last` is
    // 10 - 1 - 2 = 7. The return above guarantees that a finite level exists.
    const auto last =
        levelsDb.size() - 1 -
        static_cast<std::size_t>(std::find_if(levelsDb.rbegin(), levelsDb.rend(), finite) -
                                 levelsDb.rbegin());
    // ln |H| on the uniform grid: the lower half of a real, even spectrum of 2 x uniformBins.
    const std::size_t size = 2 * uniformBins;
    std::vector<fft::Complex> logMagnitude(uniformBins + 1);
    std::size_t next = first + 1;
    for (std::size_t k = 0; k <= uniformBins; ++k) {
        const double frequency = uniformTop * static_cast<double>(k) / uniformBins;
        const double level = heldAt(frequencies, levelsDb, first, last, frequency, next);
        // dB to natural logarithm of the magnitude: 20 dB becomes ln 10, about 2.303.
        logMagnitude[k] = level * filters::ln10 / 20;
    }
    // The real cepstrum, folded onto positive quefrencies: the complex cepstrum of the
    // minimum-phase system with that magnitude, whose transform is ln H.
    std::vector<double> cepstrum = fft::inverseReal(logMagnitude, size);
    for (std::size_t n = 0; n < size; ++n) {
        // Zero and the midpoint are their own mirror images and count once; the first half is
        // doubled to take in the second, which is cleared. This leaves the real part, the log
        // magnitude, unchanged and makes the imaginary part the phase.
        const double weight = n == 0 || n == uniformBins ? 1.0 : n < uniformBins ? 2.0 : 0.0;
        cepstrum[n] = weight * cepstrum[n] / static_cast<double>(size);
    }
    const auto spectrum = fft::forwardReal(cepstrum);
    // The phase (the imaginary part of ln H) back at the given frequencies, linear between bins.
    for (std::size_t i = first; i <= last; ++i) {
        if (!std::isfinite(levelsDb[i]))
            continue;
        const double bin = frequencies[i] / uniformTop * uniformBins;
        // 1 kHz falls at bin 2730.67, so `low` is 2730 and `t` 0.67. The cap keeps `low + 1`
        // within the spectrum at 24 kHz itself, where `t` becomes 1.
        const auto low = std::min(static_cast<std::size_t>(bin), uniformBins - 1);
        const double t = bin - static_cast<double>(low);
        phase[i] = spectrum[low].imag() + t * (spectrum[low + 1].imag() - spectrum[low].imag());
    }
    return phase;
}

MeasuredResponse measuredResponse(const tuning::Measurement &measurement,
                                  const std::vector<double> &frequencies)
{
    MeasuredResponse measured;
    const auto levels = tuning::levelsOnGrid(measurement, frequencies);
    measured.phaseEstimated = !measurement.hasPhase();
    const auto phases = measured.phaseEstimated ? minimumPhase(frequencies, levels)
                                                : tuning::phaseOnGrid(measurement, frequencies);
    measured.values.resize(frequencies.size());
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // Both phase sources are used as radians. A point needs level and phase; lacking either,
        // it is NaN rather than zero, which a sum would take for a silent speaker.
        measured.values[i] = std::isfinite(levels[i]) && std::isfinite(phases[i])
                                 ? std::polar(std::pow(10.0, levels[i] / 20), phases[i])
                                 : Complex(nan, nan);
    }
    return measured;
}

std::pair<double, double> crossoverRegion(const DataCenter &store, const std::vector<int> &channels)
{
    // A crossover between two outputs: one's low-pass and another's high-pass, within an
    // octave of each other; the region spans an octave either side of every such pair.
    double low = std::numeric_limits<double>::infinity();
    // Stays 0 until a pair is found, which the test after the loops relies on.
    double high = 0;
    for (const int a : channels) {
        for (const int b : channels) {
            // The loops visit ordered pairs, so each output is tried both as the low-pass and as
            // the high-pass side.
            if (a == b || !isChannel(a) || !isChannel(b))
                continue;
            const auto &lowPass = store.activeMode.crossOvers[static_cast<std::size_t>(a)];
            const auto &highPass = store.activeMode.crossOvers[static_cast<std::size_t>(b)];
            // A slope of 0 means that the filter is off, whatever its corner frequency says.
            if (lowPass.lowSlope == 0 || highPass.highSlope == 0)
                continue;
            const double lowCorner = static_cast<double>(lowPass.lowFrequency);
            const double highCorner = static_cast<double>(highPass.highFrequency);
            if (std::abs(std::log2(lowCorner / highCorner)) > 1)
                continue;
            // A low-pass at 80 Hz with a high-pass at 100 Hz gives 40 - 200 Hz; further pairs only
            // widen the region.
            low = std::min({low, lowCorner / 2, highCorner / 2});
            high = std::max({high, lowCorner * 2, highCorner * 2});
        }
    }
    if (high == 0)
        return {ranges::frequency.minimum, ranges::frequency.maximum};
    return {std::max(low, ranges::frequency.minimum), std::min(high, ranges::frequency.maximum)};
}

Response product(const Response &a, const Response &b)
{
    // Unequal lengths are cut to the shorter, since a product needs both factors.
    Response result(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = a[i] * b[i];
    return result;
}

Response sum(const std::vector<Response> &responses)
{
    Response total;
    for (const auto &response : responses) {
        // Grows to the longest response, new points starting at zero, so a shorter one adds
        // nothing beyond its end. An empty list gives an empty sum.
        total.resize(std::max(total.size(), response.size()));
        for (std::size_t i = 0; i < response.size(); ++i)
            total[i] += response[i];
    }
    return total;
}

std::vector<double> sumLoss(const std::vector<Response> &responses)
{
    const Response total = sum(responses);
    std::vector<double> loss(total.size());
    for (std::size_t i = 0; i < total.size(); ++i) {
        double magnitudes = 0;
        for (const auto &response : responses)
            magnitudes += i < response.size() ? std::abs(response[i]) : 0.0;
        // Two equal outputs a quarter turn apart: 2 / 1.414 gives 3 dB. Where every response is
        // zero, 0 / 0 gives NaN, not a loss of 0 dB.
        loss[i] = 20 * std::log10(magnitudes / std::abs(total[i]));
    }
    return loss;
}

} // namespace quorin::acoustic
