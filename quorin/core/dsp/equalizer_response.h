#pragma once

#include "quorin/core/dsp/filters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quorin {

struct DataCenter;

// The magnitude response of the output shown on the equalizer page: its 36
// peaking bands cascaded with its crossover high-pass and low-pass, on 1024
// points from 20 Hz to 20 kHz. It mirrors the store for display only.
class EqualizerResponse {
public:
    static constexpr int bandFilters = 36;
    static constexpr int highPassIndex = 36;
    static constexpr int lowPassIndex = 37;
    static constexpr int filterCount = 38;

    static EqualizerResponse &instance();
    EqualizerResponse();

    // Recomputes the peaking section of band `index` (0..35) and the curve.
    void changePeekFilter(int index, std::int64_t frequency, double gain, double q);
    // "high" selects the high-pass; any other kind the low-pass. An order
    // of 0 or less makes that filter flat.
    void changePassFilter(std::string_view kind, int order, std::int64_t frequency);
    // All 38 filters from output `channel` of `store`'s working mode.
    void initFilters(const DataCenter &store, int channel);
    // The same for the process-wide store's output DataCenter::currentEqualizerChannel().
    void initFilters();
    // Brings the filters in line with output `channel` of `store`,
    // recomputing only those whose values changed since they were last
    // set, and the curve when any did: however a value reached the store
    // (a load, a mode switch, an import, another view), the curve shows it.
    void followStore(const DataCenter &store, int channel);
    // The same for the process-wide store's current output.
    void followStore();
    // The curve from the filters.
    void updateResponse();

    // Angular frequencies in radians per sample at 176400 Hz (real parts).
    const filters::ComplexArray W;
    // The same grid in Hz, 20 .. 20000.
    const filters::ComplexArray FREQS;
    // The response of each filter at every grid point: bands 0..35, then the
    // high-pass and the low-pass. The crossover filters are evaluated from
    // their zeros and poles: their multiplied-out polynomials lose up to
    // 0.02 dB to rounding for a steep filter at a low corner frequency.
    std::vector<filters::ComplexArray> filters;
    // The drawn curve: [frequency in Hz, gain in dB]. The vector keeps its
    // size; only its entries change.
    std::vector<std::pair<double, double>> freqGainPairs;

private:
    // Band `index`'s peaking filter, and the high- or low-pass crossover
    // filter (Butterworth of the given order).
    void _setPeak(int index, double frequency, double q, double gain);
    void _setPass(bool high, int order, double frequency);
    void _setFilter(int index, const filters::Zpk &design);
    void _updateLeaf(int index);
    void _writeLeaf(int index);
    void _rebuildTree();
    void _writeCurve();

    // e^(-jw) and its square at every grid point, real and imaginary parts
    // in separate arrays so that the grid loops run on whole vectors of
    // doubles.
    std::vector<double> _zm1Real;
    std::vector<double> _zm1Imag;
    std::vector<double> _zm2Real;
    std::vector<double> _zm2Imag;
    // A product tree of squared magnitudes: node n holds the product of its
    // two children, leaves 64..101 are the filters (the rest stay 1), so one
    // changed filter costs six array products instead of thirty-seven.
    static constexpr int _leaves = 64;
    static constexpr bool _hasFilterBelow(int node)
    {
        while (node < _leaves)
            node *= 2; // its leftmost leaf
        return node - _leaves < filterCount;
    }
    std::vector<double> _tree;
    bool _treeValid = false;
    // What each filter was last computed from: frequency, Q and gain of a
    // band; order and frequency of a crossover filter.
    std::array<std::optional<std::array<double, 3>>, filterCount> _computedFrom{};
    // Scratch space of the zero-pole evaluation.
    std::vector<double> _numeratorReal;
    std::vector<double> _numeratorImag;
    std::vector<double> _denominatorReal;
    std::vector<double> _denominatorImag;
};

} // namespace quorin
