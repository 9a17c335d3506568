#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Factory reset of the amplifier.
class ResetMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(15); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "ResetMessage"; }
};

} // namespace quorin
