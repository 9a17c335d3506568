#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// The amplifier's identity (code 9): model text at payload offset 3 (10
// bytes) and firmware text at offset 13 (16 bytes), one character per byte.
class DeviceMessage : public Message {
public:
    using Message::Message;

    std::uint8_t code() const override { return 9; }
    std::size_t payloadLength() const override { return 64; }
    std::size_t requiredPayloadLength() const override { return 29; }
    const char *name() const override { return "DeviceMessage"; }
    void receive() override;
};

} // namespace quorin
