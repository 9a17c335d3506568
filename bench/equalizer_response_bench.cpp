// The equalizer response model at the speeds a mouse drag needs: one band
// change with the curve update (also with the predicted result of a
// measurement), one crossover change of order 4, and the full recomputation
// of a fully populated output.

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/store/data_center.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using quorin::DataCenter;
using quorin::EqualizerResponse;

// Every band active with its own gain and Q, both crossover filters at
// 24 dB/oct.
void populateOutput(int channel)
{
    auto &store = DataCenter::instance();
    quorin::Selection::instance().setEqualizerChannel(channel);
    auto &bands = store.activeMode.equalizers[channel];
    for (int band = 0; band < quorin::bandCount; ++band) {
        bands[band].active = 1;
        bands[band].gain = (band % 7 - 3) * 250;
        bands[band].qValue = 5 + band * 3;
    }
    store.activeMode.crossOvers[channel] = {60, -24, 12000, -24};
}

void bandChange(benchmark::State &state)
{
    populateOutput(2);
    auto &response = EqualizerResponse::instance();
    response.initFilters();
    int step = 0;
    for (auto _ : state) {
        // changePeekFilter recomputes the curve as well.
        response.changePeekFilter(7, 800 + (step++ % 400), -3.5, 1.4);
        benchmark::DoNotOptimize(response.freqGainPairs.data());
    }
}

// One band change with the curve update, then the predicted result of a measurement on the
// same grid: what the graph needs after a band moves while a measurement is shown.
void predictedAfterBandChange(benchmark::State &state)
{
    populateOutput(2);
    auto &response = EqualizerResponse::instance();
    response.initFilters();
    std::vector<double> measured;
    for (const auto &[frequency, gain] : response.freqGainPairs)
        measured.push_back(6 * std::sin(std::log(frequency) * 7));
    std::vector<double> predicted;
    int step = 0;
    for (auto _ : state) {
        response.changePeekFilter(7, 800 + (step++ % 400), -3.5, 1.4);
        quorin::tuning::predictLevels(measured, response.freqGainPairs, predicted);
        benchmark::DoNotOptimize(predicted.data());
    }
}

void crossoverChange(benchmark::State &state)
{
    populateOutput(2);
    auto &response = EqualizerResponse::instance();
    response.initFilters();
    int step = 0;
    for (auto _ : state) {
        response.changePassFilter("high", 4, 40 + (step++ % 200));
        benchmark::DoNotOptimize(response.freqGainPairs.data());
    }
}

void initFilters(benchmark::State &state)
{
    populateOutput(2);
    auto &response = EqualizerResponse::instance();
    for (auto _ : state) {
        response.initFilters();
        benchmark::DoNotOptimize(response.freqGainPairs.data());
    }
}

BENCHMARK(bandChange)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(predictedAfterBandChange)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();
BENCHMARK(crossoverChange)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(initFilters)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
