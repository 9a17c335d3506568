#pragma once

#include <cstdint>
#include <vector>

namespace quorin::testing {

// A long frame around `payload` as the amplifier sends it, built from the
// frame layout rather than with the program's own encoder.
inline std::vector<std::uint8_t> longFrame(const std::vector<std::uint8_t> &payload)
{
    const std::size_t body = payload.size() + 1;
    std::vector<std::uint8_t> frame{0xFA, static_cast<std::uint8_t>(body >> 8),
                                    static_cast<std::uint8_t>(body)};
    frame.push_back(static_cast<std::uint8_t>(frame[0] + frame[1] + frame[2]));
    frame.insert(frame.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (const auto byte : payload)
        sum += byte;
    frame.push_back(static_cast<std::uint8_t>(sum));
    return frame;
}

} // namespace quorin::testing
