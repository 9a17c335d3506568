/*
 * Works with complex frequency responses, one value per grid frequency, to predict how outputs add
 * up acoustically. One path turns an output's stored settings into a response; the other turns a
 * measurement into one, estimating the phase from the levels by two Fourier transforms when none
 * was measured. Both can then be multiplied point by point, added, and compared with the sum of
 * their magnitudes. Points without data are NaN, which carries through products and sums, so a gap
 * stays visible in the result.
 */
#include "quorin/acoustic_sum.h"

#include "quorin/auto_eq.h"
#include "quorin/equalizer_response.h"
#include "quorin/filters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorin::acoustic {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The uniform grid of the minimum-phase estimate: bins 0 .. uniformBins over 0 .. 24 kHz,
// 0.37 Hz apart, fine enough for a narrow band at 20 Hz.
constexpr double uniformTop = 24000;
// Must stay a power of two, because fft runs on twice this many values.
constexpr std::size_t uniformBins = 65536;

// The value of `levels` (given at ascending `frequencies`, finite from `first` to `last`) at
// `frequency`: linear over log frequency inside, the end value held beyond.
double heldAt(const std::vector<double> &frequencies, const std::vector<double> &levels,
              std::size_t first, std::size_t last, double frequency, std::size_t &next)
{
    // Also catches the 0 Hz bin, which would otherwise reach the logarithm below.
    if (frequency <= frequencies[first])
        return levels[first];
    if (frequency >= frequencies[last])
        return levels[last];
    // The caller keeps `next` between calls, so frequencies must come in ascending order; the
    // whole grid is then walked once. It starts at `first` + 1, which keeps `low` at or above
    // `first`.
    while (next < last && frequencies[next] < frequency)
        ++next;
    const std::size_t low = next - 1;
    // With 0 dB at 100 Hz and 6 dB at 400 Hz, 200 Hz gives t = 0.5 and so 3 dB.
    const double t =
        std::log(frequency / frequencies[low]) / std::log(frequencies[next] / frequencies[low]);
    return levels[low] + t * (levels[next] - levels[low]);
}

} // namespace

// In-place radix-2 transform; the size must be a power of two. The inverse is not scaled, so the
// caller divides by the size.
void fft(std::vector<Complex> &values, bool inverse)
{
    const std::size_t n = values.size();
    // Reorders the values by bit-reversed index: j counts up with its carry running from the top
    // bit down, so for n = 8 it goes 4, 2, 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    // Merges neighbouring transforms of half the length into one, doubling until a single
    // transform covers all values.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2 : -2) * std::numbers::pi / static_cast<double>(length);
        const Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            Complex turn(1, 0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const Complex even = values[start + k];
                const Complex odd = values[start + k + length / 2] * turn;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                turn *= step;
            }
        }
    }
}

Response outputResponse(const DataCenter &store, int channel)
{
    const auto &frequencies = autoeq::gridFrequencies();
    Response response(frequencies.size(), Complex(nan, nan));
    if (!isChannel(channel))
        return response;
    EqualizerResponse model;
    model.initFilters(store, channel);
    const auto c = static_cast<std::size_t>(channel);
    const auto &mode = store.activeMode;
    // Delays are stored in steps of 0.02 ms, so 50 means 1 ms.
    const double seconds = static_cast<double>(mode.delays[c]) * 0.02e-3;
    // Volumes are in hundredths of a dB: -600 is -6 dB, a factor of about 0.501. An inverted phase
    // flips the sign.
    const double scale = std::pow(10.0, static_cast<double>(mode.volumes[c]) / 100 / 20) *
                         (mode.phases[c] != 0 ? -1.0 : 1.0);
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        Complex value(scale, 0);
        for (const auto &filter : model.filters)
            value *= filter[i];
        // A delay turns the phase back in proportion to frequency: 1 ms at 250 Hz is a quarter
        // turn.
        response[i] = value * std::polar(1.0, -filters::twoPi * frequencies[i] * seconds);
    }
    return response;
}

// Returns radians that are not wrapped to one turn, and NaN where the level is not finite.
std::vector<double> minimumPhase(const std::vector<double> &frequencies,
                                 const std::vector<double> &levelsDb)
{
    std::vector<double> phase(frequencies.size(), nan);
    const auto finite = [](double level) { return std::isfinite(level); };
    const auto firstAt = std::find_if(levelsDb.begin(), levelsDb.end(), finite);
    if (firstAt == levelsDb.end())
        return phase;
    const auto first = static_cast<std::size_t>(firstAt - levelsDb.begin());
    const auto last =
        levelsDb.size() - 1 -
        static_cast<std::size_t>(std::find_if(levelsDb.rbegin(), levelsDb.rend(), finite) -
                                 levelsDb.rbegin());
    // ln |H| on the uniform grid, mirrored into a real, even sequence of 2 x uniformBins.
    const std::size_t size = 2 * uniformBins;
    std::vector<Complex> spectrum(size);
    // With a single finite level, heldAt returns before it uses this index.
    std::size_t next = first + 1;
    for (std::size_t k = 0; k <= uniformBins; ++k) {
        const double frequency = uniformTop * static_cast<double>(k) / uniformBins;
        const double level = heldAt(frequencies, levelsDb, first, last, frequency, next);
        // Converts dB to the natural logarithm of the magnitude; 20 dB becomes about 2.303.
        spectrum[k] = level * filters::ln10 / 20;
        // Bin 0 and the middle bin are their own mirror images; bin 1 is copied to the last place.
        if (k > 0 && k < uniformBins)
            spectrum[size - k] = spectrum[k];
    }
    // The real cepstrum, folded onto positive quefrencies: the complex cepstrum of the
    // minimum-phase system with that magnitude, whose transform is ln H.
    fft(spectrum, true);
    for (std::size_t n = 0; n < size; ++n) {
        // Doubling the positive half and clearing the negative half leaves the magnitude unchanged
        // and creates the matching phase. The two self-mirrored entries count once.
        const double weight = n == 0 || n == uniformBins ? 1.0 : n < uniformBins ? 2.0 : 0.0;
        spectrum[n] = weight * spectrum[n].real() / static_cast<double>(size);
    }
    fft(spectrum, false);
    // The phase (the imaginary part of ln H) back at the given frequencies, linear between bins.
    for (std::size_t i = first; i <= last; ++i) {
        if (!std::isfinite(levelsDb[i]))
            continue;
        const double bin = frequencies[i] / uniformTop * uniformBins;
        // Keeps low + 1 within the uniform bins: 24 kHz gives bin 65536, so low is 65535 and t is
        // 1.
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
    // A point needs both level and phase; if either is missing, the whole value is NaN.
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        measured.values[i] = std::isfinite(levels[i]) && std::isfinite(phases[i])
                                 ? std::polar(std::pow(10.0, levels[i] / 20), phases[i])
                                 : Complex(nan, nan);
    }
    return measured;
}

Response product(const Response &a, const Response &b)
{
    Response result(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = a[i] * b[i];
    return result;
}

// Shorter responses count as zero beyond their end, and an empty list gives an empty sum.
Response sum(const std::vector<Response> &responses)
{
    Response total;
    for (const auto &response : responses) {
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
        // In-phase responses give 0 dB; two equal ones a quarter turn apart give 20 log10(2 /
        // 1.414), about 3 dB. Complete cancellation gives infinity.
        loss[i] = 20 * std::log10(magnitudes / std::abs(total[i]));
    }
    return loss;
}

} // namespace quorin::acoustic
