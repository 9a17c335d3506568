#include "tools/norvane-cli/preset_file.h"

#include "quorin/core/files/config.h"

#include <ostream>

namespace norvane_cli {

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

bool savePreset(const std::filesystem::path &file, const quorin::DataCenter &store,
                std::ostream &err)
{
    const auto saved = quorin::Config::save(file, store);
    if (!saved)
        err << "norvane-cli: " << file.string() << ": " << saved.reason << '\n';
    return static_cast<bool>(saved);
}

} // namespace norvane_cli
