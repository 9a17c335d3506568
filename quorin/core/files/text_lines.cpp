/*
 * Reads a small text file into memory as UTF-8 and offers the helpers that take it apart.
 * readTextFile refuses anything but a regular file, has readContents collect the bytes under a
 * size limit and passes them through fromUtf16. The text can then go through splitLines,
 * splitWords and parseNumber. The splitting helpers and trim return views into their argument, so
 * the text they were given must outlive the results.
 */
#include "quorin/core/files/text_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorin::tuning {

namespace {

constexpr std::size_t largestTextFile = 1 << 20;
constexpr const char *tooLarge = "is larger than a megabyte, not an equalizer or measurement file";

#ifdef _WIN32

// Appends the file's bytes to `contents` and returns nothing on success, or the reason for a
// refusal. After a refusal `contents` may hold part of the file, so the caller must not use it.
std::optional<std::string> readContents(const std::filesystem::path &path, std::string &contents)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string("cannot be opened");
    std::array<char, 1 << 16> chunk{};
    try {
        // A failing read sets the stream's bad bit (read() does not throw by default).
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
               in.gcount() > 0) {
            // The last, short read sets the stream's fail and end bits yet still delivers bytes.
            // That is why the loop also looks at gcount(), and why only the count is appended
            // rather than the whole chunk.
            contents.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
            // Checked after each chunk, so memory use passes the limit by at most one chunk of 64
            // KiB. A file of exactly 1048576 bytes is still accepted.
            if (contents.size() > largestTextFile)
                return std::string(tooLarge);
            if (!in)
                break;
        }
    } catch (const std::exception &) {
        return std::string("cannot be read");
    }
    if (in.bad())
        return std::string("cannot be read");
    return std::nullopt;
}

#else

// Owns an open descriptor and closes it on every way out of readContents. Copying is deleted
// because two owners would close the same number twice, and the second close could hit a file
// opened in between.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : _descriptor(descriptor)
    {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (_descriptor >= 0)
            ::close(_descriptor);
    }
    int get() const { return _descriptor; }

private:
    int _descriptor;
};

// Opened without waiting and read so: a pipe or device put in a file's place after it was
// looked at would hold open() until something writes to it, and a file under /proc may call
// itself regular and still wait for data (/proc/kmsg); both are refused at once.
std::optional<std::string> readContents(const std::filesystem::path &path, std::string &contents)
{
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return std::string("cannot be opened");
    struct stat status {};
    // Asks about the file that is actually open, not about the path, which may have come to name
    // something else since readTextFile looked at it.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::string("is not a regular file");
    // The size a file reports is no limit (files under /proc report 0): what is read is.
    std::array<char, 1 << 16> chunk{};
    for (;;) {
        const auto count = ::read(file.get(), chunk.data(), chunk.size());
        if (count == 0)
            return std::nullopt;
        // A signal interrupted the call before any data arrived; nothing was lost, so the read is
        // simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return std::string("has nothing to read yet, not a file of data");
        if (count < 0)
            return std::string("cannot be read");
        contents.append(chunk.data(), static_cast<std::size_t>(count));
        if (contents.size() > largestTextFile)
            return std::string(tooLarge);
    }
}

#endif

} // namespace

std::optional<std::string> readTextFile(const std::filesystem::path &path, std::string &text)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return error ? error.message() : std::string("is not a regular file");
    std::string contents;
    if (auto refusal = readContents(path, contents))
        return refusal;
    // The caller's string is assigned only here, after everything succeeded; a refusal leaves it
    // as it was.
    text = fromUtf16(std::move(contents));
    return std::nullopt;
}

// Looks at the first two bytes for a mark and, if there is one, decodes the 16-bit units after it
// one by one. Texts shorter than two bytes cannot hold a mark and come back unchanged.
std::string fromUtf16(std::string text)
{
    if (text.size() < 2)
        return text;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const bool little = byte(0) == 0xFF && byte(1) == 0xFE;
    const bool big = byte(0) == 0xFE && byte(1) == 0xFF;
    if (!little && !big)
        return text;
    // Joins two bytes in the order the mark announced: 41 00 in a little-endian text and 00 41 in
    // a big-endian one both give 0x41. The caller must make sure that at + 1 is within the text.
    const auto unit = [&](std::size_t at) -> char32_t {
        return little ? byte(at) | (byte(at + 1) << 8) : (byte(at) << 8) | byte(at + 1);
    };
    std::string utf8;
    // Writes one code point as one to four bytes, six bits in each byte after the first. U+20AC
    // takes the three-byte branch and becomes E2 82 AC.
    const auto append = [&utf8](char32_t c) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    constexpr char32_t replacement = 0xFFFD;
    for (std::size_t at = 2; at + 1 < text.size(); at += 2) {
        const char32_t first = unit(at);
        // Characters beyond U+FFFF come as a high and a low surrogate. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. The test on at + 3 ensures that the second unit is
        // complete before it is read.
        if (first >= 0xD800 && first < 0xDC00 && at + 3 < text.size()) {
            const char32_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                append(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                // Skips the low surrogate; the loop's own step skips the high one.
                at += 2;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form. Only that one unit is replaced,
        // and the unit after it is decoded on its own in the next round.
        append(first >= 0xD800 && first < 0xE000 ? replacement : first);
    }
    if (text.size() % 2 != 0)
        append(replacement); // a last, odd byte
    return utf8;
}

// Empty lines are kept, so positions in the result match line numbers: "a\r\n\r\nb" gives "a", ""
// and "b". An ending at the very end of the text adds no further empty line.
std::vector<std::string_view> splitLines(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // "\r\n" must be taken as one ending; removing only the "\r" would leave the "\n" to
        // produce an extra empty line.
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
    // Cannot be npos, since a character other than a space or tab was found above.
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> splitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const auto end = text.find_first_of(" \t", at);
        // With no separator left, npos as the length takes the rest of the text.
        words.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos)
            break;
        at = end;
    }
    return words;
}

// Bytes outside a-z stay as they are, whatever the locale, so multi-byte UTF-8 characters survive
// intact.
std::string upper(std::string_view text)
{
    std::string result(text);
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
    // std::from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // One decimal comma ("63,5"): the number it is, with a point.
    std::string withPoint;
    if (const auto comma = text.find(','); comma != std::string_view::npos) {
        // A second comma, or a point beside the comma, leaves open which one marks the decimals:
        // "1,234.5" and "1,2,3" are refused rather than guessed at.
        if (text.find_first_of(",.", comma + 1) != std::string_view::npos ||
            text.find('.') != std::string_view::npos)
            return std::nullopt;
        // `text` becomes a view of this copy, which is why the string is declared outside the
        // block: it has to live until the number is parsed.
        withPoint = std::string(text);
        withPoint[comma] = '.';
        text = withPoint;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached, so "12dB" is refused instead of read as 12. from_chars also accepts
    // "inf" and "nan", which the finite test turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace quorin::tuning
