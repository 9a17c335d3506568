#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// Volume of one output in quarter-dB steps (code 17 + output).
class VolumeMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(17 + channel); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "VolumeMessage"; }
};

} // namespace quorin
