#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Frequency mix: on, front percent, rear percent.
class FrequencyMixMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(242); }
    std::size_t payloadLength() const override { return 3; }
    Bytes payload() const override;
    const char *name() const override { return "FrequencyMixMessage"; }
};

} // namespace quorin
