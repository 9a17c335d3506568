#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// Crossover of one output: high-pass and low-pass frequency and slope.
class CrossOverMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(81); }
    std::size_t payloadLength() const override { return 7; }
    Bytes payload() const override;
    const char *name() const override { return "CrossOverMessage"; }
};

} // namespace quorin
