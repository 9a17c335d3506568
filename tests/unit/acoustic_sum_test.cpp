#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/dsp/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

namespace quorin::acoustic {
namespace {

constexpr double degree = std::numbers::pi / 180;

const std::vector<double> &grid()
{
    return autoeq::gridFrequencies();
}

// Gives the first grid point at or above the frequency, not the closest one. A frequency above the
// last point gives the grid's size, which is no valid index, so callers must stay within the grid.
std::size_t pointNear(double frequency)
{
    const auto &frequencies = grid();
    return static_cast<std::size_t>(
        std::lower_bound(frequencies.begin(), frequencies.end(), frequency) - frequencies.begin());
}

// A store whose output 0 has a few bands and a crossover.
DataCenter tunedStore()
{
    DataCenter store;
    auto &bands = store.activeMode.equalizers[0];
    // A band holds an on flag, gain in hundredths of a dB, frequency in Hz and Q in tenths: this
    // one cuts 6 dB at 80 Hz with Q 4.
    bands[3] = {1, -600, 80, 40};
    bands[12] = {1, 450, 900, 15};
    bands[25] = {1, -300, 5000, 30};
    store.activeMode.crossOvers[0] = {60, -12, 12000, -24};
    return store;
}

TEST(AcousticSum, OutputResponseIsTheCurveWithDelayPolarityAndVolume)
{
    DataCenter store = tunedStore();
    const Response plain = outputResponse(store, 0);
    EqualizerResponse curve;
    curve.initFilters(store, 0);
    for (std::size_t i = 0; i < grid().size(); ++i)
        ASSERT_NEAR(20 * std::log10(std::abs(plain[i])), curve.freqGainPairs[i].second, 1e-9);

    // 1 ms later, inverted, 6 dB down: the same values times -0.5 e^(-j 2 pi f 1 ms).
    store.activeMode.delays[0] = 50;
    store.activeMode.phases[0] = 1;
    store.activeMode.volumes[0] = -600;
    const Response changed = outputResponse(store, 0);
    // Volume is in hundredths of a dB, so -600 is a factor of 0.501; a literal 0.5 would miss the
    // 1e-9 tolerance.
    const double half = std::pow(10.0, -6.0 / 20);
    for (const double frequency : {100.0, 1000.0, 7000.0}) {
        const std::size_t i = pointNear(frequency);
        const Complex expected =
            plain[i] * -half * std::polar(1.0, -2 * std::numbers::pi * grid()[i] * 1e-3);
        EXPECT_NEAR(std::abs(changed[i] - expected), 0, 1e-9 * std::abs(expected)) << frequency;
    }
}

// The transform by its definition, term by term.
std::vector<Complex> plainTransform(const std::vector<Complex> &values, bool inverse)
{
    const std::size_t size = values.size();
    std::vector<Complex> result(size);
    for (std::size_t k = 0; k < size; ++k) {
        for (std::size_t n = 0; n < size; ++n) {
            const double angle = (inverse ? 2 : -2) * std::numbers::pi *
                                 static_cast<double>((k * n) % size) / static_cast<double>(size);
            result[k] += values[n] * std::polar(1.0, angle);
        }
    }
    return result;
}

std::vector<Complex> testSignal(std::size_t size)
{
    std::vector<Complex> values(size);
    for (std::size_t n = 0; n < size; ++n) {
        const auto x = static_cast<double>(n);
        values[n] = {std::sin(0.7 * x) + 0.1 * x, std::cos(1.3 * x * x)};
    }
    return values;
}

double largestDistance(const std::vector<Complex> &a, const std::vector<Complex> &b)
{
    double largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return a.size() == b.size() ? largest : std::numeric_limits<double>::infinity();
}

// Powers of two, the factors with butterflies of their own (3, 5) and others (7, 11), odd
// and even, for the complex and the real transforms.
TEST(Fft, TransformsMatchTheirDefinitionAtEveryLength)
{
    for (const std::size_t size : {1, 2, 3, 4, 5, 6, 7, 8, 12, 14, 22, 60, 64, 77, 210, 1024}) {
        const auto values = testSignal(size);
        const double tolerance = 1e-12 * static_cast<double>(size * size);
        for (const bool inverse : {false, true}) {
            auto transformed = values;
            inverse ? fft::inverse(transformed) : fft::forward(transformed);
            EXPECT_LT(largestDistance(transformed, plainTransform(values, inverse)), tolerance)
                << size << (inverse ? " inverse" : " forward");
        }
        std::vector<double> real;
        for (const Complex value : values)
            real.push_back(value.real());
        auto expected = plainTransform({real.begin(), real.end()}, false);
        expected.resize(size / 2 + 1);
        const auto bins = fft::forwardReal(real);
        EXPECT_LT(largestDistance(bins, expected), tolerance) << size << " real";
        const auto back = fft::inverseReal(bins, size);
        ASSERT_EQ(back.size(), size);
        for (std::size_t n = 0; n < size; ++n)
            EXPECT_NEAR(back[n] / static_cast<double>(size), real[n], tolerance) << size;
    }
}

// A length with a general butterfly (its plan's buffer shared) and one without, from threads
// that all ask at once.
TEST(Fft, ThreadsShareThePlans)
{
    for (const std::size_t size : {4096, 7 * 11 * 13}) {
        const auto values = testSignal(size);
        auto expected = values;
        fft::forward(expected);
        std::vector<std::vector<Complex>> results(6, values);
        std::vector<std::thread> threads;
        for (auto &result : results) {
            threads.emplace_back([&result] {
                for (int repeat = 0; repeat < 20; ++repeat) {
                    auto copy = result;
                    fft::forward(copy);
                    if (repeat == 19)
                        result = std::move(copy);
                }
            });
        }
        for (auto &thread : threads)
            thread.join();
        for (const auto &result : results)
            EXPECT_EQ(result, expected) << size;
    }
}

TEST(AcousticSum, MinimumPhaseOfKnownFiltersMatchesTheirPhase)
{
    // Peaking bands are minimum-phase: their phase follows from their magnitude alone.
    DataCenter store = tunedStore();
    store.activeMode.crossOvers[0] = {};
    const Response truth = outputResponse(store, 0);
    std::vector<double> levels;
    for (const Complex value : truth)
        levels.push_back(20 * std::log10(std::abs(value)));
    const auto estimate = minimumPhase(grid(), levels);
    double worst = 0;
    for (std::size_t i = 0; i < grid().size(); ++i) {
        // Minimum phase at one frequency depends on the level at the others, including those
        // beyond the grid, so the estimate is held to 2 degrees away from the ends.
        if (grid()[i] < 30 || grid()[i] > 15000)
            continue;
        // Folds the difference into half a turn either way, so that 179 against -179 degrees
        // counts as 2 and not 358.
        const double difference =
            std::remainder(estimate[i] - std::arg(truth[i]), 2 * std::numbers::pi);
        worst = std::max(worst, std::abs(difference));
    }
    EXPECT_LT(worst, 2 * degree);
}

TEST(AcousticSum, SumAndItsLossShowCancellation)
{
    const Response a = outputResponse(tunedStore(), 0);
    DataCenter inverted = tunedStore();
    inverted.activeMode.phases[0] = 1;
    const Response b = outputResponse(inverted, 0);

    const auto inPhase = sumLoss({a, a});
    const Response doubled = sum({a, a});
    for (std::size_t i = 0; i < grid().size(); ++i) {
        ASSERT_NEAR(inPhase[i], 0, 1e-9);
        ASSERT_NEAR(std::abs(doubled[i]), 2 * std::abs(a[i]), 1e-12);
    }
    const auto opposed = sumLoss({a, b});
    EXPECT_GT(opposed[pointNear(1000)], 100);

    // Half a period apart at 1 kHz: 0.5 ms of delay cancels there, adds at 2 kHz.
    DataCenter late = tunedStore();
    // Delays count in steps of 0.02 ms, so 25 is 0.5 ms.
    late.activeMode.delays[0] = 25;
    const auto delayed = sumLoss({a, outputResponse(late, 0)});
    // The grid point may lie a little off 1 kHz: two equal signals still lose 20 dB when it is 6 %
    // away.
    EXPECT_GT(delayed[pointNear(1000)], 20);
    EXPECT_LT(delayed[pointNear(2000)], 0.1);
}

TEST(AcousticSum, MeasuredPhaseIsUsedOrEstimated)
{
    // A speaker 0.5 ms late as a measurement program writes it: phase wrapped to +-180.
    std::string withPhase = "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\n";
    std::string withoutPhase = "* Freq(Hz)\tSPL(dB)\n";
    for (double f = 10; f < 24000; f *= 1.01) {
        // At 1.5 kHz the phase is -270 degrees and is written as 90; interpolating between rows
        // has to cope with the jump from -180 to 180.
        const double phase = std::remainder(-360 * f * 0.5e-3, 360);
        withPhase += std::to_string(f) + "\t80\t" + std::to_string(phase) + "\n";
        withoutPhase += std::to_string(f) + "\t80\n";
    }
    const auto parsed = tuning::parseMeasurement(withPhase);
    ASSERT_TRUE(std::holds_alternative<tuning::Measurement>(parsed));
    const auto measured = measuredResponse(std::get<tuning::Measurement>(parsed), grid());
    EXPECT_FALSE(measured.phaseEstimated);
    for (const double frequency : {50.0, 1000.0, 10000.0}) {
        const std::size_t i = pointNear(frequency);
        // 80 dB is an amplitude of 10^(80/20) = 1e4.
        const Complex expected = std::polar(1e4, -2 * std::numbers::pi * grid()[i] * 0.5e-3);
        EXPECT_LT(std::abs(measured.values[i] - expected), 0.01 * 1e4) << frequency;
    }

    // Without a phase column a flat measurement gets the flat one's minimum phase, zero.
    const auto flat = tuning::parseMeasurement(withoutPhase);
    ASSERT_TRUE(std::holds_alternative<tuning::Measurement>(flat));
    const auto estimated = measuredResponse(std::get<tuning::Measurement>(flat), grid());
    EXPECT_TRUE(estimated.phaseEstimated);
    EXPECT_NEAR(std::arg(estimated.values[pointNear(1000)]), 0, 0.1 * degree);
    EXPECT_NEAR(std::abs(estimated.values[pointNear(1000)]), 1e4, 1e-6);
}

// A woofer on output 0 and a tweeter on output 6, crossed at 2.5 kHz with 24 dB per octave;
// the tweeter measured 0.4 ms later than the woofer and with its wires swapped.
struct TwoWay {
    DataCenter store;
    std::vector<Response> responses;

    TwoWay()
    {
        store.activeMode.crossOvers[0] = {20, 0, 2500, -24};
        store.activeMode.crossOvers[6] = {2500, -24, 20000, 0};
        for (const auto &[channel, late, inverted] :
             {std::tuple{0, 0.0, false}, std::tuple{6, 0.4e-3, true}}) {
            tuning::Measurement speaker;
            for (double f = 10; f < 24000; f *= 1.01) {
                const double phase = -360 * f * late + (inverted ? 180 : 0);
                speaker.points.push_back({f, 85, std::remainder(phase, 360)});
            }
            // Crossover and speaker act one after the other, so their responses multiply. The
            // vector is filled in the order woofer, tweeter, and the delays and polarities of
            // align follow that order, not the output numbers.
            responses.push_back(
                product(outputResponse(store, channel), measuredResponse(speaker, grid()).values));
        }
    }
};

TEST(AcousticSum, AlignmentFindsTheDelayAndPolarityOfATwoWay)
{
    TwoWay twoWay;
    const auto [low, high] = crossoverRegion(twoWay.store, {0, 6});
    EXPECT_DOUBLE_EQ(low, 1250);
    EXPECT_DOUBLE_EQ(high, 5000);
    const Alignment aligned = align({twoWay.responses, {0, 0}, {false, false}, low, high});
    // The woofer is 0.4 ms early, so it waits 0.4 / 0.02 = 20 steps while the tweeter stays at 0.
    EXPECT_EQ(aligned.delays, (std::vector<std::int64_t>{20, 0}));
    EXPECT_EQ(aligned.inverted, (std::vector<bool>{false, true}));
    EXPECT_GT(aligned.lossBefore, 3);
    EXPECT_LT(aligned.lossAfter, 0.5);

    // Starting from the answer, nothing moves.
    auto responses = twoWay.responses;
    // align expects responses that already contain the delays and polarities passed with them, so
    // the found settings are applied here before they are passed as the current ones.
    for (std::size_t i = 0; i < grid().size(); ++i) {
        responses[0][i] *= std::polar(1.0, -2 * std::numbers::pi * grid()[i] * 0.4e-3);
        responses[1][i] *= -1.0;
    }
    const Alignment kept = align({responses, {20, 0}, {false, true}, low, high});
    EXPECT_EQ(kept.delays, (std::vector<std::int64_t>{20, 0}));
    EXPECT_EQ(kept.inverted, (std::vector<bool>{false, true}));
    EXPECT_NEAR(kept.lossBefore, aligned.lossAfter, 1e-6);
}

// A tweeter measured only up to 1973 Hz does not cover the crossover region of 1250-5000 Hz:
// the part known is said, and that it is not all; one measured beyond it covers it whole, and
// one measured elsewhere covers nothing of it.
TEST(AcousticSum, CoverageSaysWhereEveryResponseIsKnown)
{
    const auto measuredBetween = [](double low, double high) {
        Response response(grid().size(), 1.0);
        for (std::size_t i = 0; i < grid().size(); ++i) {
            if (grid()[i] < low || grid()[i] > high)
                response[i] = Complex(std::nan(""), std::nan(""));
        }
        return response;
    };
    const Response woofer(grid().size(), 1.0);
    const auto request = [&](double low, double high) {
        return AlignmentRequest{
            {woofer, measuredBetween(low, high)}, {0, 0}, {false, false}, 1250, 5000};
    };
    const auto partly = coverage(request(203, 1973));
    ASSERT_TRUE(partly.has_value());
    EXPECT_FALSE(partly->whole);
    EXPECT_GE(partly->lowHz, 1250);
    EXPECT_LT(partly->lowHz, 1260);
    EXPECT_LE(partly->highHz, 1973);
    EXPECT_GT(partly->highHz, 1950);
    const auto whole = coverage(request(100, 10000));
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->whole);
    EXPECT_FALSE(coverage(request(20, 1000)).has_value());
}

// Two full-range outputs, the second at half the level of the first and its sound arriving
// `early` seconds before it; each output's delay as stored. Aligning them would take more
// than the 20 ms the amplifier can set between two outputs.
AlignmentRequest farApart(double early, std::vector<std::int64_t> delays)
{
    AlignmentRequest request{
        {Response(grid().size(), 1.0), {}}, std::move(delays), {false, false}, 200, 2000};
    for (const double frequency : grid())
        request.responses[1].push_back(std::polar(0.5, 2 * std::numbers::pi * frequency * early));
    return request;
}

TEST(AcousticSum, AlignmentBeyondTheLongestDelayReportsWhatItSets)
{
    struct Case {
        const char *name;
        AlignmentRequest request;
    };
    const Case cases[] = {
        {"arriving_25_ms_early", farApart(25e-3, {0, 0})},
        // Output 0 already at the longest delay, output 1 would need less than none.
        {"stored_at_the_longest_delay", farApart(-10e-3, {1000, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment aligned = align(c.request);
        // The sum with the delays and polarities as returned.
        std::vector<Response> written = c.request.responses;
        for (std::size_t k = 0; k < written.size(); ++k) {
            const auto shift = static_cast<double>(aligned.delays[k] - c.request.delays[k]);
            const double sign = aligned.inverted[k] == c.request.inverted[k] ? 1 : -1;
            for (std::size_t i = 0; i < grid().size(); ++i)
                written[k][i] *= sign * std::polar(1.0, -2 * std::numbers::pi * grid()[i] * shift *
                                                            ranges::delay.step / 1000);
        }
        const auto loss = sumLoss(written);
        double total = 0;
        int points = 0;
        for (std::size_t i = 0; i < grid().size(); ++i) {
            if (grid()[i] >= c.request.lowHz && grid()[i] <= c.request.highHz) {
                total += loss[i];
                ++points;
            }
        }
        for (const auto delay : aligned.delays) {
            EXPECT_GE(delay, 0);
            EXPECT_LE(delay, 1000);
        }
        EXPECT_NEAR(aligned.lossAfter, total / points, 1e-6);
        EXPECT_LE(aligned.lossAfter, aligned.lossBefore + 1e-9);
    }
}

} // namespace
} // namespace quorin::acoustic
