#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the text files of measurement and equalizer programs: lines, words and numbers
// as those programs write them.
namespace quorin::tuning {

// The text of a file of at most a megabyte (equalizer and measurement files are a few
// kilobytes); the reason, in English, when it is not a regular file, is larger or cannot be
// read. Pipes and devices are refused, since reading them could block for ever, and so is a
// file that has nothing to give without waiting (/proc/kmsg): the reader never waits.
// A UTF-16 text with its byte order mark (some Windows programs write them) comes back as
// UTF-8.
std::optional<std::string> readTextFile(const std::filesystem::path &path, std::string &text);

// UTF-8 for a text that starts with a UTF-16 byte order mark (little or big endian); any
// other text as it is. A character that cannot be decoded becomes U+FFFD.
std::string fromUtf16(std::string text);

// The lines of a UTF-8 text, without a leading byte order mark and without their "\n",
// "\r\n" or "\r" endings.
std::vector<std::string_view> splitLines(std::string_view text);
// Without leading and trailing spaces and tabs.
std::string_view trim(std::string_view text);
// The runs of characters between spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view text);
// ASCII letters in upper case.
std::string upper(std::string_view text);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// The whole text as a finite decimal number ("-3", "1.41", "1e3", and "63,5" with a decimal
// comma as some locales write it); nothing otherwise.
std::optional<double> parseNumber(std::string_view text);

} // namespace quorin::tuning
