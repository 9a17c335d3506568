#include "tools/norvane-cli/preset_commands.h"

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/config.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/data_center.h"
#include "tools/norvane-cli/exit_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace norvane_cli {
namespace {

// A JSON value whose object keys keep the order they were added in.
struct Json {
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;
    std::variant<std::int64_t, bool, Array, Object> value;

    Json(std::int64_t number)
        : value(number)
    {}
    Json(bool flag)
        : value(flag)
    {}
    Json(Array array)
        : value(std::move(array))
    {}
    Json(Object object)
        : value(std::move(object))
    {}

    void print(std::ostream &out) const
    {
        if (const auto *number = std::get_if<std::int64_t>(&value)) {
            out << *number;
        } else if (const auto *flag = std::get_if<bool>(&value)) {
            out << (*flag ? "true" : "false");
        } else if (const auto *array = std::get_if<Array>(&value)) {
            out << '[';
            for (std::size_t i = 0; i < array->size(); ++i) {
                if (i > 0)
                    out << ',';
                (*array)[i].print(out);
            }
            out << ']';
        } else {
            const auto &object = std::get<Object>(value);
            out << '{';
            for (std::size_t i = 0; i < object.size(); ++i) {
                if (i > 0)
                    out << ',';
                out << '"' << object[i].first << "\":";
                object[i].second.print(out);
            }
            out << '}';
        }
    }

    // Leaves as (path, printed value): "modes[0].volumes[3]" and the like.
    void flatten(const std::string &path,
                 std::vector<std::pair<std::string, std::string>> &leaves) const
    {
        if (const auto *array = std::get_if<Array>(&value)) {
            for (std::size_t i = 0; i < array->size(); ++i)
                (*array)[i].flatten(path + "[" + std::to_string(i) + "]", leaves);
        } else if (const auto *object = std::get_if<Object>(&value)) {
            for (const auto &[key, entry] : *object)
                entry.flatten(path.empty() ? key : path + "." + key, leaves);
        } else {
            std::ostringstream text;
            print(text);
            leaves.emplace_back(path, text.str());
        }
    }
};

template<typename Range>
Json numbers(const Range &range)
{
    Json::Array array;
    for (const auto value : range)
        array.emplace_back(static_cast<std::int64_t>(value));
    return array;
}

template<typename Table, typename Inputs>
Json mixGroup(const Table &values, const Inputs &inputs)
{
    Json::Array rows;
    for (const auto &row : values)
        rows.push_back(numbers(row));
    Json::Array phases;
    for (const auto &input : inputs)
        phases.emplace_back(input.phase);
    return Json::Object{{"values", std::move(rows)}, {"phases", std::move(phases)}};
}

Json modeJson(const quorin::ModeModel &mode)
{
    Json::Array crossOvers;
    for (const auto &crossOver : mode.crossOvers) {
        crossOvers.emplace_back(Json::Object{{"highFrequency", crossOver.highFrequency},
                                             {"highSlope", crossOver.highSlope},
                                             {"lowFrequency", crossOver.lowFrequency},
                                             {"lowSlope", crossOver.lowSlope}});
    }
    Json::Array equalizers;
    for (const auto &bands : mode.equalizers) {
        Json::Array output;
        for (const auto &band : bands) {
            output.emplace_back(Json::Object{{"active", band.active},
                                             {"gain", band.gain},
                                             {"frequency", band.frequency},
                                             {"qValue", band.qValue}});
        }
        equalizers.emplace_back(std::move(output));
    }
    return Json::Object{
        {"volumes", numbers(mode.volumes)},    {"delays", numbers(mode.delays)},
        {"phases", numbers(mode.phases)},      {"crossOvers", std::move(crossOvers)},
        {"equalizers", std::move(equalizers)}, {"bass", numbers(mode.bass)}};
}

struct Preset {
    quorin::DataCenter store;
    std::vector<std::uint8_t> bytes;
};

// Reads and checks a preset file; on failure reports it and returns nullopt.
std::optional<Preset> readPreset(const std::filesystem::path &file, std::ostream &err)
{
    Preset preset;
    auto result = quorin::Config::readFile(file, preset.bytes);
    if (result)
        result = quorin::Config::decode(preset.bytes, preset.store);
    if (!result) {
        err << "norvane-cli: " << file.string() << ": " << result.reason << '\n';
        return std::nullopt;
    }
    return preset;
}

Json presetJson(const Preset &preset)
{
    const auto &store = preset.store;
    Json::Array noises;
    for (const auto &gate : store.noises)
        noises.emplace_back(
            Json::Object{{"isOn", gate.isOn}, {"value", gate.value}, {"time", gate.time}});
    Json::Array modes;
    for (const auto &mode : store.modes)
        modes.push_back(modeJson(mode));
    return Json::Object{
        {"version", std::int64_t{preset.bytes[5]}},
        {"eqValidNumbers",
         numbers(std::vector<std::int64_t>(preset.bytes.begin() + 6, preset.bytes.begin() + 12))},
        {"modeMask", store.modeMask},
        {"source", store.source},
        {"masterVolume", store.masterVolume},
        {"combiners", numbers(store.combiners)},
        {"stereoMono", store.stereoMono},
        {"highMix", mixGroup(store.highMixValues, store.highMixInputs)},
        {"lowMix", mixGroup(store.lowMixValues, store.lowMixInputs)},
        {"digitMix", mixGroup(store.digitMixValues, store.digitMixInputs)},
        {"noises", std::move(noises)},
        {"noiseSlave", store.noiseSlave},
        {"modes", std::move(modes)}};
}

// A preset file does not say how many bands its amplifier has. One whose allowances all fit
// in 31 bands may come from a model that lacks five of the 36, so planning leaves those five
// out: what it plans is then valid on either model.
std::int64_t bandTotalForAllowances(const std::array<std::int64_t, quorin::pairCount> &allowances)
{
    for (const auto allowance : allowances) {
        if (allowance > 31)
            return 36;
    }
    return 31;
}

// The file with stored mode `mode` selected as the working mode, once --mode and --output
// are checked to name a mode and an output; otherwise says what is wrong.
std::optional<Preset> readPresetMode(const std::filesystem::path &file, std::optional<long> mode,
                                     std::optional<long> output, std::ostream &err)
{
    if (!mode || !quorin::isMode(*mode)) {
        err << "norvane-cli: --mode must be a mode from 0 to 5\n";
        return std::nullopt;
    }
    if (!output || !quorin::isChannel(*output)) {
        err << "norvane-cli: --output must be an output from 0 to 11\n";
        return std::nullopt;
    }
    auto preset = readPreset(file, err);
    if (preset)
        preset->store.selectMode(static_cast<int>(*mode));
    return preset;
}

// The option values of preset auto-eq, checked.
struct AutoEqSettings {
    quorin::autoeq::Limits limits;
    quorin::tuning::HouseCurve houseCurve;
    quorin::tuning::Smoothing smoothing = quorin::tuning::Smoothing::sixthOctave;
};

// "LO-HI": two numbers; nothing for any other text. The first may carry a sign.
std::optional<std::pair<double, double>> parseSpan(std::string_view text)
{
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
    const auto number = quorin::tuning::parseNumber(text.substr(0, at));
    std::optional<double> corner = cornerHz;
    if (at != std::string_view::npos)
        corner = quorin::tuning::parseNumber(text.substr(at + 1));
    if (!number || !corner)
        return false;
    value = *number;
    cornerHz = *corner;
    return true;
}

// "LO-HI" in Hz within 20 Hz - 20 kHz, LO below HI; nothing for any other text.
std::optional<std::pair<double, double>> parseAudioRange(std::string_view text)
{
    const auto span = parseSpan(text);
    if (!span || !(span->first >= 20 && span->first < span->second && span->second <= 20000))
        return std::nullopt;
    return span;
}

constexpr const char *audioRangeRule = "--range must be LO-HI in Hz with 20 <= LO < HI <= 20000";

// An option's dB of boost from 0 to 10 into `db`, which keeps its value when the option is not
// given; false for any other text.
bool parseBoost(const std::optional<std::string> &text, double &db)
{
    if (!text)
        return true;
    const auto boost = quorin::tuning::parseNumber(*text);
    if (!boost || !(*boost >= 0 && *boost <= 10))
        return false;
    db = *boost;
    return true;
}

// The settings the options give, or why they cannot be used (one line, naming the option).
std::variant<AutoEqSettings, std::string> autoEqSettings(const AutoEqOptions &options)
{
    using quorin::tuning::parseNumber;
    AutoEqSettings settings;
    auto &limits = settings.limits;
    if (options.measurements.empty())
        return std::string("--measurement is missing: at least one measurement file is needed");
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
            return std::string(audioRangeRule);
        std::tie(limits.lowHz, limits.highHz) = *span;
    }
    if (!parseBoost(options.maxBoost, limits.maxBoostDb))
        return std::string("--max-boost must be a number of dB from 0 to 10");
    if (!parseBoost(options.maxTotalBoost, limits.maxTotalBoostDb))
        return std::string("--max-total-boost must be a number of dB from 0 to 10");
    if (options.q) {
        const auto span = parseSpan(*options.q);
        if (!span || !(span->first >= 0.1 && span->first <= span->second && span->second <= 10))
            return std::string("--q must be LO-HI with 0.1 <= LO <= HI <= 10");
        std::tie(limits.minQ, limits.maxQ) = *span;
    }
    if (options.bands) {
        const auto count = parseNumber(*options.bands);
        if (!count || !(*count >= 1 && *count <= quorin::bandCount) || *count != std::floor(*count))
            return "--bands must be a whole number from 1 to " + std::to_string(quorin::bandCount);
        limits.bands = static_cast<int>(*count);
    }
    if (options.from) {
        if (*options.from != "current" && *options.from != "flat")
            return std::string("--from must be current or flat");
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

// The rows of a measurement or target file, or nothing after saying on `err` why not.
template<typename Parsed, typename Parse>
std::optional<Parsed> readRows(const std::filesystem::path &path, Parse parse, std::ostream &err)
{
    std::string text;
    if (const auto why = quorin::tuning::readTextFile(path, text)) {
        err << "norvane-cli: " << path.string() << ": " << *why << '\n';
        return std::nullopt;
    }
    auto parsed = parse(text);
    if (const auto *problem = std::get_if<quorin::tuning::MeasurementProblem>(&parsed)) {
        err << "norvane-cli: " << path.string() << ": " << problem->describe() << '\n';
        return std::nullopt;
    }
    return std::get<Parsed>(std::move(parsed));
}

// The output a text names: a whole number from 0 to 11.
std::optional<int> parseOutput(std::string_view text)
{
    const auto number = quorin::tuning::parseNumber(text);
    if (!number || *number != std::floor(*number) ||
        !(*number >= 0 && *number < quorin::channelCount))
        return std::nullopt;
    return static_cast<int>(*number);
}

// Outputs that play together, and their speakers' measurement files.
struct Group {
    std::vector<int> channels;
    std::vector<std::pair<int, std::filesystem::path>> speakers;
};

// The group of --outputs ("0,6": outputs 0..11, each once) and --measurement ("C=A.txt" for
// outputs of the list, one each), or nothing after saying on `err` why not.
std::optional<Group> readGroup(const std::optional<std::string> &outputs,
                               const std::vector<std::string> &measurements, std::ostream &err)
{
    Group group;
    const std::string listed = outputs.value_or("");
    std::string_view list = listed;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto channel = parseOutput(list.substr(0, comma));
        if (!channel || std::find(group.channels.begin(), group.channels.end(), *channel) !=
                            group.channels.end()) {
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
        const auto channel = equals == std::string::npos
                                 ? std::nullopt
                                 : parseOutput(std::string_view(text).substr(0, equals));
        const auto &channels = group.channels;
        const bool inList =
            channel && std::find(channels.begin(), channels.end(), *channel) != channels.end();
        const bool again = std::any_of(
            group.speakers.begin(), group.speakers.end(),
            [&channel](const auto &speaker) { return channel && speaker.first == *channel; });
        if (!inList || again || equals + 1 >= text.size()) {
            err << "norvane-cli: --measurement must be C=FILE for an output of --outputs, one "
                   "each\n";
            return std::nullopt;
        }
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
    const auto &grid = quorin::autoeq::gridFrequencies();
    std::vector<acoustic::Response> responses;
    for (const int channel : group.channels) {
        auto response = acoustic::outputResponse(store, channel);
        for (const auto &[speaker, path] : group.speakers) {
            if (speaker != channel)
                continue;
            const auto measurement = readRows<quorin::tuning::Measurement>(
                path, [](std::string_view text) { return quorin::tuning::parseMeasurement(text); },
                err);
            if (!measurement)
                return std::nullopt;
            const auto measured = acoustic::measuredResponse(*measurement, grid);
            if (measured.phaseEstimated) {
                err << "norvane-cli: " << path.string()
                    << ": no phase column; its phase is estimated from its magnitude\n";
            }
            response = acoustic::product(response, measured.values);
        }
        responses.push_back(std::move(response));
    }
    return responses;
}

} // namespace

int presetNew(const std::filesystem::path &file, std::ostream &err)
{
    quorin::DataCenter store;
    store.modeMask = 1;
    const auto result = quorin::Config::save(file, store);
    if (!result) {
        err << "norvane-cli: " << file.string() << ": " << result.reason << '\n';
        return exitUsage;
    }
    return exitSuccess;
}

int presetDump(const std::filesystem::path &file, std::ostream &out, std::ostream &err)
{
    const auto preset = readPreset(file, err);
    if (!preset)
        return exitUsage;
    presetJson(*preset).print(out);
    out << '\n';
    return exitSuccess;
}

int presetDiff(const std::filesystem::path &a, const std::filesystem::path &b, std::ostream &out,
               std::ostream &err)
{
    const auto first = readPreset(a, err);
    const auto second = readPreset(b, err);
    if (!first || !second)
        return exitUsage;
    std::vector<std::pair<std::string, std::string>> left;
    std::vector<std::pair<std::string, std::string>> right;
    presetJson(*first).flatten("", left);
    presetJson(*second).flatten("", right);
    bool differ = false;
    // Both files have the same shape, so their leaves pair up one to one.
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        if (left[i].second != right[i].second) {
            out << left[i].first << ' ' << left[i].second << ' ' << right[i].second << '\n';
            differ = true;
        }
    }
    return differ ? exitDiffers : exitSuccess;
}

int presetCurve(const std::filesystem::path &file, std::optional<long> mode,
                std::optional<long> output, std::ostream &out, std::ostream &err)
{
    auto preset = readPresetMode(file, mode, output, err);
    if (!preset)
        return exitUsage;
    quorin::EqualizerResponse response;
    response.initFilters(preset->store, static_cast<int>(*output));
    char line[64];
    for (const auto &[frequency, gain] : response.freqGainPairs) {
        std::snprintf(line, sizeof line, "%.12g,%.12g\n", frequency, gain);
        out << line;
    }
    return exitSuccess;
}

int presetPeqImport(const std::filesystem::path &file, std::optional<long> mode,
                    std::optional<long> output, const std::filesystem::path &peq, std::ostream &out,
                    std::ostream &err)
{
    auto preset = readPresetMode(file, mode, output, err);
    if (!preset)
        return exitUsage;
    std::string text;
    if (const auto why = quorin::tuning::readTextFile(peq, text)) {
        err << "norvane-cli: " << peq.string() << ": " << *why << '\n';
        return exitUsage;
    }
    auto &store = preset->store;
    store.eqTotal = bandTotalForAllowances(store.eqValidNumbers);
    const int number = static_cast<int>(*mode);
    const int channel = static_cast<int>(*output);
    const auto parsed = quorin::tuning::parsePeqText(text);
    const auto planned = std::holds_alternative<quorin::tuning::PeqText>(parsed)
                             ? quorin::tuning::planPeqImport(
                                   std::get<quorin::tuning::PeqText>(parsed), store, channel)
                             : std::get<std::vector<quorin::tuning::PeqProblem>>(parsed);
    if (const auto *problems = std::get_if<std::vector<quorin::tuning::PeqProblem>>(&planned)) {
        for (const auto &problem : *problems)
            err << "norvane-cli: " << peq.string() << ": " << problem.describe() << '\n';
        return exitUsage;
    }
    const auto &plan = std::get<quorin::tuning::PeqImport>(planned);
    const auto c = static_cast<std::size_t>(channel);
    store.activeMode.equalizers[c] = plan.bands;
    if (plan.volume)
        store.activeMode.volumes[c] = *plan.volume;
    if (plan.crossOver)
        store.activeMode.crossOvers[c] = *plan.crossOver;
    store.saveModeTo(number);
    const auto saved = quorin::Config::save(file, store);
    if (!saved) {
        err << "norvane-cli: " << file.string() << ": " << saved.reason << '\n';
        return exitUsage;
    }
    for (const auto &clamp : plan.clamped)
        out << peq.string() << ": " << clamp.describe() << '\n';
    return exitSuccess;
}

int presetPeqExport(const std::filesystem::path &file, std::optional<long> mode,
                    std::optional<long> output, const std::optional<std::filesystem::path> &peq,
                    std::ostream &out, std::ostream &err)
{
    // Writing the text onto the preset would replace the preset.
    std::error_code same;
    if (peq && std::filesystem::equivalent(file, *peq, same)) {
        err << "norvane-cli: " << peq->string()
            << ": is the preset being exported; name another file\n";
        return exitUsage;
    }
    auto preset = readPresetMode(file, mode, output, err);
    if (!preset)
        return exitUsage;
    const std::string text = quorin::tuning::toPeqText(preset->store, static_cast<int>(*output));
    if (!peq) {
        out << text;
        return exitSuccess;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (const auto why = engine::writeFileAtomically(*peq, bytes)) {
        err << "norvane-cli: " << peq->string() << ": " << *why << '\n';
        return exitUsage;
    }
    return exitSuccess;
}

int presetSlices(const std::filesystem::path &file, std::ostream &out, std::ostream &err)
{
    const auto preset = readPreset(file, err);
    if (!preset)
        return exitUsage;
    for (int slice = 0; slice < quorin::importSliceCount; ++slice)
        out << engine::toHex(quorin::ImportMessage(slice, preset->store).data()) << '\n';
    return exitSuccess;
}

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
    auto preset = readPresetMode(file, mode, output, err);
    if (!preset)
        return exitUsage;

    const auto &grid = autoeq::gridFrequencies();
    std::vector<tuning::Measurement> measurements;
    for (const auto &path : options.measurements) {
        auto measurement = readRows<tuning::Measurement>(
            path, [](std::string_view text) { return tuning::parseMeasurement(text); }, err);
        if (!measurement)
            return exitUsage;
        measurements.push_back(std::move(*measurement));
    }
    std::vector<double> target;
    if (options.target) {
        const auto curve = readRows<tuning::TargetCurve>(
            *options.target, [](std::string_view text) { return tuning::parseTargetCurve(text); },
            err);
        if (!curve)
            return exitUsage;
        target = tuning::targetOnGrid(*curve, grid);
    } else {
        target = tuning::houseCurveOnGrid(settings.houseCurve, grid);
    }

    auto &store = preset->store;
    store.eqTotal = bandTotalForAllowances(store.eqValidNumbers);
    const int channel = static_cast<int>(*output);
    const auto request = autoeq::requestFor(
        store, channel, tuning::averageOnGrid(measurements, grid, settings.smoothing).level,
        std::move(target), settings.limits);
    const auto fitted = autoeq::fit(request);
    if (const auto *problem = std::get_if<autoeq::Problem>(&fitted)) {
        err << "norvane-cli: auto-eq: " << problem->detail << '\n';
        return exitUsage;
    }
    const auto &result = std::get<autoeq::Result>(fitted);
    if (!options.dryRun) {
        store.activeMode.equalizers[static_cast<std::size_t>(channel)] = result.bands;
        store.saveModeTo(static_cast<int>(*mode));
        const auto saved = quorin::Config::save(file, store);
        if (!saved) {
            err << "norvane-cli: " << file.string() << ": " << saved.reason << '\n';
            return exitUsage;
        }
    }
    char line[128];
    std::snprintf(line, sizeof line, "rms before %.3f dB, after %.3f dB over %g-%g Hz\n",
                  result.rmsBefore, result.rmsAfter, result.lowHz, result.highHz);
    out << line;
    for (const int band : request.freeBands) {
        const auto &set = result.bands[static_cast<std::size_t>(band)];
        if (set.gain == 0)
            continue;
        std::snprintf(line, sizeof line, "band %d: %lld Hz, %.2f dB, Q %.1f\n", band + 1,
                      static_cast<long long>(set.frequency), set.gain / 100.0, set.qValue / 10.0);
        out << line;
    }
    return exitSuccess;
}

int presetResponse(const std::filesystem::path &file, std::optional<long> mode,
                   const std::optional<std::string> &outputs,
                   const std::vector<std::string> &measurements, std::ostream &out,
                   std::ostream &err)
{
    namespace acoustic = quorin::acoustic;
    const auto group = readGroup(outputs, measurements, err);
    if (!group)
        return exitUsage;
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
        const double gain = 20 * std::log10(std::abs(total[i]));
        if (std::isnan(gain)) {
            std::snprintf(line, sizeof line, "%.12g,nan,nan\n", grid[i]);
        } else {
            std::snprintf(line, sizeof line, "%.12g,%.12g,%.12g\n", grid[i], gain,
                          std::arg(total[i]) * 180 / std::numbers::pi);
        }
        out << line;
    }
    return exitSuccess;
}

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
    std::optional<std::pair<double, double>> range;
    if (options.range) {
        range = parseAudioRange(*options.range);
        if (!range) {
            err << "norvane-cli: " << audioRangeRule << '\n';
            return exitUsage;
        }
    }
    auto preset = readPresetMode(file, mode, group->channels.front(), err);
    if (!preset)
        return exitUsage;
    auto responses = groupResponses(preset->store, *group, err);
    if (!responses)
        return exitUsage;

    auto &working = preset->store.activeMode;
    acoustic::AlignmentRequest request;
    request.responses = std::move(*responses);
    for (const int channel : group->channels) {
        const auto c = static_cast<std::size_t>(channel);
        request.delays.push_back(working.delays[c]);
        request.inverted.push_back(working.phases[c] != 0);
    }
    std::tie(request.lowHz, request.highHz) =
        range ? *range : acoustic::crossoverRegion(preset->store, group->channels);
    // Where a measurement does not reach, nothing can be aligned.
    const auto &grid = quorin::autoeq::gridFrequencies();
    bool covered = false;
    for (std::size_t i = 0; i < grid.size() && !covered; ++i) {
        covered =
            grid[i] >= request.lowHz && grid[i] <= request.highHz &&
            std::all_of(request.responses.begin(), request.responses.end(),
                        [i](const auto &response) { return std::isfinite(std::abs(response[i])); });
    }
    char line[128];
    if (!covered) {
        std::snprintf(line, sizeof line, "%g-%g Hz", request.lowHz, request.highHz);
        err << "norvane-cli: align: the measurements do not cover " << line << '\n';
        return exitUsage;
    }
    const auto aligned = acoustic::align(request);

    if (!options.dryRun) {
        for (std::size_t k = 0; k < group->channels.size(); ++k) {
            const auto c = static_cast<std::size_t>(group->channels[k]);
            working.delays[c] = aligned.delays[k];
            if (aligned.inverted[k] != request.inverted[k])
                working.phases[c] = aligned.inverted[k] ? 1 : 0;
        }
        preset->store.saveModeTo(static_cast<int>(*mode));
        const auto saved = quorin::Config::save(file, preset->store);
        if (!saved) {
            err << "norvane-cli: " << file.string() << ": " << saved.reason << '\n';
            return exitUsage;
        }
    }
    // A loss below zero is rounding: a sum never exceeds its magnitudes.
    const auto loss = [](double db) { return db < 0 ? 0.0 : db; };
    std::snprintf(line, sizeof line, "range %g-%g Hz\nsum loss before %.2f dB, after %.2f dB\n",
                  request.lowHz, request.highHz, loss(aligned.lossBefore), loss(aligned.lossAfter));
    out << line;
    const auto polarity = [](bool inverted) { return inverted ? "inverted" : "normal"; };
    for (std::size_t k = 0; k < group->channels.size(); ++k) {
        std::snprintf(line, sizeof line, "output %d: delay %.2f ms -> %.2f ms, polarity %s -> %s\n",
                      group->channels[k], static_cast<double>(request.delays[k]) * 0.02,
                      static_cast<double>(aligned.delays[k]) * 0.02, polarity(request.inverted[k]),
                      polarity(aligned.inverted[k]));
        out << line;
    }
    return exitSuccess;
}

} // namespace norvane_cli
