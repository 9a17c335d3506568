#pragma once

#include "quorin/core/files/measurement.h"
#include "quorin/core/files/target_curve.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The file formats in which measured responses and target curves come, in one registry: the
// command line, the file dialogs and the tuning panels find a file's reader here, so that a new
// format is one more entry in file_formats.cpp.
namespace quorin::files {

// What a file is read for.
enum class FileRole { measurement, target };

using MeasurementRead = std::variant<tuning::Measurement, tuning::MeasurementProblem>;
using TargetRead = std::variant<tuning::TargetCurve, tuning::MeasurementProblem>;

struct FileFormat {
    // A short name for scripts and logs: "text".
    std::string_view id;
    // The name users read, a Chinese source text for translated() in the context
    // fileFormatContext: "文本文件".
    const char *name = nullptr;
    // Lower case, without the dot.
    std::vector<std::string_view> extensions;
    // Whether a file's content (as readTextFile gives it) looks like this format; used when
    // its extension names no format.
    bool (*recognizes)(std::string_view content) = nullptr;
    // The readers of the file's content; nullptr where the format carries no such value.
    MeasurementRead (*readMeasurement)(std::string_view content) = nullptr;
    TargetRead (*readTarget)(std::string_view content) = nullptr;

    bool serves(FileRole role) const;
};

// The translation context of the formats' names.
inline constexpr const char *fileFormatContext = "quorin::FileFormats";

// Every format, in the order the file dialogs list them.
const std::vector<FileFormat> &fileFormats();

// The format of the file at `path` read for `role`: the one its extension names (in any
// case), otherwise the first that recognizes `content`; nullptr when none does.
const FileFormat *formatFor(const std::filesystem::path &path, std::string_view content,
                            FileRole role);
// The format for `role` that `extension` ("csv", ".CSV") names; nullptr for none.
const FileFormat *formatForExtension(std::string_view extension, FileRole role);

// The formats for `role` as the command line's help names them: "text (txt, csv, frd)", ...
std::string formatList(FileRole role);

// One entry of a file dialog's filter: the format's name (untranslated, see FileFormat::name)
// and its patterns, "(*.txt *.csv *.frd)".
struct DialogFilter {
    const char *name = nullptr;
    std::string patterns;
};
std::vector<DialogFilter> dialogFilters(FileRole role);

// The measurement or target in the file at `path`, or the reason in English (starting with
// the path) why it cannot be used: unreadable, of no known format, or refused by its reader.
std::variant<tuning::Measurement, std::string>
readMeasurementFile(const std::filesystem::path &path);
std::variant<tuning::TargetCurve, std::string> readTargetFile(const std::filesystem::path &path);

} // namespace quorin::files
