#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// Delay of one output in units of 0.02 ms (code 33 + output).
class DelayMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(33 + channel); }
    std::size_t payloadLength() const override { return 2; }
    Bytes payload() const override;
    const char *name() const override { return "DelayMessage"; }
};

} // namespace quorin
