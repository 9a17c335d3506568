#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// Phase flag of one output (code 49 + output).
class PhaseMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(49 + channel); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "PhaseMessage"; }
};

} // namespace quorin
