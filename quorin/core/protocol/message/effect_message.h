#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Selects the active mode on the amplifier: the store's `effect`.
class EffectMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(1); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "EffectMessage"; }
};

} // namespace quorin
