/*
 * Converts command-line argument bytes to UTF-16 and back without losing any byte, even where the
 * input is not valid UTF-8. decodeArgument walks the bytes with sequenceAt: a well-formed sequence
 * becomes one or two UTF-16 units, and a byte that starts none becomes a lone low surrogate,
 * 0xDC00 plus the byte. encodeArgument reverses both cases, so encoding a decoded argument gives
 * the original bytes. This works because sequenceAt rejects encoded surrogates, which leaves lone
 * ones free to serve as escapes.
 */
#include "tools/norvane-cli/raw_arguments.h"

#include <cstdint>

namespace norvane_cli {
namespace {

constexpr char16_t escapeBase = 0xDC00; // escaped bytes are 0x80..0xFF

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at the start of `bytes` and its
// code point; 0 when the first byte starts none. Overlong forms, surrogates
// and code points above U+10FFFF are not well formed.
std::size_t sequenceAt(std::string_view bytes, char32_t &codePoint)
{
    const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Reads the first byte unchecked, so `bytes` must not be empty; the loop in decodeArgument
    // ensures that.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 80..9F would be an overlong form of a value below 0x800, and ED A0..BF would encode a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        // F0 90 starts at U+10000 and F4 8F ends at U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first so that a truncated sequence is not read past its end. On a 0
    // return `codePoint` may hold a partial value.
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return length;
}

void appendUtf8(std::string &out, char32_t codePoint)
{
    const auto put = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::u16string decodeArgument(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = sequenceAt(bytes, codePoint);
        if (length == 0) {
            // Only one byte is consumed, so the next is tried as a new start: E2 82 41 gives DCE2,
            // DC82, 0041.
            text.push_back(
                static_cast<char16_t>(escapeBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        // U+1F600 leaves 0xF600, which splits into D83D and DE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(codePoint));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string encodeArgument(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        // Pairs must be tested before escapes, since a low half can lie in the escape range:
        // U+10080 is D800 DC80.
        if (highSurrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                  (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            bytes.push_back(static_cast<char>(unit - escapeBase));
        } else {
            // Other lone surrogates never come from decodeArgument; they
            // are written in UTF-8's form all the same.
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace norvane_cli
