#include "quorin/core/dsp/fft.h"

#include <kissfft.hh>

#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace quorin::fft {
namespace {

// A length with a prime factor above 5 goes through KissFFT's general butterfly, which works
// in a buffer of the plan's own: one transform at a time on such a plan.
bool needsOwnScratch(std::size_t size)
{
    for (const std::size_t factor : {2, 3, 5}) {
        while (size > 1 && size % factor == 0)
            size /= factor;
    }
    return size > 1;
}

class Plan {
public:
    Plan(std::size_t size, bool inverse)
        : _transform(size, inverse)
        , _serialised(needsOwnScratch(size))
    {}

    // `in` and `out` must not overlap.
    void run(const Complex *in, Complex *out) const
    {
        if (!_serialised) {
            _transform.transform(in, out);
            return;
        }
        const std::lock_guard lock(_mutex);
        _transform.transform(in, out);
    }

    // The bins 0 .. 2 size - 1 of 2 x size real values, packed as KissFFT packs them: bin 0 in
    // out[0].real(), bin `size` in out[0].imag().
    void runReal(const double *in, Complex *out) const
    {
        if (!_serialised) {
            _transform.transform_real(in, out);
            return;
        }
        const std::lock_guard lock(_mutex);
        _transform.transform_real(in, out);
    }

private:
    kissfft<double> _transform;
    bool _serialised;
    mutable std::mutex _mutex;
};

// The plan of a length and a direction, made on first use and kept: a transform that was
// needed once is needed again (a measurement's length, the estimate's fixed grid).
const Plan &planFor(std::size_t size, bool inverse)
{
    static std::mutex mutex;
    static std::map<std::pair<std::size_t, bool>, std::unique_ptr<const Plan>> plans;
    const std::lock_guard lock(mutex);
    auto &plan = plans[{size, inverse}];
    if (!plan)
        plan = std::make_unique<const Plan>(size, inverse);
    return *plan;
}

// e^(+2 pi i k / size) for k = 0 .. size/2 - 1, to unpack the inverse real transform of an
// even `size`; kept like the plans.
const std::vector<Complex> &inverseTurnsFor(std::size_t size)
{
    static std::mutex mutex;
    static std::map<std::size_t, std::unique_ptr<const std::vector<Complex>>> turns;
    const std::lock_guard lock(mutex);
    auto &entry = turns[size];
    if (!entry) {
        std::vector<Complex> values(size / 2);
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = std::polar(1.0, 2 * std::numbers::pi * static_cast<double>(k) /
                                            static_cast<double>(size));
        }
        entry = std::make_unique<const std::vector<Complex>>(std::move(values));
    }
    return *entry;
}

void transform(std::vector<Complex> &values, bool inverse)
{
    if (values.size() < 2)
        return;
    const std::vector<Complex> in = values;
    planFor(values.size(), inverse).run(in.data(), values.data());
}

// The spectrum of real values of an odd size in full, from its lower half.
std::vector<Complex> fullSpectrum(const std::vector<Complex> &bins, std::size_t size)
{
    std::vector<Complex> spectrum(size);
    spectrum[0] = bins[0].real();
    for (std::size_t k = 1; k <= size / 2; ++k) {
        spectrum[k] = bins[k];
        spectrum[size - k] = std::conj(bins[k]);
    }
    return spectrum;
}

} // namespace

void forward(std::vector<Complex> &values)
{
    transform(values, false);
}

void inverse(std::vector<Complex> &values)
{
    transform(values, true);
}

std::vector<Complex> forwardReal(const std::vector<double> &values)
{
    const std::size_t size = values.size();
    if (size % 2 == 1 || size < 4) {
        std::vector<Complex> spectrum(values.begin(), values.end());
        forward(spectrum);
        spectrum.resize(size / 2 + 1);
        return spectrum;
    }
    // Two real values a complex one: half the length, and the halves parted afterwards.
    const std::size_t half = size / 2;
    std::vector<Complex> bins(half + 1);
    planFor(half, false).runReal(values.data(), bins.data());
    bins[half] = bins[0].imag();
    bins[0] = bins[0].real();
    return bins;
}

std::vector<double> inverseReal(const std::vector<Complex> &bins, std::size_t size)
{
    if (bins.size() < size / 2 + 1)
        throw std::invalid_argument("inverseReal needs the bins 0 .. size/2");
    if (size % 2 == 1 || size < 4) {
        if (size == 0)
            return {};
        auto spectrum = fullSpectrum(bins, size);
        inverse(spectrum);
        std::vector<double> values(size);
        for (std::size_t n = 0; n < size; ++n)
            values[n] = spectrum[n].real();
        return values;
    }
    // The even and the odd values as the real and imaginary parts of one complex sequence of
    // half the length: with E and O their transforms, X[k] = E[k] + e^(-2 pi i k / size) O[k]
    // and conj(X[half - k]) = E[k] - e^(-2 pi i k / size) O[k].
    const std::size_t half = size / 2;
    const auto &turns = inverseTurnsFor(size);
    std::vector<Complex> packed(half);
    for (std::size_t k = 0; k < half; ++k) {
        const Complex upper = k == 0 ? Complex(bins[half].real(), 0) : std::conj(bins[half - k]);
        const Complex lower = k == 0 ? Complex(bins[0].real(), 0) : bins[k];
        const Complex even = lower + upper;
        const Complex odd = (lower - upper) * turns[k];
        packed[k] = even + Complex(-odd.imag(), odd.real());
    }
    std::vector<Complex> interleaved(half);
    planFor(half, true).run(packed.data(), interleaved.data());
    std::vector<double> values(size);
    for (std::size_t n = 0; n < half; ++n) {
        values[2 * n] = interleaved[n].real();
        values[2 * n + 1] = interleaved[n].imag();
    }
    return values;
}

} // namespace quorin::fft
