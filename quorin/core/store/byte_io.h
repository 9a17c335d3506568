#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorin {

// Appends big-endian numbers to a byte vector; every value goes in modulo
// 2^(8 * width), so signed values come out in two's complement.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t> &out)
        : _out(out)
    {}

    void byte(std::int64_t value) { _out.push_back(static_cast<std::uint8_t>(value)); }
    void word(std::int64_t value)
    {
        byte(value >> 8);
        byte(value);
    }
    void uint32(std::int64_t value)
    {
        word(value >> 16);
        word(value);
    }
    // The 40-bit band mask, most significant byte first.
    void bandMask(std::uint64_t mask)
    {
        for (int shift = 32; shift >= 0; shift -= 8)
            byte(static_cast<std::int64_t>((mask >> shift) & 0xFF));
    }
    void text(const char *text)
    {
        while (*text != '\0')
            byte(*text++);
    }

private:
    std::vector<std::uint8_t> &_out;
};

// Reads big-endian numbers from a byte span. The caller checks the total
// size once (size()) before reading; reads past the end throw
// std::out_of_range so that a missed check can never read foreign memory.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
        : _bytes(bytes)
        , _position(position)
    {}

    std::size_t position() const { return _position; }
    void seek(std::size_t position) { _position = position; }
    std::size_t size() const { return _bytes.size(); }

    std::uint8_t byte();
    std::int8_t signedByte() { return static_cast<std::int8_t>(byte()); }
    std::uint16_t word();
    std::int16_t signedWord() { return static_cast<std::int16_t>(word()); }
    std::uint64_t bandMask();

private:
    std::span<const std::uint8_t> _bytes;
    std::size_t _position = 0;
};

} // namespace quorin
