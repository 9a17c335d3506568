// The acoustic sum at the speeds the graph and 自动对齐 need: the complex sum of twelve outputs
// and its sum loss on the curve's grid (redrawn on every change), one output's response, and
// the alignment of a three-way group (woofer, midrange, tweeter) with measured speakers.

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/store/data_center.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

namespace acoustic = quorin::acoustic;

// Every band of `channel` active with its own gain and Q, and a crossover.
void populate(quorin::DataCenter &store, int channel, quorin::CrossOverModel crossOver)
{
    auto &bands = store.activeMode.equalizers[static_cast<std::size_t>(channel)];
    for (int band = 0; band < quorin::bandCount; ++band) {
        auto &set = bands[static_cast<std::size_t>(band)];
        set.active = 1;
        set.gain = ((band + channel) % 7 - 3) * 250;
        set.qValue = 5 + band * 3;
    }
    store.activeMode.crossOvers[static_cast<std::size_t>(channel)] = crossOver;
    store.activeMode.delays[static_cast<std::size_t>(channel)] = channel * 7;
    store.activeMode.phases[static_cast<std::size_t>(channel)] = channel % 2;
}

std::vector<acoustic::Response> twelveOutputs()
{
    quorin::DataCenter store;
    std::vector<acoustic::Response> responses;
    for (int channel = 0; channel < quorin::channelCount; ++channel) {
        populate(store, channel, {60 + channel * 10, -24, 4000 + channel * 500, -24});
        responses.push_back(acoustic::outputResponse(store, channel));
    }
    return responses;
}

void sumOfTwelve(benchmark::State &state)
{
    const auto responses = twelveOutputs();
    for (auto _ : state) {
        const auto total = acoustic::sum(responses);
        const auto loss = acoustic::sumLoss(responses);
        benchmark::DoNotOptimize(total.data());
        benchmark::DoNotOptimize(loss.data());
    }
}

void outputResponse(benchmark::State &state)
{
    quorin::DataCenter store;
    populate(store, 2, {60, -24, 12000, -24});
    for (auto _ : state) {
        const auto response = acoustic::outputResponse(store, 2);
        benchmark::DoNotOptimize(response.data());
    }
}

// A three-way group: woofer on output 0 (low-pass at 300 Hz), midrange on 2 (300 Hz - 3 kHz),
// tweeter on 4 (high-pass at 3 kHz), all 24 dB/oct; each speaker measured with its own level,
// a slope and an arrival time, the midrange inverted.
acoustic::AlignmentRequest threeWay()
{
    quorin::DataCenter store;
    populate(store, 0, {20, 0, 300, -24});
    populate(store, 2, {300, -24, 3000, -24});
    populate(store, 4, {3000, -24, 20000, 0});
    const auto &grid = quorin::autoeq::gridFrequencies();
    acoustic::AlignmentRequest request;
    struct Speaker {
        int channel;
        double level;
        double lateSeconds;
        bool inverted;
    };
    for (const Speaker speaker : {Speaker{0, 88, 1.3e-3, false}, Speaker{2, 86, 0.7e-3, true},
                                  Speaker{4, 90, 0.2e-3, false}}) {
        quorin::tuning::Measurement measured;
        for (double f = 10; f < 24000; f *= 1.01) {
            const double phase = -360 * f * speaker.lateSeconds + (speaker.inverted ? 180 : 0);
            measured.points.push_back(
                {f, speaker.level - 2 * std::log2(f / 1000), std::remainder(phase, 360)});
        }
        request.responses.push_back(
            acoustic::product(acoustic::outputResponse(store, speaker.channel),
                              acoustic::measuredResponse(measured, grid).values));
        const auto c = static_cast<std::size_t>(speaker.channel);
        request.delays.push_back(store.activeMode.delays[c]);
        request.inverted.push_back(store.activeMode.phases[c] != 0);
    }
    std::tie(request.lowHz, request.highHz) = acoustic::crossoverRegion(store, {0, 2, 4});
    return request;
}

void alignThreeWay(benchmark::State &state)
{
    const auto request = threeWay();
    for (auto _ : state) {
        const auto aligned = acoustic::align(request);
        benchmark::DoNotOptimize(aligned.delays.data());
        state.counters["loss_before_db"] = aligned.lossBefore;
        state.counters["loss_after_db"] = aligned.lossAfter;
    }
}

BENCHMARK(sumOfTwelve)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(outputResponse)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly();
BENCHMARK(alignThreeWay)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
