#pragma once

#include "quorin/core/store/data_center.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// The fields of the parameters that a preset file carries and an import
// sends to the amplifier.
enum class ParameterField {
    volume,
    delay,
    phase,
    bandActive,
    highPassFrequency,
    highPassSlope,
    lowPassFrequency,
    lowPassSlope,
    gain,
    qValue,
    frequency,
    bassOn,
    bassCentreFrequency,
    bassBoost,
    bassElasticity,
    source,
    masterVolume,
    combiner,
    stereoMono,
    highMix,
    highInputPhase,
    lowMix,
    lowInputPhase,
    digitalMix,
    digitalInputPhase,
    gateOn,
    gateThreshold,
    gateTime,
    modeMask,
};

// The field's English name: "volume", "high-pass slope", "high-level mix", ...
std::string_view fieldName(ParameterField field);

// One field whose value the amplifier would refuse or that would not fit
// its place on the wire.
struct OutOfRange {
    ParameterField field = ParameterField::volume;
    std::optional<int> mode;   // stored mode 0..5; none for the global settings
    std::optional<int> output; // 0..11 (FL .. 6R): per-output fields and mix cells
    std::optional<int> band;   // equalizer band 0..35
    // Mix input (high-level 0..9, low-level 0..3, digital 0..1), noise gate
    // 0..2 or combiner 0..2, after the field.
    std::optional<int> index;
    // The value and its allowed range (inclusive), in store units: hundredths
    // of a dB for volumes and gains, whole dB for the master volume and the
    // gate threshold, Hz, Q x 10, units of 0.02 ms, percent, codes and flags.
    std::int64_t value = 0;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // When only some values of minimum..maximum are allowed (the crossover
    // slopes 0, -6, -12, -18, -24): those values; empty otherwise.
    std::vector<std::int64_t> allowedValues;

    // One English line, e.g. "mode 2, output FL, band 7 gain -4000 (allowed
    // -3212..3187)", "mode 0, output SWL high-pass slope -7 (allowed 0, -6,
    // -12, -18, -24)", "input 3, output FL high-level mix 120 (allowed
    // 0..100)" or "source 9 (allowed 0..7)". Modes are numbered from 0.
    std::string describe() const;

    bool operator==(const OutOfRange &) const = default;
};

// The first field, in preset file order (modes 0..5, then the global
// settings), that the amplifier cannot take: flags other than 0/1, codes
// beyond their lists, percentages above 100, crossover slopes outside 0, -6,
// -12, -18, -24, a mode mask with bits beyond mode 5, and volumes, gains and
// other numbers that would wrap in their bytes on the wire. Volumes and gains
// travel in quarter dB in a signed byte, rounded to the nearest step: -3212
// to 3187 hundredths of a dB. Empty when every field is in range.
// Checks `modes` and the globals a preset file carries, not the working mode,
// mutes or frequency mix.
std::optional<OutOfRange> firstOutOfRange(const DataCenter &store);

// The first field, in the same order, that lies outside what the amplifier and the screens
// use, although it may fit its bytes: volumes -20..+20 dB, gains -30..+10 dB, delays 0..20 ms,
// Q 0.1..10, equalizer and crossover frequencies 20..20000 Hz, the master volume -30..+5 dB,
// noise gates -90..-50 dB and 1..20 s, a stereo/mono flag 0/1, and everything firstOutOfRange
// checks. An amplifier's own parameters may hold such values and are shown as they are; what
// is sent to an amplifier is checked with this first.
std::optional<OutOfRange> firstUnusable(const DataCenter &store);

// A volume or gain that lay between the amplifier's quarter-dB steps: where it is (field,
// mode, output, band) with the value it had, and the step it was moved onto.
struct MovedOntoStep {
    OutOfRange where;
    std::int64_t onStep = 0;
};

// Moves every volume and gain of the stored modes and of the working mode onto the
// amplifier's quarter-dB steps, the step an import sends (the nearest one, halves away from
// zero), so that what the screens show is what the amplifier gets. Lists what moved in the
// stored modes, in preset file order.
std::vector<MovedOntoStep> moveOntoAmplifierSteps(DataCenter &store);

} // namespace quorin
