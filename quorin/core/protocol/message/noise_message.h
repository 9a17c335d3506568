#pragma once

#include "quorin/core/protocol/frame.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

// The three noise gates: a flags byte (bit g = gate g on, bit 7 = slave
// mode), then threshold and time of each gate as signed bytes.
class NoiseMessage : public Message {
public:
    std::uint8_t code() const override { return 14; }
    std::size_t payloadLength() const override { return 7; }
    Bytes payload() const override;
    const char *name() const override { return "NoiseMessage"; }
};

} // namespace quorin
