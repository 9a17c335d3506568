/*
 * Checks the filter design functions against reference coefficients, known points on the response
 * curves and small hand-worked inputs. Most response checks go from a designed filter's b and a
 * through freqz and db to a level in decibels. The cutoff tests also evaluate zeros and poles
 * directly, which avoids the rounding of multiplied-out coefficients. Later tests take the design
 * path apart into prototype, frequency transform and bilinear transform, and then check the array
 * helpers.
 */
#include "quorin/core/dsp/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace quorin::filters;

// Gain in dB of (b, a) at `frequency` Hz.
double responseDb(const TransferFunction &filter, double frequency)
{
    // freqz takes the angle per sample in radians, so half the sample rate would be pi. One
    // frequency in gives one level out, hence front().
    const ComplexArray w{Complex(twoPi * frequency / sampleRate, 0)};
    return db(freqz(filter.b, filter.a, w)).front();
}

// Coefficients are stored as complex numbers but must be real, because complex poles and zeros
// come in conjugate pairs. The size is asserted first so that the loop can't index past the end of
// actual.
void expectCoefficients(const ComplexArray &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].real(), expected[i], 1e-9) << "coefficient " << i;
        EXPECT_NEAR(actual[i].imag(), 0.0, 1e-12) << "coefficient " << i;
    }
}

// A low-pass must pass DC unchanged, so b and a have equal sums: for low1, 2 * 0.0174996723 =
// 0.0349993446, and 1 - 0.9650006555 = 0.0349993445. The high-pass b sums to 0 instead. low2 and
// high2 share the same a, since equal order and cutoff give equal poles.
TEST(Filters, ReferenceCoefficients)
{
    const auto low1 = lowpassFilter(1, 1000);
    expectCoefficients(low1.b, {0.0174996723, 0.0174996723});
    expectCoefficients(low1.a, {1, -0.9650006555});

    const auto low2 = lowpassFilter(2, 1000);
    expectCoefficients(low2.b, {0.0003093542, 0.0006187085, 0.0003093542});
    expectCoefficients(low2.a, {1, -1.9496374359, 0.9508748529});

    const auto high2 = highpassFilter(2, 1000);
    expectCoefficients(high2.b, {0.9751280722, -1.9502561444, 0.9751280722});
    expectCoefficients(high2.a, {1, -1.9496374359, 0.9508748529});

    const auto peak = peekFilter(1000, 1, 6);
    expectCoefficients(peak.b, {1.0123895845, -1.9738500918, 0.9627132918});
    expectCoefficients(peak.a, {1, -1.9738500918, 0.9751028763});
}

TEST(Filters, ReferenceResponses)
{
    EXPECT_NEAR(responseDb(lowpassFilter(2, 1000), 1000), -3.0103, 1e-4);
    // One octave past the cutoff an analogue second-order Butterworth is down 10 * log10(1 + 2^4),
    // about 12.30 dB. The bilinear transform bends the frequency axis a little, so the tolerance
    // here is wider than at the cutoff itself.
    EXPECT_NEAR(responseDb(lowpassFilter(2, 1000), 2000), -12.31, 5e-3);
    EXPECT_NEAR(responseDb(highpassFilter(2, 1000), 1000), -3.0103, 1e-4);
    EXPECT_NEAR(responseDb(highpassFilter(2, 1000), 500), -12.31, 5e-3);
    // At its centre a peaking filter reaches the requested gain whatever the Q, for boost and cut
    // alike.
    EXPECT_NEAR(responseDb(peekFilter(1000, 1, 6), 1000), 6.0, 1e-4);
    EXPECT_NEAR(responseDb(peekFilter(1000, 4.5, -12), 1000), -12.0, 1e-4);
}

class ButterworthCutOff : public ::testing::TestWithParam<std::tuple<int, double>> {};

TEST_P(ButterworthCutOff, IsMinusThreeDecibelsForEveryOrder)
{
    const auto [order, frequency] = GetParam();
    // About -3.0103 dB, the level of a Butterworth filter at its cutoff for each order.
    const double halfPower = 20 * std::log10(1 / std::sqrt(2.0));
    const ComplexArray w{Complex(twoPi * frequency / sampleRate, 0)};
    // From zeros and poles, as the equalizer curve evaluates them.
    EXPECT_NEAR(db(freqzZpk(lowpassZpk(order, frequency), w)).front(), halfPower, 1e-4);
    EXPECT_NEAR(db(freqzZpk(highpassZpk(order, frequency), w)).front(), halfPower, 1e-4);
    // Multiplied out, the coefficients of a fourth-order filter at 20 Hz
    // lose about 0.01 dB to rounding; above that the two forms agree.
    if (order < 4 || frequency >= 80) {
        // With the frequencies below, the condition leaves out just one combination, order 4 at 20
        // Hz.
        EXPECT_NEAR(responseDb(lowpassFilter(order, frequency), frequency), halfPower, 1e-4);
        EXPECT_NEAR(responseDb(highpassFilter(order, frequency), frequency), halfPower, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(OrdersAndFrequencies, ButterworthCutOff,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(20.0, 80.0, 1000.0, 12000.0,
                                                              20000.0)));

TEST(Filters, SlopeFarFromTheCutOffIsSixDecibelsPerOctavePerOrder)
{
    // 3200 and 6400 Hz lie four and five octaves above the cutoff, where the slope has settled.
    // The ideal step is 6.02 dB per order, so order 3 should give about 18.06 against the expected
    // 18; the tolerance also covers frequency warping.
    for (int order = 1; order <= 4; ++order) {
        const auto low = lowpassFilter(order, 200);
        const double octave = responseDb(low, 3200) - responseDb(low, 6400);
        EXPECT_NEAR(octave, 6.0 * order, 0.3) << order;
    }
}

TEST(Filters, FlatPeakingSectionIsExactlyZeroDecibels)
{
    const auto flat = peekFilter(1000, 0.7, 0);
    // Equality is exact on purpose: with identical b and a the ratio is 1 at each frequency, so
    // the level can be compared with 0.0 without a tolerance.
    EXPECT_EQ(flat.b, flat.a);
    // logspace takes exponents of ten, not the end values themselves, hence the log10 calls.
    const ComplexArray grid = logspace(quorin::filters::log10(0.0007123792865282978),
                                       quorin::filters::log10(0.7123792865282977));
    for (const double value : db(freqz(flat.b, flat.a, grid)))
        EXPECT_EQ(value, 0.0);
}

TEST(Filters, PrototypesAndTransforms)
{
    // An order of zero or below gives a filter that changes nothing: no poles, no zeros, gain 1,
    // and so b = a = {1}.
    for (int order : {0, -1}) {
        const Zpk none = buttap(order);
        EXPECT_TRUE(none.poles.empty());
        EXPECT_TRUE(none.zeros.empty());
        EXPECT_EQ(none.gain, 1.0);
        const auto constant = lowpassFilter(order, 1000);
        EXPECT_EQ(constant.b, ComplexArray{Complex(1, 0)});
        EXPECT_EQ(constant.a, ComplexArray{Complex(1, 0)});
        EXPECT_EQ(responseDb(highpassFilter(order, 50), 5000), 0.0);
    }

    // The poles lie on the unit circle at -0.7071 ± 0.7071j. The checks also fix their order, with
    // the positive imaginary part first.
    const Zpk second = buttap(2);
    ASSERT_EQ(second.poles.size(), 2U);
    EXPECT_NEAR(second.poles[0].real(), -0.70710678118, 1e-9);
    EXPECT_NEAR(second.poles[0].imag(), 0.70710678118, 1e-9);
    EXPECT_NEAR(second.poles[1].real(), -0.70710678118, 1e-9);
    EXPECT_NEAR(second.poles[1].imag(), -0.70710678118, 1e-9);

    const Zpk first = buttap(1);
    // The tangent prewarps the cutoff, so that the bilinear transform puts it back at exactly 1000
    // Hz.
    const double wo = 4 * std::tan(pi * 1000 / sampleRate);
    const Zpk low = lowpass(first.zeros, first.poles, first.gain, wo);
    const Zpk digitalLow = bilinearZpk(low.zeros, low.poles, low.gain);
    ASSERT_EQ(digitalLow.zeros.size(), 1U);
    // The analogue low-pass has no finite zero; its zero at infinity lands on z = -1, half the
    // sample rate. The high-pass zero at s = 0 lands on z = 1, which is DC.
    EXPECT_EQ(digitalLow.zeros[0], Complex(-1, 0));
    EXPECT_NEAR(responseDb(lowpassFilter(1, 1000), 0.001), 0.0, 1e-9) << "H = 1 at w = 0";
    const Zpk high = highpass(first.zeros, first.poles, first.gain, wo);
    const Zpk digitalHigh = bilinearZpk(high.zeros, high.poles, high.gain);
    ASSERT_EQ(digitalHigh.zeros.size(), 1U);
    EXPECT_NEAR(digitalHigh.zeros[0].real(), 1.0, 1e-12);
    // Poles minus zeros: 3 - 1 = 2.
    EXPECT_EQ(relativeDegree({Complex(1)}, {Complex(1), Complex(2), Complex(3)}), 2);
}

TEST(Filters, ArrayHelpers)
{
    EXPECT_EQ(poly({}), ComplexArray{Complex(1, 0)});
    // poly expands roots into coefficients, highest power first: (x - 2)(x - 3) = x^2 - 5x + 6.
    // With no roots the product is 1.
    EXPECT_EQ(poly({Complex(2, 0), Complex(3, 0)}),
              (ComplexArray{Complex(1, 0), Complex(-5, 0), Complex(6, 0)}));
    const ComplexArray v{Complex(1, 2), Complex(3, -1)};
    EXPECT_EQ(convolve({Complex(1, 0)}, v), v);
    EXPECT_EQ(convolve({Complex(1), Complex(2), Complex(3)}, {Complex(1), Complex(1)}),
              (ComplexArray{Complex(1), Complex(3), Complex(5), Complex(3)}));

    // Levels use the magnitude, so -j gives 0 dB, and a magnitude of 0 gives minus infinity rather
    // than an error.
    const auto decibels = db({Complex(0, 0), Complex(10, 0), Complex(0, -1)});
    EXPECT_EQ(decibels[0], -std::numeric_limits<double>::infinity());
    EXPECT_NEAR(decibels[1], 20.0, 1e-12);
    EXPECT_NEAR(decibels[2], 0.0, 1e-12);

    const ComplexArray only{Complex(1, 1), Complex(2, 0)};
    EXPECT_EQ(complexArrayProd({only}), only);
    // Multiplies the arrays element by element: (1 + j)^2 = 2j and 2^2 = 4.
    EXPECT_EQ(complexArrayProd({only, only}), (ComplexArray{Complex(0, 2), Complex(4, 0)}));
    EXPECT_EQ(prod({}), Complex(1, 0));

    // An element absent from the divisor counts as 0.
    const auto quotient = divide({Complex(4, 2), Complex(1, 0)}, {Complex(0, 2)});
    EXPECT_EQ(quotient[0], Complex(1, -2));
    EXPECT_TRUE(std::isnan(quotient[1].real()));
    // The scalar is the left operand in these helpers: 1 / j = -j, and 4 - (1 + 2j) = 3 - 2j.
    EXPECT_EQ(divideArrayComplex(1, {Complex(0, 1)})[0], Complex(0, -1));
    EXPECT_EQ(subtractArrayComplex(4, {Complex(1, 2)})[0], Complex(3, -2));
    EXPECT_EQ(addArrayComplex(4, {Complex(1, 2)})[0], Complex(5, 2));

    const ComplexArray grid = logspace(1, 3);
    ASSERT_EQ(grid.size(), 1024U);
    EXPECT_DOUBLE_EQ(grid.front().real(), 10.0);
    EXPECT_DOUBLE_EQ(grid.back().real(), 1000.0);
    EXPECT_EQ(grid[500].imag(), 0.0);
    // x^2 + 1 at j is 0; powers are built by repeated multiplication.
    EXPECT_EQ(polyval({Complex(1), Complex(0), Complex(1)}, {Complex(0, 1)})[0], Complex(0, 0));
}

} // namespace
