/*
 * Every read goes through byte(), whose bounds check therefore covers the wider numbers too.
 */
#include "quorin/core/store/byte_io.h"

#include <stdexcept>

namespace quorin {

std::uint8_t ByteReader::byte()
{
    if (_position >= _bytes.size())
        throw std::out_of_range("read past the end of the data");
    return _bytes[_position++];
}

std::uint16_t ByteReader::word()
{
    // Read in its own statement because the operands of | have no fixed evaluation order.
    const std::uint16_t high = byte();
    return static_cast<std::uint16_t>((high << 8) | byte());
}

std::uint64_t ByteReader::bandMask()
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 5; ++i)
        mask = (mask << 8) | byte();
    return mask;
}

} // namespace quorin
