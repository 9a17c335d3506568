#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Selected source 0..7.
class SourceMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(5); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "SourceMessage"; }
};

} // namespace quorin
