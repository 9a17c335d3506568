/*
 * Tests the curve that EqualizerResponse computes for one output from 36 bands, a high-pass and a
 * low-pass. The tests write settings into the active mode, call initFilters to build all 38
 * responses, and then may change single filters. The resulting gains are compared with the product
 * of the stored responses, with direct filter designs, and with curves read from a data file.
 */
#include "core_test_support.h"

#include "quorin/core/dsp/equalizer_response.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace quorin::testing {
namespace {

using filters::Complex;
using filters::ComplexArray;

class ResponseTest : public CoreTest {
protected:
    // The tests therefore put their settings at index 3 of the active mode. The response member is
    // constructed before this body runs, so the channel takes effect through the later initFilters
    // call.
    ResponseTest() { Selection::instance().setEqualizerChannel(3); }

    std::vector<double> gains() const
    {
        std::vector<double> result;
        for (const auto &[frequency, gain] : response.freqGainPairs)
            result.push_back(gain);
        return result;
    }

    // The curve by its definition: the complex product of all 38 responses
    // in dB.
    std::vector<double> definition() const
    {
        return filters::db(filters::complexArrayProd(response.filters));
    }

    EqualizerResponse response;
};

TEST_F(ResponseTest, GridRunsFromTwentyHertzToTwentyKilohertz)
{
    EXPECT_EQ(response.W.size(), 1024U);
    EXPECT_NEAR(response.FREQS.front().real(), 20.0, 1e-9);
    EXPECT_NEAR(response.FREQS.back().real(), 20000.0, 1e-6);
    // 1024 points leave 1023 equal ratios between 20 Hz and 20 kHz, a factor of 1000, so each step
    // multiplies by 1000^(1/1023).
    EXPECT_NEAR(response.FREQS[1].real() / response.FREQS[0].real(), std::pow(1000.0, 1.0 / 1023),
                1e-12);
    for (const auto &[frequency, gain] : response.freqGainPairs)
        EXPECT_EQ(gain, 0.0);
    EXPECT_EQ(response.freqGainPairs[7].first, response.FREQS[7].real());
}

TEST_F(ResponseTest, DefaultStoreGivesAFlatCurve)
{
    response.initFilters();
    // Leaves room for a tiny offset in the band designs: 36 bands with 1e-6 dB extra gain each
    // would add up to at most 3.6e-5 dB.
    for (const double gain : gains())
        EXPECT_NEAR(gain, 0.0, 1e-4);
}

TEST_F(ResponseTest, IncrementalChangesEqualTheDefinition)
{
    fillDistinct(store, 3);
    // The curve is built from the active mode, so the filled mode has to be copied there first.
    store.activeMode = store.modes[0];
    response.initFilters();
    // These calls take dB and plain Q, unlike the store's hundredths and tenths.
    response.changePeekFilter(7, 1250, -6.5, 2.2);
    response.changePassFilter("high", 3, 90);
    response.changePassFilter("low", 2, 9000);

    // A band's response is what freqz gives for its design.
    const auto design = filters::peekFilter(1250, 2.2 + 1e-6, -6.5 + 1e-6);
    const auto band = filters::freqz(design.b, design.a, response.W);
    for (std::size_t i = 0; i < band.size(); ++i)
        EXPECT_NEAR(std::abs(response.filters[7][i] - band[i]), 0.0, 1e-14) << i;
    EXPECT_EQ(response.filters[36], filters::freqzZpk(filters::highpassZpk(3, 90), response.W));
    // The multiplied-out form agrees where it is well conditioned.
    const auto high = filters::highpassFilter(3, 90);
    const auto fromPolynomials = filters::freqz(high.b, high.a, response.W);
    for (std::size_t i = 0; i < fromPolynomials.size(); ++i)
        EXPECT_NEAR(std::abs(response.filters[36][i] - fromPolynomials[i]), 0.0, 1e-6) << i;

    // Recomputes the total from the filters as they now stand. If a change did not take the old
    // filter's share out of the running result, the two would drift apart.
    const auto expected = definition();
    const auto actual = gains();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "grid point " << i;
}

TEST_F(ResponseTest, CrossoverOrdersAndKinds)
{
    store.activeMode.crossOvers[3] = {20, -24, 20000, 0};
    response.initFilters();
    // The first grid point lies on the cutoff, where the power is halved: 10 * log10(0.5) is about
    // -3.01 dB.
    EXPECT_NEAR(gains().front(), -3.0, 0.02) << "high-pass at 20 Hz, 24 dB/oct";

    // A slope outside the known steps switches the filter off. If it were rounded to a neighbour,
    // a 200 Hz high-pass would cut the 20 Hz point deeply.
    store.activeMode.crossOvers[3] = {200, -9, 20000, 0}; // not one of the slopes
    response.initFilters();
    EXPECT_NEAR(gains().front(), 0.0, 1e-4);

    // Only the exact text "high" addresses filter 36; anything else goes to the low-pass in 37. A
    // low-pass at 500 Hz must have changed the response at 20 kHz.
    for (const char *notHigh : {"low", "", "HIGH", "High"}) {
        response.changePassFilter("high", 2, 1000);
        response.changePassFilter(notHigh, 4, 500);
        EXPECT_EQ(response.filters[36],
                  filters::freqzZpk(filters::highpassZpk(2, 1000), response.W))
            << notHigh;
        EXPECT_NE(response.filters[37].back(), Complex(1, 0)) << notHigh;
    }
    // An order of zero or below leaves a filter that passes everything, so the whole curve returns
    // to flat.
    response.changePassFilter("high", 0, 1000);
    response.changePassFilter("low", -1, 1000);
    for (const double gain : gains())
        EXPECT_NEAR(gain, 0.0, 1e-4);
}

// A Q of 0 would be a division by zero in the design; the 1e-6 added to Q, seen in the incremental
// test, keeps it above zero.
TEST_F(ResponseTest, QOfZeroStillGivesAFiniteCurve)
{
    store.activeMode.equalizers[3][10] = {1, 600, 1000, 0};
    response.initFilters();
    for (const double gain : gains())
        EXPECT_TRUE(std::isfinite(gain));
}

// The defaults describe both crossover filters as off, so a case needs to name only what it uses.
// Crossover slopes and frequencies use the store's units.
struct ReferenceCase {
    std::vector<std::array<int, 3>> bands; // frequency, gain hundredths, Q tenths
    int highSlope = 0;
    int highFrequency = 20;
    int lowSlope = 0;
    int lowFrequency = 20000;
    std::vector<double> curve;
};

// Each line starts with a key, and "case" opens a new entry that the following lines fill, so it
// must come first. A file that cannot be opened gives an empty list, which the caller's count
// check reports.
std::vector<ReferenceCase> readReference()
{
    std::ifstream file(NORVANE_TEST_DATA "/response_reference.txt");
    std::vector<ReferenceCase> cases;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "case") {
            cases.emplace_back();
        } else if (key == "bands") {
            std::array<int, 3> band{};
            while (in >> band[0] >> band[1] >> band[2])
                cases.back().bands.push_back(band);
        } else if (key == "high") {
            in >> cases.back().highSlope >> cases.back().highFrequency;
        } else if (key == "low") {
            in >> cases.back().lowSlope >> cases.back().lowFrequency;
        } else if (key == "curve") {
            std::string value;
            // std::stod also accepts words such as -inf, which reading straight into a double does
            // not reliably do.
            while (in >> value)
                cases.back().curve.push_back(std::stod(value));
        }
    }
    return cases;
}

TEST_F(ResponseTest, AgreesWithAnIndependentScipyComputation)
{
    const auto cases = readReference();
    ASSERT_EQ(cases.size(), 12U) << "tests/data/response_reference.txt";
    // All cases share one response object, so initFilters must also replace everything the
    // previous case left behind.
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const auto &reference = cases[n];
        ASSERT_EQ(reference.bands.size(), 36U);
        ASSERT_EQ(reference.curve.size(), 1024U);
        auto &bands = store.activeMode.equalizers[3];
        for (int b = 0; b < 36; ++b) {
            bands[b].frequency = reference.bands[b][0];
            bands[b].gain = reference.bands[b][1];
            bands[b].qValue = reference.bands[b][2];
        }
        store.activeMode.crossOvers[3] = {reference.highFrequency, reference.highSlope,
                                          reference.lowFrequency, reference.lowSlope};
        response.initFilters();
        const auto actual = gains();
        for (std::size_t i = 0; i < 1024; ++i) {
            // Deep in the stop band a tiny rounding difference becomes many dB, and the reference
            // may even be minus infinity. There the result only has to be a number or an infinity,
            // not NaN.
            if (reference.curve[i] > -120) {
                EXPECT_NEAR(actual[i], reference.curve[i], 1e-6) << "case " << n << " point " << i;
            } else {
                EXPECT_FALSE(std::isnan(actual[i])) << "case " << n << " point " << i;
            }
        }
    }
}

} // namespace
} // namespace quorin::testing
