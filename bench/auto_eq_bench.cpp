// The automatic equalizer's fit of 36 bands on the 1024-point grid, toward the default house
// curve with the default limits, for a few synthetic car-like responses. Each benchmark
// reports the fit's own RMS error before and after as counters (dB).
//
// With --problems instead of benchmark options it prints the problems and their fits as JSON
// (grid, measured response, crossover, limits, aligned target, allowed boost, bands, RMS),
// which bench/compare_fit_with_scipy.py fits again with scipy.

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/store/data_center.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace autoeq = quorin::autoeq;

// A bump of `db` at `centreHz`, a Gaussian over log frequency `octaves` wide (standard
// deviation): a room mode, a dip or a driver's peak.
struct Bump {
    double centreHz = 0;
    double db = 0;
    double octaves = 0;
};

// A car-like response in dB: cabin gain (a rise of `cabinDb` below `cabinHz`), bumps, the
// woofer's low end (8th order below `lowEndHz`) and the tweeter's top (6th order above
// `topHz`), measured on an output with crossover `crossOver`. The same formula is in
// bench/compare_fit_with_scipy.py.
struct Synthetic {
    const char *name;
    double cabinDb;
    double cabinHz;
    std::vector<Bump> bumps;
    double lowEndHz;
    double topHz;
    quorin::CrossOverModel crossOver;
};

const std::vector<Synthetic> &problems()
{
    static const std::vector<Synthetic> all{
        {"sedan",
         9,
         55,
         {{68, 7, 0.12}, {142, 5, 0.08}, {310, -5, 0.25}, {1150, -12, 0.04}, {3300, 6, 0.35}},
         25,
         16000,
         {20, 0, 20000, 0}},
        {"hatchback",
         12,
         45,
         {{85, 8, 0.1},
          {190, -6, 0.15},
          {240, 4, 0.1},
          {520, 3, 0.2},
          {2100, -10, 0.05},
          {4500, 7, 0.25}},
         35,
         14000,
         {40, -12, 20000, 0}},
        {"suv",
         6,
         70,
         {{58, 6, 0.1},
          {96, -4, 0.12},
          {160, 5, 0.1},
          {800, -9, 0.06},
          {2800, 5, 0.4},
          {7000, -4, 0.3}},
         30,
         18000,
         {30, -24, 15000, -12}},
    };
    return all;
}

std::vector<double> measuredOf(const Synthetic &problem)
{
    std::vector<double> levels;
    for (const double f : autoeq::gridFrequencies()) {
        const double cabin = f / problem.cabinHz;
        double level = problem.cabinDb / (1 + cabin * cabin);
        for (const auto &bump : problem.bumps) {
            const double distance = std::log2(f / bump.centreHz) / bump.octaves;
            level += bump.db * std::exp(-0.5 * distance * distance);
        }
        level -= 10 * std::log10(1 + std::pow(problem.lowEndHz / f, 8));
        level -= 10 * std::log10(1 + std::pow(f / problem.topHz, 6));
        levels.push_back(level);
    }
    return levels;
}

autoeq::Request requestOf(const Synthetic &problem)
{
    quorin::DataCenter store;
    store.activeMode.crossOvers[0] = problem.crossOver;
    return autoeq::requestFor(
        store, 0, measuredOf(problem),
        quorin::tuning::houseCurveOnGrid(quorin::tuning::HouseCurve{}, autoeq::gridFrequencies()),
        autoeq::Limits{});
}

void fit(benchmark::State &state, const Synthetic &problem)
{
    const auto request = requestOf(problem);
    const auto first = autoeq::fit(request);
    if (const auto *problemFound = std::get_if<autoeq::Problem>(&first)) {
        state.SkipWithError(problemFound->detail.c_str());
        return;
    }
    for (auto _ : state) {
        auto result = autoeq::fit(request);
        benchmark::DoNotOptimize(result);
    }
    const auto &result = std::get<autoeq::Result>(first);
    state.counters["rms_before"] = result.rmsBefore;
    state.counters["rms_after"] = result.rmsAfter;
}

void printNumbers(const std::vector<double> &values)
{
    std::printf("[");
    for (std::size_t i = 0; i < values.size(); ++i)
        std::printf(i == 0 ? "%.17g" : ",%.17g", values[i]);
    std::printf("]");
}

// The problems and their fits as one JSON array; NaN as the bare word (Python reads it).
int printProblems()
{
    std::printf("[");
    bool firstProblem = true;
    for (const auto &problem : problems()) {
        const auto request = requestOf(problem);
        const auto fitted = autoeq::fit(request);
        if (const auto *refused = std::get_if<autoeq::Problem>(&fitted)) {
            std::fprintf(stderr, "%s: %s\n", problem.name, refused->detail.c_str());
            return 1;
        }
        const auto &result = std::get<autoeq::Result>(fitted);
        const auto &limits = request.limits;
        const auto &crossOver = request.crossOver;
        std::printf("%s{\"name\":\"%s\",\"frequencies\":", firstProblem ? "" : ",", problem.name);
        firstProblem = false;
        printNumbers(autoeq::gridFrequencies());
        std::printf(",\"measured\":");
        printNumbers(request.measured);
        std::printf(",\"crossOver\":{\"highFrequency\":%lld,\"highSlope\":%lld,"
                    "\"lowFrequency\":%lld,\"lowSlope\":%lld}",
                    static_cast<long long>(crossOver.highFrequency),
                    static_cast<long long>(crossOver.highSlope),
                    static_cast<long long>(crossOver.lowFrequency),
                    static_cast<long long>(crossOver.lowSlope));
        std::printf(",\"limits\":{\"lowHz\":%.17g,\"highHz\":%.17g,\"maxBoostDb\":%.17g,"
                    "\"maxCutDb\":%.17g,\"maxTotalBoostDb\":%.17g,\"minQ\":%.17g,"
                    "\"maxQ\":%.17g,\"bands\":%d}",
                    limits.lowHz, limits.highHz, limits.maxBoostDb, limits.maxCutDb,
                    limits.maxTotalBoostDb, limits.minQ, limits.maxQ,
                    limits.bands.value_or(request.usableCount));
        std::printf(",\"target\":");
        printNumbers(result.target);
        std::printf(",\"boostAllowed\":");
        printNumbers(result.boostAllowed);
        std::printf(",\"rmsBefore\":%.17g,\"rmsAfter\":%.17g,\"bands\":[", result.rmsBefore,
                    result.rmsAfter);
        for (std::size_t band = 0; band < result.bands.size(); ++band) {
            const auto &model = result.bands[band];
            std::printf("%s{\"gain\":%lld,\"frequency\":%lld,\"qValue\":%lld}",
                        band == 0 ? "" : ",", static_cast<long long>(model.gain),
                        static_cast<long long>(model.frequency),
                        static_cast<long long>(model.qValue));
        }
        std::printf("]}");
    }
    std::printf("]\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--problems")
        return printProblems();
    for (const auto &problem : problems()) {
        benchmark::RegisterBenchmark(("fit/" + std::string(problem.name)).c_str(), fit, problem)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
