#pragma once

#include "quorin/core/files/measurement.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/value_ranges.h"

#include <complex>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What the listener hears from outputs that play together: each output's response as complex
// values (magnitude and phase) on the curve's grid, from exactly the settings the amplifier
// uses, times its speaker's measured response; their sum, and how much of the sum of their
// magnitudes it loses to cancellation. Qt-free.
namespace quorin::acoustic {

using Complex = std::complex<double>;
// One complex value per point of autoeq::gridFrequencies() (NaN where unknown).
using Response = std::vector<Complex>;

// Output `channel` of `store`'s working mode as the amplifier plays it: its equalizer bands
// and crossover (the filters the curve draws, with their phase), its delay (a pure time
// shift), its polarity and its volume.
Response outputResponse(const DataCenter &store, int channel);

// A measured speaker at each of `frequencies`: its level as measured (not normalised: a sum
// compares speakers) and its phase, measured where the file has a phase column and otherwise
// the minimum phase of its magnitude (`phaseEstimated`); NaN outside the measured range.
struct MeasuredResponse {
    Response values;
    bool phaseEstimated = false;
};
MeasuredResponse measuredResponse(const tuning::Measurement &measurement,
                                  const std::vector<double> &frequencies);

// The minimum phase (radians) of a magnitude given in dB at ascending `frequencies` (NaN where
// not known; the known part is held beyond its ends), at the same frequencies: the phase a
// minimum-phase system with that magnitude has, from the Hilbert transform of its log
// magnitude (folded real cepstrum on a uniform grid up to 24 kHz).
std::vector<double> minimumPhase(const std::vector<double> &frequencies,
                                 const std::vector<double> &levelsDb);

// Element-wise product (an output's response times its speaker's).
Response product(const Response &a, const Response &b);

// The complex sum of the responses, point by point.
Response sum(const std::vector<Response> &responses);

// At each point, the sum of the magnitudes over the magnitude of the complex sum, in dB: 0
// where the outputs add in phase, large where they cancel; infinite where they cancel
// exactly.
std::vector<double> sumLoss(const std::vector<Response> &responses);

// The crossover region of a group: one octave either side of each crossover frequency
// between its outputs (a high-pass of one at or near a low-pass of another), as [low, high]
// in Hz; the whole grid when the group shares no crossover.
std::pair<double, double> crossoverRegion(const DataCenter &store,
                                          const std::vector<int> &channels);

// What an alignment asks: the outputs of a group, each one's response with its current delay
// and polarity (its speaker's measurement included where there is one), those delays (store
// units of 0.02 ms) and polarities, and the frequencies to align over.
struct AlignmentRequest {
    std::vector<Response> responses;
    std::vector<std::int64_t> delays;
    std::vector<bool> inverted;
    double lowHz = ranges::frequency.minimum;
    double highHz = ranges::frequency.maximum;
};

// The delays (0.02 ms steps within the amplifier's 0 - 20 ms; the output that arrives last
// keeps its delay) and polarities that make the sum fullest over the range, and the mean sum
// loss there (dB) before and after: after is that of the delays and polarities returned. Only
// settings the amplifier can hold are searched, so outputs that would need to lie more than
// 20 ms apart get the best that can be set. Deterministic: of equally good settings, the one
// with the smallest change of delay.
struct Alignment {
    std::vector<std::int64_t> delays;
    std::vector<bool> inverted;
    double lossBefore = 0;
    double lossAfter = 0;
};
Alignment align(const AlignmentRequest &request);

// Where every response of a request is known within its range: the first and last point of
// the grid there (Hz), and whether that is all of the range (a measurement that stops inside
// it leaves the rest uncovered, and an alignment there would rest on part of the group only);
// nothing where no point is known.
struct Coverage {
    double lowHz = 0;
    double highHz = 0;
    bool whole = false;
};
std::optional<Coverage> coverage(const AlignmentRequest &request);

} // namespace quorin::acoustic
