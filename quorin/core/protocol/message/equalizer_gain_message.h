#pragma once

#include "quorin/core/protocol/message/channel_message.h"

namespace quorin {

// All 36 gains of one output in hundredths of a dB, then its band mask (code 65 + output).
class EqualizerGainMessage : public ChannelMessage {
public:
    using ChannelMessage::ChannelMessage;

    std::uint8_t code() const override { return static_cast<std::uint8_t>(65 + channel); }
    std::size_t payloadLength() const override { return 77; }
    Bytes payload() const override;
    const char *name() const override { return "EqualizerGainMessage"; }
};

} // namespace quorin
