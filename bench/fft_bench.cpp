// The transform behind the minimum-phase estimate (and the measurements' deconvolution): the
// library's against the radix-2 routine the estimate used before, on 131072 points, and the
// estimate of a measured speaker's phase with each. The old routine and the old estimate are
// kept here only, as the reference; `minimumPhase/*` reports as counter `largest_difference`
// the largest difference (radians) between the two estimates' phases.

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/dsp/fft.h"
#include "quorin/core/dsp/filters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Complex = std::complex<double>;

// A power of two, 2^17, as radix2 needs: its index reversal and its doubling block lengths only
// work out for such sizes.
constexpr std::size_t points = 131072;

// The in-place radix-2 transform the estimate used (inverse without the 1/n).
void radix2(std::vector<Complex> &values, bool inverse)
{
    const std::size_t n = values.size();
    // Puts the values in bit-reversed order, which the in-place passes below expect. j is the
    // reversal of i, kept by adding one from the top bit down: for n = 8, i = 1, 2, 3 gives j = 4,
    // 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    // Each pass joins neighbouring transforms of length / 2 into transforms of length, so the
    // passes must run from short to long.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2 : -2) * std::numbers::pi / static_cast<double>(length);
        const Complex step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            Complex turn(1, 0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                // Both inputs are copied before either slot is written, since the results
                // overwrite them.
                const Complex even = values[start + k];
                const Complex odd = values[start + k + length / 2] * turn;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                turn *= step;
            }
        }
    }
}

// The old estimate: the same resampling and folding, the full complex transforms of the
// mirrored spectrum through radix2.
constexpr double uniformTop = 24000;
// The bin at uniformTop, 65536, so bins lie 24000 / 65536, about 0.366 Hz, apart.
constexpr std::size_t uniformBins = points / 2;

// Interpolates the level linearly over log frequency and holds the end levels outside first..last.
// next is the caller's cursor: it starts at first + 1 and only moves forward, so calls must come
// with rising frequencies, and one sweep passes over the grid once.
double heldAt(const std::vector<double> &frequencies, const std::vector<double> &levels,
              std::size_t first, std::size_t last, double frequency, std::size_t &next)
{
    // Also keeps the 0 Hz bin away from the logarithm below.
    if (frequency <= frequencies[first])
        return levels[first];
    if (frequency >= frequencies[last])
        return levels[last];
    while (next < last && frequencies[next] < frequency)
        ++next;
    const std::size_t low = next - 1;
    // Halfway in octaves is halfway in level: 200 Hz between points at 100 and 400 Hz gives t =
    // 0.5.
    const double t =
        std::log(frequency / frequencies[low]) / std::log(frequencies[next] / frequencies[low]);
    return levels[low] + t * (levels[next] - levels[low]);
}

// For levels finite at every frequency.
std::vector<double> radix2MinimumPhase(const std::vector<double> &frequencies,
                                       const std::vector<double> &levelsDb)
{
    const std::size_t first = 0;
    const std::size_t last = levelsDb.size() - 1;
    std::vector<Complex> spectrum(points);
    std::size_t next = first + 1;
    for (std::size_t k = 0; k <= uniformBins; ++k) {
        const double frequency = uniformTop * static_cast<double>(k) / uniformBins;
        // Decibels become the natural log of the magnitude, 20 dB being about 2.303; the phase
        // comes out in radians only with this scale.
        spectrum[k] = heldAt(frequencies, levelsDb, first, last, frequency, next) *
                      quorin::filters::ln10 / 20;
        // Bins 0 and uniformBins have no mirror partner: the first would land past the end, the
        // second on itself.
        if (k > 0 && k < uniformBins)
            spectrum[points - k] = spectrum[k];
    }
    radix2(spectrum, true);
    for (std::size_t n = 0; n < points; ++n) {
        // Folds the second half of the cepstrum onto the first. After the forward transform the
        // real part is again the log magnitude and the imaginary part the minimum phase. The
        // division by points supplies the 1/n that radix2 leaves out.
        const double weight = n == 0 || n == uniformBins ? 1.0 : n < uniformBins ? 2.0 : 0.0;
        spectrum[n] = weight * spectrum[n].real() / static_cast<double>(points);
    }
    radix2(spectrum, false);
    std::vector<double> phase(frequencies.size());
    for (std::size_t i = first; i <= last; ++i) {
        const double bin = frequencies[i] / uniformTop * uniformBins;
        // The cap keeps low + 1 within uniformBins: 24000 Hz gives low = 65535 and t = 1. For 1000
        // Hz, bin is about 2730.67, so low = 2730 and t = 0.67.
        const auto low = std::min(static_cast<std::size_t>(bin), uniformBins - 1);
        const double t = bin - static_cast<double>(low);
        phase[i] = spectrum[low].imag() + t * (spectrum[low + 1].imag() - spectrum[low].imag());
    }
    return phase;
}

// A fixed input, the same on each run, with a non-zero imaginary part so that the complex
// transforms get truly complex data.
std::vector<Complex> signal()
{
    std::vector<Complex> values(points);
    for (std::size_t i = 0; i < points; ++i) {
        const auto x = static_cast<double>(i);
        values[i] = {std::sin(0.001 * x * x / points) + 0.3 * std::cos(0.7 * x),
                     0.5 * std::sin(0.013 * x)};
    }
    return values;
}

void transformRadix2(benchmark::State &state)
{
    const auto input = signal();
    for (auto _ : state) {
        // The transform overwrites its input, so each pass needs a fresh copy; the copy is timed
        // here and in transformLibrary alike.
        auto values = input;
        radix2(values, false);
        benchmark::DoNotOptimize(values.data());
    }
}

void transformLibrary(benchmark::State &state)
{
    const auto input = signal();
    for (auto _ : state) {
        auto values = input;
        quorin::fft::forward(values);
        benchmark::DoNotOptimize(values.data());
    }
}

void transformLibraryReal(benchmark::State &state)
{
    std::vector<double> input;
    for (const Complex value : signal())
        input.push_back(value.real());
    for (auto _ : state) {
        // The input is left as it is, so no copy is timed here, unlike in the two complex
        // benchmarks.
        const auto bins = quorin::fft::forwardReal(input);
        benchmark::DoNotOptimize(bins.data());
    }
}

// A speaker's magnitude on the curve's grid: a woofer's roll-off, a resonance and a dip.
std::vector<double> speakerLevels()
{
    std::vector<double> levels;
    for (const double f : quorin::autoeq::gridFrequencies()) {
        // Distance from 900 Hz in units of 0.2 octave, so the 4 dB bump falls to about 2.4 dB one
        // unit away. The roll-offs are 3 dB down at 45 Hz and 14 kHz.
        const double resonance = std::log2(f / 900) / 0.2;
        levels.push_back(88 - 10 * std::log10(1 + std::pow(45 / f, 4)) +
                         4 * std::exp(-0.5 * resonance * resonance) -
                         10 * std::log10(1 + std::pow(f / 14000, 6)));
    }
    return levels;
}

// Compares the phases as they are, without wrapping, so a whole turn between the two estimates
// would count as a difference.
double largestDifference()
{
    const auto &grid = quorin::autoeq::gridFrequencies();
    const auto levels = speakerLevels();
    const auto library = quorin::acoustic::minimumPhase(grid, levels);
    const auto reference = radix2MinimumPhase(grid, levels);
    double largest = 0;
    for (std::size_t i = 0; i < grid.size(); ++i)
        largest = std::max(largest, std::abs(library[i] - reference[i]));
    return largest;
}

void minimumPhaseRadix2(benchmark::State &state)
{
    const auto &grid = quorin::autoeq::gridFrequencies();
    const auto levels = speakerLevels();
    for (auto _ : state) {
        const auto phase = radix2MinimumPhase(grid, levels);
        benchmark::DoNotOptimize(phase.data());
    }
}

void minimumPhaseLibrary(benchmark::State &state)
{
    const auto &grid = quorin::autoeq::gridFrequencies();
    const auto levels = speakerLevels();
    for (auto _ : state) {
        const auto phase = quorin::acoustic::minimumPhase(grid, levels);
        benchmark::DoNotOptimize(phase.data());
    }
    // Set after the loop, so the two extra estimates stay out of the timing.
    state.counters["largest_difference"] = largestDifference();
}

BENCHMARK(transformRadix2)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(transformLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(transformLibraryReal)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(minimumPhaseRadix2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(minimumPhaseLibrary)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
