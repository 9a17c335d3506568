#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// All 36 centre frequencies (Hz) of one output, then its band mask (code 129 + output).
class EqualizerFrequencyMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(129 + channel); }
    std::size_t payloadLength() const override { return 77; }
    Bytes payload() const override;
    const char *name() const override { return "EqualizerFrequencyMessage"; }
};

} // namespace quorin
