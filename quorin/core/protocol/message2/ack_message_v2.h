#pragma once

#include "quorin/core/protocol/frame.h"

namespace quorin {

// The amplifier's acknowledgement of an import slice (long frame, code 1).
// Publishes its first payload byte (the code) on "lumen-topic-import".
class AckMessageV2 : public MessageV2 {
public:
    using MessageV2::MessageV2;

    const char *name() const override { return "AckMessageV2"; }
    void receive() override;
};

} // namespace quorin
