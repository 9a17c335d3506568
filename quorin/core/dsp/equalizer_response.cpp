#include "quorin/core/dsp/equalizer_response.h"

#include "quorin/core/models/cross_over.h"
#include "quorin/core/store/data_center.h"

#include <algorithm>
#include <cmath>

namespace quorin {

using filters::Complex;
using filters::ComplexArray;
using filters::gridSize;

namespace {

// What the filters of output `channel` are computed from, in the units the filter designs
// take: each band's frequency (Hz), Q and gain (dB); each crossover filter's order and
// frequency. An output out of range leaves every band flat and both crossover filters off.
struct FilterValues {
    std::array<std::array<double, 3>, EqualizerResponse::bandFilters> bands{};
    int highOrder = -1;
    double highFrequency = 0;
    int lowOrder = -1;
    double lowFrequency = 0;
};

FilterValues filterValuesOf(const DataCenter &store, int channel)
{
    FilterValues values;
    if (!isChannel(channel))
        return values;
    const auto c = static_cast<std::size_t>(channel);
    for (std::size_t band = 0; band < values.bands.size(); ++band) {
        const auto &model = store.activeMode.equalizers[c][band];
        values.bands[band] = {static_cast<double>(model.frequency), model.qValue / 10.0,
                              model.gain / 100.0};
    }
    const auto &crossOver = store.activeMode.crossOvers[c];
    values.highOrder = slopeOrder(crossOver.highSlope);
    values.highFrequency = static_cast<double>(crossOver.highFrequency);
    values.lowOrder = slopeOrder(crossOver.lowSlope);
    values.lowFrequency = static_cast<double>(crossOver.lowFrequency);
    return values;
}

ComplexArray angularGrid()
{
    return filters::logspace(filters::log10(0.0007123792865282978),
                             filters::log10(0.7123792865282977));
}

double *node(std::vector<double> &tree, int index)
{
    return tree.data() + static_cast<std::size_t>(index) * gridSize;
}

// Processors with AVX2 run the grid loops four doubles at a time; the
// arithmetic is the same (no fused multiply-add), so are the results.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
#define NORVANE_GRID_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define NORVANE_GRID_LOOP
#endif

// freqz for a peaking section: real coefficients times complex powers give
// exactly what the complex products give, with a third of the work; e^0 is
// 1 + 0j, so its terms are b0 and 0. One division per point instead of the
// array division's two, so the result may differ from freqz's in the last
// bit.
NORVANE_GRID_LOOP void evaluateBiquad(std::array<double, 3> b, std::array<double, 3> a,
                                      const double *r1, const double *i1, const double *r2,
                                      const double *i2, double *result)
{
    for (int i = 0; i < gridSize; ++i) {
        const double numeratorReal = b[2] * r2[i] + b[1] * r1[i] + b[0];
        const double numeratorImag = b[2] * i2[i] + b[1] * i1[i] + b[0] * 0.0;
        const double denominatorReal = a[2] * r2[i] + a[1] * r1[i] + a[0];
        const double denominatorImag = a[2] * i2[i] + a[1] * i1[i] + a[0] * 0.0;
        const double inverse =
            1.0 / (denominatorReal * denominatorReal + denominatorImag * denominatorImag);
        result[2 * i] =
            (numeratorReal * denominatorReal + numeratorImag * denominatorImag) * inverse;
        result[2 * i + 1] =
            (numeratorImag * denominatorReal - numeratorReal * denominatorImag) * inverse;
    }
}

// out[i] *= |h[i]|^2 over the grid.
NORVANE_GRID_LOOP void multiplySquaredMagnitudes(double *out, const double *h)
{
    for (int i = 0; i < gridSize; ++i)
        out[i] *= h[2 * i] * h[2 * i] + h[2 * i + 1] * h[2 * i + 1];
}

NORVANE_GRID_LOOP void multiplyArrays(double *out, const double *left, const double *right)
{
    for (int i = 0; i < gridSize; ++i)
        out[i] = left[i] * right[i];
}

} // namespace

EqualizerResponse &EqualizerResponse::instance()
{
    static EqualizerResponse response;
    return response;
}

EqualizerResponse::EqualizerResponse()
    : W(angularGrid())
    , FREQS(filters::divideScalar(filters::multiplyScalar(W, filters::sampleRate), filters::twoPi))
    , filters(filterCount, ComplexArray(gridSize, Complex(1, 0)))
    , freqGainPairs(gridSize)
    , _tree(static_cast<std::size_t>(2 * _leaves) * gridSize, 1.0)
{
    const ComplexArray zm1 = filters::complexArrayExp2(W, Complex(0, -1));
    for (auto *part : {&_zm1Real, &_zm1Imag, &_zm2Real, &_zm2Imag})
        part->resize(gridSize);
    for (int i = 0; i < gridSize; ++i) {
        const Complex zm2 = zm1[i] * zm1[i];
        _zm1Real[i] = zm1[i].real();
        _zm1Imag[i] = zm1[i].imag();
        _zm2Real[i] = zm2.real();
        _zm2Imag[i] = zm2.imag();
    }
    for (int i = 0; i < gridSize; ++i)
        freqGainPairs[i] = {FREQS[i].real(), 0.0};
}

void EqualizerResponse::changePeekFilter(int index, std::int64_t frequency, double gain, double q)
{
    if (index < 0 || index >= bandFilters)
        return;
    _setPeak(index, static_cast<double>(frequency), q, gain);
    _updateLeaf(index);
    _writeCurve();
}

void EqualizerResponse::changePassFilter(std::string_view kind, int order, std::int64_t frequency)
{
    const bool high = kind == "high";
    _setPass(high, order, static_cast<double>(frequency));
    _updateLeaf(high ? highPassIndex : lowPassIndex);
    _writeCurve();
}

void EqualizerResponse::initFilters()
{
    const auto &store = DataCenter::instance();
    initFilters(store, DataCenter::currentEqualizerChannel());
}

void EqualizerResponse::initFilters(const DataCenter &store, int channel)
{
    // Every filter is recomputed first and the curve once at the end: the
    // result equals recomputing the curve after each filter.
    const auto values = filterValuesOf(store, channel);
    for (int band = 0; band < bandFilters; ++band) {
        const auto &[frequency, q, gain] = values.bands[static_cast<std::size_t>(band)];
        _setPeak(band, frequency, q, gain);
    }
    _setPass(true, values.highOrder, values.highFrequency);
    _setPass(false, values.lowOrder, values.lowFrequency);
    updateResponse();
}

void EqualizerResponse::followStore()
{
    const auto &store = DataCenter::instance();
    followStore(store, DataCenter::currentEqualizerChannel());
}

void EqualizerResponse::followStore(const DataCenter &store, int channel)
{
    const auto values = filterValuesOf(store, channel);
    int changed = 0;
    int lastChanged = 0;
    const auto note = [&](int index, const std::array<double, 3> &computedFrom) {
        if (_computedFrom[index] == computedFrom)
            return false;
        ++changed;
        lastChanged = index;
        return true;
    };
    for (int band = 0; band < bandFilters; ++band) {
        const auto &[frequency, q, gain] = values.bands[static_cast<std::size_t>(band)];
        if (note(band, {frequency, q, gain}))
            _setPeak(band, frequency, q, gain);
    }
    for (const bool high : {true, false}) {
        const int order = high ? values.highOrder : values.lowOrder;
        const double frequency = high ? values.highFrequency : values.lowFrequency;
        if (note(high ? highPassIndex : lowPassIndex, {static_cast<double>(order), frequency, 0}))
            _setPass(high, order, frequency);
    }
    if (changed == 1) {
        _updateLeaf(lastChanged);
        _writeCurve();
    } else if (changed > 1) {
        updateResponse();
    }
}

void EqualizerResponse::updateResponse()
{
    // The product of all squared magnitudes straight into the root; the tree
    // below it is rebuilt when a single filter changes next.
    double *root = node(_tree, 1);
    std::fill(root, root + gridSize, 1.0);
    for (const auto &filter : filters)
        multiplySquaredMagnitudes(root, reinterpret_cast<const double *>(filter.data()));
    _treeValid = false;
    _writeCurve();
}

void EqualizerResponse::_rebuildTree()
{
    for (int index = 0; index < filterCount; ++index)
        _writeLeaf(index);
    // Nodes above the unused leaves only ever hold ones.
    for (int parent = _leaves - 1; parent >= 1; --parent) {
        if (!_hasFilterBelow(parent))
            continue;
        multiplyArrays(node(_tree, parent), node(_tree, 2 * parent), node(_tree, 2 * parent + 1));
    }
    _treeValid = true;
}

void EqualizerResponse::_writeLeaf(int index)
{
    double *leaf = node(_tree, _leaves + index);
    std::fill(leaf, leaf + gridSize, 1.0);
    multiplySquaredMagnitudes(leaf, reinterpret_cast<const double *>(filters[index].data()));
}

void EqualizerResponse::_setPeak(int index, double frequency, double q, double gain)
{
    // The offsets keep Q = 0 from dividing by zero.
    _computedFrom[index] = {frequency, q, gain};
    const auto design = filters::peekFilter(frequency, q + 1e-6, gain + 1e-6);
    // A peaking section's coefficients are three real numbers each.
    evaluateBiquad({design.b[0].real(), design.b[1].real(), design.b[2].real()},
                   {design.a[0].real(), design.a[1].real(), design.a[2].real()}, _zm1Real.data(),
                   _zm1Imag.data(), _zm2Real.data(), _zm2Imag.data(),
                   reinterpret_cast<double *>(filters[index].data()));
}

void EqualizerResponse::_setPass(bool high, int order, double frequency)
{
    _computedFrom[high ? highPassIndex : lowPassIndex] = {static_cast<double>(order), frequency, 0};
    _setFilter(high ? highPassIndex : lowPassIndex, high ? filters::highpassZpk(order, frequency)
                                                         : filters::lowpassZpk(order, frequency));
}

void EqualizerResponse::_setFilter(int index, const filters::Zpk &design)
{
    // filters::zpkResponse, one factor at a time over the whole grid: the
    // same operations in the same order at every point, on whole vectors.
    const double *zr = _zm1Real.data();
    const double *zi = _zm1Imag.data();
    const auto accumulate = [zr, zi](const filters::ComplexArray &roots, double start,
                                     std::vector<double> &real, std::vector<double> &imag) {
        real.assign(gridSize, start);
        imag.assign(gridSize, 0.0);
        for (const Complex &root : roots) {
            const double rr = root.real();
            const double ri = root.imag();
            for (int i = 0; i < gridSize; ++i) {
                const double factorReal = 1.0 - (rr * zr[i] - ri * zi[i]);
                const double factorImag = 0.0 - (rr * zi[i] + ri * zr[i]);
                const double newReal = real[i] * factorReal - imag[i] * factorImag;
                imag[i] = real[i] * factorImag + imag[i] * factorReal;
                real[i] = newReal;
            }
        }
    };
    accumulate(design.zeros, design.gain, _numeratorReal, _numeratorImag);
    accumulate(design.poles, 1.0, _denominatorReal, _denominatorImag);
    double *result = reinterpret_cast<double *>(filters[index].data());
    for (int i = 0; i < gridSize; ++i) {
        const double dr = _denominatorReal[i];
        const double di = _denominatorImag[i];
        const double norm = dr * dr + di * di;
        result[2 * i] = (_numeratorReal[i] * dr + _numeratorImag[i] * di) / norm;
        result[2 * i + 1] = (_numeratorImag[i] * dr - _numeratorReal[i] * di) / norm;
    }
}

void EqualizerResponse::_updateLeaf(int index)
{
    if (!_treeValid) {
        _rebuildTree();
        return;
    }
    _writeLeaf(index);
    for (int at = (_leaves + index) / 2; at >= 1; at /= 2) {
        multiplyArrays(node(_tree, at), node(_tree, 2 * at), node(_tree, 2 * at + 1));
    }
}

void EqualizerResponse::_writeCurve()
{
    // 20 log10 |H| = 10 log10 |H|^2, with the logarithm as the filters use it.
    const double *root = node(_tree, 1);
    for (int i = 0; i < gridSize; ++i)
        freqGainPairs[i].second = 10 * filters::log10(root[i]);
}

} // namespace quorin
