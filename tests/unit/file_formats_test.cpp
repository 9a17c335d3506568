/*
 * Checks how a file's format is picked from its extension, content and role, how formats are named
 * in lists and dialogs, and what the two readers return. The table of cases passes paths and
 * contents as strings and creates no files. The last test writes real files to a temporary folder,
 * reads them back through the readers and then removes the folder.
 */
#include "quorin/core/files/file_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quorin::files {
namespace {

struct FormatCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char *path;
    std::string content;
    FileRole role;
    const char *format; // nullptr: no reader
};

class FormatOfAFile : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatOfAFile, ComesFromItsExtensionOrElseItsContent)
{
    const auto &param = GetParam();
    const FileFormat *format = formatFor(param.path, param.content, param.role);
    if (param.format == nullptr) {
        // The streamed message is evaluated only when the check fails, so a null format is not
        // dereferenced here.
        EXPECT_EQ(format, nullptr) << format->id;
    } else {
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->id, param.format);
    }
}

// The explicit length keeps the four NUL bytes; a plain literal would end after "RIFF".
const std::string binary("RIFF\0\0\0\0WAVEfmt ", 16);

// A known extension wins over content: a.txt holds binary data and still counts as text. Content
// decides only for an unknown or missing extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatOfAFile,
    ::testing::Values(FormatCase{"txt", "room/a.txt", binary, FileRole::measurement, "text"},
                      FormatCase{"upper_case_csv", "A.CSV", "", FileRole::target, "text"},
                      FormatCase{"frd", "woofer.frd", "", FileRole::measurement, "text"},
                      FormatCase{"unknown_extension_text", "sweep.dat", "20 80\n",
                                 FileRole::measurement, "text"},
                      FormatCase{"no_extension_text", "sweep", "20 80\n", FileRole::target, "text"},
                      FormatCase{"unknown_extension_binary", "sweep.wav", binary,
                                 FileRole::measurement, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileFormats, ListsAndDialogFiltersNameEveryExtension)
{
    EXPECT_EQ(formatList(FileRole::measurement), "text (txt, csv, frd)");
    const auto filters = dialogFilters(FileRole::target);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_STREQ(filters[0].name, "文本文件");
    EXPECT_EQ(filters[0].patterns, "(*.txt *.csv *.frd)");
    // Compares addresses, so the lookup must return the table's own entry, not a copy.
    EXPECT_EQ(formatForExtension(".FRD", FileRole::target), &fileFormats().front());
    EXPECT_EQ(formatForExtension("wav", FileRole::measurement), nullptr);
}

TEST(FileFormats, ReadersSayWhichFileAndWhy)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("norvane-formats-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string rows;
    for (int i = 1; i <= 12; ++i)
        rows += std::to_string(i * 100) + "\t" + std::to_string(80 + i) + "\n";
    // Each temporary stream closes at the end of its statement, so the data is on file before the
    // readers run.
    std::ofstream(folder / "ok.txt") << rows;
    std::ofstream(folder / "noise.wav", std::ios::binary) << binary;
    std::ofstream(folder / "short.csv") << "100,80\n";

    const auto measured = readMeasurementFile(folder / "ok.txt");
    ASSERT_TRUE(std::holds_alternative<tuning::Measurement>(measured))
        << std::get<std::string>(measured);
    EXPECT_EQ(std::get<tuning::Measurement>(measured).points.size(), 12u);
    EXPECT_TRUE(std::holds_alternative<tuning::TargetCurve>(readTargetFile(folder / "ok.txt")));

    // Generic because the two readers return different variants; both hold a std::string on
    // failure. A successful read gives "", which fails the checks below.
    const auto why = [](const auto &read) {
        return std::holds_alternative<std::string>(read) ? std::get<std::string>(read) : "";
    };
    EXPECT_EQ(why(readMeasurementFile(folder / "noise.wav")),
              (folder / "noise.wav").string() +
                  ": not a file of a known format (text (txt, csv, frd))");
    EXPECT_NE(why(readMeasurementFile(folder / "short.csv")).find("short.csv: "),
              std::string::npos);
    EXPECT_NE(why(readTargetFile(folder / "absent.txt")).find("absent.txt: "), std::string::npos);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace quorin::files
