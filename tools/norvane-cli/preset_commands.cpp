/*
 * Carries out preset commands that work on files alone, sending results to `out`, reasons for a
 * refusal to `err`, and returning an exit code. Dump and diff share one path: presetJson turns a
 * decoded preset into a Json tree, which dump prints and diff flattens into path and value pairs
 * to compare. The curve and parametric-EQ commands start from readPresetMode, which checks the
 * options and selects the mode they work on. An import changes that working mode, stores it back
 * into its slot and only then saves the file.
 */
#include "tools/norvane-cli/preset_commands.h"

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/config.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/data_center.h"
#include "tools/norvane-cli/exit_codes.h"
#include "tools/norvane-cli/preset_file.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace norvane_cli {
namespace {

// A JSON value whose object keys keep the order they were added in.
struct Json {
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;
    // There is no floating-point alternative: values stay in the store's integer units, so
    // printing them rounds nothing.
    std::variant<std::int64_t, bool, Array, Object> value;

    // The constructors are implicit so that one braced list can mix numbers, flags and groups. A
    // plain int would be ambiguous, as it converts equally well to std::int64_t and to bool; that
    // is why presetJson spells out std::int64_t for the version.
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

    // Recurses through arrays and objects without writing spaces or line breaks, so a preset of
    // any depth stays on one line: an array of 1 and true prints as [1,true].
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
                // Keys are written as they stand, without escaping, so a new key must hold no
                // quote, backslash or control character.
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
        // Containers only lengthen the path and recurse; an empty array or object therefore adds
        // no leaf.
        if (const auto *array = std::get_if<Array>(&value)) {
            for (std::size_t i = 0; i < array->size(); ++i)
                (*array)[i].flatten(path + "[" + std::to_string(i) + "]", leaves);
        } else if (const auto *object = std::get_if<Object>(&value)) {
            // At the root the path is empty and the key gets no dot: "modes" first, then
            // "modes[0]", then "modes[0].delays".
            for (const auto &[key, entry] : *object)
                entry.flatten(path.empty() ? key : path + "." + key, leaves);
        } else {
            // Only numbers and flags get here. Their text comes from print, so a diff spells a
            // value just as a dump does.
            std::ostringstream text;
            print(text);
            leaves.emplace_back(path, text.str());
        }
    }
};

// The cast selects the number constructor whatever the element type is: a range of bool would come
// out as 1 and 0, not as true and false.
template<typename Range>
Json numbers(const Range &range)
{
    Json::Array array;
    for (const auto value : range)
        array.emplace_back(static_cast<std::int64_t>(value));
    return array;
}

// The phases belong to the inputs and not to the table of cells, so both are passed in and joined
// under one key of the preset.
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

// The order of the keys here is the order of the dump and of the lines of a diff. Equalizers are
// nested by output and then by band, so "equalizers[2][4].gain" is the gain at band index 4 of
// output 2.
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

// Reads bytes 5 to 11 of the file directly, so `preset.bytes` must hold at least 12 bytes; dump
// and diff pass only presets that readPreset returned.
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
    // The version and the allowances come from the raw bytes, the rest from the decoded store. The
    // six bytes 6 to 11 are widened to integers first, so a byte 0x1F prints as 31.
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

} // namespace

// The defaults are whatever a newly constructed DataCenter holds; the mask is the one value set
// here, and it has to be set before the store is saved.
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

// Printing starts only once the whole file has been read and decoded, so a refused file leaves
// `out` empty.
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
    // Both files are read before either result is tested, so two bad files give two reasons in one
    // run.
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
        // Compares the printed text. A mask of 1 in `a` and 3 in `b` gives the line "modeMask 1
        // 3". The version and the allowances are leaves too, so files with equal parameters can
        // still differ.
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
    // Reading `*output` needs no further test: readPresetMode returns nothing when an option is
    // missing or out of range.
    response.initFilters(preset->store, static_cast<int>(*output));
    // A double in %.12g takes at most 19 characters, as in -1.23456789012e-308, so two of them
    // with comma, newline and terminator need 41.
    char line[64];
    for (const auto &[frequency, gain] : response.freqGainPairs) {
        std::snprintf(line, sizeof line, "%.12g,%.12g\n", frequency, gain);
        out << line;
    }
    return exitSuccess;
}

// Works in memory until savePreset, so any refusal before that leaves the preset file untouched.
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
    // Has to be set before planning, which receives the store: a largest allowance of 31 gives 31
    // bands, one of 32 gives 36.
    store.eqTotal = bandTotalForAllowances(store.eqValidNumbers);
    const int number = static_cast<int>(*mode);
    const int channel = static_cast<int>(*output);
    const auto parsed = quorin::tuning::parsePeqText(text);
    // Problems found while parsing are converted to the same variant that planning returns, so the
    // loop below reports both kinds.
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
    // The bands are replaced as a whole, but volume and crossover only when the plan holds one.
    // The planned volume is assigned, not added, so it must already be the final value.
    store.activeMode.equalizers[c] = plan.bands;
    if (plan.volume)
        store.activeMode.volumes[c] = *plan.volume;
    if (plan.crossOver)
        store.activeMode.crossOvers[c] = *plan.crossOver;
    // The edits so far are in the working mode; without this step the stored mode would be saved
    // without them.
    store.saveModeTo(number);
    if (!savePreset(file, store, err))
        return exitUsage;
    // Listed after the save, so `out` never tells of adjustments to a file that could not be
    // written.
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
    // Compares the files themselves, so "a" and "./a" or a link count as the same. `same` receives
    // only an error: with it the call returns false instead of throwing, and the export goes on
    // when the target does not exist yet.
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
    // The text is complete before the target is touched; the copy is there because the writer
    // takes bytes.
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
    // Each frame is built from its slice number and the whole store, so no mode is selected
    // beforehand.
    for (int slice = 0; slice < quorin::importSliceCount; ++slice)
        out << engine::toHex(quorin::ImportMessage(slice, preset->store).data()) << '\n';
    return exitSuccess;
}

} // namespace norvane_cli
