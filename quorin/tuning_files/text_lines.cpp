/*
 * Reads small text files and cuts them into lines, words and numbers for the parsers.
 * readTextFile() returns the reason for a failure, or nullopt when `text` holds the content.
 * splitLines(), trim() and splitWords() copy no characters: their views point into the text given,
 * which must outlive them.
 */
#include "quorin/tuning_files/text_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

namespace quorin::tuning {

std::optional<std::string> readTextFile(const std::filesystem::path &path, std::string &text)
{
    // The limit is 1048576 bytes; a file of exactly that size is still read.
    constexpr std::uintmax_t largest = 1 << 20;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return error ? error.message() : std::string("is not a regular file");
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return error.message();
    if (size > largest)
        return std::string("is larger than a megabyte, not an equalizer or measurement file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string("cannot be opened");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::string("cannot be read");
    return std::nullopt;
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    // The mark is dropped here, as it would otherwise stick to the first field of the first line.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // A carriage return with a line feed is one break, so "a\r\n\r\nb" gives "a", "" and "b".
        // A break at the very end adds no empty line.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const auto end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            break;
        at = end;
    }
    return words;
}

std::string upper(std::string_view text)
{
    std::string result(text);
    // Only ASCII letters change ('a' is 97, 97 - 32 = 65 is 'A'); the bytes of UTF-8 characters
    // pass through untouched.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return result;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

std::optional<double> parseNumber(std::string_view text)
{
    // from_chars() does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12dB" is refused. from_chars() also reads "inf" and
    // "nan", which isfinite() turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace quorin::tuning
