#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// One routing cell: mix kind, input, output, and the cell's percent with bit
// 7 set when the input is phase-inverted.
class MixMessage : public Message {
public:
    MixMessage(int mixKind, int input, int output)
        : mixKind(mixKind)
        , input(input)
        , output(output)
    {}

    std::uint8_t code() const override { return 13; }
    std::size_t payloadLength() const override { return 4; }
    Bytes payload() const override;
    bool isValid() const override;
    const char *name() const override { return "MixMessage"; }

    const int mixKind; // 0 high-level, 1 low-level, 2 digital
    const int input;
    const int output;
};

} // namespace quorin
