#include "quorin/equalizer_response.h"

#include "quorin/data_center.h"
#include "quorin/models/cross_over.h"
#include "quorin/models/equalizer.h"

#include <algorithm>
#include <cmath>

namespace quorin {

using filters::Complex;
using filters::ComplexArray;
using filters::gridSize;

namespace {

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
    for (auto &power : _powers)
        power.assign(gridSize, Complex(1, 0));
    for (std::size_t k = 1; k < _powers.size(); ++k) {
        for (int i = 0; i < gridSize; ++i)
            _powers[k][i] = _powers[k - 1][i] * zm1[i];
    }
    for (std::size_t k = 0; k < _powerReal.size(); ++k) {
        _powerReal[k].resize(gridSize);
        _powerImag[k].resize(gridSize);
        for (int i = 0; i < gridSize; ++i) {
            _powerReal[k][i] = _powers[k][i].real();
            _powerImag[k][i] = _powers[k][i].imag();
        }
    }
    for (int i = 0; i < gridSize; ++i)
        freqGainPairs[i] = {FREQS[i].real(), 0.0};
}

void EqualizerResponse::changePeekFilter(int index, std::int64_t frequency, double gain, double q)
{
    if (index < 0 || index >= bandFilters)
        return;
    // The offsets keep Q = 0 from dividing by zero.
    _setFilter(index, filters::peekFilter(static_cast<double>(frequency), q + 1e-6, gain + 1e-6));
    _updateLeaf(index);
    _writeCurve();
}

void EqualizerResponse::changePassFilter(std::string_view kind, int order, std::int64_t frequency)
{
    const bool high = kind == "high";
    const int index = high ? highPassIndex : lowPassIndex;
    const auto design = high ? filters::highpassZpk(order, static_cast<double>(frequency))
                             : filters::lowpassZpk(order, static_cast<double>(frequency));
    _setFilter(index, design);
    _updateLeaf(index);
    _writeCurve();
}

void EqualizerResponse::initFilters()
{
    // Every filter is recomputed first and the curve once at the end: the
    // result equals recomputing the curve after each filter.
    const int channel = DataCenter::instance().currentEqualizerChannel;
    const auto &equalizer = Equalizer::instance();
    for (int band = 0; band < bandFilters; ++band) {
        _setFilter(band,
                   filters::peekFilter(static_cast<double>(equalizer.frequency(channel, band)),
                                       equalizer.qValue(channel, band) + 1e-6,
                                       equalizer.gain(channel, band) + 1e-6));
    }
    _setFilter(highPassIndex,
               filters::highpassZpk(CrossOver::getHighOrder(channel),
                                    static_cast<double>(CrossOver::getHighFrequency(channel))));
    _setFilter(lowPassIndex,
               filters::lowpassZpk(CrossOver::getLowOrder(channel),
                                   static_cast<double>(CrossOver::getLowFrequency(channel))));
    updateResponse();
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

void EqualizerResponse::_setFilter(int index, const filters::TransferFunction &design)
{
    // freqz with the powers of e^(-jw) computed once: the same sums and the
    // same division, without an exponential per point.
    const std::size_t nb = design.b.size();
    const std::size_t na = design.a.size();
    const auto real = [](const ComplexArray &coefficients) {
        return std::all_of(coefficients.begin(), coefficients.end(),
                           [](Complex c) { return c.imag() == 0; });
    };
    ComplexArray &out = filters[index];
    if (nb == 3 && na == 3 && real(design.b) && real(design.a)) {
        _setBiquad(out, design);
        return;
    }
    if (nb > _powers.size() || na > _powers.size() || nb == 0 || na == 0 || !real(design.b) ||
        !real(design.a)) {
        out = filters::freqz(design.b, design.a, W);
        return;
    }
    // The general case: freqz with the powers of e^-jw computed once. The
    // sums run highest power first, as polyval's do, and the division is the
    // array division's, so the result equals freqz's.
    for (int i = 0; i < gridSize; ++i) {
        double numeratorReal = 0;
        double numeratorImag = 0;
        for (std::size_t k = nb; k-- > 0;) {
            numeratorReal += design.b[k].real() * _powers[k][i].real();
            numeratorImag += design.b[k].real() * _powers[k][i].imag();
        }
        double denominatorReal = 0;
        double denominatorImag = 0;
        for (std::size_t k = na; k-- > 0;) {
            denominatorReal += design.a[k].real() * _powers[k][i].real();
            denominatorImag += design.a[k].real() * _powers[k][i].imag();
        }
        const double norm = denominatorReal * denominatorReal + denominatorImag * denominatorImag;
        out[i] =
            Complex((numeratorReal * denominatorReal + numeratorImag * denominatorImag) / norm,
                    (numeratorImag * denominatorReal - numeratorReal * denominatorImag) / norm);
    }
}

void EqualizerResponse::_setBiquad(ComplexArray &out, const filters::TransferFunction &design)
{
    evaluateBiquad({design.b[0].real(), design.b[1].real(), design.b[2].real()},
                   {design.a[0].real(), design.a[1].real(), design.a[2].real()},
                   _powerReal[1].data(), _powerImag[1].data(), _powerReal[2].data(),
                   _powerImag[2].data(), reinterpret_cast<double *>(out.data()));
}

void EqualizerResponse::_setFilter(int index, const filters::Zpk &design)
{
    // filters::zpkResponse, one factor at a time over the whole grid: the
    // same operations in the same order at every point, on whole vectors.
    const double *zr = _powerReal[1].data();
    const double *zi = _powerImag[1].data();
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
