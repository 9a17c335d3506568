/*
 * Checks the parameters of a store against a table of limits and rounds volumes and gains onto
 * quarter-dB steps. Both public checks run the same walk, stored modes first and globals after,
 * and differ only in the Limits they pass down. The walk stops at the first bad value and returns
 * it with its place and allowed range, which describe() turns into a line of text. Checking leaves
 * the store unchanged; the rounding is a separate call that edits it in place and does not check
 * ranges.
 */
#include "quorin/core/store/parameter_ranges.h"

#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <cstdlib>

namespace quorin {
namespace {

// Both ends are inclusive. 64-bit ends let signed and unsigned fields share one comparison.
struct Range {
    std::int64_t minimum;
    std::int64_t maximum;
};

// A range the screens show, in store units of `scale` per shown unit.
constexpr Range inStoreUnits(const ValueRange &range, double scale)
{
    // Rounds to the nearest whole number, halves away from zero. A plain cast cuts towards zero,
    // so a product that floating point leaves just under 1000 would become 999 and shrink the
    // range by one.
    const auto whole = [](double value) {
        return static_cast<std::int64_t>(value < 0 ? value - 0.5 : value + 0.5);
    };
    return {whole(range.minimum * scale), whole(range.maximum * scale)};
}

// Volumes and gains leave in quarter-dB steps in a signed byte. The import
// rounds hundredths to the nearest step (halves away from zero) and the
// single volume message truncates, so these are the widest values for which
// neither wraps: -3212 rounds to -128 steps, 3187 to 127.
constexpr Range decibels{-3212, 3187};
// The ranges from here on that are used directly in the checks, rather than through Limits, are
// the same for both public checks.
constexpr Range flag{0, 1};
constexpr Range percent = inStoreUnits(ranges::percentage, 1);
constexpr Range signedByte{-128, 127};
constexpr Range unsignedByte{0, 255};
constexpr Range word{0, 65535};
constexpr Range sourceCodes{0, 7};
constexpr Range bassCentreCodes{0, 3}; // 40, 60, 100, 120 Hz
// One bit per stored mode: six modes give 0..63, so 64, the first bit beyond mode 5, is refused.
constexpr Range modeBits{0, (1 << modeCount) - 1};

// The ranges of the fields whose limits depend on the check: what fits their place on the
// wire, or what the amplifier and the screens use.
struct Limits {
    Range volume;
    Range gain;
    Range delay;
    Range qValue;
    Range frequency; // equalizer bands and crossovers
    Range masterVolume;
    Range combiner;
    Range stereoMono;
    Range gateThreshold;
    Range gateTime;
};

// Widest values that still fit their bytes. A volume of -2500 passes here but fails
// amplifierLimits, which start at -2000.
constexpr Limits wireLimits{.volume = decibels,
                            .gain = decibels,
                            .delay = word,
                            .qValue = unsignedByte,
                            .frequency = word,
                            .masterVolume = signedByte,
                            .combiner = signedByte,
                            .stereoMono = unsignedByte,
                            .gateThreshold = signedByte,
                            .gateTime = signedByte};

// What the screens allow, in store units: hundredths of a dB for volumes and gains, units of
// 0.02 ms for delays, tenths for Q. What the combiners mean is not known here; they keep the
// range of their byte.
constexpr Limits amplifierLimits{.volume = inStoreUnits(ranges::outputVolume, 100),
                                 .gain = inStoreUnits(ranges::gain, 100),
                                 .delay = inStoreUnits(ranges::delay, 1 / ranges::delay.step),
                                 .qValue = inStoreUnits(ranges::qValue, 10),
                                 .frequency = inStoreUnits(ranges::frequency, 1),
                                 .masterVolume = inStoreUnits(ranges::masterVolume, 1),
                                 .combiner = signedByte,
                                 .stereoMono = flag,
                                 .gateThreshold = inStoreUnits(ranges::gateThreshold, 1),
                                 .gateTime = inStoreUnits(ranges::gateTime, 1)};
// Pins the unit conversions at compile time: -20 dB becomes -2000, 10 dB becomes 1000, 20 ms
// becomes 1000 units and Q 0.1 becomes 1. A changed scale or shown range that alters one of these
// stops the build.
static_assert(amplifierLimits.volume.minimum == -2000 && amplifierLimits.gain.maximum == 1000 &&
              amplifierLimits.delay.maximum == 1000 && amplifierLimits.qValue.minimum == 1);

// Where a field sits.
struct Place {
    // Places are filled by position as mode, output, band, index, with {} for a part that does not
    // apply. All four are optional integers, so swapped arguments would compile and name the wrong
    // spot.
    std::optional<int> mode;
    std::optional<int> output;
    std::optional<int> band;
    std::optional<int> index;
};

// Kept out of line: the checks run for every value of a preset, a problem is rare.
[[gnu::cold, gnu::noinline]] OutOfRange problemAt(ParameterField field, const Place &place,
                                                  std::int64_t value, Range range)
{
    // The list of allowed values stays empty here, which tells describe() to print
    // minimum..maximum; notASlope() fills it afterwards.
    return {.field = field,
            .mode = place.mode,
            .output = place.output,
            .band = place.band,
            .index = place.index,
            .value = value,
            .minimum = range.minimum,
            .maximum = range.maximum,
            .allowedValues = {}};
}

// An empty result means the value is in range, so callers can return the first non-empty one
// straight away. The value is widened to 64 bits before the comparison and is reported unchanged,
// not cut to its byte.
inline std::optional<OutOfRange> outside(ParameterField field, const Place &place,
                                         std::int64_t value, Range range)
{
    if (value >= range.minimum && value <= range.maximum)
        return std::nullopt;
    return problemAt(field, place, value, range);
}

// A slope must be one of the listed values, not just lie between them: -7 is within -24..0 and is
// still refused.
std::optional<OutOfRange> notASlope(ParameterField field, const Place &place, std::int64_t value)
{
    if (std::find(crossOverSlopes.begin(), crossOverSlopes.end(), value) != crossOverSlopes.end())
        return std::nullopt;
    // The list runs downwards from 0 to -24, so its back is the minimum and its front the maximum.
    // Reordering it would swap or spoil the reported range.
    auto problem =
        problemAt(field, place, value, {crossOverSlopes.back(), crossOverSlopes.front()});
    problem.allowedValues.assign(crossOverSlopes.begin(), crossOverSlopes.end());
    return problem;
}

// In the order of the file's mode block: each group for all outputs, the
// equalizer output by output.
std::optional<OutOfRange> checkMode(const ModeModel &mode, int number, const Limits &limits)
{
    using enum ParameterField;
    // Place of a field that exists once per output of this mode; band and index stay empty.
    const auto at = [number](int output) { return Place{number, output, {}, {}}; };
    for (int c = 0; c < channelCount; ++c) {
        if (auto problem = outside(volume, at(c), mode.volumes[c], limits.volume))
            return problem;
    }
    for (int c = 0; c < channelCount; ++c) {
        if (auto problem = outside(delay, at(c), mode.delays[c], limits.delay))
            return problem;
    }
    for (int c = 0; c < channelCount; ++c) {
        if (auto problem = outside(phase, at(c), mode.phases[c], flag))
            return problem;
    }
    // The active flags of all outputs come before any crossover, apart from the other band values,
    // so a bad flag on the last output is reported ahead of a bad gain on the first.
    for (int c = 0; c < channelCount; ++c) {
        for (int b = 0; b < bandCount; ++b) {
            const Place place{number, c, b, {}};
            if (auto problem = outside(bandActive, place, mode.equalizers[c][b].active, flag))
                return problem;
        }
    }
    for (int c = 0; c < channelCount; ++c) {
        const auto &crossOver = mode.crossOvers[c];
        if (auto problem =
                outside(highPassFrequency, at(c), crossOver.highFrequency, limits.frequency))
            return problem;
        // The slope is tested between the two frequencies, so one output's crossover is finished,
        // high-pass then low-pass, before the next output starts.
        if (auto problem = notASlope(highPassSlope, at(c), crossOver.highSlope))
            return problem;
        if (auto problem =
                outside(lowPassFrequency, at(c), crossOver.lowFrequency, limits.frequency))
            return problem;
        if (auto problem = notASlope(lowPassSlope, at(c), crossOver.lowSlope))
            return problem;
    }
    // For one output all gains come first, then all Q values, then all frequencies. A bad gain in
    // band 35 is therefore reported before a bad Q in band 0 of the same output. Merging the three
    // inner loops would change which problem is found first.
    for (int c = 0; c < channelCount; ++c) {
        const auto &bands = mode.equalizers[c];
        for (int b = 0; b < bandCount; ++b) {
            if (auto problem = outside(gain, Place{number, c, b, {}}, bands[b].gain, limits.gain))
                return problem;
        }
        for (int b = 0; b < bandCount; ++b) {
            if (auto problem =
                    outside(qValue, Place{number, c, b, {}}, bands[b].qValue, limits.qValue))
                return problem;
        }
        for (int b = 0; b < bandCount; ++b) {
            if (auto problem = outside(frequency, Place{number, c, b, {}}, bands[b].frequency,
                                       limits.frequency))
                return problem;
        }
    }
    // The bass settings belong to the mode as a whole, so only the mode number is set. The four
    // entries of `bass` are told apart by position alone: on flag, centre code, boost, elasticity.
    const Place inMode{number, {}, {}, {}};
    if (auto problem = outside(bassOn, inMode, mode.bass[0], flag))
        return problem;
    if (auto problem = outside(bassCentreFrequency, inMode, mode.bass[1], bassCentreCodes))
        return problem;
    if (auto problem = outside(bassBoost, inMode, mode.bass[2], percent))
        return problem;
    return outside(bassElasticity, inMode, mode.bass[3], percent);
}

// One routing matrix: each input's cells, then the input's phase (every
// byte of the row carries it).
template<typename Table, typename Inputs>
std::optional<OutOfRange> checkMatrix(ParameterField cellField, ParameterField phaseField,
                                      const Table &values, const Inputs &inputs)
{
    // The row count comes from the table, so one template serves all three matrices although they
    // have different numbers of inputs. The input number goes into `index`, since `output` already
    // names the column.
    for (int input = 0; input < static_cast<int>(values.size()); ++input) {
        for (int output = 0; output < channelCount; ++output) {
            if (auto problem = outside(cellField, Place{{}, output, {}, input},
                                       values[input][output], percent))
                return problem;
        }
        // The phase is stored once per input, so it is checked once after the row and reported
        // without an output.
        if (auto problem = outside(phaseField, Place{{}, {}, {}, input}, inputs[input].phase, flag))
            return problem;
    }
    return std::nullopt;
}

std::optional<OutOfRange> checkGlobals(const DataCenter &store, const Limits &limits)
{
    using enum ParameterField;
    // With no part set, describe() begins directly with the field name, as in "source 9".
    const Place global;
    if (auto problem = outside(source, global, store.source, sourceCodes))
        return problem;
    if (auto problem = outside(masterVolume, global, store.masterVolume, limits.masterVolume))
        return problem;
    for (int i = 0; i < static_cast<int>(store.combiners.size()); ++i) {
        if (auto problem =
                outside(combiner, Place{{}, {}, {}, i}, store.combiners[i], limits.combiner))
            return problem;
    }
    if (auto problem = outside(stereoMono, global, store.stereoMono, limits.stereoMono))
        return problem;
    if (auto problem =
            checkMatrix(highMix, highInputPhase, store.highMixValues, store.highMixInputs))
        return problem;
    if (auto problem = checkMatrix(lowMix, lowInputPhase, store.lowMixValues, store.lowMixInputs))
        return problem;
    if (auto problem =
            checkMatrix(digitalMix, digitalInputPhase, store.digitMixValues, store.digitMixInputs))
        return problem;
    // All on flags are checked before any threshold, then threshold and time gate by gate. This is
    // the order in which writeGlobalSettings() puts them out, where one flags byte precedes the
    // pairs.
    for (int gate = 0; gate < gateCount; ++gate) {
        if (auto problem = outside(gateOn, Place{{}, {}, {}, gate}, store.noises[gate].isOn, flag))
            return problem;
    }
    for (int gate = 0; gate < gateCount; ++gate) {
        const Place place{{}, {}, {}, gate};
        if (auto problem =
                outside(gateThreshold, place, store.noises[gate].value, limits.gateThreshold))
            return problem;
        if (auto problem = outside(gateTime, place, store.noises[gate].time, limits.gateTime))
            return problem;
    }
    // The last check of the walk, so its result is returned as it is, empty or not.
    return outside(modeMask, global, store.modeMask, modeBits);
}

// Says what `index` counts for a field. The default covers the mix cells and input phases, but it
// also answers "input" for fields without an index, so the result means something only when
// `index` is set.
std::string_view indexName(ParameterField field)
{
    switch (field) {
    case ParameterField::combiner:
        return "combiner";
    case ParameterField::gateOn:
    case ParameterField::gateThreshold:
    case ParameterField::gateTime:
        return "gate";
    default:
        return "input";
    }
}

} // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// newly added field. The return after it serves values that match no enumerator.
std::string_view fieldName(ParameterField field)
{
    switch (field) {
    case ParameterField::volume:
        return "volume";
    case ParameterField::delay:
        return "delay";
    case ParameterField::phase:
        return "phase";
    case ParameterField::bandActive:
        return "active flag";
    case ParameterField::highPassFrequency:
        return "high-pass frequency";
    case ParameterField::highPassSlope:
        return "high-pass slope";
    case ParameterField::lowPassFrequency:
        return "low-pass frequency";
    case ParameterField::lowPassSlope:
        return "low-pass slope";
    case ParameterField::gain:
        return "gain";
    case ParameterField::qValue:
        return "Q";
    case ParameterField::frequency:
        return "frequency";
    case ParameterField::bassOn:
        return "bass on";
    case ParameterField::bassCentreFrequency:
        return "bass centre frequency code";
    case ParameterField::bassBoost:
        return "bass boost";
    case ParameterField::bassElasticity:
        return "bass elasticity";
    case ParameterField::source:
        return "source";
    case ParameterField::masterVolume:
        return "master volume";
    case ParameterField::combiner:
        return "combiner";
    case ParameterField::stereoMono:
        return "stereo/mono";
    case ParameterField::highMix:
        return "high-level mix";
    case ParameterField::highInputPhase:
        return "high-level input phase";
    case ParameterField::lowMix:
        return "low-level mix";
    case ParameterField::lowInputPhase:
        return "low-level input phase";
    case ParameterField::digitalMix:
        return "digital mix";
    case ParameterField::digitalInputPhase:
        return "digital input phase";
    case ParameterField::gateOn:
        return "noise gate on";
    case ParameterField::gateThreshold:
        return "noise gate threshold";
    case ParameterField::gateTime:
        return "noise gate time";
    case ParameterField::modeMask:
        return "mode mask";
    }
    return "field";
}

std::string OutOfRange::describe() const
{
    std::string text;
    // Puts a comma before every part except the first, so whichever of the optional parts are
    // present, the list has no stray separator.
    const auto add = [&text](std::string_view part) {
        if (!text.empty())
            text.append(", ");
        text.append(part);
    };
    if (mode)
        add("mode " + std::to_string(*mode));
    // The index goes before the output, so a mix cell reads "input 3, output FL". A threshold of
    // -200 on gate 1 reads "gate 1 noise gate threshold -200 (allowed -128..127)" under the wire
    // limits.
    if (index)
        add(std::string(indexName(field)) + " " + std::to_string(*index));
    // The test guards the lookup in outputNames; an output number that is not a channel is printed
    // as a plain number.
    if (output)
        add("output " +
            (isChannel(*output) ? std::string(outputNames[*output]) : std::to_string(*output)));
    if (band)
        add("band " + std::to_string(*band));
    // "combiner 2 128", not "combiner 2 combiner 128".
    if (!index || indexName(field) != fieldName(field)) {
        // A space, not a comma, joins the place to the field name, and it is left out when there
        // is no place.
        if (!text.empty())
            text.push_back(' ');
        text.append(fieldName(field));
    }
    text.append(" " + std::to_string(value) + " (allowed ");
    if (allowedValues.empty()) {
        text.append(std::to_string(minimum) + ".." + std::to_string(maximum));
    } else {
        for (std::size_t i = 0; i < allowedValues.size(); ++i)
            text.append((i > 0 ? ", " : "") + std::to_string(allowedValues[i]));
    }
    text.push_back(')');
    return text;
}

namespace {

// Modes are visited in ascending order, and the globals are reached only when every stored mode is
// in range. The working mode is not visited.
std::optional<OutOfRange> firstOutside(const DataCenter &store, const Limits &limits)
{
    for (int mode = 0; mode < modeCount; ++mode) {
        if (auto problem = checkMode(store.modes[mode], mode, limits))
            return problem;
    }
    return checkGlobals(store, limits);
}

} // namespace

std::optional<OutOfRange> firstOutOfRange(const DataCenter &store)
{
    return firstOutside(store, wireLimits);
}

std::optional<OutOfRange> firstUnusable(const DataCenter &store)
{
    return firstOutside(store, amplifierLimits);
}

namespace {

constexpr std::int64_t quarterDecibel = 25; // hundredths of a dB

// Rounds the magnitude and puts the sign back, because integer division cuts towards zero. With 25
// / 2 = 12 added, 12 gives 0 and 13 gives 25; -37 gives -25 and -38 gives -50. Adding 12 to -38
// directly would give -26 / 25 = -1 step, which is -25 and not the nearest.
std::int64_t nearestQuarterDecibel(std::int64_t hundredths)
{
    // 25 is odd: no whole number of hundredths lies halfway between two steps.
    const std::int64_t steps = (std::abs(hundredths) + quarterDecibel / 2) / quarterDecibel;
    return (hundredths < 0 ? -steps : steps) * quarterDecibel;
}

// Moves `value` onto its step; true when it moved.
bool moveOntoStep(std::int64_t &value)
{
    const std::int64_t onStep = nearestQuarterDecibel(value);
    const bool moved = onStep != value;
    value = onStep;
    return moved;
}

// Rounds one mode in place. A null `moved` switches off only the listing; the values still move.
// `index` is the mode number put into the entries.
void moveModeOntoSteps(ModeModel &mode, std::optional<int> index, std::vector<MovedOntoStep> *moved)
{
    const auto note = [&](ParameterField field, int output, std::optional<int> band,
                          std::int64_t was, std::int64_t now) {
        if (moved == nullptr)
            return;
        MovedOntoStep entry;
        // Only the field, the place and the old value are filled in. Minimum and maximum keep
        // their default of 0, so describe() on such an entry would print a range that means
        // nothing.
        entry.where.field = field;
        entry.where.mode = index;
        entry.where.output = output;
        entry.where.band = band;
        entry.where.value = was;
        entry.onStep = now;
        moved->push_back(entry);
    };
    for (int output = 0; output < channelCount; ++output) {
        auto &volume = mode.volumes[static_cast<std::size_t>(output)];
        // `volume` refers to the stored value, so the old one must be copied before the move. For
        // example, -1013 becomes (1013 + 12) / 25 = 41 steps, stored as -1025, and is listed with
        // the old -1013.
        const std::int64_t was = volume;
        if (moveOntoStep(volume))
            note(ParameterField::volume, output, std::nullopt, was, volume);
    }
    // Gains follow after the volumes of all outputs, in the same relative order as in checkMode().
    for (int output = 0; output < channelCount; ++output) {
        for (int band = 0; band < bandCount; ++band) {
            auto &gain =
                mode.equalizers[static_cast<std::size_t>(output)][static_cast<std::size_t>(band)]
                    .gain;
            const std::int64_t was = gain;
            if (moveOntoStep(gain))
                note(ParameterField::gain, output, band, was, gain);
        }
    }
}

} // namespace

// A value already on a step stays put, so a second call lists nothing. The ends of the volume and
// gain ranges in amplifierLimits are themselves multiples of 25, so rounding does not push a
// usable value out of range.
std::vector<MovedOntoStep> moveOntoAmplifierSteps(DataCenter &store)
{
    std::vector<MovedOntoStep> moved;
    for (int mode = 0; mode < modeCount; ++mode)
        moveModeOntoSteps(store.modes[static_cast<std::size_t>(mode)], mode, &moved);
    // The working mode is rounded as well, to agree with the stored ones, but has no mode number
    // and is left out of the returned list.
    moveModeOntoSteps(store.activeMode, std::nullopt, nullptr);
    return moved;
}

} // namespace quorin
