#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Bass management of the working mode: on, centre-frequency code, boost, elasticity.
class BassMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(10); }
    std::size_t payloadLength() const override { return 4; }
    Bytes payload() const override;
    const char *name() const override { return "BassMessage"; }
};

} // namespace quorin
