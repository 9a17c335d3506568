#pragma once

#include "quorin/core/store/data_center.h"
#include "quorin/core/store/parameter_ranges.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorin {

// Size of a preset file (".tuner").
inline constexpr std::size_t presetFileSize = 14360;

// Outcome of a file operation; `reason` says what went wrong in words the
// caller can show. A preset file refused for a value the amplifier cannot
// take also names that value in `outOfRange`.
// What kept a preset file from being read or written, for the screens to
// say in their own words; `reason` has the details, for logs and the
// command line.
enum class FileProblem {
    none,
    cannotOpen,  // a folder, a pipe or a device, missing, unreadable
    notPreset,   // no "TUNER" header, too short, or not laid out as one
    newerFormat, // a preset file of another format version
    outOfRange,  // a value the amplifier cannot take (see `outOfRange`)
    cannotWrite, // the folder, the permissions or the disk refused it
};

struct FileResult {
    bool ok = false;
    std::string reason;
    std::optional<OutOfRange> outOfRange;
    FileProblem problem = FileProblem::none;

    explicit operator bool() const { return ok; }
    static FileResult success() { return {true, {}, {}, FileProblem::none}; }
    static FileResult failure(FileProblem problem, std::string reason)
    {
        return {false, std::move(reason), {}, problem};
    }
    // A value the amplifier cannot take, named in the reason and in `outOfRange`.
    static FileResult valueOutOfRange(OutOfRange problem)
    {
        auto refused =
            failure(FileProblem::outOfRange, "value out of range: " + problem.describe());
        refused.outOfRange = std::move(problem);
        return refused;
    }
};

// Preset files: all six stored modes and the global settings, 14360 bytes,
// magic "TUNER", version 5.
class Config {
public:
    // Writes the store to `path` atomically (engine::writeFileAtomically): a
    // failure never leaves a half-written preset behind; a link at `path`
    // stays a link to the replaced file, and the file keeps its permissions.
    static FileResult save(const std::filesystem::path &path);
    // The same for another store (what the user hears, offline work kept aside).
    static FileResult save(const std::filesystem::path &path, const DataCenter &store);
    // Reads `path` into the store. Nothing changes unless the whole file is
    // valid, every value within the amplifier's ranges (firstOutOfRange);
    // the mode that was active stays active with the file's values.
    static FileResult load(const std::filesystem::path &path);
    // The same into another store.
    static FileResult load(const std::filesystem::path &path, DataCenter &store);
    // Whether the file may be imported into the connected amplifier (its
    // band allowances must match); always true while offline.
    static bool isMatch(const std::filesystem::path &path);
    static bool isMatch(const std::filesystem::path &path, const DataCenter &store);
    // Whether the band allowances in the header of preset file contents are
    // the store's (false for contents without a valid header).
    static bool allowancesMatch(std::span<const std::uint8_t> bytes);
    static bool allowancesMatch(std::span<const std::uint8_t> bytes, const DataCenter &store);

    // Reads the first presetFileSize bytes of a regular file (anything
    // beyond is not part of a preset).
    static FileResult readFile(const std::filesystem::path &path, std::vector<std::uint8_t> &bytes);

    // The file contents for a store.
    static std::vector<std::uint8_t> encode(const DataCenter &store);
    // Decodes file contents into `store` (validated first, values included,
    // applied whole). A store that is not connected also takes the file's band
    // allowances, so that saving it again writes the header it was read with.
    static FileResult decode(std::span<const std::uint8_t> bytes, DataCenter &store);
};

} // namespace quorin
