#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// Mute flag of one output.
class MuteMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(3); }
    std::size_t payloadLength() const override { return 2; }
    Bytes payload() const override;
    const char *name() const override { return "MuteMessage"; }
};

} // namespace quorin
