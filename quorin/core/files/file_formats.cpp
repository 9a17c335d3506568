/*
 * Finds the reader for a measurement or target-curve file and runs it, giving the caller either
 * the parsed value or a message that starts with the path. One static table of formats drives the
 * lookups, the help text and the dialog filters, which walk it in order and skip entries without a
 * reader for the wanted role. Reading loads the whole text, lets the extension and then the
 * content choose the format, and calls that format's reader through a function pointer.
 */
#include "quorin/core/files/file_formats.h"

#include "quorin/core/files/text_lines.h"
#include "quorin/core/store/translation.h"

#include <algorithm>

namespace quorin::files {
namespace {

// Text has no NUL bytes; binary formats nearly always do.
bool looksLikeText(std::string_view content)
{
    // Empty content passes too, so an empty file with an unknown extension still goes to the text
    // reader.
    return content.find('\0') == std::string_view::npos;
}

MeasurementRead readMeasurementText(std::string_view content)
{
    return tuning::parseMeasurement(content);
}

TargetRead readTargetText(std::string_view content)
{
    return tuning::parseTargetCurve(content);
}

std::string lowerExtension(std::string_view extension)
{
    // std::filesystem gives ".CSV" with its dot, while the table holds "csv"; one leading dot is
    // dropped so both spellings match.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::string lower(extension);
    // Only A-Z changes, independent of the locale; other bytes stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// The text of `path` read by the format it has for `role`, or why not.
template<typename Parsed, typename Read>
std::variant<Parsed, std::string> readWith(const std::filesystem::path &path, FileRole role,
                                           Read read)
{
    // The content is loaded before the format is chosen, because formatFor may have to look into
    // it.
    std::string content;
    if (const auto why = tuning::readTextFile(path, content))
        return path.string() + ": " + *why;
    const FileFormat *format = formatFor(path, content, role);
    if (format == nullptr)
        return path.string() + ": not a file of a known format (" + formatList(role) + ")";
    // The pointer is not null as long as `read` picks the reader belonging to `role`: formatFor
    // returns only formats that serve that role.
    auto parsed = read(*format)(content);
    if (const auto *problem = std::get_if<tuning::MeasurementProblem>(&parsed))
        return path.string() + ": " + problem->describe();
    return std::get<Parsed>(std::move(parsed));
}

} // namespace

bool FileFormat::serves(FileRole role) const
{
    // Any role but measurement is answered by readTarget, so a new role needs its own branch here.
    return role == FileRole::measurement ? readMeasurement != nullptr : readTarget != nullptr;
}

const std::vector<FileFormat> &fileFormats()
{
    // Built on the first call and constant afterwards, so pointers to entries handed out by the
    // lookups stay valid until the program ends.
    static const std::vector<FileFormat> formats{
        {.id = "text",
         .name = NORVANE_TRANSLATE_NOOP("quorin::FileFormats", "文本文件"),
         .extensions = {"txt", "csv", "frd"},
         .recognizes = looksLikeText,
         .readMeasurement = readMeasurementText,
         .readTarget = readTargetText},
    };
    return formats;
}

const FileFormat *formatForExtension(std::string_view extension, FileRole role)
{
    const std::string wanted = lowerExtension(extension);
    for (const auto &format : fileFormats()) {
        const auto &names = format.extensions;
        if (format.serves(role) && std::find(names.begin(), names.end(), wanted) != names.end())
            return &format;
    }
    return nullptr;
}

const FileFormat *formatFor(const std::filesystem::path &path, std::string_view content,
                            FileRole role)
{
    // The extension outranks the content: a ".csv" file holding NUL bytes still goes to the text
    // reader.
    if (const auto *format = formatForExtension(path.extension().string(), role))
        return format;
    for (const auto &format : fileFormats()) {
        // The first match wins, so a format with a stricter test must stand in the table before
        // one that accepts any text.
        if (format.serves(role) && format.recognizes != nullptr && format.recognizes(content))
            return &format;
    }
    return nullptr;
}

std::string formatList(FileRole role)
{
    std::string list;
    for (const auto &format : fileFormats()) {
        if (!format.serves(role))
            continue;
        list += (list.empty() ? "" : ", ") + std::string(format.id) + " (";
        for (std::size_t i = 0; i < format.extensions.size(); ++i)
            list += (i == 0 ? "" : ", ") + std::string(format.extensions[i]);
        list += ")";
    }
    return list;
}

std::vector<DialogFilter> dialogFilters(FileRole role)
{
    std::vector<DialogFilter> filters;
    for (const auto &format : fileFormats()) {
        if (!format.serves(role))
            continue;
        std::string patterns = "(";
        for (std::size_t i = 0; i < format.extensions.size(); ++i)
            patterns += (i == 0 ? "*." : " *.") + std::string(format.extensions[i]);
        filters.push_back({format.name, patterns + ")"});
    }
    return filters;
}

std::variant<tuning::Measurement, std::string>
readMeasurementFile(const std::filesystem::path &path)
{
    // The role and the member returned here must belong together, since readWith calls the pointer
    // without testing it.
    return readWith<tuning::Measurement>(path, FileRole::measurement, [](const FileFormat &format) {
        return format.readMeasurement;
    });
}

std::variant<tuning::TargetCurve, std::string> readTargetFile(const std::filesystem::path &path)
{
    return readWith<tuning::TargetCurve>(
        path, FileRole::target, [](const FileFormat &format) { return format.readTarget; });
}

} // namespace quorin::files
