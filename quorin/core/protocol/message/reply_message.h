#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// The amplifier's password status (code 246): status byte 0 = password
// correct, 1 = password required, 2 = password wrong. Published on
// "lumen-topic-authenticate" as 1, 0 and -1.
class ReplyMessage : public Message {
public:
    using Message::Message;

    std::uint8_t code() const override { return 246; }
    std::size_t payloadLength() const override { return 3; }
    std::size_t requiredPayloadLength() const override { return 1; }
    const char *name() const override { return "ReplyMessage"; }
    void receive() override;
};

} // namespace quorin
