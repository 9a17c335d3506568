#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Sets a new connection password: the password as 32-bit big-endian.
class PasswordMessage : public Message {
public:
    explicit PasswordMessage(std::uint32_t password)
        : password(password)
    {}

    std::uint8_t code() const override { return 241; }
    std::size_t payloadLength() const override { return 4; }
    Bytes payload() const override;
    bool carriesSecret() const override { return true; }
    const char *name() const override { return "PasswordMessage"; }

    const std::uint32_t password;
};

} // namespace quorin
