/*
 * Carries out three preset operations on measured frequency responses: fitting one output's
 * equalizer to a target, printing the complex sum of several outputs, and finding the delays and
 * polarities that align them. Each checks its option texts, loads the preset's mode, reads the
 * measurement files and hands the numbers to the quorin library, returning exitUsage at the first
 * refusal. Fitting and alignment change the store's working mode, save it to the stored mode and
 * then write the file, before results go to `out`; a dry run skips these steps. Response and
 * alignment share readGroup and groupResponses, which keep outputs in the order listed.
 */
#include "tools/norvane-cli/preset_commands.h"

#include "engine/log.h"
#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/file_formats.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/value_ranges.h"
#include "tools/norvane-cli/exit_codes.h"
#include "tools/norvane-cli/preset_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace norvane_cli {
namespace {
// The option values of preset auto-eq, checked.
struct AutoEqSettings {
    quorin::autoeq::Limits limits;
    quorin::tuning::HouseCurve houseCurve;
    // Used when --smoothing is not given; the help text of that option names the same default, so
    // the two change together.
    quorin::tuning::Smoothing smoothing = quorin::tuning::Smoothing::sixthOctave;
};

// "LO-HI": two numbers; nothing for any other text. The first may carry a sign.
std::optional<std::pair<double, double>> parseSpan(std::string_view text)
{
    // The search starts at index 1 so that a leading minus belongs to the first number: "-5-10"
    // splits at index 2 into "-5" and "10". A text shorter than two characters finds no dash and
    // is refused.
    const auto dash = text.find('-', 1);
    if (dash == std::string_view::npos)
        return std::nullopt;
    const auto low = quorin::tuning::parseNumber(text.substr(0, dash));
    const auto high = quorin::tuning::parseNumber(text.substr(dash + 1));
    if (!low || !high)
        return std::nullopt;
    return std::pair(*low, *high);
}

// "VALUE[@HZ]": sets `value`, and `cornerHz` when the text names one; false for any other
// text, leaving both as they were.
bool parseWithCorner(std::string_view text, double &value, double &cornerHz)
{
    const auto at = text.find('@');
    // Without an '@', `at` is npos and this takes the whole text, so "6" and "6@100" both give 6
    // here.
    const auto number = quorin::tuning::parseNumber(text.substr(0, at));
    // Starting from the caller's corner lets a text without '@' pass the check below and write the
    // same corner back. With an '@', a corner that does not parse empties this and refuses the
    // text.
    std::optional<double> corner = cornerHz;
    if (at != std::string_view::npos)
        corner = quorin::tuning::parseNumber(text.substr(at + 1));
    if (!number || !corner)
        return false;
    // Both numbers are known to be good before either is stored; assigning earlier would leave a
    // half-changed pair behind on failure.
    value = *number;
    cornerHz = *corner;
    return true;
}

// A limit of a range as the messages write it: "20", "0.1".
std::string shown(double limit)
{
    char text[32];
    // %g drops trailing zeros, so a whole limit shows no decimal point. It keeps six significant
    // digits, and a longer limit would be rounded in the messages.
    std::snprintf(text, sizeof text, "%g", limit);
    return text;
}

constexpr auto audio = quorin::ranges::frequency;

// "LO-HI" in Hz within the audio range, LO below HI; nothing for any other text.
std::optional<std::pair<double, double>> parseAudioRange(std::string_view text)
{
    const auto span = parseSpan(text);
    // The condition is written as the negation of what is accepted, so a NaN, for which each
    // comparison is false, is refused too. Equal ends such as "100-100" fail as well, since LO has
    // to be below HI.
    if (!span || !(span->first >= audio.minimum && span->first < span->second &&
                   span->second <= audio.maximum))
        return std::nullopt;
    return span;
}

// Builds the refusal from the same limits parseAudioRange tests, so message and check cannot drift
// apart. Both auto-eq and align report a bad --range with it.
std::string audioRangeRule()
{
    return "--range must be LO-HI in Hz with " + shown(audio.minimum) +
           " <= LO < HI <= " + shown(audio.maximum);
}

// The largest boost a band may have, dB.
constexpr double boostLimit = quorin::ranges::gain.maximum;

// An option's dB of boost from 0 to the largest band gain into `db`, which keeps its value when
// the option is not given; false for any other text.
bool parseBoost(const std::optional<std::string> &text, double &db)
{
    // An option that was not given counts as success, which leaves the default in `db` in force.
    if (!text)
        return true;
    const auto boost = quorin::tuning::parseNumber(*text);
    if (!boost || !(*boost >= 0 && *boost <= boostLimit))
        return false;
    db = *boost;
    return true;
}

// The settings the options give, or why they cannot be used (one line, naming the option).
std::variant<AutoEqSettings, std::string> autoEqSettings(const AutoEqOptions &options)
{
    using quorin::tuning::parseNumber;
    // Starts with the defaults of its members; each block below overwrites just the fields of an
    // option that was given. The first refusal returns at once, so with several bad options the
    // user hears of one at a time.
    AutoEqSettings settings;
    auto &limits = settings.limits;
    if (options.measurements.empty())
        return std::string("--measurement is missing: at least one measurement file is needed");
    // A target file and a house curve are two sources for the same target. Accepting both would
    // silently ignore the shelf or tilt, because presetAutoEq does not look at the house curve
    // when a target file is given.
    if (options.target && (options.bassShelf || options.tilt))
        return std::string("--target cannot be combined with --bass-shelf or --tilt");
    // Each part of the house curve is checked with the other part at its default, so that a
    // refusal names the option it comes from.
    if (options.bassShelf) {
        quorin::tuning::HouseCurve curve;
        if (!parseWithCorner(*options.bassShelf, curve.bassShelfDb, curve.bassCornerHz))
            return std::string("--bass-shelf must be DB or DB@HZ, e.g. 6@100");
        if (const auto why = quorin::tuning::checkHouseCurve(curve))
            return "--bass-shelf: " + *why;
        // Only the shelf's two fields are taken over from the trial curve. Copying it whole, here
        // or in the tilt block, would reset the other option's part to its default.
        settings.houseCurve.bassShelfDb = curve.bassShelfDb;
        settings.houseCurve.bassCornerHz = curve.bassCornerHz;
    }
    if (options.tilt) {
        quorin::tuning::HouseCurve curve;
        if (!parseWithCorner(*options.tilt, curve.tiltDbPerOctave, curve.tiltCornerHz))
            return std::string("--tilt must be DB_PER_OCT or DB_PER_OCT@HZ, e.g. -1@1000");
        if (const auto why = quorin::tuning::checkHouseCurve(curve))
            return "--tilt: " + *why;
        settings.houseCurve.tiltDbPerOctave = curve.tiltDbPerOctave;
        settings.houseCurve.tiltCornerHz = curve.tiltCornerHz;
    }
    if (options.range) {
        const auto span = parseAudioRange(*options.range);
        if (!span)
            return audioRangeRule();
        // Assigns low and high together from the pair; parseAudioRange has already made sure that
        // the first is the smaller.
        std::tie(limits.lowHz, limits.highHz) = *span;
    }
    if (!parseBoost(options.maxBoost, limits.maxBoostDb))
        return "--max-boost must be a number of dB from 0 to " + shown(boostLimit);
    if (!parseBoost(options.maxTotalBoost, limits.maxTotalBoostDb))
        return "--max-total-boost must be a number of dB from 0 to " + shown(boostLimit);
    if (options.q) {
        const auto span = parseSpan(*options.q);
        constexpr auto q = quorin::ranges::qValue;
        // Unlike --range, equal ends are accepted here: "2-2" passes this test if 2 lies within
        // the Q limits, and leaves a single Q to choose from.
        if (!span ||
            !(span->first >= q.minimum && span->first <= span->second && span->second <= q.maximum))
            return "--q must be LO-HI with " + shown(q.minimum) +
                   " <= LO <= HI <= " + shown(q.maximum);
        std::tie(limits.minQ, limits.maxQ) = *span;
    }
    if (options.bands) {
        const auto count = parseNumber(*options.bands);
        // The bounds are tested before the cast below, since converting a NaN or a number too
        // large for an int is undefined. The floor test refuses fractions: 2.5 differs from its
        // floor, 2.
        if (!count || !(*count >= 1 && *count <= quorin::bandCount) || *count != std::floor(*count))
            return "--bands must be a whole number from 1 to " + std::to_string(quorin::bandCount);
        limits.bands = static_cast<int>(*count);
    }
    if (options.from) {
        if (*options.from != "current" && *options.from != "flat")
            return std::string("--from must be current or flat");
        // Assigned only when --from is given, so without the option the default in Limits decides
        // where the fit starts.
        limits.fromCurrent = *options.from == "current";
    }
    if (options.smoothing) {
        const auto smoothing = quorin::tuning::parseSmoothing(*options.smoothing);
        if (!smoothing)
            return std::string("--smoothing must be none, 1/12, 1/6 or 1/3");
        settings.smoothing = *smoothing;
    }
    return settings;
}

// What a measurement or target file holds, or nothing after saying on `err` why not.
template<typename Parsed>
std::optional<Parsed> orReport(std::variant<Parsed, std::string> read, std::ostream &err)
{
    // The string alternative carries the reason for a failure. `Parsed` itself therefore cannot be
    // std::string: the variant would hold the same type twice and std::get by type would not
    // compile.
    if (const auto *why = std::get_if<std::string>(&read)) {
        err << "norvane-cli: " << *why << '\n';
        return std::nullopt;
    }
    return std::get<Parsed>(std::move(read));
}

// The output a text names: a whole number from 0 to 11.
std::optional<int> parseOutput(std::string_view text)
{
    const auto number = quorin::tuning::parseNumber(text);
    // A NaN is unequal to its own floor and drops out at the first test; an infinity equals its
    // floor but fails the bounds. What reaches the cast is thus a whole number that can index the
    // channel arrays.
    if (!number || *number != std::floor(*number) ||
        !(*number >= 0 && *number < quorin::channelCount))
        return std::nullopt;
    return static_cast<int>(*number);
}

// Outputs that play together, and their speakers' measurement files.
struct Group {
    // Holds no duplicates and is never empty once readGroup has returned it; callers rely on this
    // when they take front().
    std::vector<int> channels;
    // Pairs of output and file, in the order of the command line and not that of `channels`. An
    // output appears at most once, and one without a measurement does not appear.
    std::vector<std::pair<int, std::filesystem::path>> speakers;
};

// The group of --outputs ("0,6": outputs 0..11, each once) and --measurement ("C=A.txt" for
// outputs of the list, one each), or nothing after saying on `err` why not.
std::optional<Group> readGroup(const std::optional<std::string> &outputs,
                               const std::vector<std::string> &measurements, std::ostream &err)
{
    Group group;
    // Keeps the text alive for the views cut from it below; value_or returns a temporary, and a
    // view of that would dangle.
    const std::string listed = outputs.value_or("");
    std::string_view list = listed;
    while (!list.empty()) {
        // Takes one item per round: for "0,6" the first round finds the comma at 1, stores 0 and
        // leaves "6"; the second finds no comma, stores 6 and leaves an empty view, which ends the
        // loop.
        const auto comma = list.find(',');
        const auto channel = parseOutput(list.substr(0, comma));
        if (!channel || std::find(group.channels.begin(), group.channels.end(), *channel) !=
                            group.channels.end()) {
            // Emptying the list sends a bad or repeated output down the same path as a missing
            // option, so a single message below serves all these cases. Outputs already collected
            // must not survive.
            group.channels.clear();
            break;
        }
        group.channels.push_back(*channel);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    if (group.channels.empty()) {
        err << "norvane-cli: --outputs must list outputs from 0 to 11, each once, e.g. 0,6\n";
        return std::nullopt;
    }
    for (const auto &text : measurements) {
        const auto equals = text.find('=');
        // A text without '=' gets no channel, which makes `inList` false further down.
        const auto channel = equals == std::string::npos
                                 ? std::nullopt
                                 : parseOutput(std::string_view(text).substr(0, equals));
        const auto &channels = group.channels;
        const bool inList =
            channel && std::find(channels.begin(), channels.end(), *channel) != channels.end();
        // Runs even when there is no channel, hence the test inside the lambda before *channel is
        // read.
        const bool again = std::any_of(
            group.speakers.begin(), group.speakers.end(),
            [&channel](const auto &speaker) { return channel && speaker.first == *channel; });
        // The order matters: `inList` is true only if an '=' was found, so `equals + 1` is never
        // computed from npos. The last test refuses an empty file name, as in "0=".
        if (!inList || again || equals + 1 >= text.size()) {
            err << "norvane-cli: --measurement must be C=FILE for an output of --outputs, one "
                   "each\n";
            return std::nullopt;
        }
        // Everything after the first '=' is the path, so "0=a=b.txt" names the file "a=b.txt" for
        // output 0.
        group.speakers.emplace_back(*channel, std::filesystem::path(text.substr(equals + 1)));
    }
    return group;
}

// Each output of the group as the working mode of `store` plays it, times its speaker's
// measured response (at the level measured) where it has one, in the order of the group; or
// nothing after saying on `err` why not. A measurement without phase gets the minimum phase
// of its magnitude, which is said on `err`.
std::optional<std::vector<quorin::acoustic::Response>>
groupResponses(const quorin::DataCenter &store, const Group &group, std::ostream &err)
{
    namespace acoustic = quorin::acoustic;
    // Measurements are brought onto this one grid, the one presetResponse prints against, so
    // values with the same index belong to the same frequency and can be multiplied.
    const auto &grid = quorin::autoeq::gridFrequencies();
    std::vector<acoustic::Response> responses;
    for (const int channel : group.channels) {
        auto response = acoustic::outputResponse(store, channel);
        // At most one entry matches, because readGroup refuses a second measurement for an output.
        // With no match the output's electrical response stands alone.
        for (const auto &[speaker, path] : group.speakers) {
            if (speaker != channel)
                continue;
            const auto measurement = orReport(quorin::files::readMeasurementFile(path), err);
            if (!measurement)
                return std::nullopt;
            const auto measured = acoustic::measuredResponse(*measurement, grid);
            if (measured.phaseEstimated) {
                err << "norvane-cli: " << path.string()
                    << ": no phase column; its phase is estimated from its magnitude\n";
            }
            // A complex product multiplies the magnitudes and adds the phases, which is how the
            // output's processing and the speaker act one after the other.
            response = acoustic::product(response, measured.values);
        }
        responses.push_back(std::move(response));
    }
    return responses;
}

} // namespace

// Fits one output's equalizer and reports the error before and after. Options are checked before
// the first file is read, and a failed save returns before the results are printed, so the printed
// lines never describe bands that were meant for FILE but did not reach it.
int presetAutoEq(const std::filesystem::path &file, std::optional<long> mode,
                 std::optional<long> output, const AutoEqOptions &options, std::ostream &out,
                 std::ostream &err)
{
    namespace autoeq = quorin::autoeq;
    namespace tuning = quorin::tuning;
    const auto checked = autoEqSettings(options);
    if (const auto *why = std::get_if<std::string>(&checked)) {
        err << "norvane-cli: " << *why << '\n';
        return exitUsage;
    }
    const auto &settings = std::get<AutoEqSettings>(checked);
    // `*mode` and `*output` are read further down without a test of their own, so a missing one
    // has to be refused by this point.
    auto preset = readPresetMode(file, mode, output, err);
    if (!preset)
        return exitUsage;

    const auto &grid = autoeq::gridFrequencies();
    std::vector<tuning::Measurement> measurements;
    for (const auto &path : options.measurements) {
        auto measurement = orReport(quorin::files::readMeasurementFile(path), err);
        if (!measurement)
            return exitUsage;
        measurements.push_back(std::move(*measurement));
    }
    // Filled from exactly one source, either the target file or the house curve, and in both cases
    // with values on `grid`, like the averaged measurement it is compared with.
    std::vector<double> target;
    if (options.target) {
        const auto curve = orReport(quorin::files::readTargetFile(*options.target), err);
        if (!curve)
            return exitUsage;
        target = tuning::targetOnGrid(*curve, grid);
    } else {
        target = tuning::houseCurveOnGrid(settings.houseCurve, grid);
    }

    auto &store = preset->store;
    // Has to come before requestFor, which is handed the store. It also stays set in the store
    // that is saved below.
    store.eqTotal = bandTotalForAllowances(store.eqValidNumbers);
    const int channel = static_cast<int>(*output);
    // The measurements become one smoothed curve, of which only the level is passed on. `target`
    // is moved into the request and must not be used afterwards.
    const auto request = autoeq::requestFor(
        store, channel, tuning::averageOnGrid(measurements, grid, settings.smoothing).level,
        std::move(target), settings.limits);
    const auto fitted = autoeq::fit(request);
    if (const auto *problem = std::get_if<autoeq::Problem>(&fitted)) {
        err << "norvane-cli: auto-eq: " << problem->detail << '\n';
        return exitUsage;
    }
    const auto &result = std::get<autoeq::Result>(fitted);
    // A fit that is no better than the present bands leaves the file untouched, even without
    // --dry-run.
    if (result.improves && !options.dryRun) {
        // The order is fixed: the bands enter the working mode, saveModeTo puts that mode into the
        // stored one, and savePreset writes the file. Saving first would write the old bands.
        store.activeMode.equalizers[static_cast<std::size_t>(channel)] = result.bands;
        store.saveModeTo(static_cast<int>(*mode));
        if (!savePreset(file, store, err))
            return exitUsage;
    }
    char line[128];
    std::snprintf(line, sizeof line, "rms before %.3f dB, after %.3f dB over %g-%g Hz\n",
                  result.rmsBefore, result.rmsAfter, result.lowHz, result.highHz);
    out << line;
    if (!result.improves) {
        out << "no change: no fit comes closer to the target than the bands now\n";
        return exitSuccess;
    }
    // Lists just the bands the fit was free to set. Those with no gain are left out, so fewer
    // lines than free bands may appear.
    for (const int band : request.freeBands) {
        const auto &set = result.bands[static_cast<std::size_t>(band)];
        if (set.gain == 0)
            continue;
        // Bands are counted from 0 inside and from 1 in print. Gain is held in hundredths of a dB
        // and Q in tenths: a gain of 350 and a qValue of 14 print as "3.50 dB, Q 1.4".
        std::snprintf(line, sizeof line, "band %d: %lld Hz, %.2f dB, Q %.1f\n", band + 1,
                      static_cast<long long>(set.frequency), set.gain / 100.0, set.qValue / 10.0);
        out << line;
    }
    return exitSuccess;
}

// Prints the sum as rows of frequency, gain and phase. It works on the loaded store without ever
// saving it, so FILE is only read.
int presetResponse(const std::filesystem::path &file, std::optional<long> mode,
                   const std::optional<std::string> &outputs,
                   const std::vector<std::string> &measurements, std::ostream &out,
                   std::ostream &err)
{
    namespace acoustic = quorin::acoustic;
    const auto group = readGroup(outputs, measurements, err);
    if (!group)
        return exitUsage;
    // The first output stands in for the whole group here; parseOutput has already held each of
    // them to the valid channel numbers.
    auto preset = readPresetMode(file, mode, group->channels.front(), err);
    if (!preset)
        return exitUsage;
    const auto responses = groupResponses(preset->store, *group, err);
    if (!responses)
        return exitUsage;
    const auto &grid = quorin::autoeq::gridFrequencies();
    const auto total = acoustic::sum(*responses);
    char line[96];
    for (std::size_t i = 0; i < grid.size(); ++i) {
        // Turns the magnitude into dB: a magnitude of 2 gives about 6.02. A sum of exactly zero
        // gives minus infinity, which is not a NaN and so goes through the ordinary branch below.
        const double gain = 20 * std::log10(std::abs(total[i]));
        if (std::isnan(gain)) {
            // The text is fixed because printf may write a NaN with a sign, "-nan", and because
            // gain and phase should both read "nan" on such a row.
            std::snprintf(line, sizeof line, "%.12g,nan,nan\n", grid[i]);
        } else {
            // std::arg gives radians between -pi and pi, so the phase column is wrapped to -180 to
            // 180 degrees and may jump between neighbouring rows.
            std::snprintf(line, sizeof line, "%.12g,%.12g,%.12g\n", grid[i], gain,
                          std::arg(total[i]) * 180 / std::numbers::pi);
        }
        out << line;
    }
    return exitSuccess;
}

// Finds the delays and polarities that lose least in the sum of the listed outputs. The request
// keeps the values from before the search, which the writing step compares with and the report
// prints.
int presetAlign(const std::filesystem::path &file, std::optional<long> mode,
                const AlignOptions &options, std::ostream &out, std::ostream &err)
{
    namespace acoustic = quorin::acoustic;
    const auto group = readGroup(options.outputs, options.measurements, err);
    if (!group)
        return exitUsage;
    if (group->channels.size() < 2) {
        err << "norvane-cli: --outputs must list at least two outputs to align, e.g. 0,6\n";
        return exitUsage;
    }
    // Stays empty when --range is not given, since the default depends on the crossovers in the
    // store, which is not loaded yet. A bad range is still refused before that load.
    std::optional<std::pair<double, double>> range;
    if (options.range) {
        range = parseAudioRange(*options.range);
        if (!range) {
            err << "norvane-cli: " << audioRangeRule() << '\n';
            return exitUsage;
        }
    }
    auto preset = readPresetMode(file, mode, group->channels.front(), err);
    if (!preset)
        return exitUsage;
    auto responses = groupResponses(preset->store, *group, err);
    if (!responses)
        return exitUsage;

    // A reference into the store, not a copy: what is assigned through it below is what saveModeTo
    // and savePreset then write.
    auto &working = preset->store.activeMode;
    acoustic::AlignmentRequest request;
    request.responses = std::move(*responses);
    // Delays and polarities are added in the order of the group, as the responses were, so index k
    // means the same output in all of them and in the result.
    for (const int channel : group->channels) {
        const auto c = static_cast<std::size_t>(channel);
        request.delays.push_back(working.delays[c]);
        request.inverted.push_back(working.phases[c] != 0);
    }
    // The crossover region is worked out only if the user gave no range.
    std::tie(request.lowHz, request.highHz) =
        range ? *range : acoustic::crossoverRegion(preset->store, group->channels);
    char line[128];
    // Aligned over part of the range only, the group's sum would be judged where some of its
    // speakers were never measured.
    if (const auto covered = acoustic::coverage(request); !covered || !covered->whole) {
        // `line` is used for both ranges of the message. The first text must go to `err` before
        // the second overwrites it.
        std::snprintf(line, sizeof line, "%g-%g Hz", request.lowHz, request.highHz);
        err << "norvane-cli: align: the measurements do not cover " << line;
        // Without any covered range there are no limits to name, and the part in brackets is left
        // out.
        if (covered) {
            std::snprintf(line, sizeof line, " (only %.0f-%.0f Hz)", covered->lowHz,
                          covered->highHz);
            err << line;
        }
        err << '\n';
        return exitUsage;
    }
    const auto aligned = acoustic::align(request);

    if (!options.dryRun) {
        for (std::size_t k = 0; k < group->channels.size(); ++k) {
            const auto c = static_cast<std::size_t>(group->channels[k]);
            working.delays[c] = aligned.delays[k];
            // The stored phase is touched only when the polarity changes. Any nonzero value counts
            // as inverted, so rewriting it each time could turn another nonzero value into 1
            // without need.
            if (aligned.inverted[k] != request.inverted[k])
                working.phases[c] = aligned.inverted[k] ? 1 : 0;
        }
        preset->store.saveModeTo(static_cast<int>(*mode));
        if (!savePreset(file, preset->store, err))
            return exitUsage;
    }
    // A loss below zero is rounding: a sum never exceeds its magnitudes.
    const auto loss = [](double db) { return db < 0 ? 0.0 : db; };
    std::snprintf(line, sizeof line, "range %g-%g Hz\nsum loss before %.2f dB, after %.2f dB\n",
                  request.lowHz, request.highHz, loss(aligned.lossBefore), loss(aligned.lossAfter));
    out << line;
    // Delays are held as counts of this step; multiplying by it gives the milliseconds shown.
    constexpr double delayStep = quorin::ranges::delay.step; // ms
    const auto polarity = [](bool inverted) { return inverted ? "inverted" : "normal"; };
    for (std::size_t k = 0; k < group->channels.size(); ++k) {
        // The old values come from the request, because by now `working` may already hold the new
        // ones. A dry run therefore prints the same lines as a real one.
        std::snprintf(line, sizeof line, "output %d: delay %.2f ms -> %.2f ms, polarity %s -> %s\n",
                      group->channels[k], static_cast<double>(request.delays[k]) * delayStep,
                      static_cast<double>(aligned.delays[k]) * delayStep,
                      polarity(request.inverted[k]), polarity(aligned.inverted[k]));
        out << line;
    }
    return exitSuccess;
}

} // namespace norvane_cli
