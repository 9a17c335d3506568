#pragma once

#include "quorin/core/protocol/frame.h"
#include "quorin/core/store/data_center.h"

#include <optional>

namespace quorin {

// The init command (code 247: byte 6, then the local date and time) that
// opens a session, and the amplifier's acknowledgement of it (code 0), which
// is decoded and has no effect.
class InitMessage : public Message {
public:
    // Takes the local date and time when the payload is built.
    InitMessage() = default;
    explicit InitMessage(LocalDateTime at)
        : _at(at)
    {}
    explicit InitMessage(Bytes frame)
        : Message(std::move(frame))
    {}

    std::uint8_t code() const override;
    std::size_t payloadLength() const override { return 8; }
    Bytes payload() const override;
    const char *name() const override { return "InitMessage"; }

private:
    std::optional<LocalDateTime> _at;
};

} // namespace quorin
