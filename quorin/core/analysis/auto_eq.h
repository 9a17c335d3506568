#pragma once

#include "quorin/core/store/data_center.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// Fitting an output's equalizer to a target: from a measured response (already averaged over
// the microphone positions and brought onto the response grid) and a target curve, the
// frequency, gain and Q of the bands the tuner lets it use, in the amplifier's own steps, so
// that the measurement plus the equalizer and crossover comes as close to the target as the
// limits allow. Qt-free, deterministic, and quick enough to run again while a limit moves.
namespace quorin::autoeq {

// The tuner's limits. Frequencies in Hz, gains in dB.
struct Limits {
    // The match range: where the RMS difference to the target is minimised. Every point of it
    // must have been measured.
    double lowHz = 30;
    double highHz = 10000;
    // The largest boost of one band; 0 makes the fit cut only.
    double maxBoostDb = 3;
    // The deepest cut of one band (the amplifier's floor).
    double maxCutDb = -30;
    // The largest boost of the whole equalizer at any frequency.
    double maxTotalBoostDb = 3;
    double minQ = 0.5;
    double maxQ = 10;
    // How many bands may be non-flat; nothing for every usable band.
    std::optional<int> bands;
    // Start from the output's current bands rather than from a flat equalizer.
    bool fromCurrent = false;
};

struct Request {
    // The measured level in dB at each point of gridFrequencies(); NaN where not measured.
    std::vector<double> measured;
    // The target's shape in dB at each point of gridFrequencies(); its level is aligned to the
    // measurement (with the crossover) over the match range: the median of their difference
    // there is 0.
    std::vector<double> target;
    // The output's bands and crossover now.
    BandList current{};
    CrossOverModel crossOver{};
    // The bands the fit may set (ascending) and how many of them may be non-flat at once.
    std::vector<int> freeBands;
    int usableCount = 0;
    Limits limits;
};

// Why a fit was refused; `detail` in English for logs and the command line.
struct Problem {
    enum class Kind {
        // No measurement, or not one value per grid point.
        noMeasurement,
        // The measurement does not reach over the whole match range; measuredLowHz and
        // measuredHighHz say what it covers.
        rangeNotCovered,
        // The target has no value somewhere in the match range.
        noTarget,
        // A limit outside what the amplifier or the fit can take (range reversed or outside
        // 20 Hz - 20 kHz, negative boost, Q range reversed or outside 0.1 - 10, no bands).
        badLimits,
        // The output has no band the fit may use.
        noUsableBands,
        // The match range holds no whole Hz, where every band's frequency lies.
        rangeWithoutWholeHertz,
        // The match range holds fewer points of the fit than a band's frequency, gain and Q
        // need (minimumFitPoints).
        rangeTooNarrow,
    };
    // For badLimits: the limit that is out of range (the first in this order).
    enum class Limit { matchRange, boost, cut, totalBoost, qRange, bands };
    Kind kind = Kind::noMeasurement;
    std::string detail;
    double measuredLowHz = 0;
    double measuredHighHz = 0;
    Limit limit = Limit::matchRange;
    // For badLimits: the bands the output has, the most a fit may use.
    int usableBands = 0;
};

struct Result {
    // The output's bands after the fit: the fitted filters on free bands (gain a multiple of
    // 25 hundredths, whole Hz, Q in tenths, `active` set for a non-zero gain), the free bands
    // not used flat with their frequency and Q kept, every other band as it was.
    BandList bands{};
    // RMS of predicted minus target over the match range, in dB, with the current bands and
    // with the fitted ones, both through the response model the curve draws.
    double rmsBefore = 0;
    double rmsAfter = 0;
    // Whether the fitted bands come closer to the target than the current ones. When they do
    // not, nothing is proposed: `bands` are the current bands and `after` is `before`.
    bool improves = false;
    // The match range used.
    double lowHz = 0;
    double highHz = 0;
    // On every point of gridFrequencies(): the target at the aligned level; the predicted
    // result (measurement + equalizer + crossover) with the current and the fitted bands
    // (NaN where not measured); the boost the equalizer as a whole was allowed there (0
    // outside the first and last crossing of measurement and target and in narrow dips).
    std::vector<double> target;
    std::vector<double> before;
    std::vector<double> after;
    std::vector<double> boostAllowed;
};

// A rise of the whole equalizer up to this (dB) counts as no boost: a boost band's skirt
// reaches a little beyond where the band itself sits.
inline constexpr double boostTolerance = 0.05;

// A dip below the target narrower than this (octaves) at half its depth is not boosted: a
// boost cannot fill a cancellation.
inline constexpr double narrowestBoostedDip = 1.0 / 3.0;

// The fewest points of the fit a match range must hold: one for each of a band's frequency,
// gain and Q.
inline constexpr int minimumFitPoints = 3;

// The 1024 frequencies of the response grid, 20 Hz .. 20 kHz, as the curve uses them.
const std::vector<double> &gridFrequencies();

// The bands of output `channel` the fit may set: those the amplifier has, and how many of them
// may be active at once (its band allowance for the output's pair).
std::vector<int> freeBands(const DataCenter &store, int channel);
int usableCount(const DataCenter &store, int channel);

// A request for output `channel` of `store`'s working mode.
Request requestFor(const DataCenter &store, int channel, std::vector<double> measured,
                   std::vector<double> target, const Limits &limits);

std::variant<Result, Problem> fit(const Request &request);

// The output's response through the curve's model (its bands and crossover) at every point of
// gridFrequencies(), in dB.
std::vector<double> responseOf(const BandList &bands, const CrossOverModel &crossOver);

} // namespace quorin::autoeq
