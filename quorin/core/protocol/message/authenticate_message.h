#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Login with the six-digit connection password: byte 6, the password as
// 32-bit big-endian, four zero bytes.
class AuthenticateMessage : public Message {
public:
    explicit AuthenticateMessage(std::uint32_t password)
        : password(password)
    {}

    std::uint8_t code() const override { return 240; }
    std::size_t payloadLength() const override { return 9; }
    Bytes payload() const override;
    bool carriesSecret() const override { return true; }
    const char *name() const override { return "AuthenticateMessage"; }

    const std::uint32_t password;
};

} // namespace quorin
