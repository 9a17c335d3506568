/*
 * Checks the automatic equalizer fit, and the averaging and target curves around it, on synthetic
 * data whose right answer is known beforehand. Helpers build a measurement on the shared frequency
 * grid, pack it with a target and limits into a Request, and unwrap what fit returns: a Result
 * with the bands, or a Problem with a kind and a text. Several tests run the returned bands back
 * through responseOf to see what they really do. Measured, target and response vectors share one
 * index, that of gridFrequencies(). The second half exercises the measurement and target-curve
 * functions alone, without a fit.
 */
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/target_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace quorin::autoeq {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A peaking filter for building responses: frequency (Hz), gain (dB), Q.
struct Peak {
    double frequency;
    double gain;
    double q;
};

// The response the amplifier's bands would give for `peaks`, through the curve's model: a
// measurement made of known filters.
std::vector<double> responseOfPeaks(const std::vector<Peak> &peaks)
{
    BandList bands{};
    // Bands without a peak are switched off with zero gain; their 1000 Hz and Q of 1.0 are only
    // placeholders.
    for (std::size_t i = 0; i < bands.size(); ++i)
        bands[i] = {0, 0, 1000, 10};
    // Peak i goes into band i, so the list must not be longer than the band list.
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        // Bands hold integers: gain in hundredths of a dB, frequency in whole Hz, Q in tenths. The
        // peak {400, -8, 4.5} becomes {1, -800, 400, 45}.
        bands[i] = {1, std::llround(peaks[i].gain * 100), std::llround(peaks[i].frequency),
                    std::llround(peaks[i].q * 10)};
    }
    return responseOf(bands, CrossOverModel{});
}

std::vector<double> flatTarget()
{
    return std::vector<double>(gridFrequencies().size(), 0.0);
}

// A car: cabin gain below 60 Hz, room modes at 70 and 140 Hz, a reflection dip around 400 Hz
// a third of an octave wide, a tweeter peak at 6 kHz, the tweeter's roll-off above 15 kHz
// and the woofer's below 25 Hz.
std::vector<double> carLikeMeasurement()
{
    auto levels = responseOfPeaks(
        {{70, 7, 4}, {140, 5, 5}, {400, -8, 4.5}, {6000, 5, 2}, {2500, -3, 1}, {900, 2, 1.5}});
    const auto &frequencies = gridFrequencies();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double f = frequencies[i];
        // 8 dB at the lowest frequencies and half of that, 4 dB, at 50 Hz.
        levels[i] += 8 / (1 + std::pow(f / 50, 2));               // cabin gain
        // 3 dB down at 25 Hz and about 8.4 dB down at 20 Hz, steep enough that a fit without
        // limits would be drawn into boosting it.
        levels[i] -= 10 * std::log10(1 + std::pow(25 / f, 8));    // woofer roll-off
        levels[i] -= 10 * std::log10(1 + std::pow(f / 15000, 8)); // tweeter roll-off
    }
    return levels;
}

// The default limits with one change.
template<typename Change>
Limits limitsWith(Change change)
{
    // Starting from a default-constructed Limits keeps each case down to the fields it is about;
    // the change runs on the local copy before it is returned.
    Limits limits;
    change(limits);
    return limits;
}

// Builds the request from a default store. That store is gone on return, so a test that needs
// other current bands or a crossover sets them on the request itself, and one that needs other
// store settings calls requestFor directly.
Request requestOf(std::vector<double> measured, std::vector<double> target, Limits limits = {})
{
    DataCenter store;
    return requestFor(store, 0, std::move(measured), std::move(target), limits);
}

// Unwraps a fit that is expected to succeed. For a Problem the detail is recorded as a failure
// first, because std::get then throws and its exception would not say why the fit refused.
Result fitted(const Request &request)
{
    auto outcome = fit(request);
    if (const auto *problem = std::get_if<Problem>(&outcome))
        ADD_FAILURE() << problem->detail;
    return std::get<Result>(std::move(outcome));
}

// The equalizer alone (bands, no crossover) through the curve's model.
std::vector<double> equalizerOf(const BandList &bands)
{
    return responseOf(bands, CrossOverModel{});
}

TEST(AutoEq, FlattensAResponseMadeOfKnownFilters)
{
    // Peaks to cut and one broad dip within the boost limit.
    const auto measured =
        responseOfPeaks({{60, 6, 3}, {250, 4, 2}, {1200, -2.5, 1}, {3500, 5, 4}, {8000, 3, 2}});
    const auto result = fitted(requestOf(measured, flatTarget()));
    // Makes sure the input is far enough from the target that the small error below is the work of
    // the fit.
    EXPECT_GT(result.rmsBefore, 1.5);
    EXPECT_LE(result.rmsAfter, 0.2);
}

struct LimitCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    Limits limits;
};

// Carries no state; it only hands each LimitCase to the test body.
class AutoEqLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(AutoEqLimits, HoldOnEveryBandAndEveryPoint)
{
    const Limits &limits = GetParam().limits;
    // An empty initializer means the house curve with its default parameters.
    const auto target = tuning::houseCurveOnGrid({}, gridFrequencies());
    const auto result = fitted(requestOf(carLikeMeasurement(), target, limits));
    EXPECT_LT(result.rmsAfter, result.rmsBefore);
    EXPECT_TRUE(result.improves);

    int nonFlat = 0;
    for (const auto &band : result.bands) {
        // A band without gain must also be switched off, and one with gain switched on, so the two
        // fields can't disagree.
        if (band.gain == 0) {
            EXPECT_EQ(band.active, 0);
            continue;
        }
        ++nonFlat;
        EXPECT_EQ(band.active, 1);
        // Gains come in quarter-decibel steps, which are 25 in hundredths of a dB.
        EXPECT_EQ(band.gain % 25, 0) << band.gain;
        EXPECT_LE(band.gain, std::lround(limits.maxBoostDb * 100));
        // maxCutDb is negative, so it is a lower bound: -4 dB means no gain below -400.
        EXPECT_GE(band.gain, std::lround(limits.maxCutDb * 100));
        EXPECT_GE(band.qValue, std::lround(limits.minQ * 10));
        EXPECT_LE(band.qValue, std::lround(limits.maxQ * 10));
        EXPECT_GE(band.frequency, limits.lowHz);
        EXPECT_LE(band.frequency, limits.highHz);
    }
    // An unset band limit means that all bandCount bands may be used.
    EXPECT_LE(nonFlat, limits.bands.value_or(bandCount));

    // The whole equalizer boosts nowhere beyond what it may, and what it may is nothing
    // outside the crossings of measurement and target.
    const auto equalizer = equalizerOf(result.bands);
    const auto &frequencies = gridFrequencies();
    for (std::size_t i = 0; i < equalizer.size(); ++i) {
        // Neighbouring bands add up, so limits on single bands don't bound their sum. ASSERT stops
        // at the first bad point instead of reporting a whole run of them.
        ASSERT_LE(equalizer[i], result.boostAllowed[i] + boostTolerance) << frequencies[i];
        ASSERT_LE(result.boostAllowed[i], limits.maxTotalBoostDb);
    }
    // Nothing is boosted outside the match range, where the roll-offs are.
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // The allowance has to be exactly zero here; the skirts of bands inside the range may
        // still reach out by boostTolerance.
        if (frequencies[i] < limits.lowHz || frequencies[i] > limits.highHz) {
            EXPECT_EQ(result.boostAllowed[i], 0) << frequencies[i];
        }
    }
}

const LimitCase limitCases[] = {
    {"defaults", Limits{}},
    {"cuts_only", limitsWith([](Limits &l) { l.maxBoostDb = 0; })},
    {"few_bands_narrow_q", limitsWith([](Limits &l) {
         l.minQ = 2;
         l.maxQ = 4;
         l.bands = 4;
     })},
    {"large_boosts_small_total", limitsWith([](Limits &l) {
         l.lowHz = 40;
         l.highHz = 16000;
         // One band may boost by 6 dB but the sum by only 1.5 dB, so here the total is the limit
         // that binds.
         l.maxBoostDb = 6;
         l.maxTotalBoostDb = 1.5;
     })},
    {"shallow_cuts", limitsWith([](Limits &l) { l.maxCutDb = -4; })},
};

// Names each instance after its case; without this function the tests would be numbered.
INSTANTIATE_TEST_SUITE_P(Cases, AutoEqLimits, ::testing::ValuesIn(limitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AutoEq, LeavesANarrowDipAloneAndFillsABroadOne)
{
    const auto &frequencies = gridFrequencies();
    // A cancellation 1/6 octave wide at 500 Hz and a broad sag of 2.5 dB around 3 kHz, with
    // the response back above the target at 10 kHz.
    const auto measured = responseOfPeaks({{500, -12, 9}, {3000, -2.5, 0.7}, {10000, 3, 2}});
    const auto result = fitted(requestOf(measured, flatTarget()));
    const auto equalizer = equalizerOf(result.bands);
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // A window well inside the dip. The allowance must be zero and the equalizer may not
        // exceed it by more than the tolerance, although the response lies up to 12 dB below the
        // target.
        if (frequencies[i] > 480 && frequencies[i] < 520) {
            EXPECT_EQ(result.boostAllowed[i], 0) << frequencies[i];
            EXPECT_LE(equalizer[i], boostTolerance) << frequencies[i];
        }
        // Near the centre of the sag more than 2 of the missing 2.5 dB must be filled, so refusing
        // the narrow dip doesn't end up refusing all boosts.
        if (frequencies[i] > 2900 && frequencies[i] < 3100) {
            EXPECT_GT(equalizer[i], 2) << frequencies[i];
        }
    }
}

TEST(AutoEq, SameInputsGiveTheSameBands)
{
    const auto target = tuning::houseCurveOnGrid({}, gridFrequencies());
    const auto request = requestOf(carLikeMeasurement(), target);
    const auto first = fitted(request);
    const auto second = fitted(request);
    // Exact comparison, also of the floating-point error below: the fit must not depend on random
    // numbers, timing or anything kept from an earlier call.
    EXPECT_EQ(first.bands, second.bands);
    EXPECT_EQ(first.rmsAfter, second.rmsAfter);
}

TEST(AutoEq, StartsFromTheCurrentBandsWhenAskedAndKeepsThemOnTheirBands)
{
    // A peak and a dip of the same size: the target's level, their mean, is 0 dB.
    const auto measured = responseOfPeaks({{100, 3, 2}, {2000, -3, 2}});
    // Two bands are just enough for the two errors, so the fit has none to spare if it leaves the
    // current ones.
    auto request = requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                 l.bands = 2;
                                 l.fromCurrent = true;
                             }));
    // Already close: bands 10 and 20 nearly undo what the measurement has.
    request.current[10] = {1, -275, 104, 20};
    // Boosts 3 dB at 1950 Hz with Q 1.8 against a dip of 3 dB at 2000 Hz with Q 2; band 10 is
    // likewise a little off in gain and frequency.
    request.current[20] = {1, 300, 1950, 18};
    const auto result = fitted(request);
    EXPECT_LE(result.rmsAfter, 0.2);
    // rmsBefore is taken with the current bands applied, so the fit has to beat a start that is
    // already good.
    EXPECT_LT(result.rmsAfter, result.rmsBefore);
    // The index matters as much as the frequency: the correction near 100 Hz must stay in band 10
    // and the one near 2000 Hz in band 20, not move to the first free bands.
    EXPECT_NEAR(static_cast<double>(result.bands[10].frequency), 100, 5);
    EXPECT_NEAR(static_cast<double>(result.bands[20].frequency), 2000, 60);
    int nonFlat = 0;
    for (const auto &band : result.bands)
        nonFlat += band.gain != 0 ? 1 : 0;
    EXPECT_EQ(nonFlat, 2);
}

TEST(AutoEq, ProposesNoChangeWhenTheFitIsNoCloser)
{
    // The current bands undo three peaks exactly; one band, fitted from flat, cannot.
    const std::vector<Peak> peaks{{100, 6, 4}, {1000, 6, 4}, {5000, 6, 4}};
    // fromCurrent is left at its default here, so the single band isn't seeded with the current
    // ones.
    auto request =
        requestOf(responseOfPeaks(peaks), flatTarget(), limitsWith([](Limits &l) { l.bands = 1; }));
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        // The same filter with its gain negated: 6 dB at 100 Hz with Q 4 is met by {1, -600, 100,
        // 40}.
        request.current[i] = {1, std::llround(-peaks[i].gain * 100),
                              std::llround(peaks[i].frequency), std::llround(peaks[i].q * 10)};
    }
    const auto result = fitted(request);
    EXPECT_FALSE(result.improves);
    // When the fit doesn't improve, the result holds the current bands and their figures, so a
    // caller that applies it anyway changes nothing.
    EXPECT_EQ(result.bands, request.current);
    EXPECT_EQ(result.rmsAfter, result.rmsBefore);
    EXPECT_EQ(result.after, result.before);
}

TEST(AutoEq, FigureAfterIsWhatTheCurveModelGivesForTheFittedBands)
{
    const auto target = tuning::houseCurveOnGrid({}, gridFrequencies());
    auto request = requestOf(carLikeMeasurement(), target);
    // With a crossover set, the equalizer alone can't explain the result, so the check fails if
    // the fit leaves the crossover out of its figures.
    request.crossOver = {60, -12, 12000, -24};
    const auto result = fitted(request);
    const auto response = responseOf(result.bands, request.crossOver);
    double sum = 0;
    int count = 0;
    const auto &frequencies = gridFrequencies();
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        // Levels are in dB, so applying a filter is an addition at each grid point.
        EXPECT_DOUBLE_EQ(result.after[i], request.measured[i] + response[i]);
        // These bounds have to match the default match range, since the request uses the default
        // limits.
        if (frequencies[i] >= 30 && frequencies[i] <= 10000) {
            // Compares with the target the result returns, not the one passed in, since the fit
            // may have shifted its level.
            sum += std::pow(result.after[i] - result.target[i], 2);
            ++count;
        }
    }
    EXPECT_NEAR(result.rmsAfter, std::sqrt(sum / count), 1e-9);
}

TEST(AutoEq, RefusesWhatItCannotFit)
{
    const auto measured = carLikeMeasurement();
    auto partial = measured;
    const auto &frequencies = gridFrequencies();
    // NaN marks points that were not measured. The hole reaches up to 50 Hz and so into the match
    // range.
    for (std::size_t i = 0; i < partial.size(); ++i) {
        if (frequencies[i] < 50)
            partial[i] = nan;
    }
    auto holedTarget = flatTarget();
    // One missing point is enough for the target to be refused.
    holedTarget[500] = nan;
    DataCenter noBands;
    // Leaves output 0 of this store without a band to use, for the last case.
    noBands.eqValidNumbers[0] = 0;

    struct Case {
        const char *name;
        Request request;
        Problem::Kind kind;
    };
    // Each case spoils one thing and keeps the rest valid, so the expected kind has a single
    // cause. The NaN limit needs a case of its own because comparisons with NaN are false, and a
    // plain range test can let it through.
    const Case cases[] = {
        {"no_measurement", requestOf({}, flatTarget()), Problem::Kind::noMeasurement},
        {"range_not_measured", requestOf(partial, flatTarget()), Problem::Kind::rangeNotCovered},
        {"target_with_a_hole", requestOf(measured, holedTarget), Problem::Kind::noTarget},
        {"range_reversed", requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                         l.lowHz = 500;
                                         l.highHz = 100;
                                     })),
         Problem::Kind::badLimits},
        // Every band's frequency is a whole Hz: the range must hold one.
        {"range_without_a_whole_hz", requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                                   l.lowHz = 20.2;
                                                   l.highHz = 20.8;
                                               })),
         Problem::Kind::rangeWithoutWholeHertz},
        {"range_of_too_few_points", requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                                  // Holds whole frequencies, unlike the case before,
                                                  // but too few grid points to fit against.
                                                  l.lowHz = 1000;
                                                  l.highHz = 1010;
                                              })),
         Problem::Kind::rangeTooNarrow},
        {"range_beyond_the_grid",
         requestOf(measured, flatTarget(), limitsWith([](Limits &l) { l.highHz = 24000; })),
         Problem::Kind::badLimits},
        {"negative_boost",
         requestOf(measured, flatTarget(), limitsWith([](Limits &l) { l.maxBoostDb = -1; })),
         Problem::Kind::badLimits},
        {"q_range_reversed", requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                           l.minQ = 5;
                                           l.maxQ = 2;
                                       })),
         Problem::Kind::badLimits},
        {"q_range_without_a_tenth", requestOf(measured, flatTarget(), limitsWith([](Limits &l) {
                                                  // Q is stored in tenths, and there is no whole
                                                  // number between 10.1 and 10.9, so these limits are
                                                  // refused although they are in order.
                                                  l.minQ = 1.01;
                                                  l.maxQ = 1.09;
                                              })),
         Problem::Kind::badLimits},
        {"no_band", requestOf(measured, flatTarget(), limitsWith([](Limits &l) { l.bands = 0; })),
         Problem::Kind::badLimits},
        {"more_bands_than_the_output_has",
         requestOf(measured, flatTarget(), limitsWith([](Limits &l) { l.bands = 37; })),
         Problem::Kind::badLimits},
        {"not_a_number_limit",
         requestOf(measured, flatTarget(), limitsWith([](Limits &l) { l.maxTotalBoostDb = nan; })),
         Problem::Kind::badLimits},
        {"no_usable_band", requestFor(noBands, 0, measured, flatTarget(), {}),
         Problem::Kind::noUsableBands},
    };
    for (const auto &c : cases) {
        // Adds the case's name to any failure below, which would otherwise show only the shared
        // line.
        SCOPED_TRACE(c.name);
        const auto outcome = fit(c.request);
        // Must be an ASSERT: std::get on the wrong alternative would throw.
        ASSERT_TRUE(std::holds_alternative<Problem>(outcome));
        const auto &problem = std::get<Problem>(outcome);
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_FALSE(problem.detail.empty());
        if (c.kind == Problem::Kind::rangeNotCovered) {
            // The problem reports what was measured, from the first point that isn't NaN to the
            // end of the grid, not the range that was asked for.
            EXPECT_NEAR(problem.measuredLowHz, 50, 1);
            EXPECT_NEAR(problem.measuredHighHz, 20000, 1);
        }
    }
}

TEST(AutoEq, ThirtyOneBandAmplifierUsesOnlyItsBands)
{
    DataCenter store;
    store.eqTotal = 31;
    const auto free = freeBands(store, 3);
    EXPECT_EQ(free.size(), 31u);
    EXPECT_EQ(usableCount(store, 3), 31);
    // Lowers the usable count from 31 to 8 without changing which bands exist.
    store.eqValidNumbers[1] = 8;
    EXPECT_EQ(usableCount(store, 3), 8);
    const auto target = tuning::houseCurveOnGrid({}, gridFrequencies());
    const auto result = fitted(requestFor(store, 3, carLikeMeasurement(), target, {}));
    int nonFlat = 0;
    // The result keeps all bandCount slots even for a smaller amplifier, so the loop walks every
    // slot and checks that gain appears only in those a 31-band amplifier has.
    for (int band = 0; band < bandCount; ++band) {
        const auto &model = result.bands[static_cast<std::size_t>(band)];
        if (model.gain == 0)
            continue;
        ++nonFlat;
        EXPECT_TRUE(isBandEnabled(31, band)) << band;
    }
    EXPECT_LE(nonFlat, 8);
}

} // namespace
} // namespace quorin::autoeq

namespace quorin::tuning {
namespace {

// Points lie 5 % apart, about 14 to the octave. The small margin on the upper bound keeps a last
// point that rounding pushes just past it. With the defaults the points run from 10 Hz to about
// 23.4 kHz.
Measurement flatMeasurement(double level, double from = 10, double to = 24000)
{
    Measurement measurement;
    for (double f = from; f < to * 1.0001; f *= 1.05)
        measurement.points.push_back({f, level});
    return measurement;
}

TEST(MeasurementAverage, PositionsAverageInPowerWithTheirSpread)
{
    const auto &frequencies = autoeq::gridFrequencies();
    // One position alone is the single measurement.
    const auto one = flatMeasurement(80);
    auto notch = one;
    for (auto &point : notch.points) {
        // Catches the two points near 981 and 1030 Hz, so 1000 Hz lies between two lowered points.
        if (point.frequency > 950 && point.frequency < 1050)
            point.level -= 20;
    }
    const auto single = averageOnGrid({notch}, frequencies, Smoothing::none);
    // Whole vectors can be compared because the measurement covers the grid; a NaN would not equal
    // itself.
    EXPECT_EQ(single.level, measurementOnGrid(notch, frequencies));

    // 80 and 90 dB: 10 log10((1 + 10) / 2) above 80 in power, around it the spread.
    const auto two =
        averageOnGrid({flatMeasurement(80), flatMeasurement(90)}, frequencies, Smoothing::none);
    // About 7.4 dB. Levels come out relative to the average, so the mean is 0, the 80 dB position
    // lies at -7.4 and the 90 dB one at +2.6.
    const double average = 10 * std::log10(5.5);
    EXPECT_NEAR(two.level[300], 0, 1e-9);
    EXPECT_NEAR(two.lowest[300], -average, 1e-9);
    EXPECT_NEAR(two.highest[300], 10 - average, 1e-9);

    // Smoothing wider fills a narrow notch more.
    double previous = -100;
    // Runs from no smoothing to the widest, and each step must raise the level in the notch. The
    // start of -100 lies far below the 20 dB notch, so the first pass holds.
    for (const auto smoothing : {Smoothing::none, Smoothing::twelfthOctave, Smoothing::sixthOctave,
                                 Smoothing::thirdOctave}) {
        const auto smoothed = averageOnGrid({notch}, frequencies, smoothing);
        // The first grid point at or above 1000 Hz; the search relies on ascending frequencies.
        const auto at = static_cast<std::size_t>(
            std::lower_bound(frequencies.begin(), frequencies.end(), 1000.0) - frequencies.begin());
        EXPECT_GT(smoothed.level[at], previous);
        previous = smoothed.level[at];
    }

    // Where one position was not measured, neither is the average.
    const auto partial = averageOnGrid({flatMeasurement(80, 100), flatMeasurement(80)}, frequencies,
                                       Smoothing::sixthOctave);
    // The first position starts at 100 Hz, so the low end is NaN although the second covers it.
    // The gap must not spread to the top of the grid, even with smoothing.
    EXPECT_TRUE(std::isnan(partial.level[0]));
    EXPECT_TRUE(std::isnan(partial.lowest[0]));
    EXPECT_FALSE(std::isnan(partial.level.back()));
}

TEST(MeasurementAverage, SmoothingNamesAreRead)
{
    EXPECT_EQ(parseSmoothing("none"), Smoothing::none);
    EXPECT_EQ(parseSmoothing("1/12"), Smoothing::twelfthOctave);
    EXPECT_EQ(parseSmoothing("1/6"), Smoothing::sixthOctave);
    EXPECT_EQ(parseSmoothing("1/3"), Smoothing::thirdOctave);
    // An unknown name gives no value rather than falling back to a default.
    EXPECT_EQ(parseSmoothing("1/24"), std::nullopt);
}

TEST(TargetCurves, HouseCurveAndTargetFiles)
{
    const std::vector<double> frequencies{20, 100, 400, 1000, 4000, 20000};
    // The defaults give a 6 dB shelf, 6 / (1 + (f / 100)^2), and a tilt of -1 dB per octave above
    // 1000 Hz.
    const auto house = houseCurveOnGrid({}, frequencies);
    EXPECT_NEAR(house[0], 6 / 1.04, 1e-9); // nearly the whole shelf
    EXPECT_NEAR(house[1], 3, 1e-9);        // half of it at the corner
    EXPECT_NEAR(house[3], 6 / 101.0, 1e-9);
    EXPECT_NEAR(house[4], 6 / 1601.0 - 2, 1e-9); // two octaves of -1 dB
    // An empty result means that the parameters are accepted.
    EXPECT_FALSE(checkHouseCurve({}).has_value());
    EXPECT_TRUE(checkHouseCurve({.bassCornerHz = 10}).has_value());
    EXPECT_TRUE(
        checkHouseCurve({.tiltDbPerOctave = std::numeric_limits<double>::quiet_NaN()}).has_value());

    // Two rows are a target; ends are held, the middle follows log frequency.
    const auto parsed = parseTargetCurve("* house curve\n100 4\n1000 -2\n");
    ASSERT_TRUE(std::holds_alternative<TargetCurve>(parsed));
    // 316.227766 Hz is the geometric mean of 100 and 1000 Hz, so the level is midway between 4 and
    // -2, which is 1. Interpolating over plain frequency would give about 2.6.
    const auto levels = targetOnGrid(std::get<TargetCurve>(parsed), {20, 100, 316.227766, 20000});
    EXPECT_DOUBLE_EQ(levels[0], 4);
    EXPECT_DOUBLE_EQ(levels[1], 4);
    EXPECT_NEAR(levels[2], 1, 1e-6);
    EXPECT_DOUBLE_EQ(levels[3], -2);

    const auto oneRow = parseTargetCurve("100 4\n");
    ASSERT_TRUE(std::holds_alternative<MeasurementProblem>(oneRow));
    EXPECT_EQ(std::get<MeasurementProblem>(oneRow).kind, MeasurementProblem::Kind::tooFewRows);
    // Frequencies must ascend; two rows in falling order are refused.
    EXPECT_TRUE(std::holds_alternative<MeasurementProblem>(parseTargetCurve("100 4\n50 2\n")));
}

} // namespace
} // namespace quorin::tuning
