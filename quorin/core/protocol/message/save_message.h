#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// Makes the amplifier store its working parameters in a mode 0..5.
class SaveMessage : public Message {
public:
    explicit SaveMessage(int mode)
        : mode(mode)
    {}

    std::uint8_t code() const override { return 243; }
    std::size_t payloadLength() const override { return 1; }
    Bytes payload() const override;
    bool isValid() const override;
    const char *name() const override { return "SaveMessage"; }

    const int mode;
};

} // namespace quorin
