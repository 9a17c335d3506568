#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Master volume in whole dB, signed.
class MasterVolumeMessage : public Message {
public:
    std::uint8_t code() const override { return static_cast<std::uint8_t>(7); }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    const char *name() const override { return "MasterVolumeMessage"; }
};

} // namespace quorin
