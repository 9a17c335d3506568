#pragma once

#include "quorin/core/store/data_center.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

// What the preset commands share: reading a preset file and picking a mode and output of it.
namespace norvane_cli {

struct Preset {
    quorin::DataCenter store;
    std::vector<std::uint8_t> bytes;
};

// Reads and checks a preset file; on failure reports it and returns nullopt.
std::optional<Preset> readPreset(const std::filesystem::path &file, std::ostream &err);

// The file with stored mode `mode` selected as the working mode, once --mode and --output
// are checked to name a mode and an output; otherwise says what is wrong.
std::optional<Preset> readPresetMode(const std::filesystem::path &file, std::optional<long> mode,
                                     std::optional<long> output, std::ostream &err);

// A preset file does not say how many bands its amplifier has. One whose allowances all fit
// in 31 bands may come from a model that lacks five of the 36, so planning leaves those five
// out: what it plans is then valid on either model.
std::int64_t bandTotalForAllowances(const std::array<std::int64_t, quorin::pairCount> &allowances);

// Writes `store` to `file`; false after saying on `err` why it could not.
bool savePreset(const std::filesystem::path &file, const quorin::DataCenter &store,
                std::ostream &err);

} // namespace norvane_cli
