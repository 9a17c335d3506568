#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// All 36 Q values (Q x 10) of one output, then its band mask (code 113 + output).
class EqualizerQValueMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(113 + channel); }
    std::size_t payloadLength() const override { return 41; }
    Bytes payload() const override;
    const char *name() const override { return "EqualizerQValueMessage"; }
};

} // namespace quorin
